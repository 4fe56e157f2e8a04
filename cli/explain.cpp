// sbst explain: what stands at an address of the image, or what a progress
// word read off the board means.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "cli/selection.hpp"
#include "diff/address.hpp"
#include "diff/log_reader.hpp"
#include "diff/progress_words.hpp"
#include "image/include/image.hpp"
#include "run/load.hpp"

namespace sbst::cli {

// What only this command uses; a named namespace, as the tool may be built
// with the other commands in the same unit.
namespace explain_command {

constexpr Option kOptions[] = {
    {"--seed", "", "N", takes::number, "seed of the built-in image, or of the case records for an ELF or ROM file (default 1)"},
    kTestsOption,
    kSuiteOption,
    kCasesOption,
};

// The options as this command looks them up.
constexpr Opt kSeed = option(kOptions, "--seed");
constexpr Opt kTests = option(kOptions, kTestsOption.name);
constexpr Opt kSuite = option(kOptions, kSuiteOption.name);
constexpr Opt kCases = option(kOptions, kCasesOption.name);

}  // namespace explain_command

namespace explain_command {

// A value as the board or $display("%h") shows it: hex, with or without 0x.
// nullopt when the text is not hex at all (then it names the IMAGE).
std::optional<std::uint32_t> hex_value(std::string_view t) {
  std::string_view d = t;
  const bool prefixed = d.size() >= 2 && d[0] == '0' && (d[1] == 'x' || d[1] == 'X');
  if (prefixed) d.remove_prefix(2);
  const auto bad = [&]() -> std::optional<std::uint32_t> {
    if (prefixed) throw UsageError("'" + cosim::printable(t) + "' is not a hex number (an ADDRESS or a PROGRESS_WORD, as in 0x08000007)");
    return std::nullopt;
  };
  if (d.empty()) return bad();
  std::uint64_t v = 0;
  for (char c : d) {
    const int x = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (x < 0) return bad();
    if (v > 0xFFFFFFFFu) break;
    v = v * 16 + static_cast<unsigned>(x);
  }
  if (v > 0xFFFFFFFFu) throw UsageError("'" + cosim::printable(t) + "' does not fit in 32 bits (an ADDRESS or a PROGRESS_WORD)");
  return static_cast<std::uint32_t>(v);
}

}  // namespace explain_command

int explain_main(int argc, char** argv) {
  using namespace explain_command;
  std::vector<std::uint32_t> values;
  std::optional<std::string> image;
  std::uint64_t seed = image::kDefaultSeed;
  bool seeded = false;
  image::Selection selection;
  std::string small;
  const Parsed p = parse(kOptions, argc, argv, 2);
  if (p.help) {
    std::fputs(help_text("explain", "ADDRESS|PROGRESS_WORD... [IMAGE] [OPTIONS]",
                         "For an address of the image: its unit, case, the word's role and instruction and, in a\n"
                         "case, the vector, the expected value and the comparisons that guard it. For progress words\n"
                         "read off the board (such as 0x08000007), in the order the board showed them: which tests\n"
                         "failed, what a single word can and cannot tell, and what to do next to find the case.\n"
                         "Values are hex, with or without 0x (08000007, as $display(\"%h\") prints it): one from\n"
                         "0x80000000 up is an address (one that is no word of the image is placed: a byte inside a\n"
                         "word, the ROM past the text, RAM, the board), one below it a progress word (a test number\n"
                         "in bits 31..24); any argument that is not hex is the IMAGE, and a hex one that is also a\n"
                         "file's name is refused.\n\n"
                         "Exit status: 0 explained, 64 a bad command line, 65 an image that cannot be read.",
                         kOptions)
                   .c_str(),
               stdout);
    return kExitOk;
  }
  for (const std::string& a : p.positionals) {
    if (const auto v = hex_value(a)) {
      // A hex word that is also a file's name is neither guessed to be the one nor the other.
      std::error_code ec;
      if (std::filesystem::exists(a, ec))
        throw UsageError("'" + cosim::printable(a) + "' is both a hex value and a file: write 0x" + cosim::printable(a) +
                         " for the value or ./" + cosim::printable(a) + " for the IMAGE");
      values.push_back(*v);
      continue;
    }
    if (image)
      throw UsageError("expects hex values (an ADDRESS or PROGRESS_WORDs, as in 0x08000007 or 08000007) and at most "
                       "one IMAGE, got '" + cosim::printable(*image) + "' and '" + cosim::printable(a) + "'");
    image = a;
  }
  if (values.empty())
    throw UsageError(image ? "'" + cosim::printable(*image) + "' is not hex: expects an ADDRESS or a PROGRESS_WORD (as in 0x08000007 or 08000007)"
                           : "expects an ADDRESS or PROGRESS_WORDs (hex, as in 0x08000007 or 08000007)");
  if (p.has(kSeed)) {
    seed = parse_u64(p, kSeed);
    seeded = true;
  }
  if (image && (p.has(kTests) || p.has(kCases)))
    throw UsageError(std::string(p.has(kTests) ? "--tests" : "--cases") +
                     " chooses the built-in image, and an IMAGE is given (" + cosim::printable(*image) +
                     "): leave it out; the image's own case records are used");
  const image::Suite suite = suite_from(p, kSuite);
  selection = selection_from(p, kTests, kCases, seed, suite);
  if (p.has(kTests)) small = "--tests " + p.get(kTests);
  if (p.has(kCases)) small += " --cases " + p.get(kCases);
  run::LoadRequest load;
  load.path = image;
  load.seed = seed;
  load.selection = selection;
  load.suite = suite;
  load.suite_given = p.has(kSuite);
  const run::Program program = run::load(load);
  cosim::Advice advice;
  advice.image = image ? *image : std::string();
  if (seeded) advice.image += (advice.image.empty() ? "" : " ") + std::string("--seed ") + std::to_string(seed);
  advice.selection = small;
  advice.tests = selection.tests;
  // A value in kseg0 or kseg1 (0x80000000 up), or a word of the image, is an
  // address, in the image or not; below it a progress word (its test
  // number, bits 31..24, is at most the image's test count on a working
  // core). The two kinds are not mixed in one call.
  std::size_t addresses = 0;
  for (std::uint32_t v : values) addresses += cosim::classify(program, v) != cosim::Subject::Progress;
  if (addresses && addresses < values.size()) {
    std::fprintf(stderr, "sbst explain: expects either ADDRESSes (0x80000000 up) or PROGRESS_WORDs (below), not both: "
                         "give them in two calls\n");
    return kExitUsage;
  }
  std::string out;
  if (addresses) {
    for (std::uint32_t v : values)
      out += (out.empty() ? "" : "\n") + (cosim::classify(program, v) == cosim::Subject::Address
                                              ? cosim::explain_address(program, v)
                                              : cosim::explain_other_address(program, v));
  } else {
    out = cosim::explain_progress(program, values, advice);
  }
  std::fputs(out.c_str(), stdout);
  return kExitOk;
}

std::span<const Option> explain_options() { return explain_command::kOptions; }

}  // namespace sbst::cli
