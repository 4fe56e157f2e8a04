// sbst disasm: the annotated listing of an image, read from any file sbst
// build writes that holds its words: the ELF, or the ROM files, which hold
// only words and are placed at --base. Which formats it reads, and by which
// extensions it knows them, comes from the format registry.
#include <algorithm>
#include <cstdio>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "elf/elf.hpp"
#include "image/include/frame.hpp"
#include "image/include/image.hpp"
#include "rom/formats.hpp"
#include "rom/listing.hpp"
#include "rom/readers.hpp"
#include "util/file.hpp"

namespace sbst::cli {

// What only this command uses; a named namespace, as the tool may be built
// with the other commands in the same unit.
namespace disasm_command {

bool readable(const rom::Format& f) { return f.read != nullptr; }

std::string_view input_help() {
  static const std::string h =
      rom::format_names(readable) + " (default: ELF by its magic, else by the file's extension, else bin)";
  return h;
}

constexpr Option kOptions[] = {
    {"--seed", "", "N", takes::number, "annotate cases from the image built with this seed, if FILE is that image (default 1)"},
    {"--cases", "", "TSV", takes::file, "annotate cases from the cases.tsv that sbst build wrote with FILE's image"},
    {"--base", "", "ADDR", takes::number, "address of the first word of a ROM file (default 0xBFC00000)"},
    {"--endian", "", "ORDER", takes::words("orders"), "byte order of the words in a .bin file: little (default) or big"},
    {"--input-format", "", "FMT", takes::words("input-formats"), {}, false, input_help},
    {"--no-aliases", "", "", takes::nothing, "print plain instruction forms (addu $zero, $zero, $zero, not move)"},
    {"--output", "-o", "FILE", takes::output, "write the listing to FILE instead of standard output"},
    {"--start-address", "", "ADDR", takes::number, "list from the word at ADDR on (as objdump --start-address)"},
    {"--stop-address", "", "ADDR", takes::number, "list the words below ADDR only (as objdump --stop-address)"},
};

// The options as this command looks them up.
constexpr Opt kSeed = option(kOptions, "--seed");
constexpr Opt kCases = option(kOptions, "--cases");
constexpr Opt kBase = option(kOptions, "--base");
constexpr Opt kEndian = option(kOptions, "--endian");
constexpr Opt kInputFormat = option(kOptions, "--input-format");
constexpr Opt kNoAliases = option(kOptions, "--no-aliases");
constexpr Opt kOutput = option(kOptions, "--output");
constexpr Opt kStartAddress = option(kOptions, "--start-address");
constexpr Opt kStopAddress = option(kOptions, "--stop-address");

// Zero words past the end of what is listed: a padded ROM file's tail.
constexpr std::size_t kShortestTail = 5;

// The format FILE is read with: an ELF by its magic, else by its extension,
// else raw words. A name that says ELF gets the ELF reader, which says what
// is wrong with a damaged one; a name sbst gives to a file without ROM words
// (boot.lst, cases.tsv) is refused rather than listed as words.
const rom::Format& detect(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() >= 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F')
    return *rom::find_format("elf");
  const std::size_t slash = path.rfind('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    if (const rom::Format* f = rom::format_for_extension(std::string_view(name).substr(dot + 1))) {
      if (f->read) return *f;
      throw rom::ParseError(0, "a ." + name.substr(dot + 1) + " file is written by the format '" +
                                   std::string(f->name) + "', which disasm does not read: give the ELF or a ROM file (" +
                                   rom::format_names(readable) + "), or --input-format");
    }
  }
  return *rom::find_format("bin");
}

// One line: "sbst disasm: FILE:LINE: problem".
void report(const std::string& path, const rom::ParseError& e) {
  const std::string where = e.line() ? path + ":" + std::to_string(e.line()) : path;
  std::fprintf(stderr, "sbst disasm: %s: %s\n", util::printable(where).c_str(), e.problem().c_str());
}

std::string short_digest(const std::string& sha256) { return sha256.substr(0, 16) + "..."; }

// The rows of cases.tsv are laid over FILE's words only if FILE holds the image
// the table's first line names: at its address, with its text, and nothing but
// zero padding after it. `file_seed` is FILE's seed when it is the image sbst
// builds for --seed.
void check_cases_match(const rom::CasesImage& ci, std::uint32_t base, std::span<const std::uint32_t> words,
                       const std::string& path, std::optional<std::uint64_t> file_seed) {
  const std::string of_seed = "the image of seed " + std::to_string(ci.seed);
  if (base != ci.text_base)
    throw rom::ParseError(0, "describes " + of_seed + " at " + util::hex32(ci.text_base) + ", but the words of " + path +
                                 " are placed at " + util::hex32(base));
  if (words.size() < ci.words)
    throw rom::ParseError(0, "describes " + of_seed + ", " + std::to_string(ci.words) + " text words, but " + path +
                                 " holds " + std::to_string(words.size()) +
                                 " words: a ROM file of another depth, or cut short");
  const std::string digest = rom::text_sha256(words.first(ci.words));
  if (digest != ci.sha256) {
    if (file_seed && *file_seed != ci.seed)
      throw rom::ParseError(0, "describes " + of_seed + ", but " + path + " is the image of seed " +
                                   std::to_string(*file_seed) + ": give the cases.tsv built with seed " +
                                   std::to_string(*file_seed));
    throw rom::ParseError(0, "describes " + of_seed + " (text sha256 " + short_digest(ci.sha256) + "), but " + path +
                                 " holds other words (sha256 " + short_digest(digest) +
                                 "): give the cases.tsv written with that image");
  }
  const auto tail = words.subspan(ci.words);
  if (const auto it = std::find_if(tail.begin(), tail.end(), [](std::uint32_t w) { return w != 0; }); it != tail.end())
    throw rom::ParseError(0, "describes " + of_seed + ", " + std::to_string(ci.words) + " text words, but " + path +
                                 " holds more: word " + std::to_string(ci.words + (it - tail.begin())) +
                                 " is not zero padding");
}

}  // namespace disasm_command

int disasm_main(int argc, char** argv) {
  using namespace disasm_command;
  Parsed p;
  std::uint64_t seed = image::kDefaultSeed;
  rom::ReadOptions read_options;
  const rom::Format* format = nullptr;
  p = parse(kOptions, argc, argv, 2);
  if (p.help) {
    std::fputs(help_text("disasm", "[OPTIONS] FILE",
                         "List an image with its symbols (ELF) or its words (" + rom::rom_file_formats() +
                             "); cases are marked when the image is the one sbst builds for the seed, or from "
                             "--cases.",
                         kOptions)
                   .c_str(),
               stdout);
    return kExitOk;
  }
  if (p.positionals.size() != 1) throw UsageError("expects exactly one FILE");
  if (p.has(kOutput)) {
    refuse_same_file("FILE", p.positionals.front(), "-o", p.get(kOutput));
    if (p.has(kCases)) refuse_same_file("--cases", p.get(kCases), "-o", p.get(kOutput));
  }
  if (p.has(kSeed)) seed = parse_u64(p, kSeed);
  if (p.has(kEndian)) {
    const std::string e = p.get(kEndian);
    if (e == "big") read_options.endian = rom::Endian::Big;
    else if (e != "little") throw UsageError("--endian: '" + e + "' is not little or big");
  }
  if (p.has(kBase) && (parse_u32(p, kBase) & 3))
    throw UsageError("--base: " + p.get(kBase) + " is not a word address");
  for (const Opt opt : {kStartAddress, kStopAddress})
    if (p.has(opt)) parse_u32(p, opt);
  if (p.has(kStartAddress) && p.has(kStopAddress) &&
      parse_u32(p, kStopAddress) <= parse_u32(p, kStartAddress))
    throw UsageError("--stop-address must lie above --start-address");
  if (p.has(kInputFormat)) {
    const std::string name = p.get(kInputFormat);
    format = rom::find_format(name);
    if (!format || !format->read)
      throw UsageError("--input-format: '" + name + "' is not one of " + rom::format_names(readable));
  }
  const std::string& path = p.positionals.front();
  rom::Contents in;
  std::uint32_t base = image::kTextBase;
  try {
    const auto bytes = util::read_file(path);
    if (!format) format = &detect(path, bytes);
    if (format->name == "elf" && p.has(kBase)) throw UsageError("--base: an ELF file places its own words");
    in = format->read(bytes, read_options);
    if (in.base) base = *in.base;
    else if (p.has(kBase)) base = parse_u32(p, kBase);
    if (base + (static_cast<std::uint64_t>(in.words.size()) * 4) > 0x100000000ull)
      throw rom::ParseError(0, "the words run past the end of the address space from " + util::hex32(base));
  } catch (const UsageError& e) {
    std::fprintf(stderr, "sbst disasm: %s\n", e.what());
    return kExitUsage;
  } catch (const util::InputError& e) {
    std::fprintf(stderr, "sbst disasm: %s\n", e.what());
    return kExitBadInput;
  } catch (const elf::ElfError& e) {
    std::fprintf(stderr, "sbst disasm: %s: %s\n", util::printable(path).c_str(), e.what());
    return kExitBadInput;
  } catch (const rom::ParseError& e) {
    report(path, e);
    return kExitBadInput;
  }
  const bool raw = !in.base;  // a ROM file: no symbols of its own

  // Case records and, for ROM files, labels exist for images we can rebuild:
  // same seed, same words (a padded ROM file may hold zero words beyond them).
  image::Image img;
  bool matched = false;
  try {
    img = image::build_image(seed);
    matched = img.text_base == base && in.words.size() >= img.text.size() &&
              std::equal(img.text.begin(), img.text.end(), in.words.begin()) &&
              std::all_of(in.words.begin() + static_cast<std::ptrdiff_t>(img.text.size()), in.words.end(),
                          [](std::uint32_t w) { return w == 0; });
  } catch (const image::BuildError&) {
  }

  rom::CaseTable table;
  const bool have_table = p.has(kCases);
  if (have_table) {
    const std::string cases_path = p.get(kCases);
    try {
      table = rom::read_cases_tsv(util::read_text(cases_path));
      check_cases_match(table.image, base, in.words, path, matched ? std::optional(seed) : std::nullopt);
    } catch (const util::InputError& e) {
      std::fprintf(stderr, "sbst disasm: %s\n", e.what());
      return kExitBadInput;
    } catch (const rom::ParseError& e) {
      report(cases_path, e);
      return kExitBadInput;
    }
  }

  std::size_t listed = in.words.size();
  if (raw) {
    if (matched) {
      listed = img.text.size();
      for (const auto& s : img.symbols)
        if (s.section == image::Symbol::Section::Text) in.labels.emplace_back(s.addr, s.name);
    } else if (have_table) {
      listed = table.image.words;
    } else {
      std::size_t zeros = 0;
      while (zeros < listed && in.words[listed - 1 - zeros] == 0) ++zeros;
      if (zeros >= kShortestTail) listed -= zeros - 1;  // keep one zero word: where the padding starts
    }
  }

  rom::ListingInput li;
  // A window of the words, as objdump takes it: from the first word at or
  // above --start-address to the last below --stop-address. Zero padding
  // inside the window stays unlisted, with its note.
  const std::uint64_t end = base + static_cast<std::uint64_t>(in.words.size()) * 4;
  std::uint64_t from = base, to = end;
  if (p.has(kStartAddress)) from = std::max<std::uint64_t>(from, (parse_u32(p, kStartAddress) + 3ull) & ~3ull);
  if (p.has(kStopAddress)) to = std::min<std::uint64_t>(to, parse_u32(p, kStopAddress));
  if (from >= to) {
    const std::string asked_from = p.has(kStartAddress) ? util::hex32(parse_u32(p, kStartAddress)) : util::hex32(base);
    const std::string asked_to = p.has(kStopAddress) ? util::hex32(parse_u32(p, kStopAddress)) : "the end";
    std::fprintf(stderr, "sbst disasm: %s holds no word from %s to below %s (its words lie at %s..%s)\n", path.c_str(),
                 asked_from.c_str(), asked_to.c_str(),
                 util::hex32(base).c_str(), util::hex32(static_cast<std::uint32_t>(end - 1)).c_str());
    return kExitUsage;
  }
  const std::size_t first = static_cast<std::size_t>((from - base) / 4);
  const std::size_t stop = static_cast<std::size_t>((to - base + 3) / 4);  // words [first, stop) are in the window
  const std::size_t shown = std::max(first, std::min(listed, stop));
  li.base = static_cast<std::uint32_t>(from);
  li.words = std::span<const std::uint32_t>(in.words).subspan(first, shown - first);
  li.labels = std::move(in.labels);
  if (p.has(kNoAliases)) li.style = isa::Style::NoAliases;
  if (have_table) {
    li.cases = table.cases;
    li.seed = table.image.seed;
  } else if (matched) {
    li.cases = img.cases;
    li.seed = seed;
  }
  std::string text_out = rom::listing(li);
  if (shown < stop) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "; 0x%08X..0x%08X: %zu zero words of padding, not listed\n",
                  base + static_cast<std::uint32_t>(shown * 4), base + static_cast<std::uint32_t>(stop * 4 - 1),
                  stop - shown);
    text_out += buf;
  }
  if (p.has(kOutput)) {
    util::write_file_atomic(p.get(kOutput), text_out);
  } else {
    std::fputs(text_out.c_str(), stdout);
  }
  return kExitOk;
}

std::span<const Option> disasm_options() { return disasm_command::kOptions; }

}  // namespace sbst::cli
