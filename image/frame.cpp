#include "image/include/procedure.hpp"

namespace sbst::image {

using isa::Op;

UnitRequest full_request(int test, std::uint64_t seed) { return UnitRequest{descriptor(test, kSuiteTests), seed}; }

Unit begin_test_unit(const TestDescriptor& test) {
  Unit u(test.unit_name(), test.number);
  u.global(test.procedure_name(), /*function=*/true);
  u.emit(isa::i_type(Op::LUI, role::kTestId, 0, static_cast<std::uint32_t>(test.number) << 8));
  u.emit(isa::i_type(Op::ADDIU, role::kErrorFlag, isa::zero, 0));
  return u;
}

Unit begin_test_unit(int test) { return begin_test_unit(descriptor(test, kSuiteTests)); }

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
  u.set_symbol_size(u.name() + "_test", u.here());  // the procedure covers the unit up to here
}

Unit frame_only_unit(const TestDescriptor& test) {
  Unit u = begin_test_unit(test);
  u.spacer(3);  // the epilogue reads $s2 four slots after the prologue wrote it
  end_test_unit(u);
  return u;
}

}  // namespace sbst::image
