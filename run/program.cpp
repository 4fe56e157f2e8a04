#include "run/program.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <span>

#include "image/include/frame.hpp"
#include "core/predecode.hpp"
#include "image/include/records.hpp"
#include "isa/isa.hpp"
#include "run/board.hpp"
#include "util/file.hpp"

namespace sbst::run {

namespace {

void infer_from_words(Program& p);  // below

using util::hex32;

// The test whose procedure symbol this is ("n8_slt_test" -> 8, unit
// "n8_slt"), by the image's names; 0 for any other symbol.
int test_of_procedure(const std::string& name, std::string& unit) {
  for (int t = 1; t <= image::kSuiteTestCount; ++t)
    if (name == image::procedure_name(t)) {
      unit = image::unit_name(t);
      return t;
    }
  return 0;
}

// n little-endian words from bytes into out.
void little_endian_words(const std::uint8_t* bytes, std::size_t n, std::uint32_t* out) {
  if constexpr (std::endian::native == std::endian::little) {
    if (n) std::memcpy(out, bytes, 4 * n);
  } else {
    for (std::size_t i = 0; i < n; ++i, bytes += 4)
      out[i] = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
               (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  }
}

// The boot ROM window: 0xBFC00000 up to the end of kseg1.
constexpr std::uint64_t kRomLimit = 0x00400000;

// Where a segment's load address puts it: kseg0 and kseg1 onto physical
// memory; an address below 0x20000000 is taken as physical already.
// Anything else (kuseg above that, kseg2, the board page) holds no memory
// that a program could be loaded into.
std::optional<std::uint32_t> load_phys(std::uint32_t paddr) {
  if (paddr < 0x20000000u) return paddr;
  // The unsigned subtraction makes one comparison cover 0x80000000 to 0xBFFFFFFF, as lower
  // addresses wrap to large values. 0xBFC00000 passes and becomes 0x1FC00000; 0x20000000 wraps to
  // 0xA0000000 and is refused.
  if (paddr - 0x80000000u < 0x40000000u) return paddr & 0x1FFFFFFFu;
  return std::nullopt;
}

}  // namespace

// The pc is brought to canonical form first, since the unit ranges are compared as plain numbers.
// The result points into units and is good only until that vector changes.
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
  // The lower bound must be tested before the subtraction, which is unsigned and would wrap for a
  // smaller pc. For 0xBFC00008 the index is 2; an address inside a word gives nothing.
  if (pc < kResetVector || (pc & 3)) return std::nullopt;
  const std::uint32_t i = (pc - kResetVector) / 4;
  if (i >= rom.size()) return std::nullopt;
  return rom[i];
}

// The first control transfer found decides: it must lead back to pc, or there is no loop. With pc
// 0xBFC00100 and the jump at 0xBFC00108, the result ends at 0xBFC00110, past the delay slot.
std::optional<std::pair<std::uint32_t, std::uint32_t>> Program::spin_loop_at(std::uint32_t pc) const {
  constexpr std::uint32_t kLongest = 16;  // words before the transfer back
  for (std::uint32_t a = pc; a < pc + 4 * kLongest; a += 4) {
    const auto w = word_at(a);
    if (!w) return std::nullopt;
    if (!isa::is_control_transfer(*w)) continue;
    const core::Insn in = core::decode_insn(*w, a);
    // Jr and Jalr take their target from a register, so the word alone cannot show that they
    // return to pc.
    const bool back = in.uop.kind != core::K::Jr && in.uop.kind != core::K::Jalr && in.uop.imm == pc;
    // The delay slot belongs to the returned range, so it has to lie in the ROM as well.
    if (!back || !word_at(a + 4)) return std::nullopt;
    return std::make_pair(pc, a + 8);
  }
  return std::nullopt;
}

EndLoops Program::end_loops() const {
  auto loop_at = [&](std::uint32_t pc) {
    EndLoops::Loop l;
    pc = canonical(pc);
    if (const auto found = spin_loop_at(pc)) {
      l.begin = canonical(found->first);
      l.end = l.begin + (found->second - found->first);
      l.found = true;
    } else {
      l.begin = pc;
      l.end = pc + 8;  // a transfer to itself and its delay slot
    }
    return l;
  };
  EndLoops e;
  e.finish = loop_at(test_finish);
  // The full suite's exception entry jumps to its handler; an exception no
  // case expects spins at exception_spin.
  e.exception = loop_at(exception_spin ? exception_spin : kExceptionVector);
  return e;
}

Program Program::from_image(image::Image img, std::string source) {
  Program p;
  p.source = std::move(source);
  p.seed = img.seed;
  if (img.text_base != kResetVector)
    throw ProgramError("the image's text begins at " + hex32(img.text_base) + ", not at 0xBFC00000");
  p.rom = img.text;
  if (const auto* s = img.find_symbol("test_finish")) p.test_finish = s->addr;
  if (const auto* s = img.find_symbol("exception_spin")) p.exception_spin = s->addr;
  if (!img.tests.empty()) p.test_count = img.test_count();
  for (const auto& u : img.units) p.units.push_back({u.name, u.test, u.begin, u.end, u.inst_error});
  p.records = Records(std::move(img));
  return p;
}

struct Records::State {
  image::Image img;
  std::span<const std::uint8_t> section, text;  // empty once decoded, or when img came whole
  std::shared_ptr<const void> owner;
  std::once_flag once;
};

Records::Records(image::Image img) : state_(std::make_shared<State>()) { state_->img = std::move(img); }

Records Records::later(image::Image img, std::span<const std::uint8_t> section, std::span<const std::uint8_t> text,
                       std::shared_ptr<const void> owner) {
  Records r;
  r.state_ = std::make_shared<State>();
  r.state_->img = std::move(img);
  r.state_->section = section;
  r.state_->text = text;
  r.state_->owner = std::move(owner);
  return r;
}

const image::Image& Records::outline() const { return state_->img; }

const image::Image* Records::get() const {
  if (!state_) return nullptr;
  State& s = *state_;
  std::call_once(s.once, [&s] {
    if (s.section.empty()) return;
    // Checked when the program was loaded: the same bytes decode the same way.
    image::Image whole;
    image::decode_records(s.section, whole);
    s.img.cases = std::move(whole.cases);
    s.img.text.resize(s.text.size() / 4);
    little_endian_words(s.text.data(), s.img.text.size(), s.img.text.data());
    s.section = s.text = {};
    s.owner.reset();
  });
  return &s.img;
}

Program Program::from_elf(const elf::Program& elf, std::string source, std::optional<image::Image> rebuilt,
                          std::shared_ptr<const void> owner) {
  Program p;
  p.source = std::move(source);
  const elf::Segment* text = nullptr;
  for (const auto& s : elf.segments)
    if (s.vaddr == kResetVector) text = &s;
  if (!text) throw ProgramError("no loadable segment at 0xBFC00000");
  if (text->bytes.size() % 4 || text->memsz % 4)
    throw ProgramError("the segment at 0xBFC00000 holds " + std::to_string(text->memsz) +
                       " bytes, not a whole number of words");

  // Every segment goes where its load address says: into the boot ROM (the
  // text, and the data segment's load image behind it) or into data RAM.
  // Ranges are worked out in 64 bits: a p_memsz near 4 GiB must not wrap.
  struct Placed {
    std::size_t index;        // 1-based, in file order
    const elf::Segment* seg;
    std::uint64_t begin, end;  // physical, end exclusive
  };
  std::vector<Placed> placed;
  std::uint64_t rom_end = 0;
  for (std::size_t n = 0; n < elf.segments.size(); ++n) {
    const elf::Segment& s = elf.segments[n];
    const std::string what =
        "loadable segment " + std::to_string(n + 1) + " (load address " + hex32(s.paddr) + ", " + hex32(s.memsz) + " bytes)";
    if (s.memsz < s.bytes.size()) throw ProgramError(what + " is smaller in memory than in the file");
    const auto phys = load_phys(s.paddr);
    if (!phys) {
      if (s.paddr >= kBoardBase)
        throw ProgramError(what + " lies at the board registers (" + hex32(kBoardBase) + " up), not in the boot ROM or data RAM");
      throw ProgramError(what + " lies outside the boot ROM and data RAM");
    }
    const std::uint64_t begin = *phys, end = begin + s.memsz;
    if (begin >= core::kRomPhys) {
      if (end > core::kRomPhys + kRomLimit)
        throw ProgramError(what + " does not fit into the 4 MiB boot ROM at 0xBFC00000");
      rom_end = std::max(rom_end, end - core::kRomPhys);
    } else if (end > core::kRomPhys) {
      throw ProgramError(what + " does not fit into data RAM (it runs into the boot ROM)");
    }
    placed.push_back({n + 1, &s, begin, end});
  }
  std::vector<const Placed*> order;
  for (const auto& pl : placed)
    if (pl.end > pl.begin) order.push_back(&pl);
  std::sort(order.begin(), order.end(), [](const Placed* a, const Placed* b) { return a->begin < b->begin; });
  for (std::size_t k = 1; k < order.size(); ++k)
    if (order[k]->begin < order[k - 1]->end) {
      const Placed* a = order[k - 1]->index < order[k]->index ? order[k - 1] : order[k];
      const Placed* b = a == order[k] ? order[k - 1] : order[k];
      throw ProgramError("loadable segments " + std::to_string(a->index) + " (load address " + hex32(a->seg->paddr) +
                         ") and " + std::to_string(b->index) + " (load address " + hex32(b->seg->paddr) +
                         ") overlap");
    }

  p.rom.assign(static_cast<std::size_t>((rom_end + 3) / 4), 0);
  for (const auto& pl : placed) {
    const elf::Segment& s = *pl.seg;
    if (pl.begin >= core::kRomPhys) {
      const std::size_t off = static_cast<std::size_t>(pl.begin - core::kRomPhys);
      std::size_t i = 0;
      if (off % 4 == 0) {  // whole words at once (no two segments overlap, and the ROM is zero where they lie)
        i = s.bytes.size() & ~std::size_t{3};
        little_endian_words(s.bytes.data(), i / 4, p.rom.data() + off / 4);
      }
      for (; i < s.bytes.size(); ++i)
        p.rom[(off + i) / 4] |= static_cast<std::uint32_t>(s.bytes[i]) << (8 * ((off + i) % 4));
    } else {
      p.ram_init.push_back({static_cast<std::uint32_t>(pl.begin), std::vector<std::uint8_t>(s.bytes.begin(), s.bytes.end()), s.memsz});
    }
  }

  if (auto a = elf.symbol("test_finish")) p.test_finish = *a;
  if (auto a = elf.symbol("exception_spin")) p.exception_spin = *a;
  // Case records carried by the file itself come first.
  if (const elf::Program::Info* rec = elf.find_info(image::kRecordsSection)) {
    image::Image img;
    img.text_base = kResetVector;
    // The words too wait for the first look when the file stays.
    if (!owner) {
      img.text.resize(text->bytes.size() / 4);
      little_endian_words(text->bytes.data(), img.text.size(), img.text.data());
    }
    const std::uint32_t text_end = kResetVector + static_cast<std::uint32_t>(text->bytes.size());
    try {
      if (owner) image::decode_records_but_cases(rec->bytes, img);
      else image::decode_records(rec->bytes, img);
    } catch (const image::BuildError& e) {
      throw ProgramError(std::string("its ") + std::string(image::kRecordsSection) + " section is damaged: " + e.what());
    }
    for (const auto& u : img.units)
      if (u.padded_end > text_end || u.begin < kResetVector)
        throw ProgramError("its case records describe a unit (" + u.name + ") outside the text segment");
    p.seed = img.seed;
    if (const auto* s = img.find_symbol("exception_spin")) p.exception_spin = s->addr;
    if (!img.tests.empty()) p.test_count = img.test_count();
    for (const auto& u : img.units) p.units.push_back({u.name, u.test, u.begin, u.end, u.inst_error});
    p.records = owner ? Records::later(std::move(img), rec->bytes, text->bytes, std::move(owner))
                      : Records(std::move(img));
    return p;
  }
  if (rebuilt && rebuilt->text_base == kResetVector && rebuilt->text.size() <= p.rom.size() &&
      std::equal(rebuilt->text.begin(), rebuilt->text.end(), p.rom.begin()) &&
      rebuilt->text.size() * 4 == text->bytes.size()) {
    p.seed = rebuilt->seed;
    if (const auto* s = rebuilt->find_symbol("exception_spin")) p.exception_spin = s->addr;
    if (!rebuilt->tests.empty()) p.test_count = rebuilt->test_count();
    for (const auto& u : rebuilt->units) p.units.push_back({u.name, u.test, u.begin, u.end, u.inst_error});
    p.records = Records(std::move(*rebuilt));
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
  infer_from_words(p);
  return p;
}

namespace {

// Without case records, what the words themselves say of the image: the
// full suite's exception entry jumps to a handler that ends in a spin loop,
// and inst_test holds a jal pair per test.
void infer_from_words(Program& p) {
  const auto at = [&](std::uint32_t a) { return p.word_at(a).value_or(0xFFFFFFFFu); };
  const std::uint32_t entry = at(kExceptionVector);
  const bool handler = isa::decode(entry) == isa::Op::J;
  if (handler && !p.exception_spin)
    for (std::uint32_t a = isa::jump_target(kExceptionVector, entry), n = 0; n < 512; ++n, a += 4)
      if (p.spin_loop_at(a)) {
        p.exception_spin = a;
        break;
      }
  constexpr std::uint32_t kLocate = 0xBFC0038C;
  std::uint32_t call = kLocate + (handler ? 49u : 40u) * 4, tests = 0;
  while (isa::decode(at(call)) == isa::Op::JAL && at(call + 4) == isa::kNop && isa::decode(at(call + 8)) == isa::Op::JAL &&
         at(call + 12) == isa::kNop && tests < 255) {
    ++tests;
    call += 16;
  }
  if (tests) p.test_count = static_cast<int>(tests);
}

// The image's words begin the ROM, and nothing but zero words follow them.
bool holds_image(const std::vector<std::uint32_t>& rom, const image::Image& img) {
  // The size comparison guards both the equality test and the iterator offset after it, which
  // would otherwise run past the ROM's end.
  return img.text_base == kResetVector && rom.size() >= img.text.size() &&
         std::equal(img.text.begin(), img.text.end(), rom.begin()) &&
         std::all_of(rom.begin() + static_cast<std::ptrdiff_t>(img.text.size()), rom.end(),
                     [](std::uint32_t w) { return w == 0; });
}

// For messages only; the comparison itself uses the full digest.
std::string short_digest(const std::string& sha256) { return sha256.substr(0, 16) + "..."; }

void take_records(Program& p, image::Image img) {
  p.seed = img.seed;
  if (const auto* s = img.find_symbol("exception_spin")) p.exception_spin = s->addr;
  if (!img.tests.empty()) p.test_count = img.test_count();
  p.units.clear();
  for (const auto& u : img.units) p.units.push_back({u.name, u.test, u.begin, u.end, u.inst_error});
  p.records = Records(std::move(img));
}

}  // namespace

void Program::take_cases(const CasesFile& cases, const std::optional<image::Image>& rebuilt, std::size_t text_words) {
  const rom::CasesImage& ci = cases.table.image;
  const std::vector<std::uint32_t> rom(this->rom.begin(),
                                       this->rom.begin() + static_cast<std::ptrdiff_t>(std::min(text_words, this->rom.size())));
  const std::string head = cases.path + " describes the image of seed " + std::to_string(ci.seed);
  if (ci.text_base != kResetVector)
    throw CasesError(head + " at " + hex32(ci.text_base) + ", but " + source + " is placed at " +
                       hex32(kResetVector));
  if (rom.size() < ci.words)
    throw CasesError(head + ", " + std::to_string(ci.words) + " text words, but " + source + " holds " +
                       std::to_string(rom.size()) + " words: a ROM file of another depth, or cut short");
  const std::string digest = rom::text_sha256(std::span<const std::uint32_t>(rom).first(ci.words));
  if (digest != ci.sha256) {
    if (rebuilt && rebuilt->seed != ci.seed && holds_image(rom, *rebuilt))
      throw CasesError(head + ", but " + source + " is the image of seed " + std::to_string(rebuilt->seed) +
                         ": give the cases.tsv built with seed " + std::to_string(rebuilt->seed));
    throw CasesError(head + " (text sha256 " + short_digest(ci.sha256) + "), but " + source +
                       " holds other words (sha256 " + short_digest(digest) +
                       "): give the cases.tsv written with that image");
  }
  for (std::size_t i = ci.words; i < rom.size(); ++i)
    if (rom[i] != 0)
      throw CasesError(head + ", " + std::to_string(ci.words) + " text words, but " + source +
                         " holds more: word " + std::to_string(i) + " is not zero padding");
  // The rows hold no registers of the vector fields; the image rebuilt for
  // their seed does, when it has these words.
  if (cases.rebuilt && cases.rebuilt->seed == ci.seed && cases.rebuilt->text.size() == ci.words &&
      holds_image(rom, *cases.rebuilt)) {
    take_records(*this, *cases.rebuilt);
    return;
  }
  image::Image img;
  img.seed = ci.seed;
  img.text_base = kResetVector;
  img.text.assign(rom.begin(), rom.begin() + ci.words);
  img.cases = cases.table.cases;
  // The rows name each check's place, not its registers: a comparison is a
  // bne of the register the core computed against the expected one.
  for (auto& c : img.cases)
    for (auto& k : c.checks)
      if (const auto w = word_at(k.at); w && k.kind == image::Check::Kind::Compare && isa::decode(*w) == isa::Op::BNE) {
        k.got = isa::rs(*w);
        k.want = isa::rt(*w);
      }
  // The units as far as the rows show them: a test's cases, first to last.
  for (const auto& c : img.cases) {
    image::PlacedUnit* u = nullptr;
    for (auto& x : img.units)
      if (x.test == c.test) u = &x;
    if (!u) {
      image::PlacedUnit nu;
      nu.test = c.test;
      nu.name = c.test >= 1 && c.test <= image::kSuiteTestCount ? image::unit_name(c.test) : "test" + std::to_string(c.test);
      nu.begin = c.begin;
      nu.end = nu.padded_end = c.end;
      img.units.push_back(nu);
      continue;
    }
    u->begin = std::min(u->begin, c.begin);
    u->end = u->padded_end = std::max(u->end, c.end);
  }
  // A unit's inst_error is where the branches of its comparisons lead.
  for (auto& u : img.units)
    for (const auto& c : img.cases) {
      if (c.test != u.test || u.inst_error) continue;
      for (const auto& k : c.checks) {
        const auto w = word_at(k.at);
        if (k.kind != image::Check::Kind::Compare || !w || isa::decode(*w) != isa::Op::BNE) continue;
        u.inst_error = isa::branch_target(k.at, *w);
        u.end = u.padded_end = std::max(u.end, u.inst_error + 4);
        break;
      }
    }
  take_records(*this, std::move(img));
}

Program Program::from_rom(std::vector<std::uint32_t> words, std::string source, std::optional<image::Image> rebuilt,
                          const CasesFile* cases) {
  Program p;
  p.source = std::move(source);
  if (words.empty()) throw ProgramError("holds no words");
  p.rom = std::move(words);
  if (cases) {
    p.take_cases(*cases, rebuilt, p.rom.size());
  } else if (rebuilt && holds_image(p.rom, *rebuilt)) {
    take_records(p, std::move(*rebuilt));
  }
  if (p.records) {
    if (const auto* s = p.records.outline().find_symbol("test_finish")) p.test_finish = s->addr;
    if (const auto* s = p.records.outline().find_symbol("exception_spin")) p.exception_spin = s->addr;
    if (!p.records.outline().tests.empty()) p.test_count = p.records.outline().test_count();
  } else {
    infer_from_words(p);
  }
  return p;
}

// Nothing is checked and no units or records are set, so unit lookups give null and inst_errors()
// is empty.
Program Program::from_words(std::vector<std::uint32_t> words, std::uint32_t test_finish) {
  Program p;
  p.source = "words";
  p.rom = std::move(words);
  p.test_finish = test_finish;
  return p;
}

}  // namespace sbst::run
