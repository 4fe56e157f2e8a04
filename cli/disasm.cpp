// sbst disasm: the annotated listing of an image, read from any file sbst
// build writes: the ELF, or the ROM files (bin, hex, coe, mif), which hold
// only words and are placed at --base.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "elf/elf.hpp"
#include "image/include/frame.hpp"
#include "image/include/image.hpp"
#include "rom/listing.hpp"
#include "rom/readers.hpp"
#include "util/file.hpp"

namespace sbst::cli {

namespace {

constexpr Option kOptions[] = {
    {"--seed", "", "N", "annotate cases from the image built with this seed, if FILE is that image (default 1)"},
    {"--cases", "", "TSV", "annotate cases from a cases.tsv that sbst build wrote (for any image)"},
    {"--base", "", "ADDR", "address of the first word of a ROM file (default 0xBFC00000)"},
    {"--endian", "", "ORDER", "byte order of the words in a .bin file: little (default) or big"},
    {"--input-format", "", "FMT", "elf, bin, hex, coe or mif (default: ELF by its magic, else by extension, else bin)"},
    {"--no-aliases", "", "", "print plain instruction forms (addu $zero, $zero, $zero, not move)"},
    {"--output", "-o", "FILE", "write the listing to FILE instead of standard output"},
};

// Zero words past the end of what is listed: a padded ROM file's tail.
constexpr std::size_t kShortestTail = 5;

std::string detect(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() >= 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F') return "elf";
  std::string ext;
  if (const auto dot = path.rfind('.'); dot != std::string::npos && path.find('/', dot) == std::string::npos)
    ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "hex" || ext == "vmem" || ext == "mem") return "hex";
  if (ext == "coe" || ext == "mif") return ext;
  return "bin";
}

struct Input {
  std::uint32_t base = image::kTextBase;
  std::vector<std::uint32_t> words;
  std::vector<std::pair<std::uint32_t, std::string>> labels;
  bool raw = false;  // a ROM file: no symbols of its own
};

// The listed words of an ELF: the loadable segment that holds the entry.
Input from_elf(const std::vector<std::uint8_t>& bytes) {
  const elf::Program prog = elf::read(bytes);
  const elf::Segment* text = prog.segment_containing(prog.entry);
  if (!text || (text->bytes.size() % 4))
    throw rom::ParseError(0, "no loadable segment holds the entry point");
  Input in;
  in.base = text->vaddr;
  in.words.resize(text->bytes.size() / 4);
  for (std::size_t i = 0; i < in.words.size(); ++i)
    in.words[i] = text->bytes[4 * i] | (text->bytes[4 * i + 1] << 8) | (text->bytes[4 * i + 2] << 16) |
                  (static_cast<std::uint32_t>(text->bytes[4 * i + 3]) << 24);
  for (const auto& s : prog.symbols)
    if (!s.name.empty() && s.value >= text->vaddr && s.value - text->vaddr < text->bytes.size())
      in.labels.emplace_back(s.value, s.name);
  return in;
}

// One line: "sbst disasm: FILE:LINE: problem".
void report(const std::string& path, const rom::ParseError& e) {
  const std::string where = e.line() ? path + ":" + std::to_string(e.line()) : path;
  std::fprintf(stderr, "sbst disasm: %s: %s\n", where.c_str(), e.problem().c_str());
}

}  // namespace

int disasm_main(int argc, char** argv) {
  Parsed p;
  std::uint64_t seed = image::kDefaultSeed;
  rom::Endian endian = rom::Endian::Little;
  std::string format;
  try {
    p = parse(kOptions, argc, argv, 2);
    if (p.help) {
      std::fputs(help_text("disasm", "[OPTIONS] FILE", "List an image with its symbols (ELF) or its words (bin, hex, coe, "
                           "mif); cases are marked when the image is the one sbst builds for the seed, or from "
                           "--cases.", kOptions).c_str(), stdout);
      return kExitOk;
    }
    if (p.positionals.size() != 1) throw UsageError("expects exactly one FILE");
    if (p.has("--seed")) seed = parse_u64(p.get("--seed"), "--seed");
    if (p.has("--endian")) {
      const std::string e = p.get("--endian");
      if (e == "big") endian = rom::Endian::Big;
      else if (e != "little") throw UsageError("--endian: '" + e + "' is not little or big");
    }
    if (p.has("--base") && (parse_u32(p.get("--base"), "--base") & 3))
      throw UsageError("--base: " + p.get("--base") + " is not a word address");
    format = p.get("--input-format");
    if (!format.empty() && format != "elf" && format != "bin" && format != "hex" && format != "coe" && format != "mif")
      throw UsageError("--input-format: '" + format + "' is not elf, bin, hex, coe or mif");
  } catch (const UsageError& e) {
    std::fprintf(stderr, "sbst disasm: %s\n", e.what());
    return kExitUsage;
  }
  const std::string& path = p.positionals.front();
  Input in;
  try {
    const auto bytes = util::read_file(path);
    if (format.empty()) format = detect(path, bytes);
    if (format != "elf" && p.has("--base")) in.base = parse_u32(p.get("--base"), "--base");
    if (format == "elf") {
      if (p.has("--base")) throw UsageError("--base: an ELF file places its own words");
      in = from_elf(bytes);
    } else {
      const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      const std::uint32_t base = in.base;
      in.words = format == "bin" ? rom::read_bin(bytes, endian)
                 : format == "hex" ? rom::read_hex(text)
                 : format == "coe" ? rom::read_coe(text)
                                   : rom::read_mif(text);
      in.base = base;
      in.raw = true;
    }
    if (in.base + (static_cast<std::uint64_t>(in.words.size()) * 4) > 0x100000000ull)
      throw rom::ParseError(0, "the words run past the end of the address space from " + util::hex32(in.base));
  } catch (const UsageError& e) {
    std::fprintf(stderr, "sbst disasm: %s\n", e.what());
    return kExitUsage;
  } catch (const util::InputError& e) {
    std::fprintf(stderr, "sbst disasm: %s\n", e.what());
    return kExitBadInput;
  } catch (const elf::ElfError& e) {
    std::fprintf(stderr, "sbst disasm: %s: %s\n", path.c_str(), e.what());
    return kExitBadInput;
  } catch (const rom::ParseError& e) {
    report(path, e);
    return kExitBadInput;
  }

  // Case records and, for ROM files, labels exist for images we can rebuild:
  // same seed, same words (a padded ROM file may hold zero words beyond them).
  image::Image img;
  bool matched = false;
  try {
    img = image::build_image(seed);
    matched = img.text_base == in.base && in.words.size() >= img.text.size() &&
              std::equal(img.text.begin(), img.text.end(), in.words.begin()) &&
              std::all_of(in.words.begin() + static_cast<std::ptrdiff_t>(img.text.size()), in.words.end(),
                          [](std::uint32_t w) { return w == 0; });
  } catch (const image::BuildError&) {
  }
  std::size_t listed = in.words.size();
  if (in.raw) {
    if (matched) {
      listed = img.text.size();
      for (const auto& s : img.symbols)
        if (s.section == image::Symbol::Section::Text) in.labels.emplace_back(s.addr, s.name);
    } else {
      std::size_t zeros = 0;
      while (zeros < listed && in.words[listed - 1 - zeros] == 0) ++zeros;
      if (zeros >= kShortestTail) listed -= zeros - 1;  // keep one zero word: where the padding starts
    }
  }

  rom::ListingInput li;
  li.base = in.base;
  li.words = std::span<const std::uint32_t>(in.words).first(listed);
  li.labels = std::move(in.labels);
  if (p.has("--no-aliases")) li.style = isa::Style::NoAliases;
  rom::CaseTable table;
  if (p.has("--cases")) {
    const std::string cases_path = p.get("--cases");
    try {
      const auto bytes = util::read_file(cases_path);
      table = rom::read_cases_tsv(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      const std::uint64_t end = li.base + static_cast<std::uint64_t>(li.words.size()) * 4;
      for (std::size_t k = 0; k < table.cases.size(); ++k) {
        const auto& c = table.cases[k];
        if (c.begin < li.base || c.end > end)
          throw rom::ParseError(table.lines[k], "test " + std::to_string(c.test) + " case " + std::to_string(c.index) +
                                                    " at " + util::hex32(c.begin) + ".." + util::hex32(c.end - 1) +
                                                    " lies outside the listed words " + util::hex32(li.base) + ".." +
                                                    util::hex32(static_cast<std::uint32_t>(end - 1)));
      }
    } catch (const util::InputError& e) {
      std::fprintf(stderr, "sbst disasm: %s\n", e.what());
      return kExitBadInput;
    } catch (const rom::ParseError& e) {
      report(cases_path, e);
      return kExitBadInput;
    }
    li.cases = table.cases;
    if (matched) li.seed = seed;
  } else if (matched) {
    li.cases = img.cases;
    li.seed = seed;
  }
  std::string text_out = rom::listing(li);
  if (listed < in.words.size()) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "; 0x%08X..0x%08X: %zu zero words of padding, not listed\n",
                  li.base + static_cast<std::uint32_t>(listed * 4),
                  li.base + static_cast<std::uint32_t>(in.words.size() * 4 - 1), in.words.size() - listed);
    text_out += buf;
  }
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
std::span<const sbst::cli::Option> sbst::cli::disasm_options() { return kOptions; }
