// sbst diff, explain and trace as a user runs them, on any command line and
// any log: the first input byte picks the command, the bytes up to the first
// "\0\0" are the log file, the rest the arguments, NUL-separated ("@LOG"
// names the log, "@ELF" a small image). Each run must end with a documented
// exit status; a refusal must say why on stderr, every line naming the
// command, without a control byte from the input; and an output named on the
// command line is whole or absent, with no temporary left beside it.
//
// The commands run in this process, in a folder of their own, with standard
// output thrown away and standard error caught. An argument naming another
// folder is dropped, so that nothing is written outside it; trace runs under
// an instruction limit.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "run/faults.hpp"
#include "run/load.hpp"
#include "image/include/image.hpp"
#include "rom/rom.hpp"
#include "util/file.hpp"

namespace {

struct Folder {
  std::string dir, log, elf;
  std::vector<std::uint8_t> elf_bytes;
  std::FILE* null = nullptr;
  Folder() {
    char t[] = "/tmp/sbst-fuzz-cli-XXXXXX";
    if (!::mkdtemp(t)) std::abort();
    dir = t;
    log = dir + "/rtl.log";
    elf = dir + "/small.elf";
    sbst::image::Selection s;
    s.tests = {3};
    elf_bytes = sbst::rom::elf_bytes(sbst::image::build_image(1, s));
    if (::chdir(dir.c_str()) != 0) std::abort();
    // Standard output goes nowhere: the commands print whole traces.
    null = std::freopen("/dev/null", "w", stdout);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Folder& folder() {
  static Folder f;
  return f;
}

[[noreturn]] void broken(const std::string& what, const std::string& err) {
  std::fprintf(stderr, "sbst broke a promise: %s\n--- its standard error:\n%s\n", what.c_str(), err.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sbst;
  Folder& f = folder();
  if (size < 1) return 0;
  static constexpr const char* kCommands[] = {"diff", "explain", "trace"};
  const std::string cmd = kCommands[data[0] % 3];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = rest.find(std::string_view("\0\0", 2));
  const std::string_view log = rest.substr(0, split);
  util::write_file_atomic(f.log, log.data(), log.size());
  util::write_file_atomic(f.elf, f.elf_bytes);  // a trace -o may have written over it

  std::vector<std::string> args = {"sbst", cmd};
  if (split != std::string_view::npos) {
    std::string_view a = rest.substr(split + 2);
    for (;;) {
      const std::size_t nul = a.find('\0');
      std::string arg(a.substr(0, nul));
      if (arg == "@LOG") arg = f.log;
      else if (arg == "@ELF") arg = f.elf;
      else if (arg.find('/') != std::string::npos || arg == "..") arg.clear();  // nothing outside the folder
      if (!arg.empty() || nul != std::string_view::npos) args.push_back(arg);
      if (nul == std::string_view::npos) break;
      a.remove_prefix(nul + 1);
    }
  } else {
    args.push_back(cmd == "explain" ? "0xbfc00100" : f.log);
  }
  if (cmd == "trace") {
    args.push_back("--max-instructions");
    args.push_back("200000");
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Standard error into memory for this run.
  char* err_text = nullptr;
  std::size_t err_size = 0;
  std::FILE* saved = stderr;
  stderr = ::open_memstream(&err_text, &err_size);
  int status = -1;
  try {
    status = cli::find_command(cmd)->main(static_cast<int>(args.size()), argv.data());
  } catch (const cli::UsageError& e) {
    std::fprintf(stderr, "sbst %s: %s\n", cmd.c_str(), e.what());
    status = cli::kExitUsage;
  } catch (const util::InputError& e) {
    std::fprintf(stderr, "sbst %s: %s\n", cmd.c_str(), e.what());
    status = cli::kExitBadInput;
  } catch (const util::OutputError& e) {
    std::fprintf(stderr, "sbst %s: %s\n", cmd.c_str(), e.what());
    status = cli::kExitCantWrite;
  } catch (const run::LoadError& e) {
    // As main maps it: an image that cannot be run, or one that cannot be built.
    std::fprintf(stderr, "sbst %s: %s\n", cmd.c_str(), e.what());
    status = e.kind() == run::LoadError::Kind::Build ? cli::kExitSoftware : cli::kExitBadInput;
  } catch (const run::FaultError& e) {
    std::fprintf(stderr, "sbst %s: %s\n", cmd.c_str(), e.what());
    status = cli::kExitUsage;
  }
  std::fclose(stderr);
  stderr = saved;
  const std::string err(err_text ? err_text : "", err_size);
  std::free(err_text);
  std::fflush(stdout);

  // What main would make of anything else escapes as an internal error: a defect.
  const bool documented = status == 0 || status == 1 || status == 2 || status == 64 || status == 65 || status == 73;
  if (!documented) broken("exit status " + std::to_string(status) + " from " + cmd, err);
  if (status >= 64 && err.empty()) broken("a refusal with nothing on stderr", err);
  const std::string who = "sbst " + cmd + ": ";
  for (std::size_t at = 0; at < err.size();) {
    const std::size_t end = err.find('\n', at);
    if (end == std::string::npos) broken("stderr ends without a line end", err);
    if (err.compare(at, who.size(), who) != 0) broken("a line on stderr that does not name the command", err);
    for (std::size_t i = at; i < end; ++i) {
      const unsigned char ch = static_cast<unsigned char>(err[i]);
      if ((ch < 0x20 && ch != '\t') || ch == 0x7F) broken("a control byte on stderr", err);
    }
    at = end + 1;
  }
  // The folder holds the log, the image and whole outputs only: no temporary.
  for (const auto& e : std::filesystem::directory_iterator(f.dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".sbst", 0) == 0) broken("a temporary left behind: " + name, err);
    if (name != "rtl.log" && name != "small.elf") std::filesystem::remove_all(e.path());
  }
  return 0;
}
