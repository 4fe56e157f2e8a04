#include "image/include/frame.hpp"

#include <array>

namespace sbst::image {

using isa::Op;

namespace {
constexpr std::array<std::string_view, kTestCount + 1> kMnemonics = {
    "",      "lui",  "addu",   "addiu",  "beq",    "bne", "lw",
    "or",    "slt",  "slti",   "sltiu",  "sll",    "sw",  "j",
    "jal",   "jr",   "beq_ds", "bne_ds", "j_ds",   "jal_ds", "jr_ds"};
}

std::string_view mnemonic(int test) {
  if (test < 1 || test > kTestCount) throw BuildError("no test " + std::to_string(test));
  return kMnemonics[static_cast<std::size_t>(test)];
}

std::string unit_name(int test) { return "n" + std::to_string(test) + "_" + std::string(mnemonic(test)); }
std::string procedure_name(int test) { return unit_name(test) + "_test"; }

Unit begin_test_unit(int test) {
  Unit u(unit_name(test), test);
  u.global(procedure_name(test), /*function=*/true);
  u.emit(isa::i_type(Op::LUI, role::kTestId, 0, static_cast<std::uint32_t>(test) << 8));
  u.emit(isa::i_type(Op::ADDIU, role::kErrorFlag, isa::zero, 0));
  return u;
}

void end_test_unit(Unit& u) {
  const Label err = u.inst_error();
  // Pass epilogue: the error flag is never set on a working core.
  u.bne(role::kErrorFlag, isa::zero, err);
  u.emit(isa::i_type(Op::ADDIU, role::kPassCount, role::kPassCount, 1));
  u.spacer(3);  // $s3 is read by inst_error four slots after the increment
  // inst_error: report the progress word and return.
  u.bind(err);
  u.local_symbol("inst_error");
  u.emit(isa::r_type(Op::OR, isa::t0, role::kTestId, role::kPassCount));
  u.spacer(3);
  u.emit(isa::mem(Op::SW, isa::t0, 0, role::kProgressAddr));
  u.jr(isa::ra);
  u.set_symbol_size(procedure_name(u.test()), u.here());
}

}  // namespace sbst::image
