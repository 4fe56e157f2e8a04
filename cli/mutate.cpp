// sbst mutate: a mutation campaign on a core's RTL, run with the image and
// the lock-step checker: what the image kills, where, and what survives.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "cli/selection.hpp"
#include "elf/elf.hpp"
#include "image/include/image.hpp"
#include "mutate/mutate.hpp"
#include "mutate/process.hpp"
#include "rom/readers.hpp"
#include "rom/rom.hpp"
#include "run/format.hpp"
#include "run/load.hpp"
#include "util/file.hpp"

#ifndef SBST_VERSION
// Handed to the campaign as run.version when the build defines no version of its own.
#define SBST_VERSION "0.0.0"
#endif

namespace sbst::cli {

namespace mutate_command {


// One table for three uses: parse reads the command line by it, help_text prints it, and
// mutate_options hands it out. A row gives the long name, the short one, the name of the value,
// its kind and the text; a last true, as for --bench, lets the option be given more than once.
// Defaults and limits named in the texts are not taken from here: parse_options and the campaign
// set them, so both places have to change together.
constexpr Option kOptions[] = {
    {"--module", "", "NAME", takes::text, "the module to mutate (default sbst_core, the kit's reference core, when no RTL is given)"},
    {"--bench", "", "FILE", takes::file, "a file of the bench that instantiates the core with the kit (repeatable; default: the kit's sbst_tb.v)", true},
    {"--top", "", "NAME", takes::text, "the bench's top module (default sbst_tb)"},
    {"--mutants", "-n", "N", takes::number, "how many mutations Yosys picks over the module's netlist (default 1000)"},
    {"--seed", "", "N", takes::number, "seed of Yosys's pick of mutations (default 1)"},
    {"--mutations", "", "FILE", takes::file, "run these Yosys mutate lines (as 'mutate -list' writes them) instead of a pick"},
    {"--sim", "", "NAME", takes::one_of("verilator"), "the simulator: verilator (the only one with the lock-step checker)"},
    {"--jobs", "-j", "N", takes::number, "simulations in parallel (default: one per core)"},
    {"--max-cycles", "", "N", takes::number, "cycle limit of each mutant's run (default: twice the good run's cycles plus 1,000)"},
    {"--programs", "", "N", takes::number, "random programs every survivor of the image is run on; one no program tells apart is 'not distinguished' (default 16; 0: none)"},
    {"--program-isa", "", "SET", takes::one_of("image all full"), "the random programs' instructions: full (the whole MIPS-I table: HI/LO, CP0, the unaligned forms, every register, exceptions; default), all (the MIPS-I integer instructions but HI/LO and lwl/lwr/swl/swr) or image (those the image uses)"},
    {"--directed", "", "", takes::nothing, "then the short directed programs of each instruction class, on the survivors no random program told apart (the default)"},
    {"--no-directed", "", "", takes::nothing, "no directed programs: the random programs alone"},
    {"--prove", "", "", takes::nothing, "check every survivor and not-distinguished mutant formally in Yosys: proved equivalent, refuted (with a counterexample) or left open"},
    {"--prove-seconds", "", "S", takes::number, "the formal check's budget per mutant (default 60)"},
    {"--batch", "", "K", takes::number, "mutants per netlist and build at most (default 100)"},
    {"--memory", "", "MB", takes::number, "address space of each Yosys, Verilator and simulation process (default 8192)"},
    {"--image-seed", "", "N", takes::number, "seed of the built-in image (default 1)"},
    kTestsOption,
    {kSuiteOption.name, "", kSuiteOption.metavar, kSuiteOption.kind,
     "the tests of the built-in image: full (default), the boot image's twenty followed by tests 21 on, one per "
     "instruction or exception they leave out; seed, the twenty alone. A bench that cannot run the full suite (it never "
     "tests SBST_TB_EXC_HANDLER, or its core takes no exceptions) runs the seed, and the report says so"},
    kCasesOption,
    {"--image", "", "IMAGE", takes::file, "run this image (an ELF, or a ROM file with the cases.tsv beside it) instead of the built-in one"},
    {"--cache", "", "DIR", takes::dir, "where builds and results are kept (default $XDG_CACHE_HOME/sbst/mutate)"},
    {"--kit", "", "DIR", takes::dir, "the kit's hdl/ folder (its kit.txt names its files)"},
    {"--cosim-lib", "", "FILE", takes::file, "the lock-step library libsbst_cosim.a"},
    {"--cosim-include", "", "DIR", takes::dir, "the folder of sbst_cosim.svh and dpi.h"},
    {"--ldflags", "", "FLAGS", takes::text, "extra link flags for the build with the checker (a library built with sanitizers needs -fsanitize=address,undefined)"},
    {"--shard", "", "K/N", takes::text, "run the K-th of N shares of the mutants and write its results to -o FILE"},
    {"--output", "-o", "FILE", takes::output, "with --shard: the share's results file"},
    {"--merge", "", "", takes::nothing, "report over the shares' results files given as arguments"},
    {"--json", "", "", takes::nothing, "print the report as one JSON document"},
    {"--html", "", "FILE", takes::output, "also write the report as one self-contained HTML page"},
};

// The options as this command looks them up.
constexpr Opt kModule = option(kOptions, "--module");
constexpr Opt kBench = option(kOptions, "--bench");
constexpr Opt kTop = option(kOptions, "--top");
constexpr Opt kMutants = option(kOptions, "--mutants");
constexpr Opt kSeed = option(kOptions, "--seed");
constexpr Opt kMutations = option(kOptions, "--mutations");
constexpr Opt kSim = option(kOptions, "--sim");
constexpr Opt kJobs = option(kOptions, "--jobs");
constexpr Opt kMaxCycles = option(kOptions, "--max-cycles");
constexpr Opt kPrograms = option(kOptions, "--programs");
constexpr Opt kProgramIsa = option(kOptions, "--program-isa");
constexpr Opt kImageSeed = option(kOptions, "--image-seed");
constexpr Opt kTests = option(kOptions, "--tests");
// Looked up by the shared row's own name, the same one the table's row is built with, so a renamed
// option still matches.
constexpr Opt kSuite = option(kOptions, kSuiteOption.name);
constexpr Opt kCases = option(kOptions, "--cases");
constexpr Opt kImage = option(kOptions, "--image");
constexpr Opt kCache = option(kOptions, "--cache");
constexpr Opt kKit = option(kOptions, "--kit");
constexpr Opt kCosimLib = option(kOptions, "--cosim-lib");
constexpr Opt kCosimInclude = option(kOptions, "--cosim-include");
constexpr Opt kLdflags = option(kOptions, "--ldflags");
constexpr Opt kShard = option(kOptions, "--shard");
constexpr Opt kProve = option(kOptions, "--prove");
constexpr Opt kDirected = option(kOptions, "--directed");
constexpr Opt kNoDirected = option(kOptions, "--no-directed");
constexpr Opt kProveSeconds = option(kOptions, "--prove-seconds");
constexpr Opt kBatch = option(kOptions, "--batch");
constexpr Opt kMemory = option(kOptions, "--memory");
constexpr Opt kOutput = option(kOptions, "--output");
constexpr Opt kMerge = option(kOptions, "--merge");
constexpr Opt kJson = option(kOptions, "--json");
constexpr Opt kHtml = option(kOptions, "--html");

// What the command line comes to. run goes to mutate::run; the other fields choose the image,
// which load_image then puts into run, and say where the results go.
struct Options {
  mutate::Options run;
  // The RTL files, or with --merge the shares' results files.
  std::vector<std::string> positionals;
  bool merge = false, json = false;
  std::optional<std::string> html, output;
  std::uint64_t image_seed = image::kDefaultSeed;
  image::Selection selection;
  image::Suite suite = image::Suite::Full;
  // Tells an explicit --suite full from the default one, which suite alone cannot: resolve_suite
  // may replace only the default.
  bool suite_given = false;
  std::optional<std::string> image;
  // The list as text for the image's name in the report, empty when --tests was not given.
  std::string tests;
  // The raw option texts, kept because resolve_suite may have to read them again for the other
  // suite.
  std::optional<std::string> tests_given, cases_given;
};

// Turns the command line into Options, throwing UsageError at the first rule it breaks, so that a
// mistake costs no build. Several steps depend on earlier ones: the image seed and the suite come
// before the selection, the kit before the default RTL, and the outputs before the checks on them.
Options parse_options(int argc, char** argv, bool& help) {
  // Starts at argv[2], past the program's name and the command word.
  const Parsed p = parse(kOptions, argc, argv, 2);
  help = p.help;
  Options o;
  o.positionals = p.positionals;
  o.merge = p.has(kMerge);
  o.json = p.has(kJson);
  if (p.has(kHtml)) o.html = p.get(kHtml);
  if (p.has(kOutput)) o.output = p.get(kOutput);
  mutate::Options& r = o.run;
  if (p.has(kSim) && p.get(kSim) != "verilator")
    throw UsageError("--sim: only verilator runs the lock-step checker, not '" + p.get(kSim) + "'");
  // With --merge the positionals are results files and rtl stays empty.
  if (!o.merge) r.rtl = p.positionals;
  // sbst_core is the default only for the kit's own RTL. With RTL files given the name becomes
  // empty instead, and the next check then asks for --module rather than looking for sbst_core in
  // someone else's design.
  r.module = p.get(kModule, r.rtl.empty() ? "sbst_core" : "");
  if (!r.rtl.empty() && r.module.empty()) throw UsageError("--module names the module to mutate in the RTL given");
  if (!o.merge && !mutate::plain_identifier(r.module))
    throw UsageError("--module: '" + util::printable(r.module) + "' is not a plain Verilog module name (letters, digits, _ and $)");
  if (p.has(kBench)) r.bench = p.all(kBench);
  r.top = p.get(kTop, "sbst_tb");
  if (!mutate::plain_identifier(r.top))
    throw UsageError("--top: '" + util::printable(r.top) + "' is not a plain Verilog module name (letters, digits, _ and $)");
  if (p.has(kMutants)) {
    r.mutants = parse_u64(p, kMutants);
    if (r.mutants < 1 || r.mutants > 100000) throw UsageError("--mutants must be from 1 to 100000");
  }
  if (p.has(kSeed)) r.seed = parse_u64(p, kSeed);
  if (p.has(kMutations)) r.mutations = p.get(kMutations);
  if (p.has(kJobs)) {
    const std::uint64_t j = parse_u64(p, kJobs);
    // Checked in 64 bits before the cast: 4294967297 would otherwise be cut to 1 and pass as one
    // job. The other counts narrowed below are checked first for the same reason.
    if (j < 1 || j > 1024) throw UsageError("--jobs must be from 1 to 1024, not '" + p.get(kJobs) + "'");
    r.jobs = static_cast<unsigned>(j);
  }
  if (p.has(kMaxCycles)) {
    r.max_cycles = parse_u64(p, kMaxCycles);
    if (!r.max_cycles) throw UsageError("--max-cycles must be at least 1");
  }
  if (p.has(kPrograms)) {
    const std::uint64_t n = parse_u64(p, kPrograms);
    // No lower limit: 0 is a valid answer and means no random programs.
    if (n > 10000) throw UsageError("--programs must be at most 10000");
    r.programs = static_cast<unsigned>(n);
  }
  // The whole table by default: the image's own instructions leave most of
  // what a mutant can break (HI/LO, CP0, the unaligned forms) unread.
  const std::string isa = p.get(kProgramIsa, "full");
  if (isa != "image" && isa != "all" && isa != "full") throw UsageError("--program-isa is image, all or full, not '" + isa + "'");
  // Two flags for three sets: both are false for "image", and at most one is true.
  r.programs_all = isa == "all";
  r.programs_full = isa == "full";
  if (p.has(kImageSeed)) o.image_seed = parse_u64(p, kImageSeed);
  // Without --suite the full suite, where the bench can run it (resolve_suite);
  // the test list is checked against it now, and read again for the suite run.
  o.suite_given = p.has(kSuite);
  o.suite = o.suite_given ? suite_from(p, kSuite) : image::Suite::Full;
  // Needs image_seed and suite in their final form, as the list is read against the image they
  // describe.
  o.selection = selection_from(p, kTests, kCases, o.image_seed, o.suite);
  if (p.has(kTests)) o.tests = p.get(kTests);
  if (p.has(kTests)) o.tests_given = p.get(kTests);
  if (p.has(kCases)) o.cases_given = p.get(kCases);
  if (p.has(kImage)) o.image = p.get(kImage);
  // Tests are chosen while a built-in image is made; a finished image file has nothing left to
  // choose.
  if (o.image && p.has(kTests)) throw UsageError("--tests makes a built-in image; it does not go with --image");
  r.cache = p.get(kCache, mutate::default_cache());
  // A --cache given as an empty name is refused while the line is parsed, so what this stops is an
  // empty name from default_cache().
  if (r.cache.empty()) throw UsageError("--cache needs a folder's name, not an empty one");
  r.prove = p.has(kProve);
  if (p.has(kDirected) && p.has(kNoDirected)) throw UsageError("--directed and --no-directed: give one");
  // On unless refused: --directed only spells out the default, and giving it together with
  // --no-directed is an error rather than a matter of which came last.
  r.directed = !p.has(kNoDirected);
  if (p.has(kProveSeconds)) {
    const std::uint64_t v = parse_u64(p, kProveSeconds);
    if (v < 1 || v > 86400) throw UsageError("--prove-seconds must be from 1 to 86400");
    r.prove_seconds = static_cast<double>(v);
  }
  if (p.has(kBatch)) {
    const std::uint64_t v = parse_u64(p, kBatch);
    if (v < 1 || v > mutate::kMaxMutants) throw UsageError("--batch must be from 1 to 100000");
    r.batch = v;
  }
  if (p.has(kMemory)) {
    const std::uint64_t v = parse_u64(p, kMemory);
    // 1u << 22 is the 4194304 of the message.
    if (v < 256 || v > (1u << 22)) throw UsageError("--memory must be from 256 to 4194304 (MB)");
    r.memory_mb = v;
  }
  r.kit = p.get(kKit, mutate::default_kit());
  r.cosim_lib = p.get(kCosimLib, mutate::default_cosim_lib());
  r.cosim_include = p.get(kCosimInclude, mutate::default_cosim_include());
  // The default link flags go with the default library. Once --cosim-lib names another, nothing is
  // added unless --ldflags says so.
  r.ldflags = p.get(kLdflags, p.has(kCosimLib) ? "" : mutate::default_ldflags());
  // Filled in only now: r.kit has to be known, and the check on --module above has to see an empty
  // rtl to tell the kit's core from a design given by the user.
  if (r.rtl.empty() && !o.merge) r.rtl = {r.kit + "/core/sbst_core.v"};
  if (p.has(kShard)) {
    const std::string s = p.get(kShard);
    const std::size_t slash = s.find('/');
    if (slash == std::string::npos) throw UsageError("--shard takes K/N, such as 2/8, not '" + s + "'");
    // "2/8" has its slash at 1 and gives k = 2 and n = 8. A missing side, as in "2/", is an empty
    // string, which parse_u64 refuses as not a number.
    const std::uint64_t k = parse_u64(s.substr(0, slash), "--shard");
    const std::uint64_t n = parse_u64(s.substr(slash + 1), "--shard");
    if (n > mutate::kMaxMutants)
      throw UsageError("--shard K/N: N is at most 100,000 (the cap on --mutants: a share a mutant), not '" + s + "'");
    // Shares count from 1: "8/8" is the last of eight, while "0/8" and "9/8" are refused. With n
    // capped above, both numbers fit the casts that follow.
    if (n < 1 || k < 1 || k > n) throw UsageError("--shard K/N needs 1 <= K <= N, not '" + s + "'");
    r.shard_index = static_cast<unsigned>(k);
    r.shard_count = static_cast<unsigned>(n);
    // Together with the check on -o below, this makes --shard and -o go in pairs: neither is
    // accepted without the other.
    if (!o.output) throw UsageError("--shard writes the share's results to -o FILE");
  }
  if (o.merge && o.positionals.empty()) throw UsageError("--merge needs the shares' results files");
  if (o.output && !p.has(kShard)) throw UsageError("-o FILE is the share's results file: it goes with --shard K/N");
  // No output may be an input or the other output.
  std::vector<std::pair<std::string, std::string>> inputs;
  // Uses the files as the user gave them, with a label that lets the error say which input would
  // be lost.
  for (const std::string& f : o.positionals) inputs.push_back({o.merge ? "a share's results" : "the RTL", f});
  for (const std::string& f : r.bench) inputs.push_back({"the bench", f});
  if (o.image) inputs.push_back({"the image", *o.image});
  if (r.mutations) inputs.push_back({"--mutations", *r.mutations});
  // Each input is held against each output before any work is done, since writing the results
  // would replace the input.
  for (const auto& [what, f] : inputs) {
    if (o.output) refuse_same_file(what, f, "-o", *o.output);
    if (o.html) refuse_same_file(what, f, "--html", *o.html);
  }
  // The two outputs must differ as well, or the page written second would replace the results
  // file.
  if (o.output && o.html) refuse_same_file("the -o file", *o.output, "--html", *o.html);
  return o;
}

// The suite of the built-in image: what --suite says, else the full suite
// where the bench can run it, else the seed, said on standard error once and
// in the report. An image file is its own suite.
void resolve_suite(Options& o) {
  // An image file or an explicit --suite stands as it is; only the default is open to change.
  if (o.image || o.suite_given) return;
  // The reason the bench cannot run the full suite, or an empty string if it can. The text goes
  // into the report and the error below.
  const std::string why = mutate::bench_without_handler(o.run.bench, o.run.kit);
  if (why.empty()) return;
  // Set before the selection is read again, because parse_selection takes the suite; the selection
  // made in parse_options was read against the full one.
  o.suite = image::Suite::Seed;
  o.run.suite_fallback = "the seed image ran, not the full suite: " + why + " (--suite full runs it all the same)";
  try {
    o.selection = parse_selection(o.tests_given, o.cases_given, o.image_seed, o.suite);
  } catch (const UsageError& e) {
    // A list that names test 21, say, fits the full suite but not the seed's twenty. The command
    // line was accepted earlier and it is the bench that rules the test out, so the usage error
    // becomes one of bad input, with the reason and the way round it.
    throw mutate::MutateError(mutate::kStatusBadInput,
                              std::string(e.what()) + "; the full suite cannot run here: " + why + " (--suite full runs it all the same)");
  }
  std::fprintf(stderr, "sbst mutate: %s\n", util::printable(o.run.suite_fallback).c_str());
}

// The image: its ELF bytes, its ROM as $readmemh reads it, its text words.
void load_image(Options& o) {
  // Both ways through fill the same fields of run: the ELF, the text words, their hex lines, the
  // handler flag, the test count and the name. Only the built-in image sets run.suite as well.
  // Runs after resolve_suite, which may still change the suite and selection used here.
  mutate::Options& r = o.run;
  if (o.image) {
    // Loaded as every command loads an image, so that a ROM file with its
    // cases is refused or taken as sbst run takes it; the checker is given
    // an ELF, the file's own or the image the words were found to be.
    run::LoadRequest load;
    load.path = *o.image;
    load.seed = o.image_seed;
    // A file is matched as every command matches one: the seed's tables unless --suite says.
    load.suite = o.suite_given ? o.suite : image::Suite::Seed;
    load.suite_given = o.suite_given;
    const run::Program program = run::load(load);
    const std::vector<std::uint8_t> bytes = util::read_file(*o.image);
    // An ELF file is passed on byte for byte, and its text words are read out of those same bytes.
    if (run::detect_format(*o.image, bytes).name == "elf") {
      r.image_elf = bytes;
      r.image_text = rom::read_elf_text(r.image_elf).words;
    } else if (program.has_records() && !program.records->symbols.empty()) {
      // A ROM file holds no ELF, so one is made from the records of the image it was matched with.
      // Records without symbols do not count as a match and lead to the error below.
      r.image_elf = rom::elf_bytes(*program.records);
      r.image_text = program.records->text;
    } else {
      throw util::InputError(*o.image + ": a ROM file whose image is not known (it is not the image of seed " +
                             std::to_string(o.image_seed) + ", and no cases.tsv beside it names one that can be "
                             "rebuilt): give the ELF sbst build wrote with it");
    }
    // Made from image_text, so that the ROM the simulation reads and the words kept in run are the
    // same.
    r.image_hex = rom::hex_lines(r.image_text);
    // A spin address of 0 stands for no handler; the built-in image below is asked for the symbol
    // instead.
    r.exception_handler = program.exception_spin != 0;
    r.test_count = program.test_count;
    r.image_name = *o.image;
    return;
  }
  const image::Image img = image::build_suite(o.image_seed, o.selection, o.suite);
  r.image_elf = rom::elf_bytes(img);
  r.image_text = img.text;
  r.image_hex = rom::hex_lines(img.text);
  r.exception_handler = img.find_symbol("exception_spin") != nullptr;
  r.test_count = img.test_count();
  const bool full = o.suite == image::Suite::Full;
  r.suite = full ? "full" : "seed";
  // The full suite with seed 1 and --tests 5 reads "built-in image, full suite, seed 1, tests 5";
  // the seed suite without --tests reads "built-in image, seed 1".
  r.image_name = std::string("built-in image, ") + (full ? "full suite, " : "") + "seed " + std::to_string(o.image_seed) +
                 (o.tests.empty() ? "" : ", tests " + o.tests);
}

}  // namespace mutate_command

// Runs the command: options first, then either a merge of finished shares or a new campaign, then
// the output files and the report. Both ways end in one Campaign, so the code that writes the
// results does not care where it came from. Errors other than those of the ELF reader pass through
// to the caller.
int mutate_main(int argc, char** argv) {
  using namespace mutate_command;
  Options o;
  bool help = false;
  o = parse_options(argc, argv, help);
  if (help) {
    std::fputs(
        help_text("mutate", "[RTL...] [OPTIONS]",
                  "Mutate a core's RTL with Yosys (the kit's reference core when no RTL is given), build the\n"
                  "mutants in batches into Verilator simulations behind a select input, run the image (the full\n"
                  "suite, or the seed where the bench cannot run it) on each under the lock-step checker and report\n"
                  "what it kills (the test, case and diagnosis of the first wrong commit; by the board's verdict or\n"
                  "by the checker only), what survives (activated at the core's ports or never; told apart by a\n"
                  "random program over the whole MIPS-I table or a directed one, or not distinguished by any) and, with\n"
                  "--prove, what the formal check proves equivalent. Only a proof makes a mutant equivalent.\n"
                  "Every result is kept as it comes, by everything that decides it: a rerun, or one after an\n"
                  "interrupt, does only what is missing.\n\n"
                  "Exit status: 0 the campaign ran, 64 a bad command line, 65 an input cannot be read, the good\n"
                  "design does not pass the image or retires nothing, 69 yosys or verilator is missing, 70 a tool\n"
                  "or a simulation failed (nothing of that run is kept), 73 an output cannot be written, 130\n"
                  "interrupted by SIGINT (143 SIGTERM, 129 SIGHUP): the results so far are kept and counted on\n"
                  "standard error.",
                  kOptions)
            .c_str(),
        stdout);
    return kExitOk;
  }

  mutate::Campaign c;
  try {
    if (o.merge) {
      // A merge needs results files only: no image is loaded, no signal handling is set up and no
      // mutant is run.
      c = mutate::merge(o.positionals);
    } else {
      // In this order: load_image builds whatever suite and selection resolve_suite leaves behind.
      resolve_suite(o);
      load_image(o);
      const bool tty = isatty(STDERR_FILENO);
      // Progress is drawn with carriage returns, which would only clutter a log file, so it is
      // left out when standard error is no terminal.
      if (tty) {
        // A note overwrites the progress line: "\r" goes back to its start, and the 20 blanks from
        // "%20s" cover what a longer progress text leaves behind.
        o.run.note = [](const std::string& s) { std::fprintf(stderr, "\r  %s%20s\n", s.c_str(), ""); };
        o.run.progress = [](std::size_t done, std::size_t total) {
          std::fprintf(stderr, "\r  %s / %s mutants   ", run::grouped(done).c_str(), run::grouped(total).c_str());
          std::fflush(stderr);
        };
      }
      // Static because its address goes to the campaign and to the signal handling: a local would
      // be gone after this function returns, while a signal may still arrive. Atomic because the
      // count may be read while it is being changed.
      static std::atomic<std::uint64_t> kept{0};
      o.run.kept = &kept;
      o.run.version = SBST_VERSION;
      // Set up before the run starts, so that an interrupt during the run finds the cache folder
      // and the count in place.
      mutate::interrupt_on_signals(o.run.cache, &kept);
      c = mutate::run(o.run);
      // Ends the progress line, which has no newline, before anything else is printed.
      if (tty) std::fputs("\n", stderr);
    }
  } catch (const elf::ElfError& e) {
    // The ELF reader's message does not get a file name until here; "image" stands in when the
    // image was built in.
    throw util::InputError((o.image ? *o.image : std::string("image")) + ": " + e.what());
  }
  if (o.output && !o.merge) util::write_file_atomic(*o.output, mutate::shard_file(c));
  if (o.html) util::write_file_atomic(*o.html, mutate::html(c));
  // One report goes to standard output, as JSON or as text; --html adds a page and does not
  // replace it.
  std::fputs((o.json ? mutate::json(c) : mutate::text(c)).c_str(), stdout);
  return kExitOk;
}

// The span points into a constexpr table with static storage, so it stays valid for the whole
// program.
std::span<const Option> mutate_options() { return mutate_command::kOptions; }

}  // namespace sbst::cli
