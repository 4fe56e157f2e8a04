/*
 * Turns a list of units into one image: it gives each unit an address, copies its code there,
 * resolves its jumps, branches and address halves, and records symbols and cases by absolute
 * address. Addresses come first, then the table of global symbols, then the patching, because a
 * fixup may name a unit placed later. Inside a unit positions are word indices; in the finished
 * image they are byte addresses. The queries below search that image by address, name or test
 * number.
 */
#include <algorithm>
#include <cstdio>
#include <map>

#include "image/include/unit.hpp"
#include "util/file.hpp"

namespace sbst::image {

using util::hex32;

namespace {

// The case whose word range holds index i, for error messages.
std::string where(const Unit& u, std::uint32_t i) {
  // Ranges are half-open word indices within the unit. An index outside them all, such as one in a
  // prologue, adds nothing to the message.
  for (const auto& c : u.cases())
    if (i >= c.begin && i < c.end) return " (case " + std::to_string(c.index) + ", " + c.tmpl + ")";
  return "";
}

}  // namespace

Image link(std::vector<Unit> units, std::uint64_t seed, std::uint32_t base) {
  Image img;
  img.seed = seed;
  img.text_base = base;
  img.data_base = kDataBase;

  // Placement.
  std::vector<std::uint32_t> start(units.size());
  std::uint32_t addr = base;
  for (std::size_t k = 0; k < units.size(); ++k) {
    start[k] = addr;
    addr += static_cast<std::uint32_t>(units[k].words().size() * 4);
    // Rounds up to the next unit boundary; the mask works only while kUnitAlign is a power of two.
    // With an alignment of 16, 0x80010024 would become 0x80010030.
    addr = (addr + kUnitAlign - 1) & ~(kUnitAlign - 1);
  }
  // The text gets its full size at once, so the gaps between units already hold nops and the
  // iterator used for patching stays valid.
  img.text.assign((addr - base) / 4, isa::kNop);
  std::size_t case_count = 0;
  for (const Unit& u : units) case_count += u.cases().size();
  img.cases.reserve(case_count);

  // Global symbols first, so that any unit may jump to any other.
  std::map<std::string, std::uint32_t> globals;
  for (std::size_t k = 0; k < units.size(); ++k)
    for (const auto& s : units[k].symbols())
      if (s.global) {
        // emplace keeps the first definition and reports the second, so a duplicate stops the
        // build instead of picking a target silently.
        if (!globals.emplace(s.name, start[k] + s.index * 4).second)
          throw BuildError(units[k].name() + ": global symbol '" + s.name + "' defined twice");
      }

  for (std::size_t k = 0; k < units.size(); ++k) {
    Unit& u = units[k];
    const std::uint32_t ub = start[k];
    // The unit's words are patched where they land in the text.
    const auto words = img.text.begin() + (ub - base) / 4;
    std::copy(u.words().begin(), u.words().end(), words);
    for (const Fixup& f : u.fixups()) {
      const std::uint32_t pc = ub + f.index * 4;
      std::uint32_t target;
      std::string tname;
      if (!f.global.empty()) {
        auto it = globals.find(f.global);
        if (it == globals.end())
          throw BuildError(u.name() + ": jump to undefined symbol '" + f.global + "'" + where(u, f.index));
        target = it->second;
        tname = f.global;
      } else {
        target = ub + u.label_index(f.local) * 4;
        tname = u.label_name(f.local);
      }
      // The addend is added before the split, so both halves of a pair derive from the same sum.
      // Branches and jumps ignore it.
      if (f.kind == Fixup::Kind::Hi16 || f.kind == Fixup::Kind::Lo16) {
        const std::uint32_t v = target + static_cast<std::uint32_t>(f.addend);
        const std::uint32_t half = f.kind == Fixup::Kind::Hi16 ? li_hi(v) : li_lo(v);
        words[f.index] = (words[f.index] & 0xFFFF0000u) | half;
      } else if (f.kind == Fixup::Kind::Pc16) {
        // Offset in words from the delay slot; never wrapped.
        const std::int64_t off = (static_cast<std::int64_t>(target) - (static_cast<std::int64_t>(pc) + 4)) / 4;
        // Checked before masking, since a cut-off offset would branch elsewhere. A branch at
        // 0x80010000 to 0x80010010 gets (0x10 - 4) / 4 = 3; a branch to itself gets -1, stored as
        // 0xFFFF.
        if (off < -32768 || off > 32767)
          throw BuildError(u.name() + ": branch at " + hex32(pc) + " to '" + tname + "' at " + hex32(target) +
                           " is out of range (" + std::to_string(off) + " words from its delay slot, limit -32768..32767)" +
                           where(u, f.index));
        words[f.index] = (words[f.index] & 0xFFFF0000u) | (static_cast<std::uint32_t>(off) & 0xFFFFu);
      } else {
        // The processor takes the top four address bits from the delay slot, not from the jump,
        // hence pc + 4.
        if (((pc + 4) & 0xF0000000u) != (target & 0xF0000000u))
          throw BuildError(u.name() + ": jump at " + hex32(pc) + " to '" + tname + "' at " + hex32(target) +
                           " leaves its 256 MiB region" + where(u, f.index));
        // The field holds the low 26 bits of the word address: 0x80010010 gives 0x0004004.
        words[f.index] = (words[f.index] & 0xFC000000u) | ((target >> 2) & 0x03FFFFFFu);
      }
    }

    PlacedUnit pu;
    pu.name = u.name();
    pu.test = u.test();
    pu.begin = ub;
    pu.end = ub + static_cast<std::uint32_t>(u.words().size() * 4);
    // Padding belongs to the unit before it, so the padded ranges cover the text without gaps.
    pu.padded_end = k + 1 < units.size() ? start[k + 1] : addr;
    pu.ram = u.ram();
    for (const auto& s : u.symbols()) {
      Symbol sym;
      sym.name = s.name;
      sym.addr = ub + s.index * 4;
      sym.size = s.size_words * 4;
      sym.global = s.global;
      sym.function = s.function;
      img.symbols.push_back(sym);
      if (s.name == "inst_error") pu.inst_error = sym.addr;
    }
    img.units.push_back(pu);

    // Cases change from indices to addresses only after the fixup loop, because where() compares
    // indices. Index 10 in a unit at 0x80010000 becomes 0x80010028.
    for (CaseRecord& c : u.take_cases()) {
      c.begin = ub + c.begin * 4;
      c.end = ub + c.end * 4;
      for (auto& i : c.iut) i = ub + i * 4;
      for (auto& ch : c.checks) ch.at = ub + ch.at * 4;
      img.cases.push_back(std::move(c));
    }
  }
  // Units are placed in order and cases in order within them, so the
  // records are already by address unless a unit made them out of order.
  const auto by_address = [](const CaseRecord& a, const CaseRecord& b) { return a.begin < b.begin; };
  // Image::case_at searches by bisection and depends on this order.
  if (!std::is_sorted(img.cases.begin(), img.cases.end(), by_address))
    std::sort(img.cases.begin(), img.cases.end(), by_address);

  // The data segment: two empty constructor and destructor lists.
  img.data.assign(4, 0);
  // Sixteen bytes match the four words above; the two must change together.
  const std::uint32_t data_end = kDataBase + 16;
  auto add = [&](std::string name, std::uint32_t a, Symbol::Section sec, std::uint32_t size = 0, bool object = false) {
    Symbol s;
    s.name = std::move(name);
    s.addr = a;
    s.size = size;
    s.global = true;
    s.object = object;
    s.section = sec;
    img.symbols.push_back(s);
  };
  add("_ftext", base, Symbol::Section::Text);
  add("_etext", addr, Symbol::Section::Text);
  add("_fdata", kDataBase, Symbol::Section::Data);
  add("__CTOR_LIST__", kDataBase, Symbol::Section::Data, 8, true);
  add("__DTOR_LIST__", kDataBase + 8, Symbol::Section::Data, 8, true);
  add("_edata", data_end, Symbol::Section::Data);
  return img;
}

// ---------------------------------------------------------------- Image queries

std::uint32_t Image::word_at(std::uint32_t a) const {
  if (a < text_base || a >= text_end() || (a & 3))
    throw BuildError("no text word at " + hex32(a));
  return text[(a - text_base) / 4];
}

// Returns the first match. A name that several units define locally yields the symbol of the unit
// placed first.
const Symbol* Image::find_symbol(std::string_view name) const {
  for (const auto& s : symbols)
    if (s.name == name) return &s;
  return nullptr;
}

std::uint32_t Image::symbol(std::string_view name) const {
  if (const Symbol* s = find_symbol(name)) return s->addr;
  throw BuildError("the image has no symbol '" + std::string(name) + "'");
}

const CaseRecord* Image::case_at(std::uint32_t a) const {
  // Finds the first case that begins after the address; the one before it is the only candidate.
  // An address in a gap fails the end test and gives null.
  auto it = std::upper_bound(cases.begin(), cases.end(), a,
                             [](std::uint32_t x, const CaseRecord& c) { return x < c.begin; });
  if (it == cases.begin()) return nullptr;
  --it;
  return a < it->end ? &*it : nullptr;
}

const CaseRecord* Image::find_case(int test, int index) const {
  for (const auto& c : cases)
    if (c.test == test && c.index == index) return &c;
  return nullptr;
}

const PlacedUnit* Image::unit_at(std::uint32_t a) const {
  for (const auto& u : units)
    if (a >= u.begin && a < u.padded_end) return &u;
  return nullptr;
}

const PlacedUnit* Image::unit_for_test(int test) const {
  for (const auto& u : units)
    if (u.test == test) return &u;
  return nullptr;
}

// The pointers refer into the image's own case list and hold only while that list is unchanged.
// The result is in index order, empty for a test without cases.
std::vector<const CaseRecord*> Image::cases_of(int test) const {
  std::vector<const CaseRecord*> out;
  for (const auto& c : cases)
    if (c.test == test) out.push_back(&c);
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->index < b->index; });
  return out;
}

// Range ends are last bytes, inclusive, so the mask yields the word holding the top byte:
// 0x80037C87 gives 0x80037C84.
std::uint32_t highest_data_word(const Image& img) {
  std::uint32_t top = img.data.empty() ? 0 : img.data_base + static_cast<std::uint32_t>(img.data.size() * 4) - 1;
  for (const auto& u : img.units)
    for (const auto& range : u.ram) top = std::max(top, range.second);
  return top & ~3u;
}

std::uint32_t ram_needed(const Image& img) {
  const std::uint32_t top = highest_data_word(img);
  // Dropping the top three bits turns the address into a physical one, and 4 covers the last word:
  // 0x80037C84 needs 0x37C88 bytes. Zero means no data at all.
  return top ? (top & 0x1FFFFFFFu) + 4 : 0;
}

}  // namespace sbst::image
