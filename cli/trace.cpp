// sbst trace: the commit trace of the reference core, one line per retired
// instruction, and its waveform.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "cli/selection.hpp"
#include "commits/trace.hpp"
#include "commits/vcd.hpp"
#include "image/include/image.hpp"
#include "run/load.hpp"
#include "run/faults.hpp"
#include "run/format.hpp"
#include "util/file.hpp"

namespace sbst::cli {

// What only this command uses; a named namespace, as the tool may be built
// with the other commands in the same unit.
namespace trace_command {

// parse checks the command line against this table, help_text prints it and trace_options hands it
// out, so an option added here reaches all three; it still needs a handle below and code in
// trace_main to act on it. The closing true on --fault marks it repeatable, which is why
// trace_main reads it with all() and not get().
constexpr Option kOptions[] = {
    {"--output", "-o", "FILE", takes::output, "write the trace to FILE (atomically) instead of standard output"},
    {"--seed", "", "N", takes::number, "seed of the built-in image, or of the case records for an ELF or ROM file (default 1)"},
    kTestsOption,
    kSuiteOption,
    kCasesOption,
    {"--skip-delay", "", "V", takes::number, "what skip_delay_reg reads: 0 pauses after every test (default 1)"},
    {"--from", "", "N", takes::number, "first retired instruction to print (ordinal, from 1)"},
    {"--to", "", "N", takes::number, "last retired instruction to print"},
    {"--writes-only", "", "", takes::nothing, "only register writes to $1-$31 and stores, as a testbench logs them: PC REG VALUE, PC M ADDR VALUE"},
    {"--vcd", "", "FILE", takes::output, "write the run as a waveform (one instruction per clock; --from/--to apply); the text trace then only with -o"},
    {"--fault", "", "NAME[=N][@SCOPE]", takes::words("faults"), "trace a faulty core, as sbst run --fault; repeatable", true},
    {"--pipeline", "", "MODEL", takes::words("pipelines"), "no-forwarding (default) or ideal"},
    {"--max-instructions", "", "N", takes::number, "stop after N instructions (default 1,000,000,000)"},
};

// The options as this command looks them up.
constexpr Opt kSeed = option(kOptions, "--seed");
constexpr Opt kTests = option(kOptions, kTestsOption.name);
constexpr Opt kSuite = option(kOptions, kSuiteOption.name);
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

}  // namespace trace_command

// Works in a fixed order: check the options, load the program, resolve the faults, open the
// outputs, run, commit. A bad option or input thus ends the command before an output is opened.
// Exceptions thrown ahead of the try block, UsageError among them, are left to the caller.
int trace_main(int argc, char** argv) {
  using namespace trace_command;
  std::optional<std::string> image, output, vcd;
  std::uint64_t seed = image::kDefaultSeed;
  run::RunOptions run;
  cosim::TraceOptions topt;
  std::vector<std::string> faults;
  image::Selection selection;
  const Parsed p = parse(kOptions, argc, argv, 2);
  if (p.help) {
    std::fputs(help_text("trace", "[IMAGE] [OPTIONS]",
                         "Run the image on the reference core and write one line per retired instruction:\n"
                         "ORDINAL PC WORD DISASSEMBLY WRITE ACCESS, tab-separated (see the README, Debugging a failing core).\n"
                         "A squashed delay slot retires nothing and has no line.\n\n"
                         "Exit status: 0 written, 64 a bad command line, 65 an input that cannot be run,\n"
                         "73 an output (or standard output) that cannot be written. --vcd alone writes the waveform\n"
                         "alone; with -o the text trace too.",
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
  // The defaults, 1 and UINT64_MAX, pass both checks, so either bound may be given alone. Equal
  // bounds are accepted: --from 5 --to 5 traces one instruction.
  if (topt.from == 0) throw UsageError("--from counts retired instructions from 1");
  if (topt.to < topt.from) throw UsageError("--to must not be below --from");
  topt.writes_only = p.has(kWritesOnly);
  if (p.has(kPipeline)) {
    const auto m = run::parse_pipeline(p.get(kPipeline));
    if (!m) throw UsageError("--pipeline must be " + run::pipeline_choices() + ", not '" + p.get(kPipeline) + "'");
    run.pipeline = *m;
  }
  if (p.has(kMaxInstructions)) {
    run.max_instructions = parse_u64(p, kMaxInstructions);
    if (run.max_instructions == 0) throw UsageError("--max-instructions must be at least 1");
  }
  faults = p.all(kFault);
  // The selection is resolved against a suite and a seed, so both must be settled before it.
  const image::Suite suite = suite_from(p, kSuite);
  selection = selection_from(p, kTests, kCases, seed, suite);
  // Clashing file names are refused before anything is loaded or opened, while the input and both
  // outputs are still untouched.
  for (const auto& [opt, name] : {std::pair{"-o", output}, std::pair{"--vcd", vcd}}) {
    if (!name) continue;
    if (image) refuse_same_file("the input image", *image, opt, *name);
  }
  if (output && vcd) refuse_same_file("-o", *output, "--vcd", *vcd);

  run::LoadRequest load;
  load.path = image;
  load.seed = seed;
  load.selection = selection;
  load.suite = suite;
  // Lets load tell an explicit --suite seed from the default, which yields the same suite value.
  load.suite_given = p.has(kSuite);
  const run::Program program = run::load(load);
  // parse_fault takes the loaded program, so this has to follow load.
  for (const std::string& f : faults) run.faults.push_back(run::parse_fault(f, program));

  // Declared outside the try block so that the handlers can still ask the streams for their error,
  // and ahead of the writer, which uses wave's file and is destroyed first.
  std::optional<util::OutputStream> out, wave;
  if (output) out.emplace(*output);
  if (vcd) wave.emplace(*vcd);
  cosim::TraceResult res;
  try {
    std::unique_ptr<cosim::VcdWriter> writer;
    if (wave) writer = std::make_unique<cosim::VcdWriter>(wave->file());
    // The waveform alone unless a text trace is asked for too.
    std::FILE* text = out ? out->file() : vcd ? nullptr : stdout;
    res = cosim::write_trace(program, run, topt, text, writer.get());
    // Reached once write_trace has flushed the text and finished the waveform; an exception from
    // it skips both commits.
    if (out) out->commit();
    if (wave) wave->commit();
  } catch (const run::ProgramError& e) {
    std::fprintf(stderr, "sbst trace: %s: %s\n", util::printable(program.source).c_str(), e.what());
    return kExitBadInput;
  } catch (const util::OutputError& e) {
    std::fprintf(stderr, "sbst trace: %s\n", e.what());
    return kExitCantWrite;
  } catch (const std::runtime_error&) {
    // A write failed: the stream that failed knows why.
    try {
      // Each of these calls may throw an OutputError, which the inner handler prints; the general
      // message appears when none does. Standard output is asked too, as the text may have gone
      // there. The exit status is the same either way.
      if (out) out->check();
      if (wave) wave->check();
      util::finish_standard_output();
      std::fprintf(stderr, "sbst trace: cannot write the trace\n");
    } catch (const util::OutputError& e) {
      std::fprintf(stderr, "sbst trace: %s\n", e.what());
    }
    return kExitCantWrite;
  }
  if (res.selected == 0) {
    // A run that ends before --from is not an error: with --from 500 and 300 instructions retired,
    // this note goes to standard error and the exit status stays 0.
    std::fprintf(stderr, "sbst trace: nothing traced: the run retired %s instructions, none of them from %s on\n",
                 run::grouped(res.retired).c_str(), run::grouped(topt.from).c_str());
  } else if (topt.writes_only && res.lines == 0 && (out || !vcd)) {
    // The upper bound is the last instruction traced, not --to: from 10 with 3 selected gives 10 +
    // 3 - 1 = 12, even if --to was 50. A run with --vcd alone is left out, because lines stays 0
    // there for want of a text trace.
    std::fprintf(stderr, "sbst trace: nothing traced: no register write or store among instructions %s..%s\n",
                 run::grouped(topt.from).c_str(), run::grouped(topt.from + res.selected - 1).c_str());
  }
  return kExitOk;
}

std::span<const Option> trace_options() { return trace_command::kOptions; }

}  // namespace sbst::cli
