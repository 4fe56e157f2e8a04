// sbst run: run an image on the reference core and report what the board showed.
#include <cstdio>
#include <memory>
#include <optional>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "elf/elf.hpp"
#include "image/include/image.hpp"
#include "run/faults.hpp"
#include "run/machine.hpp"
#include "run/program.hpp"
#include "run/report.hpp"
#include "util/file.hpp"

namespace sbst::cli {

namespace {

constexpr Option kOptions[] = {
    {"--seed", "", "N", "seed of the built-in image, or of the case records for an ELF that is that image (default 1)"},
    {"--pipeline", "", "MODEL", "no-forwarding (default: a write is seen from the fourth slot on) or ideal"},
    {"--skip-delay", "", "V", "what skip_delay_reg reads: 0 pauses after every test, non-zero skips (default 1)"},
    {"--skip-delay-after", "", "K=V", "from the K-th read of skip_delay_reg on (1-based) it reads V; repeatable", true},
    {"--max-instructions", "", "N", "stop with no verdict after N instructions (default 1,000,000,000)"},
    {"--ram-size", "", "BYTES", "data RAM size at physical 0, e.g. 65536, 64K, 1M (default 1M)"},
    {"--fault", "", "NAME[=N][@SCOPE]", "run a faulty core; SCOPE is core, iut, iut:NAME or unit:NAME; repeatable", true},
    {"--list-faults", "", "", "list the faults, their default scopes and what they change"},
    {"--json", "", "", "print the report as one JSON document"},
};

struct Options {
  std::optional<std::string> image;
  std::uint64_t seed = image::kDefaultSeed;
  run::RunOptions run;
  std::vector<std::string> faults;
  bool list_faults = false;
  bool json = false;
};

std::uint32_t parse_size(std::string_view text, std::string_view option) {
  std::uint64_t mult = 1;
  if (!text.empty() && (text.back() == 'K' || text.back() == 'k')) mult = 1024;
  if (!text.empty() && (text.back() == 'M' || text.back() == 'm')) mult = 1024 * 1024;
  if (mult != 1) text.remove_suffix(1);
  const std::uint64_t v = parse_u64(text, option) * mult;
  // RAM must end below the boot ROM at physical 0x1FC00000.
  if (v < 4096 || v > 0x1FC00000u || v % 4)
    throw UsageError(std::string(option) + " must be a multiple of 4 from 4K up to 0x1FC00000 bytes");
  return static_cast<std::uint32_t>(v);
}

Options parse_options(int argc, char** argv, bool& help) {
  const Parsed p = parse(kOptions, argc, argv, 2);
  help = p.help;
  Options o;
  if (p.positionals.size() > 1) throw UsageError("expects at most one IMAGE, got '" + p.positionals[1] + "' too");
  if (!p.positionals.empty()) o.image = p.positionals.front();
  if (p.has("--seed")) o.seed = parse_u64(p.get("--seed"), "--seed");
  if (p.has("--pipeline")) {
    const auto m = run::parse_pipeline(p.get("--pipeline"));
    if (!m) throw UsageError("--pipeline must be no-forwarding or ideal, not '" + p.get("--pipeline") + "'");
    o.run.pipeline = *m;
  }
  if (p.has("--skip-delay")) o.run.skip_delay = parse_u32(p.get("--skip-delay"), "--skip-delay");
  for (const std::string& s : p.all("--skip-delay-after")) {
    const auto eq = s.find('=');
    if (eq == std::string::npos) throw UsageError("--skip-delay-after expects K=V, as in 5=1, not '" + s + "'");
    run::SkipChange c;
    c.from_read = parse_u64(std::string_view(s).substr(0, eq), "--skip-delay-after");
    c.value = parse_u32(std::string_view(s).substr(eq + 1), "--skip-delay-after");
    if (c.from_read == 0) throw UsageError("--skip-delay-after counts reads from 1");
    o.run.skip_changes.push_back(c);
  }
  if (p.has("--max-instructions")) {
    o.run.max_instructions = parse_u64(p.get("--max-instructions"), "--max-instructions");
    if (o.run.max_instructions == 0) throw UsageError("--max-instructions must be at least 1");
  }
  if (p.has("--ram-size")) o.run.ram_size = parse_size(p.get("--ram-size"), "--ram-size");
  o.faults = p.all("--fault");
  o.list_faults = p.has("--list-faults");
  o.json = p.has("--json");
  return o;
}

void list_faults() {
  std::printf("%-26s %-6s %s\n", "fault", "scope", "what it changes");
  for (const auto& k : run::fault_catalogue()) {
    std::string name(k.name);
    if (k.has_param) name += "[=N]";
    const char* scope = k.default_scope == run::Scope::Kind::Iut ? "iut" : "core";
    std::printf("%-26s %-6s %.*s\n", name.c_str(), scope, static_cast<int>(k.description.size()), k.description.data());
    if (!k.alias.empty())
      std::printf("%-26s %-6s also known as %.*s\n", "", "", static_cast<int>(k.alias.size()), k.alias.data());
  }
  std::printf("\nScopes: core (every word), iut (the words the case records mark as under test),\n"
              "iut:NAME (only the words under test of one unit), unit:NAME (one unit's addresses: n8_slt, 8,\n"
              "or start). NAME@SCOPE overrides the default.\n\n"
              "--fault also takes every member of the fault catalogue by name (result-bit:addu:5:1,\n"
              "mem-addr-bit:2:ignored:load, pipeline:late-writeback, ...): sbst faults --list lists them.\n");
}

// The program to run: the built-in image, or an ELF file with the case
// records of the image for the seed when its text is that image's.
run::Program load_program(const Options& o) {
  if (!o.image) return run::Program::from_image(image::build_image(o.seed), "built-in image");
  const auto bytes = util::read_file(*o.image);
  const elf::Program elf = elf::read(bytes);
  std::optional<image::Image> rebuilt;
  try {
    rebuilt = image::build_image(o.seed);
  } catch (const image::BuildError&) {
  }
  return run::Program::from_elf(elf, *o.image, std::move(rebuilt));
}

}  // namespace

int run_main(int argc, char** argv) {
  Options o;
  try {
    bool help = false;
    o = parse_options(argc, argv, help);
    if (help) {
      std::fputs(help_text("run", "[IMAGE] [OPTIONS]",
                           "Run the boot image (the built-in one, or an ELF file) on the reference core and report\n"
                           "the progress words, the lamps, the done marker and the verdict; a failed test is\n"
                           "explained from the image's case records.\n\n"
                           "Exit status: 0 passed, 1 failed, 2 no verdict (an exception or the instruction limit),\n"
                           "64 a bad command line, 65 an input file that cannot be run.",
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
    list_faults();
    return kExitOk;
  }

  run::Program program;
  try {
    program = load_program(o);
  } catch (const util::InputError& e) {
    std::fprintf(stderr, "sbst run: %s\n", e.what());
    return kExitBadInput;
  } catch (const elf::ElfError& e) {
    std::fprintf(stderr, "sbst run: %s: %s\n", o.image->c_str(), e.what());
    return kExitBadInput;
  } catch (const run::ProgramError& e) {
    std::fprintf(stderr, "sbst run: %s: %s\n", o.image ? o.image->c_str() : "built-in image", e.what());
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

  std::unique_ptr<run::Machine> machine;
  try {
    machine = std::make_unique<run::Machine>(program, o.run);
  } catch (const run::ProgramError& e) {
    std::fprintf(stderr, "sbst run: %s: %s\n", program.source.c_str(), e.what());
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
