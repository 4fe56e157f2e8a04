/*
 * Explains a number as a place in the image, in labelled rows of text. classify() picks the path:
 * a word of the text goes to explain_address(), another value from 0x80000000 up to
 * explain_other_address(), and the rest are progress words. explain_other_address() tries the
 * narrowest place first and returns at the first that fits, so the order of its tests matters; for
 * a byte inside a text word it ends in explain_address(). What either can tell about cases depends
 * on whether the image's case records are at hand.
 */
#include "diff/address.hpp"

#include <cstdio>
#include <optional>

#include "diff/roles.hpp"
#include "image/include/frame.hpp"
#include "isa/isa.hpp"
#include "run/board.hpp"
#include "run/format.hpp"
#include "util/file.hpp"

namespace sbst::cosim {

namespace {

using util::hex32;

using run::reg_text;

// Pads the key to a fixed column so that values line up; an empty key gives a continuation row
// under the one before.
std::string row(const char* key, const std::string& value) {
  char b[16];
  std::snprintf(b, sizeof b, "%-11s ", key);
  return b + value + "\n";
}

std::string test_name(const run::Program& program, int test) {
  // The full suite's table names the boot image's twenty tests too.
  if (test >= 1 && test <= program.test_count && test <= image::kSuiteTestCount) return std::string(image::mnemonic(test));
  return "?";
}

}  // namespace

// The text is asked first because its addresses also lie above 0x80000000 and would otherwise
// count as OtherAddress. With no text word there, 0x03000005 is Progress: test 3 in the top byte.
Subject classify(const run::Program& program, std::uint32_t value) {
  if (program.word_at(value)) return Subject::Address;
  return value >= 0x80000000u ? Subject::OtherAddress : Subject::Progress;
}

std::string explain_other_address(const run::Program& program, std::uint32_t addr) {
  const std::string a = hex32(addr);
  const std::uint32_t text_begin = core::kResetVector;
  const std::uint32_t text_end = text_begin + static_cast<std::uint32_t>(4 * program.rom.size());
  const std::uint32_t c = core::canonical(addr);
  std::string s = "address " + a + ": no word of the image's text (" + hex32(text_begin) + "-" + hex32(text_end - 1) +
                  "); values from 0x80000000 up are read as addresses (a progress word holds a test number, 1 to " +
                  std::to_string(image::kTestCount) + ", in bits 31..24)\n";
  // An aligned text address is classify()'s Address, so here the low bits matter: offset 6 into
  // the text is byte 2 of the word at offset 4.
  if (program.word_at(c & ~3u)) {
    s += row("where", "byte " + std::to_string(c & 3u) + " of the word at " + hex32(c & ~3u) +
                          ": an instruction fetch from it is an address error (AdEL); the word:");
    return s + explain_address(program, c & ~3u);
  }
  if (const std::string_view reg = run::board_register_name(addr); !reg.empty())
    return s + row("where", "the board register " + std::string(reg));
  // One unsigned comparison tests both ends: an address below the base wraps to a huge difference
  // and fails. The data segment and ram_init tests below work the same way.
  if (addr - run::kBoardBase < run::kBoardSize) return s + row("where", "the board's page, at no register of it");
  if (addr >= 0xC0000000u) return s + row("where", "kseg2 or kseg3, which this system maps to nothing");
  // kseg0 (cached) and kseg1 (uncached) both see physical 0 to 0x1FFFFFFF.
  const std::uint32_t phys = addr & 0x1FFFFFFFu;
  // Relies on addr being 0x80000000 or more, as classify() has it for OtherAddress; kseg2 and
  // kseg3 have already returned.
  const char* seg = addr < 0xA0000000u ? "kseg0" : "kseg1";
  char p[64];
  std::snprintf(p, sizeof p, "%s, physical 0x%08X", seg, phys);
  // Text words were answered above, so what is left from the ROM's base up lies past them.
  if (phys >= (text_begin & 0x1FFFFFFFu))
    return s + row("where", "the boot ROM (" + std::string(p) + ") past the image's text: nothing the image holds");
  const std::string ram = "RAM (" + std::string(p) + ")";
  // Prints both ends inclusive and as kseg0 addresses, whichever segment was asked about.
  const auto range = [](std::uint32_t lo, std::uint32_t hi) { return hex32(0x80000000u | lo) + "-" + hex32(0x80000000u | hi); };
  const ImageMap map(program);
  if (map.has_records()) {
    const image::Image& img = *map.image();
    const std::uint32_t base = img.data_base & 0x1FFFFFFFu, bytes = static_cast<std::uint32_t>(4 * img.data.size());
    if (phys - base < bytes) return s + row("where", ram + ", in the image's data segment, " + range(base, base + bytes - 1));
    // These ranges include their last byte, unlike a unit's begin and end. The first unit that
    // matches is the one named, even if others use the same bytes.
    for (const image::PlacedUnit& u : img.units)
      for (const auto& [lo, hi] : u.ram)
        if (phys >= (lo & 0x1FFFFFFFu) && phys <= (hi & 0x1FFFFFFFu))
          return s + row("where", ram + ", in the bytes the cases of " + u.name + " load or store, " +
                                      range(lo & 0x1FFFFFFFu, hi & 0x1FFFFFFFu));
    return s + row("where", ram + ", which neither the image's data nor its cases use");
  }
  // Without case records only the ranges the image loads are known, so a miss here ends in
  // "unknown" and not in "not used".
  for (const run::Program::RamBytes& r : program.ram_init)
    if (phys - r.phys < r.memsz) return s + row("where", ram + ", in the data the image loads, " + range(r.phys, r.phys + r.memsz - 1));
  return s + row("where", ram + " (the image's case records are not available: which of its bytes the cases use is unknown)");
}

std::string explain_address(const run::Program& program, std::uint32_t addr) {
  const ImageMap map(program);
  const Place p = map.at(addr);
  const std::uint32_t a = core::canonical(addr);
  // An address with no word is shown as word 0, so callers should pass one that classify() calls
  // Address.
  const std::uint32_t w = program.word_at(a).value_or(0);
  std::string s = hex32(a) + "  " + isa::disassemble(w, a) + "  (word " + hex32(w) + ")\n";
  if (!map.has_records()) {
    if (const run::UnitRange* u = program.unit_at(a)) s += row("unit", u->name);
    s += row("role", "unknown: the image's case records are not available (build it with sbst, or give --seed)");
    return s;
  }
  const image::Image& img = *map.image();
  if (const image::PlacedUnit* u = img.unit_at(a)) {
    std::string unit = u->name;
    if (u->test) unit += " (test " + std::to_string(u->test) + ", " + test_name(program, u->test) + ")";
    // end is exclusive, so the last word stands at end - 4.
    unit += ", " + hex32(u->begin) + "-" + hex32(u->end - 4);
    if (u->inst_error) unit += ", inst_error at " + hex32(u->inst_error);
    s += row("unit", unit);
  }
  // Words count from 1: in a case from 0x100 to 0x120, address 0x108 is word 3 of 8.
  if (p.kase) {
    const auto cases = img.cases_of(p.kase->test);
    s += row("case", std::to_string(p.kase->index) + " of " + std::to_string(cases.size()) + " (" + p.kase->tmpl + "), " +
                         hex32(p.kase->begin) + "-" + hex32(p.kase->end - 4) + ", word " +
                         std::to_string((a - p.kase->begin) / 4 + 1) + " of " +
                         std::to_string((p.kase->end - p.kase->begin) / 4));
  }
  s += row("role", p.text);
  // Unit code outside a case has no vector or checks; the rows below need the case record.
  if (!p.kase) return s;
  const image::CaseRecord& c = *p.kase;
  s += row("vector", ImageMap::vector_text(c));
  std::string expect;
  for (const auto* f : ImageMap::expected_fields(c)) expect += (expect.empty() ? "" : ", ") + hex32(f->value) + " (" + f->name + ")";
  if (!expect.empty()) s += row("expected", expect);
  std::string iut;
  for (std::uint32_t x : c.iut) iut += (iut.empty() ? "" : "; ") + hex32(x) + " " + isa::disassemble(program.word_at(x).value_or(0), x);
  if (!iut.empty()) s += row("under test", iut);
  // Only the first check carries the label; the others line up beneath it.
  bool first = true;
  for (const auto& ch : c.checks) {
    const std::uint32_t cw = program.word_at(ch.at).value_or(0);
    std::string t = ch.what + " at " + hex32(ch.at) + ": " + isa::disassemble(cw, ch.at);
    if (ch.kind == image::Check::Kind::Compare)
      t += ", " + reg_text(ch.got) + " (the result) against " + reg_text(ch.want) + " (the reference value)";
    else
      t += ", reached only when a control transfer went wrong";
    s += row(first ? "guarded by" : "", t);
    first = false;
  }
  return s;
}

}  // namespace sbst::cosim
