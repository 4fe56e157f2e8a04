#include "run/program.hpp"

#include <algorithm>
#include <cstdio>

#include "image/include/frame.hpp"
#include "image/include/records.hpp"
#include "run/board.hpp"
#include "util/file.hpp"

namespace sbst::run {

namespace {

using util::hex32;

// "n8_slt_test" -> 8 and "n8_slt"; 0 for any other name.
int test_of_procedure(const std::string& name, std::string& unit) {
  if (name.size() < 8 || name[0] != 'n' || !name.ends_with("_test")) return 0;
  unit = name.substr(0, name.size() - 5);
  for (int t = 1; t <= image::kTestCount; ++t)
    if (unit == image::unit_name(t)) return t;
  return 0;
}

// The boot ROM window: 0xBFC00000 up to the end of kseg1.
constexpr std::uint32_t kRomLimit = 0x00400000;

}  // namespace

const UnitRange* Program::unit_at(std::uint32_t pc) const {
  pc = canonical(pc);
  for (const auto& u : units)
    if (pc >= u.begin && pc < u.end) return &u;
  return nullptr;
}

const UnitRange* Program::unit_for_test(int test) const {
  for (const auto& u : units)
    if (u.test == test) return &u;
  return nullptr;
}

const UnitRange* Program::find_unit(std::string_view name) const {
  for (const auto& u : units)
    if (u.name == name) return &u;
  return nullptr;
}

std::vector<std::uint32_t> Program::inst_errors() const {
  std::vector<std::uint32_t> v;
  for (const auto& u : units)
    if (u.inst_error) v.push_back(u.inst_error);
  return v;
}

std::optional<std::uint32_t> Program::word_at(std::uint32_t pc) const {
  pc = canonical(pc);
  if (pc < kResetVector || (pc & 3)) return std::nullopt;
  const std::uint32_t i = (pc - kResetVector) / 4;
  if (i >= rom.size()) return std::nullopt;
  return rom[i];
}

Program Program::from_image(image::Image img, std::string source) {
  Program p;
  p.source = std::move(source);
  p.seed = img.seed;
  if (img.text_base != kResetVector)
    throw ProgramError("the image's text begins at " + hex32(img.text_base) + ", not at 0xBFC00000");
  p.rom = img.text;
  if (const auto* s = img.find_symbol("test_finish")) p.test_finish = s->addr;
  for (const auto& u : img.units) p.units.push_back({u.name, u.test, u.begin, u.end, u.inst_error});
  p.records = std::make_shared<const image::Image>(std::move(img));
  return p;
}

Program Program::from_elf(const elf::Program& elf, std::string source, std::optional<image::Image> rebuilt) {
  Program p;
  p.source = std::move(source);
  const elf::Segment* text = nullptr;
  for (const auto& s : elf.segments)
    if (s.vaddr == kResetVector) text = &s;
  if (!text) throw ProgramError("no loadable segment at 0xBFC00000");
  if (text->bytes.size() % 4) throw ProgramError("the segment at 0xBFC00000 is not a whole number of words");

  // Every segment goes where its load address says: into the boot ROM (the
  // text, and the data segment's load image behind it) or into data RAM. A
  // load address below 0x20000000 is taken as physical.
  auto load_phys = [](std::uint32_t paddr) -> std::optional<std::uint32_t> {
    if (paddr < 0x20000000u) return paddr;
    return core::translate(paddr);
  };
  std::uint32_t rom_end = 0;
  for (const auto& s : elf.segments) {
    const auto phys = load_phys(s.paddr);
    if (phys && *phys >= core::kRomPhys) rom_end = std::max<std::uint32_t>(rom_end, *phys - core::kRomPhys + s.memsz);
  }
  if (rom_end > kRomLimit)
    throw ProgramError("the segments reach " + hex32(rom_end) + " bytes into the boot ROM, past its 4 MiB");
  p.rom.assign((rom_end + 3) / 4, 0);
  for (const auto& s : elf.segments) {
    const auto phys = load_phys(s.paddr);
    if (!phys || *phys >= kBoardBase)
      throw ProgramError("a loadable segment at " + hex32(s.paddr) + " lies outside the boot ROM and data RAM");
    if (*phys >= core::kRomPhys) {
      const std::uint32_t off = *phys - core::kRomPhys;
      for (std::size_t i = 0; i < s.bytes.size(); ++i)
        p.rom[(off + i) / 4] |= static_cast<std::uint32_t>(s.bytes[i]) << (8 * ((off + i) % 4));
    } else {
      p.ram_init.push_back({*phys, s.bytes});
    }
  }

  if (auto a = elf.symbol("test_finish")) p.test_finish = *a;
  // Case records carried by the file itself come first.
  if (const elf::InfoSection* rec = elf.find_info(image::kRecordsSection)) {
    image::Image img;
    img.text_base = kResetVector;
    for (std::size_t i = 0; i + 4 <= text->bytes.size(); i += 4)
      img.text.push_back(static_cast<std::uint32_t>(text->bytes[i]) | (static_cast<std::uint32_t>(text->bytes[i + 1]) << 8) |
                         (static_cast<std::uint32_t>(text->bytes[i + 2]) << 16) |
                         (static_cast<std::uint32_t>(text->bytes[i + 3]) << 24));
    try {
      image::decode_records(rec->bytes, img);
    } catch (const image::BuildError& e) {
      throw ProgramError(std::string("its ") + std::string(image::kRecordsSection) + " section is damaged: " + e.what());
    }
    for (const auto& u : img.units)
      if (u.padded_end > img.text_end() || u.begin < kResetVector)
        throw ProgramError("its case records describe a unit (" + u.name + ") outside the text segment");
    p.seed = img.seed;
    for (const auto& u : img.units) p.units.push_back({u.name, u.test, u.begin, u.end, u.inst_error});
    p.records = std::make_shared<const image::Image>(std::move(img));
    return p;
  }
  if (rebuilt && rebuilt->text_base == kResetVector && rebuilt->text.size() <= p.rom.size() &&
      std::equal(rebuilt->text.begin(), rebuilt->text.end(), p.rom.begin()) &&
      rebuilt->text.size() * 4 == text->bytes.size()) {
    p.seed = rebuilt->seed;
    for (const auto& u : rebuilt->units) p.units.push_back({u.name, u.test, u.begin, u.end, u.inst_error});
    p.records = std::make_shared<const image::Image>(std::move(*rebuilt));
    return p;
  }

  // No records: the units as far as the symbol table shows them. A unit's
  // procedure symbol covers it up to the end of inst_error; its inst_error is
  // the local label inside that range.
  std::vector<std::uint32_t> errors;
  for (const auto& s : elf.symbols)
    if (s.name == "inst_error") errors.push_back(s.value);
  for (const auto& s : elf.symbols) {
    std::string unit;
    const int t = test_of_procedure(s.name, unit);
    if (!t || !s.size) continue;
    UnitRange u{unit, t, s.value, s.value + s.size, 0};
    for (std::uint32_t e : errors)
      if (e >= u.begin && e < u.end) u.inst_error = e;
    p.units.push_back(u);
  }
  std::sort(p.units.begin(), p.units.end(), [](const UnitRange& a, const UnitRange& b) { return a.begin < b.begin; });
  if (!p.units.empty() && p.units.front().begin > kResetVector)
    p.units.insert(p.units.begin(), UnitRange{"start", 0, kResetVector, p.units.front().begin, 0});
  return p;
}

Program Program::from_words(std::vector<std::uint32_t> words, std::uint32_t test_finish) {
  Program p;
  p.source = "words";
  p.rom = std::move(words);
  p.test_finish = test_finish;
  return p;
}

}  // namespace sbst::run
