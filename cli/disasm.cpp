// sbst disasm: the annotated listing of an image.
#include <cstdio>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "elf/elf.hpp"
#include "image/include/image.hpp"
#include "rom/listing.hpp"
#include "util/file.hpp"

namespace sbst::cli {

namespace {

constexpr Option kOptions[] = {
    {"--seed", "", "N", "annotate cases from the image built with this seed, if FILE is that image (default 1)"},
    {"--no-aliases", "", "", "print plain instruction forms (addu $zero, $zero, $zero, not move)"},
    {"--output", "-o", "FILE", "write the listing to FILE instead of standard output"},
};

}  // namespace

int disasm_main(int argc, char** argv) {
  Parsed p;
  std::uint64_t seed = image::kDefaultSeed;
  try {
    p = parse(kOptions, argc, argv, 2);
    if (p.help) {
      std::fputs(help_text("disasm", "[OPTIONS] FILE", "List an ELF image with its symbols; cases are marked when the "
                           "image is the one sbst builds for the seed.", kOptions).c_str(), stdout);
      return kExitOk;
    }
    if (p.positionals.size() != 1) throw UsageError("expects exactly one FILE");
    if (p.has("--seed")) seed = parse_u64(p.get("--seed"), "--seed");
  } catch (const UsageError& e) {
    std::fprintf(stderr, "sbst disasm: %s\n", e.what());
    return kExitUsage;
  }
  const std::string& path = p.positionals.front();
  elf::Program prog;
  try {
    const auto bytes = util::read_file(path);
    prog = elf::read(bytes);
  } catch (const util::InputError& e) {
    std::fprintf(stderr, "sbst disasm: %s\n", e.what());
    return kExitBadInput;
  } catch (const elf::ElfError& e) {
    std::fprintf(stderr, "sbst disasm: %s: %s\n", path.c_str(), e.what());
    return kExitBadInput;
  }
  const elf::Segment* text = prog.segment_containing(prog.entry);
  if (!text || (text->bytes.size() % 4)) {
    std::fprintf(stderr, "sbst disasm: %s: no loadable segment holds the entry point\n", path.c_str());
    return kExitBadInput;
  }
  std::vector<std::uint32_t> words(text->bytes.size() / 4);
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = text->bytes[4 * i] | (text->bytes[4 * i + 1] << 8) | (text->bytes[4 * i + 2] << 16) |
               (static_cast<std::uint32_t>(text->bytes[4 * i + 3]) << 24);

  rom::ListingInput in;
  in.base = text->vaddr;
  in.words = words;
  for (const auto& s : prog.symbols)
    if (!s.name.empty() && s.value >= text->vaddr && s.value - text->vaddr < text->bytes.size())
      in.labels.emplace_back(s.value, s.name);
  if (p.has("--no-aliases")) in.style = isa::Style::NoAliases;
  // Case records exist only for images we can rebuild: same seed, same words.
  image::Image img;
  try {
    img = image::build_image(seed);
    if (img.text_base == in.base && img.text == words) {
      in.cases = img.cases;
      in.seed = seed;
    }
  } catch (const image::BuildError&) {
  }
  const std::string text_out = rom::listing(in);
  if (p.has("--output")) {
    try {
      util::write_file_atomic(p.get("--output"), text_out);
    } catch (const util::OutputError& e) {
      std::fprintf(stderr, "sbst disasm: %s\n", e.what());
      return kExitCantWrite;
    }
  } else {
    std::fputs(text_out.c_str(), stdout);
  }
  return kExitOk;
}

}  // namespace sbst::cli
