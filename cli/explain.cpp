// sbst explain: what stands at an address of the image, or what a progress
// word read off the board means.
#include <cstdio>
#include <optional>
#include <string>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "cli/selection.hpp"
#include "cosim/explain.hpp"
#include "cosim/load.hpp"
#include "image/include/image.hpp"

namespace sbst::cli {

// What only this command uses; a named namespace, as the tool may be built
// with the other commands in the same unit.
namespace explain_command {

constexpr Option kOptions[] = {
    {"--seed", "", "N", "seed of the built-in image, or of the case records for an ELF (default 1)"},
    kTestsOption,
    kCasesOption,
};

// The options as this command looks them up.
constexpr Opt kSeed = option(kOptions, "--seed");
constexpr Opt kTests = option(kOptions, kTestsOption.name);
constexpr Opt kCases = option(kOptions, kCasesOption.name);

}  // namespace explain_command

int explain_main(int argc, char** argv) {
  using namespace explain_command;
  std::uint32_t value = 0;
  std::optional<std::string> image;
  std::uint64_t seed = image::kDefaultSeed;
  bool seeded = false;
  image::Selection selection;
  std::string small;
  try {
    const Parsed p = parse(kOptions, argc, argv, 2);
    if (p.help) {
      std::fputs(help_text("explain", "ADDRESS|PROGRESS_WORD [IMAGE] [OPTIONS]",
                           "For an address of the image: its unit, case, the word's role and instruction and, in a\n"
                           "case, the vector, the expected value and the comparisons that guard it. For a progress word\n"
                           "read off the board (such as 0x08000007): which test failed, how many passed before it, and\n"
                           "what to do next to find the case.\n\n"
                           "Exit status: 0 explained, 64 a bad command line, 65 an image that cannot be read.",
                           kOptions)
                     .c_str(),
                 stdout);
      return kExitOk;
    }
    if (p.positionals.empty()) throw UsageError("expects an ADDRESS or a PROGRESS_WORD (hex, as in 0x08000007)");
    if (p.positionals.size() > 2) throw UsageError("expects a value and at most one IMAGE, got '" + p.positionals[2] + "' too");
    value = parse_u32(p.positionals[0], "the ADDRESS or PROGRESS_WORD");
    if (p.positionals.size() > 1) image = p.positionals[1];
    if (p.has(kSeed)) {
      seed = parse_u64(p, kSeed);
      seeded = true;
    }
    selection = selection_from(p, kTests, kCases, seed);
    if (p.has(kTests)) small = " --tests " + p.get(kTests);
    if (p.has(kCases)) small += " --cases " + p.get(kCases);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "sbst explain: %s\n", e.what());
    return kExitUsage;
  }
  run::Program program;
  try {
    program = cosim::load_program(image, seed, selection);
  } catch (const cosim::LoadError& e) {
    std::fprintf(stderr, "sbst explain: %s\n", e.what());
    return e.status();
  }
  std::string arg = image ? *image : std::string();
  if (seeded) arg += (arg.empty() ? "" : " ") + std::string("--seed ") + std::to_string(seed);
  if (!small.empty()) arg += (arg.empty() ? "" : " ") + small.substr(1);
  switch (cosim::classify(program, value)) {
    case cosim::Subject::Address: std::fputs(cosim::explain_address(program, value).c_str(), stdout); return kExitOk;
    case cosim::Subject::Progress: std::fputs(cosim::explain_progress(program, value, arg).c_str(), stdout); return kExitOk;
    case cosim::Subject::Neither: break;
  }
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", value);
  std::fprintf(stderr,
               "sbst explain: %s is neither an address of the image (0xBFC00000-0x%08X) nor a progress word "
               "(test 1-20 in bits 31..24, a pass count no higher than the test below)\n",
               b, 0xBFC00000u + static_cast<std::uint32_t>(program.rom.size() * 4) - 1);
  return kExitUsage;
}

}  // namespace sbst::cli
std::span<const sbst::cli::Option> sbst::cli::explain_options() { return sbst::cli::explain_command::kOptions; }
