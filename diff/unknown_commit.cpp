// A commit the RTL logged with x or z in it: an unknown value, PC, write
// enable, register number or store address. No value compares with it, so it is a divergence
// of its own, named before any pattern of a wrong value is looked for.
#include <bit>
#include <string>

#include "diff/engine.hpp"
#include "diff/engine_state.hpp"
#include "run/format.hpp"
#include "util/file.hpp"

namespace sbst::cosim {

void DiffEngine::explain_unknown(const Observed& rtl, const Observed& ref) {
  std::string what;
  const auto add = [&](const std::string& part) { what += (what.empty() ? "" : ", ") + part; };
  if (rtl.unknown & kUnknownPc) add("its PC");
  if (rtl.unknown & kUnknownEnable) add("its write enable");
  if (rtl.unknown & kUnknownReg) add("its register number");
  if (rtl.unknown & kUnknownAddr) add("its store address");
  if (rtl.unknown & kUnknownValue) {
    const unsigned n = static_cast<unsigned>(std::popcount(rtl.unknown_digits));
    add("its value (" + logged_value(rtl) + ": " + std::to_string(n) + " of 8 hex digits x or z)");
  }
  std::string ref_did = ref.store ? "stores " + util::hex32(ref.value) + " to " + util::hex32(ref.addr)
                                  : "writes " + run::reg_text(ref.reg) + " = " + util::hex32(ref.value);
  diverge(Diagnosis::UnknownValue, rtl, &ref,
          "the RTL wrote an unknown value: " + what + " held x or z in the log, where the reference " + ref_did +
              " at " + util::hex32(ref.pc) +
              ". An x is a bit that nothing set: a register or memory word without a reset value read before "
              "it is written, a net driven twice or not at all, or a select or operand that is itself x");
  if (rtl.unknown & kUnknownValue) div_->notes.push_back("RTL value  " + logged_value(rtl) + " as logged (x: unknown)");
}

}  // namespace sbst::cosim
