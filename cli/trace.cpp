// sbst trace: the commit trace of the reference core, one line per retired
// instruction, and its waveform.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "cli/selection.hpp"
#include "cosim/load.hpp"
#include "cosim/trace.hpp"
#include "cosim/vcd.hpp"
#include "image/include/image.hpp"
#include "run/faults.hpp"

namespace sbst::cli {

// What only this command uses; a named namespace, as the tool may be built
// with the other commands in the same unit.
namespace trace_command {

constexpr Option kOptions[] = {
    {"--output", "-o", "FILE", "write the trace to FILE (atomically) instead of standard output"},
    {"--seed", "", "N", "seed of the built-in image, or of the case records for an ELF (default 1)"},
    kTestsOption,
    kCasesOption,
    {"--skip-delay", "", "V", "what skip_delay_reg reads: 0 pauses after every test (default 1)"},
    {"--from", "", "N", "first retired instruction to print (ordinal, from 1)"},
    {"--to", "", "N", "last retired instruction to print"},
    {"--writes-only", "", "", "only register writes to $1-$31 and stores, as a testbench logs them: PC REG VALUE, PC M ADDR VALUE"},
    {"--vcd", "", "FILE", "also write the run as a waveform (one instruction per clock)"},
    {"--fault", "", "NAME[=N][@SCOPE]", "trace a faulty core, as sbst run --fault; repeatable", true},
    {"--pipeline", "", "MODEL", "no-forwarding (default) or ideal"},
    {"--max-instructions", "", "N", "stop after N instructions (default 1,000,000,000)"},
};

// The options as this command looks them up.
constexpr Opt kSeed = option(kOptions, "--seed");
constexpr Opt kTests = option(kOptions, kTestsOption.name);
constexpr Opt kCases = option(kOptions, kCasesOption.name);
constexpr Opt kOutput = option(kOptions, "--output");
constexpr Opt kVcd = option(kOptions, "--vcd");
constexpr Opt kSkipDelay = option(kOptions, "--skip-delay");
constexpr Opt kFrom = option(kOptions, "--from");
constexpr Opt kTo = option(kOptions, "--to");
constexpr Opt kWritesOnly = option(kOptions, "--writes-only");
constexpr Opt kPipeline = option(kOptions, "--pipeline");
constexpr Opt kMaxInstructions = option(kOptions, "--max-instructions");
constexpr Opt kFault = option(kOptions, "--fault");

// A file that appears under its name only once it is complete. A special
// file (a pipe, a terminal, a device) is written as it stands: renaming a
// finished file over it would replace the node itself.
class AtomicOut {
 public:
  explicit AtomicOut(std::string path) : path_(std::move(path)), tmp_(path_ + ".XXXXXX") {
    struct stat st;
    if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      direct_ = true;
      f_ = std::fopen(path_.c_str(), "wb");
      if (!f_) throw std::runtime_error(path_ + ": cannot open for writing");
      return;
    }
    const int fd = mkstemp(tmp_.data());
    if (fd < 0) throw std::runtime_error(path_ + ": cannot create the file");
    f_ = fdopen(fd, "wb");
    if (!f_) {
      ::close(fd);
      std::remove(tmp_.c_str());
      throw std::runtime_error(path_ + ": cannot create the file");
    }
  }
  ~AtomicOut() {
    if (f_) {
      std::fclose(f_);
      if (!direct_) std::remove(tmp_.c_str());
    }
  }
  std::FILE* file() { return f_; }
  void commit() {
    const bool ok = std::fflush(f_) == 0 && !std::ferror(f_);
    const bool closed = std::fclose(f_) == 0;
    f_ = nullptr;
    if (direct_) {
      if (!ok || !closed) throw std::runtime_error(path_ + ": cannot write the file");
      return;
    }
    if (!ok || !closed || std::rename(tmp_.c_str(), path_.c_str()) != 0) {
      std::remove(tmp_.c_str());
      throw std::runtime_error(path_ + ": cannot write the file");
    }
  }

 private:
  std::string path_, tmp_;
  std::FILE* f_ = nullptr;
  bool direct_ = false;
};

}  // namespace trace_command

int trace_main(int argc, char** argv) {
  using namespace trace_command;
  std::optional<std::string> image, output, vcd;
  std::uint64_t seed = image::kDefaultSeed;
  run::RunOptions run;
  cosim::TraceOptions topt;
  std::vector<std::string> faults;
  image::Selection selection;
  try {
    const Parsed p = parse(kOptions, argc, argv, 2);
    if (p.help) {
      std::fputs(help_text("trace", "[IMAGE] [OPTIONS]",
                           "Run the image on the reference core and write one line per retired instruction:\n"
                           "ORDINAL PC WORD DISASSEMBLY WRITE ACCESS, tab-separated (see the README, Debugging a failing core).\n"
                           "A squashed delay slot retires nothing and has no line.\n\n"
                           "Exit status: 0 written, 64 a bad command line, 65 an input that cannot be run,\n"
                           "73 an output that cannot be written.",
                           kOptions)
                     .c_str(),
                 stdout);
      return kExitOk;
    }
    if (p.positionals.size() > 1) throw UsageError("expects at most one IMAGE, got '" + p.positionals[1] + "' too");
    if (!p.positionals.empty()) image = p.positionals.front();
    if (p.has(kOutput)) output = p.get(kOutput);
    if (p.has(kVcd)) vcd = p.get(kVcd);
    if (p.has(kSeed)) seed = parse_u64(p, kSeed);
    if (p.has(kSkipDelay)) run.skip_delay = parse_u32(p, kSkipDelay);
    if (p.has(kFrom)) topt.from = parse_u64(p, kFrom);
    if (p.has(kTo)) topt.to = parse_u64(p, kTo);
    if (topt.from == 0) throw UsageError("--from counts retired instructions from 1");
    if (topt.to < topt.from) throw UsageError("--to must not be below --from");
    topt.writes_only = p.has(kWritesOnly);
    if (p.has(kPipeline)) {
      const auto m = run::parse_pipeline(p.get(kPipeline));
      if (!m) throw UsageError("--pipeline must be no-forwarding or ideal, not '" + p.get(kPipeline) + "'");
      run.pipeline = *m;
    }
    if (p.has(kMaxInstructions)) {
      run.max_instructions = parse_u64(p, kMaxInstructions);
      if (run.max_instructions == 0) throw UsageError("--max-instructions must be at least 1");
    }
    faults = p.all(kFault);
    selection = selection_from(p, kTests, kCases, seed);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "sbst trace: %s\n", e.what());
    return kExitUsage;
  }

  run::Program program;
  try {
    program = cosim::load_program(image, seed, selection);
  } catch (const cosim::LoadError& e) {
    std::fprintf(stderr, "sbst trace: %s\n", e.what());
    return e.status();
  }
  try {
    for (const std::string& f : faults) run.faults.push_back(run::parse_fault(f, program));
  } catch (const run::FaultError& e) {
    std::fprintf(stderr, "sbst trace: %s\n", e.what());
    return kExitUsage;
  }

  try {
    std::unique_ptr<AtomicOut> out, wave;
    if (output) out = std::make_unique<AtomicOut>(*output);
    if (vcd) wave = std::make_unique<AtomicOut>(*vcd);
    std::unique_ptr<cosim::VcdWriter> writer;
    if (wave) writer = std::make_unique<cosim::VcdWriter>(wave->file());
    cosim::write_trace(program, run, topt, out ? out->file() : stdout, writer.get());
    if (out) out->commit();
    if (wave) wave->commit();
    if (!out && std::fflush(stdout) != 0) throw std::runtime_error("standard output: cannot write the trace");
  } catch (const run::ProgramError& e) {
    std::fprintf(stderr, "sbst trace: %s: %s\n", program.source.c_str(), e.what());
    return kExitBadInput;
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "sbst trace: %s\n", e.what());
    return kExitCantWrite;
  }
  return kExitOk;
}

}  // namespace sbst::cli
std::span<const sbst::cli::Option> sbst::cli::trace_options() { return sbst::cli::trace_command::kOptions; }
