// sbst diff: an RTL testbench's commit log against the reference core, run
// alongside it; the first divergence placed in the image and explained.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "cli/selection.hpp"
#include "cosim/diff.hpp"
#include "cosim/rtl_log.hpp"
#include "image/include/image.hpp"
#include "run/load.hpp"
#include "util/file.hpp"

namespace sbst::cli {

// What only this command uses; a named namespace, as the tool may be built
// with the other commands in the same unit.
namespace diff_command {

constexpr Option kOptions[] = {
    {"--seed", "", "N", takes::number, "seed of the built-in image, or of the case records for an ELF or ROM file (default 1)"},
    kTestsOption,
    kCasesOption,
    {"--skip-delay", "", "V", takes::number, "what skip_delay_reg read on the RTL's board: 0 pauses after every test (default 1)"},
    {"--context", "", "N", takes::number, "agreeing commits shown before the divergence (default 8)"},
    {"--log-format", "", "NAME", takes::words("log-formats"), "the log's layout (default: detected from its first lines): pc-reg-value, "
                                 "cycle-pc-reg-value, time-pc-reg-value, pc-we-reg-value, ... (sbst diff -h lists them)"},
    {"--cycle-column", "", "", takes::nothing, "every log line starts with a cycle number (decimal): --log-format cycle-pc-reg-value"},
    {"--stores", "", "yes|no|auto", takes::one_of("yes no auto"), "compare the RTL's stores: auto (default) does when the log has a store line by "
                                     "the reference's first store"},
    {"--json", "", "", takes::nothing, "print the result as one JSON document"},
};

// The options as this command looks them up.
constexpr Opt kSeed = option(kOptions, "--seed");
constexpr Opt kTests = option(kOptions, kTestsOption.name);
constexpr Opt kCases = option(kOptions, kCasesOption.name);
constexpr Opt kSkipDelay = option(kOptions, "--skip-delay");
constexpr Opt kContext = option(kOptions, "--context");
constexpr Opt kLogFormat = option(kOptions, "--log-format");
constexpr Opt kCycleColumn = option(kOptions, "--cycle-column");
constexpr Opt kStores = option(kOptions, "--stores");
constexpr Opt kJson = option(kOptions, "--json");

std::string formats_help() {
  std::string s;
  for (const cosim::LogFormat& f : cosim::log_formats()) {
    char b[128];
    std::snprintf(b, sizeof b, "  %-24s %s\n", std::string(f.name).c_str(), std::string(f.example).c_str());
    s += b;
  }
  return s;
}

}  // namespace diff_command

int diff_main(int argc, char** argv) {
  using namespace diff_command;
  std::string log_path;
  std::optional<std::string> image;
  std::uint64_t seed = image::kDefaultSeed;
  cosim::DiffOptions opt;
  bool json = false;
  const cosim::LogFormat* format = nullptr;
  image::Selection selection;
  const Parsed p = parse(kOptions, argc, argv, 2);
  if (p.help) {
    std::fputs(help_text("diff", "RTL_LOG [IMAGE] [OPTIONS]",
                         "Run the reference core alongside the commit log of an RTL testbench and stop at the first\n"
                         "commit that differs: where it stands in the image (unit, case, the word's role), the\n"
                         "case's vector, the last agreeing commits and a diagnosis in words.\n\n"
                         "The log has one commit per line: PC REG VALUE for a register write (REG 0-31 or a name\n"
                         "such as $v0, v0, r2; writes to $zero are ignored), PC M ADDR VALUE for a store; hex with\n"
                         "or without 0x; '#' comments and blank lines are skipped. RTL_LOG - reads standard input.\n"
                         "Its layout is detected from its first lines (--log-format forces one):\n" +
                             formats_help() +
                             "A log with no store line by the reference's first store is compared on register\n"
                             "writes alone (--stores yes|no decides instead); the report's first line says so.\n\n"
                             "Exit status: 0 the log agrees to its end, 1 a divergence (or a log that ends early),\n"
                             "64 a bad command line, 65 a malformed log or an image that cannot be run.",
                         kOptions)
                   .c_str(),
               stdout);
    return kExitOk;
  }
  if (p.positionals.empty()) throw UsageError("expects the RTL_LOG to compare (- for standard input)");
  if (p.positionals.size() > 2) throw UsageError("expects RTL_LOG and at most one IMAGE, got '" + cosim::printable(p.positionals[2]) + "' too");
  log_path = p.positionals[0];
  if (p.positionals.size() > 1) image = p.positionals[1];
  if (p.has(kSeed)) seed = parse_u64(p, kSeed);
  if (p.has(kSkipDelay)) opt.run.skip_delay = parse_u32(p, kSkipDelay);
  if (p.has(kContext)) {
    const std::uint64_t n = parse_u64(p, kContext);
    if (n > 10000) throw UsageError("--context takes at most 10000 commits");
    opt.context = static_cast<unsigned>(n);
  }
  json = p.has(kJson);
  if (p.has(kCycleColumn) && p.has(kLogFormat))
    throw UsageError("--cycle-column is --log-format cycle-pc-reg-value: give one of them");
  if (p.has(kCycleColumn)) format = cosim::find_log_format("cycle-pc-reg-value");
  if (p.has(kLogFormat)) {
    format = cosim::find_log_format(p.get(kLogFormat));
    if (!format)
      throw UsageError("--log-format: no layout '" + cosim::printable(p.get(kLogFormat)) + "' (one of " + cosim::log_format_names() +
                       ")");
  }
  if (p.has(kStores)) {
    const std::string v = p.get(kStores);
    if (v == "yes") opt.stores = cosim::StoreRule::Yes;
    else if (v == "no") opt.stores = cosim::StoreRule::No;
    else if (v == "auto") opt.stores = cosim::StoreRule::Auto;
    else throw UsageError("--stores takes yes, no or auto, got '" + cosim::printable(v) + "'");
  }
  if (image && (p.has(kTests) || p.has(kCases)))
    throw UsageError(std::string(p.has(kTests) ? "--tests" : "--cases") +
                     " chooses the built-in image, and an IMAGE is given (" + cosim::printable(*image) +
                     "): leave it out; the image's own case records place the commits");
  selection = selection_from(p, kTests, kCases, seed);

  run::LoadRequest load;
  load.path = image;
  load.seed = seed;
  load.selection = selection;
  const run::Program program = run::load(load);

  const std::string shown = log_path == "-" ? "standard input" : cosim::printable(log_path, 4096);
  std::FILE* f = log_path == "-" ? stdin : std::fopen(log_path.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "sbst diff: %s: cannot open: %s\n", shown.c_str(), std::strerror(errno));
    return kExitBadInput;
  }
  struct stat st {};
  if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
    std::fprintf(stderr, "sbst diff: %s: cannot read: %s\n", shown.c_str(), std::strerror(e));
    if (f != stdin) std::fclose(f);
    return kExitBadInput;
  }
  int status = kExitOk;
  try {
    cosim::DiffEngine engine(program, opt);
    cosim::LogReader reader(f, format, [&program](std::uint32_t pc) { return program.word_at(pc).has_value(); });
    cosim::LogRecord r;
    bool diverged = false, fed = false;
    while (reader.next(r)) {
      if (!fed) {
        engine.set_log_format(std::string(reader.format().name), reader.detected());
        fed = true;
      }
      if (engine.feed(r) == cosim::DiffEngine::Verdict::Mismatch) {
        diverged = true;
        break;
      }
    }
    if (!diverged && engine.finish() == cosim::DiffEngine::Verdict::Mismatch) diverged = true;
    engine.set_cut_line(reader.cut_line());
    std::fputs(json ? engine.report_json().c_str() : engine.report_text().c_str(), stdout);
    const std::uint64_t cut = reader.cut_line() ? reader.cut_line() : (diverged && r.unterminated ? r.line : 0);
    if (cut && !json)
      std::printf("note       log line %llu has no line end: the log may have been cut off in the middle of it\n",
                  static_cast<unsigned long long>(cut));
    status = diverged ? kExitFailed : kExitOk;
  } catch (const cosim::LogError& e) {
    if (e.column()) std::fprintf(stderr, "sbst diff: %s:%llu:%zu: %s\n", shown.c_str(), static_cast<unsigned long long>(e.line()), e.column(), e.what());
    else if (e.line()) std::fprintf(stderr, "sbst diff: %s:%llu: %s\n", shown.c_str(), static_cast<unsigned long long>(e.line()), e.what());
    else std::fprintf(stderr, "sbst diff: %s: %s\n", shown.c_str(), e.what());
    status = kExitBadInput;
  } catch (const run::ProgramError& e) {
    std::fprintf(stderr, "sbst diff: %s: %s\n", util::printable(program.source).c_str(), e.what());
    status = kExitBadInput;
  }
  if (f != stdin) std::fclose(f);
  return status;
}

}  // namespace sbst::cli
std::span<const sbst::cli::Option> sbst::cli::diff_options() { return sbst::cli::diff_command::kOptions; }
