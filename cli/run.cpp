// sbst run: run an image on the reference core and report what the board showed.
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
#include "run/explain.hpp"
#include "run/faults.hpp"
#include "run/json.hpp"
#include "run/machine.hpp"
#include "run/program.hpp"
#include "run/report.hpp"
#include "util/file.hpp"

namespace sbst::cli {

// What only this command uses; a named namespace, as the tool may be built
// with the other commands in the same unit.
namespace run_command {

constexpr Option kOptions[] = {
    {"--seed", "", "N", "seed of the built-in image, or of the case records for an ELF or ROM file that is that image (default 1)"},
    kSuiteOption,
    {"--cases", "", "TSV", "the case records of IMAGE from the cases.tsv sbst build wrote with it; refused if it describes another image"},
    {"--pipeline", "", "MODEL", "no-forwarding (default: a write is seen from the fourth slot on) or ideal"},
    {"--skip-delay", "", "V", "what skip_delay_reg reads: 0 pauses after every test, non-zero skips (default 1)"},
    {"--skip-delay-after", "", "K=V", "from the K-th read of skip_delay_reg on (1-based) it reads V; repeatable", true},
    {"--max-instructions", "", "N", "stop with no verdict after N instructions (default 1,000,000,000)"},
    {"--ram-size", "", "BYTES", "data RAM size at physical 0, e.g. 65536, 64K, 1M (default 1M)"},
    {"--fault", "", "NAME[=N][@SCOPE]", "run a faulty core; SCOPE is core, iut, iut:NAME or unit:NAME; repeatable", true},
    {"--list-faults", "", "", "list the faults, their default scopes and what they change"},
    {"--json", "", "", "print the report (or, with --list-faults, the list) as one JSON document"},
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
    if (!m) throw UsageError("--pipeline must be no-forwarding or ideal, not '" + p.get(kPipeline) + "'");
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
  std::fputs(faults::list_text(faults::Catalogue::standard(), listed_members()).c_str(), stdout);
  std::printf("\nA named fault is an alias of the member above it, applied at its own scope (alias, iut: the words\n"
              "under test) unless NAME@SCOPE says otherwise; a member applies at core scope.\n"
              "Scopes: core (every word), iut (the words the case records mark as under test),\n"
              "iut:NAME (only the words under test of one unit), unit:NAME (one unit's addresses: n8_slt, 8,\n"
              "or start).\n");
}

// A file's problem as one line: "FILE:LINE: problem".
util::InputError parse_error(const std::string& path, const rom::ParseError& e) {
  return util::InputError((e.line() ? path + ":" + std::to_string(e.line()) : path) + ": " + e.problem());
}

// The format a file is read with: an ELF by its magic, else by its extension
// (.bin, .hex, .vmem, .mem, .coe, .mif); any other name is read as raw
// little-endian words. A file sbst writes without ROM words (cases.tsv,
// boot.lst, boot.S) is refused.
const rom::Format& detect(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F')
    return *rom::find_format("elf");
  const std::size_t slash = path.rfind('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
    if (const rom::Format* f = rom::format_for_extension(std::string_view(name).substr(dot + 1))) {
      if (f->name == "elf" || (f->read && f->rom_words)) return *f;
      throw util::InputError(path + ": a ." + name.substr(dot + 1) + " file holds no ROM words to run: give the ELF or a "
                             "ROM file (" + rom::format_names([](const rom::Format& g) { return g.read && g.rom_words; }) +
                             ")");
    }
  return *rom::find_format("bin");
}

// cases.tsv gives each vector field's name and value, not the register the
// case loads it into. A small image keeps the full image's cases, numbers and
// vectors, so the full image of the table's seed names the registers, and a
// failure is reported with its operands as for the image itself.
void name_registers(rom::CaseTable& table, const image::Image& full) {
  std::map<std::pair<int, int>, const image::CaseRecord*> by_case;
  for (const image::CaseRecord& c : full.cases) by_case[{c.test, c.index}] = &c;
  for (image::CaseRecord& c : table.cases) {
    const auto it = by_case.find({c.test, c.index});
    if (it == by_case.end() || it->second->tmpl != c.tmpl) continue;
    for (image::VectorField& f : c.vector)
      for (const image::VectorField& g : it->second->vector)
        if (f.reg <= 0 && g.name == f.name && g.value == f.value) f.reg = g.reg;
  }
}

// The image for the seed, if it can be built (a file is run all the same).
std::optional<image::Image> try_build(std::uint64_t seed, image::Suite suite) {
  try {
    return image::build_suite(seed, {}, suite);
  } catch (const image::BuildError&) {
    return std::nullopt;
  }
}

// The program to run: the built-in image, or an ELF or ROM file with the
// case records of --cases, or of the image for the seed when its text is
// that image's.
run::Program load_program(const Options& o) {
  if (!o.image) return run::Program::from_image(image::build_suite(o.seed, {}, o.suite), "built-in image");
  // Without --suite, a cases.tsv that lists tests beyond the boot image's
  // twenty describes the full suite.
  image::Suite suite = o.suite;
  // Looked at in place: the ELF's segments are views of it, and the program
  // keeps it for the case records it decodes when it needs them.
  const auto file = std::make_shared<const util::InputFile>(*o.image);
  const std::span<const std::uint8_t> bytes = file->bytes();
  std::optional<run::CasesFile> cases;
  if (o.cases) {
    const auto text = util::read_file(*o.cases);
    cases.emplace();
    cases->path = *o.cases;
    try {
      cases->table = rom::read_cases_tsv(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    } catch (const rom::ParseError& e) {
      throw parse_error(*o.cases, e);
    }
    if (!o.suite_given)
      for (const auto& c : cases->table.cases)
        if (c.test > image::kTestCount) suite = image::Suite::Full;
    if (cases->table.image.seed != o.seed) cases->rebuilt = try_build(cases->table.image.seed, suite);
    const std::optional<image::Image> full = cases->rebuilt ? std::nullopt : try_build(cases->table.image.seed, suite);
    if (const image::Image* f = cases->rebuilt ? &*cases->rebuilt : full ? &*full : nullptr) name_registers(cases->table, *f);
  }
  const rom::Format& format = detect(*o.image, bytes);
  std::optional<elf::Program> elf;
  if (format.name == "elf") elf = elf::read(bytes);
  // The image for the seed: to find the records of a file that is that image,
  // and to name the file's seed when --cases describes another. An ELF that
  // carries its own records needs it for neither.
  const bool own_records = elf && elf->find_info(image::kRecordsSection) != nullptr;
  std::optional<image::Image> rebuilt = own_records && !cases ? std::nullopt : try_build(o.seed, suite);
  if (cases && !cases->rebuilt && rebuilt && rebuilt->seed == cases->table.image.seed) cases->rebuilt = rebuilt;
  if (!elf) {
    rom::Contents in;
    try {
      in = format.read(bytes, rom::ReadOptions{});
    } catch (const rom::ParseError& e) {
      throw parse_error(*o.image, e);
    }
    // A bare ROM of the full suite is found so too, when --suite did not say.
    std::optional<std::vector<std::uint32_t>> again;
    if (!cases && !o.suite_given && suite == image::Suite::Seed) again = in.words;
    run::Program p = run::Program::from_rom(std::move(in.words), *o.image, std::move(rebuilt), cases ? &*cases : nullptr);
    if (again && !p.has_records())
      if (auto full = try_build(o.seed, image::Suite::Full)) {
        run::Program q = run::Program::from_rom(std::move(*again), *o.image, std::move(full));
        if (q.has_records()) return q;
      }
    return p;
  }
  run::Program p = run::Program::from_elf(*elf, *o.image, cases || own_records ? std::nullopt : rebuilt, file);
  if (cases) {
    std::size_t text_words = 0;
    for (const auto& seg : elf->segments)
      if (seg.vaddr == run::kResetVector) text_words = seg.bytes.size() / 4;
    p.take_cases(*cases, rebuilt, text_words);
  }
  return p;
}

}  // namespace run_command

int run_main(int argc, char** argv) {
  using namespace run_command;
  Options o;
  try {
    bool help = false;
    o = parse_options(argc, argv, help);
    if (help) {
      std::fputs(help_text("run", "[IMAGE] [OPTIONS]",
                           "Run the boot image (the built-in one, an ELF file, or a ROM file: bin, hex, coe, mif) on the\n"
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
  } catch (const UsageError& e) {
    std::fprintf(stderr, "sbst run: %s\n", e.what());
    return kExitUsage;
  }
  if (o.list_faults) {
    // A --fault beside the list is checked as a run would check it: a name
    // that means nothing is refused, not listed past.
    if (!o.faults.empty()) {
      try {
        const run::Program program = run::Program::from_image(image::build_image(o.seed), "built-in image");
        for (const std::string& f : o.faults) run::parse_fault(f, program);
      } catch (const run::FaultError& e) {
        std::fprintf(stderr, "sbst run: %s\n", e.what());
        return kExitUsage;
      }
    }
    if (o.json) list_faults_json();
    else list_faults();
    return kExitOk;
  }

  run::Program program;
  try {
    program = load_program(o);
  } catch (const util::InputError& e) {
    std::fprintf(stderr, "sbst run: %s\n", e.what());
    return kExitBadInput;
  } catch (const elf::ElfError& e) {
    std::fprintf(stderr, "sbst run: %s: %s\n", util::printable(*o.image).c_str(), e.what());
    return kExitBadInput;
  } catch (const run::CasesError& e) {
    std::fprintf(stderr, "sbst run: %s\n", e.what());
    return kExitBadInput;
  } catch (const run::ProgramError& e) {
    std::fprintf(stderr, "sbst run: %s: %s\n", o.image ? util::printable(*o.image).c_str() : "built-in image", e.what());
    return kExitBadInput;
  } catch (const image::BuildError& e) {
    std::fprintf(stderr, "sbst run: the image could not be built: %s\n", e.what());
    return kExitSoftware;
  }
  try {
    for (const std::string& f : o.faults) o.run.faults.push_back(run::parse_fault(f, program));
  } catch (const run::FaultError& e) {
    std::fprintf(stderr, "sbst run: %s\n", e.what());
    return kExitUsage;
  }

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

}  // namespace sbst::cli
std::span<const sbst::cli::Option> sbst::cli::run_options() { return sbst::cli::run_command::kOptions; }
