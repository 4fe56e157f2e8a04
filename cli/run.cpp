// sbst run: run an image on the reference core and report what the board showed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "cli/selection.hpp"
#include "elf/elf.hpp"
#include "image/include/image.hpp"
#include "image/include/records.hpp"
#include "rom/formats.hpp"
#include "rom/readers.hpp"
#include "faults/listing.hpp"
#include "run/failure.hpp"
#include "run/faults.hpp"
#include "run/json.hpp"
#include "run/load.hpp"
#include "run/machine.hpp"
#include "run/program.hpp"
#include "run/report.hpp"
#include "util/file.hpp"

namespace sbst::cli {

// What only this command uses; a named namespace, as the tool may be built
// with the other commands in the same unit.
namespace run_command {

constexpr Option kOptions[] = {
    {"--seed", "", "N", takes::number, "seed of the built-in image, or of the case records for an ELF or ROM file that is that image (default 1)"},
    kSuiteOption,
    {"--cases", "", "TSV", takes::file, "the case records of IMAGE from the cases.tsv sbst build wrote with it (default: the one beside IMAGE, if it is the table of its words); refused if it describes another image"},
    {"--pipeline", "", "MODEL", takes::words("pipelines"), "no-forwarding (default: a write is seen from the fourth slot on) or ideal"},
    {"--skip-delay", "", "V", takes::number, "what skip_delay_reg reads: 0 pauses after every test, non-zero skips (default 1)"},
    {"--skip-delay-after", "", "K=V", takes::text, "from the K-th read of skip_delay_reg on (1-based) it reads V; repeatable", true},
    {"--max-instructions", "", "N", takes::number, "stop with no verdict after N instructions (default 1,000,000,000)"},
    {"--ram-size", "", "BYTES", takes::size, "data RAM size at physical 0, e.g. 65536, 64K, 1M (default 1M)"},
    {"--fault", "", "NAME[=N][@SCOPE]", takes::words("faults"), "run a faulty core; SCOPE is core, iut, iut:NAME or unit:NAME; repeatable", true},
    {"--list-faults", "", "", takes::nothing, "list the faults, their default scopes and what they change"},
    {"--json", "", "", takes::nothing, "print the report (or, with --list-faults, the list) as one JSON document"},
};

// The options as this command looks them up.
constexpr Opt kSeed = option(kOptions, "--seed");
constexpr Opt kSuite = option(kOptions, kSuiteOption.name);
constexpr Opt kCases = option(kOptions, "--cases");
constexpr Opt kPipeline = option(kOptions, "--pipeline");
constexpr Opt kSkipDelay = option(kOptions, "--skip-delay");
constexpr Opt kSkipDelayAfter = option(kOptions, "--skip-delay-after");
constexpr Opt kMaxInstructions = option(kOptions, "--max-instructions");
constexpr Opt kRamSize = option(kOptions, "--ram-size");
constexpr Opt kFault = option(kOptions, "--fault");
constexpr Opt kListFaults = option(kOptions, "--list-faults");
constexpr Opt kJson = option(kOptions, "--json");

struct Options {
  std::optional<std::string> image;
  std::optional<std::string> cases;
  std::uint64_t seed = image::kDefaultSeed;
  image::Suite suite = image::Suite::Seed;
  bool suite_given = false;
  run::RunOptions run;
  // Kept as text: a fault's scope can name a unit of the image, so run_main parses these only once
  // the program is loaded.
  std::vector<std::string> faults;
  bool list_faults = false;
  bool json = false;
};

Options parse_options(int argc, char** argv, bool& help) {
  const Parsed p = parse(kOptions, argc, argv, 2);
  help = p.help;
  Options o;
  if (p.positionals.size() > 1) throw UsageError("expects at most one IMAGE, got '" + p.positionals[1] + "' too");
  if (!p.positionals.empty()) o.image = p.positionals.front();
  if (p.has(kSeed)) o.seed = parse_u64(p, kSeed);
  o.suite = suite_from(p, kSuite);
  o.suite_given = p.has(kSuite);
  if (p.has(kCases)) {
    if (!o.image) throw UsageError("--cases describes an IMAGE file: give the ELF or ROM file it was written with");
    o.cases = p.get(kCases);
  }
  if (p.has(kPipeline)) {
    const auto m = run::parse_pipeline(p.get(kPipeline));
    if (!m) throw UsageError("--pipeline must be " + run::pipeline_choices() + ", not '" + p.get(kPipeline) + "'");
    o.run.pipeline = *m;
  }
  if (p.has(kSkipDelay)) o.run.skip_delay = parse_u32(p, kSkipDelay);
  for (const std::string& s : p.all(kSkipDelayAfter)) {
    const auto eq = s.find('=');
    if (eq == std::string::npos) throw UsageError("--skip-delay-after expects K=V, as in 5=1, not '" + s + "'");
    run::SkipChange c;
    c.from_read = parse_u64(std::string_view(s).substr(0, eq), "--skip-delay-after");
    c.value = parse_u32(std::string_view(s).substr(eq + 1), "--skip-delay-after");
    if (c.from_read == 0) throw UsageError("--skip-delay-after counts reads from 1");
    o.run.skip_changes.push_back(c);
  }
  if (p.has(kMaxInstructions)) {
    o.run.max_instructions = parse_u64(p, kMaxInstructions);
    if (o.run.max_instructions == 0) throw UsageError("--max-instructions must be at least 1");
  }
  // RAM must end below the boot ROM at physical 0x1FC00000.
  if (p.has(kRamSize))
    o.run.ram_size = static_cast<std::uint32_t>(parse_size(p, kRamSize, 4096, 0x1FC00000, 4));
  o.faults = p.all(kFault);
  o.list_faults = p.has(kListFaults);
  o.json = p.has(kJson);
  return o;
}

// The named faults in the order the list shows them: under their members.
// The members the list shows: the default catalogue's, then those of the
// named faults only the full suite's catalogue enumerates.
std::vector<std::string> listed_members() {
  std::vector<std::string> v = faults::catalogue_names();
  const std::set<std::string> seed(v.begin(), v.end());
  for (const auto& k : faults::aliases()) {
    const std::string m = k.member_name(k.default_param);
    if (!seed.count(m) && std::find(v.begin(), v.end(), m) == v.end()) v.push_back(m);
  }
  return v;
}

std::vector<const faults::Alias*> listed_aliases() {
  std::vector<const faults::Alias*> v;
  for (const auto& n : listed_members())
    for (const faults::Alias* a : faults::Catalogue::standard().aliases_of(n)) v.push_back(a);
  return v;
}

// The named faults as one JSON document, for scripts.
void list_faults_json() {
  run::Json j;
  j.open('{');
  j.kv("schema", run::kFaultListSchema);
  j.key("faults");
  j.open('[');
  for (const faults::Alias* k : listed_aliases()) {
    j.open('{');
    j.kv("name", std::string(k->name));
    j.kb("has_param", k->has_param);
    j.key("default_param");
    if (k->has_param) j.value_int(k->default_param);
    else j.value_null();
    j.kv("default_scope", faults::scope_name(k->default_scope));
    j.kv("description", std::string(k->description));
    j.kv("alias", std::string(k->other));
    j.kv("member", std::string(k->member_name(k->default_param)));
    j.close('}');
  }
  j.close(']');
  j.key("scopes");
  j.open('[');
  for (const char* sc : {"core", "iut", "iut:NAME", "unit:NAME"}) j.value_str(sc);
  j.close(']');
  j.close('}');
  std::fputs((j.out + "\n").c_str(), stdout);
}

// The list sbst faults --list prints too, then the scopes.
void list_faults() {
  std::fputs(faults::list_text(faults::Catalogue::standard(), faults::catalogue_names()).c_str(), stdout);
  const std::vector<std::string> all = listed_members();
  const std::vector<std::string> suite_only(all.begin() + static_cast<std::ptrdiff_t>(faults::catalogue_names().size()), all.end());
  if (!suite_only.empty())
    std::printf("\nThe named faults of the instructions only the full suite runs (sbst faults --suite full --list\n"
                "lists its whole catalogue):\n%s",
                faults::list_text(faults::Catalogue::suite(), suite_only).c_str());
  std::printf("\nA named fault is an alias of the member above it, applied at its own scope (alias, iut: the words\n"
              "under test) unless NAME@SCOPE says otherwise; a member applies at core scope.\n"
              "Scopes: core (every word), iut (the words the case records mark as under test),\n"
              "iut:NAME (only the words under test of one unit), unit:NAME (one unit's addresses: n8_slt, 8,\n"
              "or start).\n");
}

// The program to run: the built-in image, or an ELF or ROM file with the
// case records of --cases, of the cases.tsv beside it, or of the image for
// the seed when its text is that image's.
run::Program load_program(const Options& o) {
  run::LoadRequest r;
  r.path = o.image;
  r.seed = o.seed;
  r.suite = o.suite;
  r.suite_given = o.suite_given;
  r.cases = o.cases;
  return run::load(r);
}

}  // namespace run_command

int run_main(int argc, char** argv) {
  using namespace run_command;
  Options o;
  bool help = false;
  o = parse_options(argc, argv, help);
  if (help) {
    std::fputs(help_text("run", "[IMAGE] [OPTIONS]",
                         "Run the boot image (the built-in one, an ELF file, or a ROM file: " + rom::rom_file_formats() +
                             ") on the\n"
                             "reference core and report the progress words, the lamps, the done marker and the\n"
                             "verdict; a failed test is explained from the image's case records (those of the image\n"
                             "for --seed when the file holds it, or of --cases). A passing run under --fault says\n"
                             "that the faults escaped.\n\n"
                             "Exit status: 0 passed, 1 failed, 2 no verdict (an exception or the instruction limit),\n"
                             "64 a bad command line, 65 an input file that cannot be run or a --cases table of\n"
                             "another image.",
                         kOptions)
                   .c_str(),
               stdout);
    return kExitOk;
  }
  if (o.list_faults) {
    // A --fault beside the list is checked as a run would check it: a name
    // that means nothing is refused, not listed past.
    if (!o.faults.empty()) {
      const run::Program program = run::Program::from_image(image::build_image(o.seed), "built-in image");
      for (const std::string& f : o.faults) run::parse_fault(f, program);
    }
    if (o.json) list_faults_json();
    else list_faults();
    return kExitOk;
  }

  const run::Program program = load_program(o);
  for (const std::string& f : o.faults) o.run.faults.push_back(run::parse_fault(f, program));

  // A RAM smaller than the image's data would end in a bus error half way
  // through a test; say so before running.
  if (program.has_records()) {
    const std::uint32_t need = image::ram_needed(program.records.outline());
    if (o.run.ram_size < need) {
      std::fprintf(stderr,
                   "sbst run: --ram-size %u is smaller than the %u bytes (0x%X) of data RAM this image uses: its "
                   "highest data word is at %s\n",
                   o.run.ram_size, need, need, util::hex32(image::highest_data_word(program.records.outline())).c_str());
      return kExitUsage;
    }
  }

  std::unique_ptr<run::Machine> machine;
  try {
    machine = std::make_unique<run::Machine>(program, o.run);
  } catch (const run::ProgramError& e) {
    std::fprintf(stderr, "sbst run: %s: %s\n", util::printable(program.source).c_str(), e.what());
    return kExitBadInput;
  }

  // In text mode each progress word is printed as the core writes it.
  std::optional<run::ProgressLine> previous;
  std::size_t printed = 0;
  if (!o.json) {
    run::Report head;
    head.source = program.source;
    head.seed = program.seed;
    head.records = program.has_records();
    head.pipeline = o.run.pipeline;
    head.skip_delay = o.run.skip_delay;
    head.skip_changes = o.run.skip_changes;
    head.max_instructions = o.run.max_instructions;
    const run::FaultSet none;
    for (const auto& f : o.run.faults)
      head.faults.push_back({f.name(), f.scope.text(), f.description(), none.words_changed(f, run::kResetVector, program.rom)});
    std::fputs(run::header_text(head).c_str(), stdout);
    std::fflush(stdout);
    machine->on_board_access([&](const run::BoardAccess& a, const run::BranchRecord& br) {
      if (!a.store || a.addr != image::board::kProgress) return;
      // A core that loops through inst_error writes progress_reg forever: the
      // first lines are listed, the summary counts the rest.
      if (printed >= run::kProgressListed) return;
      run::ProgressLine line = run::describe_progress(program, a, br, previous ? &*previous : nullptr);
      // A file without case records cannot name the case that failed; the
      // table sbst build wrote beside it can.
      if (line.why && !program.has_records() && o.image && line.why->case_index == 0) {
        const std::string table = (std::filesystem::path(*o.image).parent_path() / "cases.tsv").string();
        if (line.why->branch_pc == 0)
          line.why->text = run::test_title(line.test) + " failed; " + *o.image +
                           " has no case records to name the case (it is not the image of seed " +
                           std::to_string(o.seed) + "): pass --cases " + table + ", the table sbst build wrote with it";
        else
          line.why->text += " (pass --cases " + table + ", the table sbst build wrote with the image, for the case)";
      }
      std::printf("%s\n", run::progress_text(line).c_str());
      std::fflush(stdout);
      ++printed;
      previous = std::move(line);
    });
  }
  const run::RunResult result = machine->run();
  const run::Report report = run::make_report(program, o.run, result);
  if (o.json) std::fputs(run::report_json(report).c_str(), stdout);
  else std::fputs(run::summary_text(report).c_str(), stdout);
  return report.exit_status;
}

std::span<const Option> run_options() { return run_command::kOptions; }

}  // namespace sbst::cli
