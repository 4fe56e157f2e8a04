// sbst: dispatch to a subcommand. Whatever a subcommand lets escape ends here
// as one line on stderr and a documented exit code: no input ends in terminate.
// This is the one place an error's type becomes an exit status
// (util/exit.hpp); a command catches only what it reports otherwise.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "image/include/image.hpp"
#include "mutate/mutate.hpp"
#include "run/faults.hpp"
#include "run/load.hpp"
#include "util/file.hpp"
#include "util/suggest.hpp"

#ifndef SBST_VERSION
// Used only when the build does not define the version itself.
#define SBST_VERSION "0.0.0"
#endif

namespace {

using namespace sbst::cli;

int dispatch(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(usage_text().c_str(), stderr);
    return kExitUsage;
  }
  const std::string_view cmd = argv[1];
  if (cmd == "--help" || cmd == "-h") {
    std::fputs(usage_text().c_str(), stdout);
    return kExitOk;
  }
  if (cmd == "--version") {
    std::printf("sbst %s\n", SBST_VERSION);
    return kExitOk;
  }
  if (const Command* c = find_command(cmd)) return c->main(argc, argv);
  if (cmd.starts_with('-')) {
    // A mistyped letter gets no guess; a mistyped long option, the closest long one.
    constexpr std::string_view kTopOptions[] = {"--help", "--version"};
    throw UsageError("unknown option '" + std::string(cmd) + "'" +
                     (cmd.starts_with("--") ? sbst::util::did_you_mean(cmd, kTopOptions) : std::string()) +
                     " (see 'sbst --help')");
  }
  std::vector<std::string_view> names;
  for (const Command& c : commands()) names.push_back(c.name);
  throw UsageError("unknown command '" + std::string(cmd) + "'" + sbst::util::did_you_mean(cmd, names) +
                   " (see 'sbst --help')");
}

}  // namespace

int main(int argc, char** argv) {
  // "sbst run: ..." once the command is known, "sbst: ..." before.
  std::string who = "sbst";
  if (argc >= 2 && find_command(argv[1])) who += " " + std::string(argv[1]);
  auto fail = [&](const std::string& what, int code) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", who.c_str(), what.c_str());
    return code;
  };
  // Every command's standard output is checked here, once: a report that did
  // not reach its reader is no success, whatever the command found.
  sbst::util::watch_standard_output();
  int status;
  try {
    status = dispatch(argc, argv);
  } catch (const UsageError& e) {
    status = fail(e.what(), kExitUsage);
  } catch (const sbst::run::FaultError& e) {
    // A fault's name, parameter or scope as the command line gave it.
    status = fail(e.what(), kExitUsage);
  } catch (const sbst::run::LoadError& e) {
    status = fail(e.what(), e.kind() == sbst::run::LoadError::Kind::Build ? kExitSoftware : kExitBadInput);
  } catch (const sbst::image::BuildError& e) {
    status = fail(std::string("the image could not be built: ") + e.what(), kExitSoftware);
  } catch (const sbst::mutate::MutateError& e) {
    status = fail(e.what(), e.status());
  } catch (const sbst::util::InputError& e) {
    status = fail(e.what(), kExitBadInput);
  } catch (const sbst::util::OutputError& e) {
    status = fail(e.what(), kExitCantWrite);
  } catch (const std::bad_alloc&) {
    status = fail("internal error: out of memory", kExitSoftware);
  } catch (const std::exception& e) {
    status = fail(std::string("internal error: ") + e.what(), kExitSoftware);
  } catch (...) {
    status = fail("internal error: an exception of unknown type", kExitSoftware);
  }
  try {
    sbst::util::finish_standard_output();
  } catch (const sbst::util::OutputError& e) {
    // A command that already failed keeps its own status and message.
    if (status < kExitUsage) {
      std::fprintf(stderr, "%s: %s\n", who.c_str(), e.what());
      status = kExitCantWrite;
    }
  }
  return status;
}
