/*
 * Builds the texts for a number the user asks about: a look at one word of the image, or advice on
 * a progress word. classify decides which of the two a number is. explain_address asks ImageMap
 * for the word's Place and adds the unit, the case and its checks as labelled rows, stopping early
 * when records or a case are missing. explain_progress takes the word apart into a test number and
 * a pass count, then fills in command lines the user can run next.
 */
#include "cosim/explain.hpp"

#include <cstdio>

#include "cosim/roles.hpp"
#include "image/include/frame.hpp"
#include "isa/isa.hpp"
#include "run/format.hpp"
#include "util/file.hpp"

namespace sbst::cosim {

namespace {

using util::hex32;

using run::reg_text;

// Pads the key to 11 characters plus a space, so values line up in column 13. An empty key gives a
// continuation row under the one above. The buffer holds 15 characters, so a longer key would be
// cut.
std::string row(const char* key, const std::string& value) {
  char b[16];
  std::snprintf(b, sizeof b, "%-11s ", key);
  return b + value + "\n";
}

std::string test_name(const run::Program& program, int test) {
  // The range check keeps mnemonic from being asked for a test that does not exist; such a number
  // is shown as "?".
  if (test >= 1 && test <= image::kTestCount) return std::string(image::mnemonic(test));
  (void)program;
  return "?";
}

}  // namespace

// The image is asked first, so a number that is both a ROM address and a plausible progress word
// counts as an address. Zero needs its own test because test number 0 fails the range check below
// it. For example, 0x05000004 is test 5 with count 4 and passes as Progress, while 0x05000006 has
// a count above its test number and is Neither.
Subject classify(const run::Program& program, std::uint32_t value) {
  if (program.word_at(value)) return Subject::Address;
  const std::uint32_t test = value >> 24, count = value & 0xFFFFFFu;
  if (value == 0) return Subject::Progress;
  if (test >= 1 && test <= static_cast<std::uint32_t>(image::kTestCount) && count <= test) return Subject::Progress;
  return Subject::Neither;
}

std::string explain_address(const run::Program& program, std::uint32_t addr) {
  const ImageMap map(program);
  const Place p = map.at(addr);
  // From here on the canonical form is used, so the address printed, the disassembly and the unit
  // lookup agree whichever alias the caller gave.
  const std::uint32_t a = core::canonical(addr);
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
    // Unit and case ends are exclusive; subtracting 4 prints the address of the last word instead.
    unit += ", " + hex32(u->begin) + "-" + hex32(u->end - 4);
    if (u->inst_error) unit += ", inst_error at " + hex32(u->inst_error);
    s += row("unit", unit);
  }
  if (p.kase) {
    const auto cases = img.cases_of(p.kase->test);
    s += row("case", std::to_string(p.kase->index) + " of " + std::to_string(cases.size()) + " (" + p.kase->tmpl + "), " +
                         hex32(p.kase->begin) + "-" + hex32(p.kase->end - 4) + ", word " +
                         std::to_string((a - p.kase->begin) / 4 + 1) + " of " +
                         std::to_string((p.kase->end - p.kase->begin) / 4));
  }
  s += row("role", p.text);
  // The remaining rows come from the case record, so a word outside a case ends here.
  if (!p.kase) return s;
  const image::CaseRecord& c = *p.kase;
  s += row("vector", ImageMap::vector_text(c));
  std::string expect;
  for (const auto* f : ImageMap::expected_fields(c)) expect += (expect.empty() ? "" : ", ") + hex32(f->value) + " (" + f->name + ")";
  if (!expect.empty()) s += row("expected", expect);
  std::string iut;
  for (std::uint32_t x : c.iut) iut += (iut.empty() ? "" : "; ") + hex32(x) + " " + isa::disassemble(program.word_at(x).value_or(0), x);
  if (!iut.empty()) s += row("under test", iut);
  // Only the first check carries the key; later ones are continuation rows.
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

std::string explain_progress(const run::Program& program, std::uint32_t word, const std::string& image_arg) {
  char b[32];
  std::snprintf(b, sizeof b, "0x%08X", word);
  const std::string ws = b;
  if (word == 0)
    return "progress word " + ws + ": written by locate at the start; no test has finished yet.\n"
           "If the board stays here, the core hangs or takes an exception in test 1 (" + test_name(program, 1) +
           ") or in the first pause: sbst diff on a commit log shows where.\n";
  // The pass count includes the test itself when it passed. So 0x05000005 is test 5 passed with 4
  // of 4 before it, and 0x07000004 is test 7 failed with 4 of the 6 before it passed.
  const int test = static_cast<int>(word >> 24);
  const std::uint32_t count = word & 0xFFFFFFu;
  const bool passed = count == static_cast<std::uint32_t>(test);
  std::string s = "progress word " + ws + ": test " + std::to_string(test) + " (" + test_name(program, test) + ") " +
                  (passed ? "passed" : "FAILED") + "; " + std::to_string(passed ? count - 1 : count) + " of the " +
                  std::to_string(test - 1) + " tests before it passed";
  // A failing test with a clean history has a count of exactly test - 1. A lower count means
  // earlier failures: for 0x07000004, 7 - 1 - 4 gives 2.
  if (!passed && count + 1 < static_cast<std::uint32_t>(test))
    s += " (" + std::to_string(test - 1 - static_cast<int>(count)) +
         " earlier failed too: the first progress word whose count did not grow names the first failure)";
  s += ".\n";
  if (passed) {
    s += "The run has got this far with every test passing" + std::string(count == static_cast<std::uint32_t>(test) && test == image::kTestCount ? ": all tests passed.\n" : ".\n");
    return s;
  }
  // Carries its own leading space, so the commands below read correctly with or without an image
  // argument.
  const std::string img = image_arg.empty() ? "" : " " + image_arg;
  const run::UnitRange* u = program.unit_for_test(test);
  const image::Image* records = program.records.get();
  // Stays 0 without case records, and the text then leaves the number of cases out.
  std::size_t cases = 0;
  if (records) cases = records->cases_of(test).size();
  s += "The image does not record which case failed: test " + std::to_string(test);
  if (u) s += " (" + u->name + ", " + hex32(u->begin) + "-" + hex32(u->end - 4) + (cases ? ", " + std::to_string(cases) + " cases" : "") + ")";
  s += " stops at its first failing case and writes this word from inst_error.\n";
  s += "To find the case:\n";
  s += "  1. sbst run" + img + "  -- the reference core passes the image, so the fault is in the core under test\n";
  s += "  2. log the core's writebacks, one line per register write (PC REG VALUE, hex; one $fdisplay at\n"
       "     writeback) and run  sbst diff rtl.log" + img + "  -- it stops at the first commit that differs and\n"
       "     names the unit, the case, the word's role and a diagnosis\n";
  s += "  3. to shorten the log: sbst build --tests " + std::to_string(test) + " -o t" + std::to_string(test) +
       "/  builds an image with this test alone; run it and diff its log (sbst diff rtl.log t" + std::to_string(test) +
       "/boot.elf)\n";
  // This step needs the address of inst_error, so it is dropped when the unit is unknown or has
  // none.
  if (u && u->inst_error)
    s += "  4. without a log: trigger on the fetch of " + hex32(u->inst_error) + " (" + u->name +
         "'s inst_error); the branch fetched two words before it is the failing check: sbst explain ADDRESS" + img +
         " on its PC names the case\n";
  return s;
}

}  // namespace sbst::cosim
