// boot.S and boot.ld: the image as a GNU assembler source and linker script,
// for flows that build their ROM with the cross tool chain. Every word is a
// .word directive (the assembler must not reorder, expand or fill anything),
// with its disassembly as a comment; the symbols are labels with the binding,
// type and size the ELF gives them. Assembling and linking the two gives the
// same text and data bytes, the same load addresses and the same entry.
#include <cstdio>
#include <map>

#include "isa/isa.hpp"
#include "rom/rom.hpp"
#include "util/file.hpp"

namespace sbst::rom {

namespace {

// Turns a placed image into two texts that belong together, an assembler source and a linker
// script. Both take their labels from asm_symbol_names, which gives one name per entry of
// img.symbols at the same index, so ENTRY in the script matches a label in the source. The source
// writer first files symbols, cases, units and notes under their addresses, then walks the words
// in order and prints what is due at each address before or beside the word. The source itself
// holds no segment addresses; the script sets them.
constexpr const char* kBuildCommands =
    "mipsel-linux-gnu-as -EL -mips1 -mabi=32 -mno-pdr -o boot.o boot.S\n"
    "mipsel-linux-gnu-ld -T boot.ld -o boot.elf boot.o\n"
    "mipsel-linux-gnu-objcopy -O binary -j .text boot.elf boot.bin\n";

// Each line of text behind a comment leader.
std::string commented(std::string_view lead, std::string_view text) {
  // A trailing newline in the text adds no empty line, because the loop stops once start reaches
  // the end: "a\nb" and "a\nb\n" give the same two lines. Empty text gives an empty string.
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t nl = text.find('\n', start);
    const std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    out += std::string(lead) + std::string(line) + "\n";
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

// The symbol that names the entry point: _start if it stands there, else the
// first global at the reset address.
std::string entry_symbol(const image::Image& img, const std::vector<std::string>& names) {
  // Returns the name from names, not s.name, so that it agrees with the label in boot.S even where
  // that was numbered. The result is empty when no global text symbol stands at text_base, and the
  // caller must handle that.
  std::string found;
  for (std::size_t k = 0; k < img.symbols.size(); ++k) {
    const auto& s = img.symbols[k];
    if (!s.global || s.addr != img.text_base || s.section != image::Symbol::Section::Text) continue;
    if (s.name == "_start") return names[k];
    if (found.empty()) found = names[k];
  }
  return found;
}

}  // namespace

// Works in two passes, since a name can only be judged shared after all symbols are counted. Only
// local symbols are qualified; a global keeps its name for the linker, unless an earlier entry
// already took it and it gets a number.
std::vector<std::string> asm_symbol_names(const image::Image& img) {
  std::map<std::string, int> uses;
  for (const auto& s : img.symbols) ++uses[s.name];
  std::vector<std::string> names;
  std::map<std::string, int> taken;
  for (const auto& s : img.symbols) {
    std::string n = s.name;
    if (!s.global && uses[s.name] > 1) {
      const image::PlacedUnit* u = s.section == image::Symbol::Section::Text ? img.unit_at(s.addr) : nullptr;
      // A local inst_error in unit n7_or becomes n7_or.inst_error. A second one in the same unit
      // becomes n7_or.inst_error.2, because taken is already 1 when it arrives.
      n = (u ? u->name : std::string(s.section == image::Symbol::Section::Data ? "data" : "abs")) + "." + s.name;
    }
    // Two such labels in one unit: number the later ones.
    if (const int k = taken[n]++; k > 0) n += "." + std::to_string(k + 1);
    names.push_back(std::move(n));
  }
  return names;
}

std::string write_asm_source(const image::Image& img, const RomOptions& o) {
  using Section = image::Symbol::Section;
  const std::vector<std::string> names = asm_symbol_names(img);
  // One past the last data word, so a symbol that marks the end of the data is still within range.
  const std::uint32_t data_end = img.data_base + static_cast<std::uint32_t>(img.data.size() * 4);

  // Labels by section and address, in link order.
  std::multimap<std::uint32_t, std::size_t> text_labels, data_labels;
  std::vector<std::size_t> abs_symbols;
  for (std::size_t k = 0; k < img.symbols.size(); ++k) {
    const auto& s = img.symbols[k];
    if (s.section == Section::Abs) {
      abs_symbols.push_back(k);
    } else if (s.section == Section::Text) {
      // The end address itself is allowed, for labels behind the last word. Alignment matters
      // because labels are looked up only at word addresses: a label at an odd address would never
      // be printed.
      if (s.addr < img.text_base || s.addr > img.text_end() || (s.addr & 3))
        throw RomError("symbol '" + s.name + "' at " + util::hex32(s.addr) + " lies outside the text segment");
      text_labels.emplace(s.addr, k);
    } else {
      if (s.addr < img.data_base || s.addr > data_end || (s.addr & 3))
        throw RomError("symbol '" + s.name + "' at " + util::hex32(s.addr) + " lies outside the data segment");
      data_labels.emplace(s.addr, k);
    }
  }
  std::map<std::uint32_t, const image::CaseRecord*> case_begin;
  std::map<std::uint32_t, std::string> notes;
  for (const auto& c : img.cases) {
    case_begin[c.begin] = &c;
    for (std::uint32_t a : c.iut) notes[a] = "under test";
    // An address holds one note. Within a case the checks are entered after the words under test,
    // so a word that is both shows the check's description.
    for (const auto& ch : c.checks) notes[ch.at] = ch.what;
  }
  std::map<std::uint32_t, const image::PlacedUnit*> unit_begin;
  for (const auto& u : img.units) unit_begin[u.begin] = &u;

  std::string out;
  out.reserve(img.text.size() * 56 + 4096);
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "sbst boot image, seed %llu: %zu text words from 0x%08X, %zu data words at 0x%08X\n"
                "loaded after the text. Rebuild the ELF and the ROM image with\n",
                static_cast<unsigned long long>(img.seed), img.text.size(), img.text_base, img.data.size(),
                img.data_base);
  // The byte order changes only this advice. A .word directive carries a number, and the assembler
  // option decides how its bytes are laid out, so the rest of the source is the same for both
  // orders.
  const std::string order = o.endian == Endian::Big
                                ? "This build's boot.bin holds big-endian words: give -EB instead of -EL to the\n"
                                  "assembler, and -EB to the linker, to get the same bytes.\n"
                                : "For a ROM of big-endian words give -EB instead of -EL to the assembler, and -EB\n"
                                  "to the linker.\n";
  out += commented("# ", std::string(buf) + commented("  ", kBuildCommands) + order +
                             "Every word is a .word: the assembler must not reorder, expand or fill.\n"
                             "Labels that several units share are qualified with their unit (n7_or.inst_error).");
  out += "\n\t.set\tnoreorder\n\t.set\tnoat\n";
  // Absolute symbols belong to no word, so they are defined by value here and not as labels in the
  // walk below.
  for (std::size_t k : abs_symbols) {
    const auto& s = img.symbols[k];
    if (s.global) out += "\t.globl\t" + names[k] + "\n";
    out += "\t.set\t" + names[k] + ", " + util::hex32(s.addr) + "\n";
  }

  // A multimap keeps entries with equal keys in insertion order, so symbols that share an address
  // come out in the order of img.symbols.
  auto labels = [&](const std::multimap<std::uint32_t, std::size_t>& m, std::uint32_t a) {
    for (auto [lo, hi] = m.equal_range(a); lo != hi; ++lo) {
      const auto& s = img.symbols[lo->second];
      const std::string& n = names[lo->second];
      if (s.global) out += "\t.globl\t" + n + "\n";
      if (s.function) out += "\t.type\t" + n + ", @function\n";
      else if (s.object) out += "\t.type\t" + n + ", @object\n";
      // Functions and objects get a size even when it is zero; an untyped symbol gets one only
      // when it is nonzero.
      if (s.size || s.function || s.object) out += "\t.size\t" + n + ", " + std::to_string(s.size) + "\n";
      out += n + ":\n";
    }
  };

  out += "\n\t.section .text\n";
  for (std::size_t i = 0; i < img.text.size(); ++i) {
    const std::uint32_t a = img.text_base + static_cast<std::uint32_t>(i * 4);
    if (auto u = unit_begin.find(a); u != unit_begin.end()) {
      // The unit's end is exclusive, so the banner prints end - 1, the address of its last byte.
      std::snprintf(buf, sizeof buf, "\n# ======== unit %s: 0x%08X..0x%08X\n", u->second->name.c_str(), u->second->begin,
                    u->second->end - 1);
      out += buf;
    }
    if (auto c = case_begin.find(a); c != case_begin.end()) {
      std::snprintf(buf, sizeof buf, "# ---- test %d case %d (%s)", c->second->test, c->second->index,
                    c->second->tmpl.c_str());
      out += buf;
      for (const auto& f : c->second->vector) {
        std::snprintf(buf, sizeof buf, " %s=0x%08X", f.name.c_str(), f.value);
        out += buf;
      }
      out += "\n";
    }
    // Labels must be written before the word they name, since an assembler label takes the address
    // of what follows it.
    labels(text_labels, a);
    // The address is needed to print branch and jump targets: a branch at 0xBFC00000 with offset 3
    // shows bfc00010, which is the address plus 4 plus 12.
    const std::string dis = isa::disassemble(img.text[i], a);
    std::snprintf(buf, sizeof buf, "\t.word\t0x%08X\t# %08x: %s", img.text[i], a, dis.c_str());
    out += buf;
    if (auto n = notes.find(a); n != notes.end()) out += "  <- " + n->second;
    out += "\n";
  }
  // The loop stops at the last word, so labels at the end address need this extra call; the data
  // section does the same below.
  labels(text_labels, img.text_end());

  out += "\n\t.section .data\n";
  for (std::size_t i = 0; i < img.data.size(); ++i) {
    const std::uint32_t a = img.data_base + static_cast<std::uint32_t>(i * 4);
    labels(data_labels, a);
    std::snprintf(buf, sizeof buf, "\t.word\t0x%08X\t# %08x\n", img.data[i], a);
    out += buf;
  }
  labels(data_labels, data_end);
  return out;
}

std::string write_linker_script(const image::Image& img, const RomOptions&) {
  const std::vector<std::string> names = asm_symbol_names(img);
  std::string entry = entry_symbol(img, names);
  // Without a suitable symbol, ENTRY gets the text base as a hex number.
  if (entry.empty()) entry = util::hex32(img.text_base);
  char buf[512];
  std::string out = "/* sbst boot image, seed " + std::to_string(img.seed) + ": the link of boot.S.\n";
  out += commented(" *   ", kBuildCommands);
  out += " */\n";
  out += "ENTRY(" + entry + ")\n\nSECTIONS\n{\n";
  // The data runs at data_base but is loaded right behind the text. With 0x1000 bytes of text at
  // 0xBFC00000, its load address is 0xBFC01000.
  std::snprintf(buf, sizeof buf,
                "  /* The text segment: the boot ROM at the reset address. */\n"
                "  .text 0x%08X : { *(.text) }\n"
                "  /* The data segment: RAM through the unmapped window; its initial words\n"
                "     are stored in the ROM directly after the text. */\n"
                "  .data 0x%08X : AT(ADDR(.text) + SIZEOF(.text)) { *(.data) }\n",
                img.text_base, img.data_base);
  out += buf;
  // The catch-all must stay last: the linker gives an input section to the first pattern that
  // matches, so placed earlier it would throw away .text and .data.
  out += "  /* What the assembler adds for hosted programs (register usage, ABI flags,\n"
         "     attributes) is not part of the image. */\n"
         "  /DISCARD/ : { *(*) }\n}\n";
  return out;
}

}  // namespace sbst::rom
