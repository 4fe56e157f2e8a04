// sbst build: generate the boot image.
#include <cstdio>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "elf/elf.hpp"
#include "image/include/frame.hpp"
#include "image/include/image.hpp"
#include "util/file.hpp"

namespace sbst::cli {

namespace {

constexpr Option kOptions[] = {
    {"--seed", "", "N", "seed of the vector tables (default 1); the same seed gives the same bytes"},
    {"--output", "-o", "FILE", "where to write the ELF (default boot.elf)"},
    {"--quiet", "-q", "", "print nothing on success"},
};

struct Options {
  std::uint64_t seed = image::kDefaultSeed;
  std::string output = "boot.elf";
  bool quiet = false;
};

Options parse_options(int argc, char** argv, bool& help) {
  const Parsed p = parse(kOptions, argc, argv, 2);
  help = p.help;
  if (!p.positionals.empty()) throw UsageError("unexpected argument '" + p.positionals.front() + "'");
  Options o;
  if (p.has("--seed")) o.seed = parse_u64(p.get("--seed"), "--seed");
  o.output = p.get("--output", o.output);
  o.quiet = p.has("--quiet");
  return o;
}

void print_summary(const image::Image& img, const Options& o) {
  std::printf("sbst build: seed %llu -> %s\n", static_cast<unsigned long long>(o.seed), o.output.c_str());
  std::printf("  %-12s %-10s %-10s %8s %6s\n", "unit", "begin", "end", "words", "cases");
  for (const auto& u : img.units) {
    const std::size_t cases = u.test ? img.cases_of(u.test).size() : 0;
    std::printf("  %-12s %s %s %8u %6zu\n", u.name.c_str(), util::hex32(u.begin).c_str(),
                util::hex32(u.end).c_str(), (u.end - u.begin) / 4, cases);
  }
  std::printf("  text: %s..%s, %zu bytes (%.1f KiB)\n", util::hex32(img.text_base).c_str(),
              util::hex32(img.text_end() - 1).c_str(), img.text.size() * 4, img.text.size() * 4 / 1024.0);
  std::printf("  data: %s..%s, %zu bytes (loaded after the text)\n", util::hex32(img.data_base).c_str(),
              util::hex32(img.data_base + static_cast<std::uint32_t>(img.data.size() * 4) - 1).c_str(),
              img.data.size() * 4);
  std::printf("  cases: %zu in %d tests\n", img.cases.size(), image::kTestCount);
}

}  // namespace

int build_main(int argc, char** argv) {
  Options o;
  try {
    bool help = false;
    o = parse_options(argc, argv, help);
    if (help) {
      std::fputs(help_text("build", "[--seed N] [-o FILE]", "Generate the boot image as an ELF file.", kOptions).c_str(),
                 stdout);
      return kExitOk;
    }
  } catch (const UsageError& e) {
    std::fprintf(stderr, "sbst build: %s\n", e.what());
    return kExitUsage;
  }
  image::Image img;
  try {
    img = image::build_image(o.seed);
  } catch (const image::BuildError& e) {
    std::fprintf(stderr, "sbst build: %s\n", e.what());
    return kExitSoftware;
  }
  try {
    util::write_file_atomic(o.output, elf::write(img));
  } catch (const util::OutputError& e) {
    std::fprintf(stderr, "sbst build: %s\n", e.what());
    return kExitCantWrite;
  }
  if (!o.quiet) print_summary(img, o);
  return kExitOk;
}

}  // namespace sbst::cli
