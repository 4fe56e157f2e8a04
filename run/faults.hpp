// Faults given by name against a program: "NAME", "NAME@SCOPE",
// "NAME=N@SCOPE", where the scope's units and words under test come from the
// program's units and case records. The faults themselves, and the set the
// core takes, are faults/'s (faults/fault_set.hpp).
//
// A scope is the whole core, one unit's address range, or only the words the
// case records mark as instructions under test. Many faults of a real core
// break the image long before the test that targets them (a zero-extended
// immediate breaks li_spaced in locate), and the narrower scopes show what
// the test itself would catch.
#pragma once

#include <string_view>

#include "faults/fault_set.hpp"

namespace sbst::run {

struct Program;
using faults::Fault;
using faults::FaultError;
using faults::FaultSet;
using faults::Scope;

// NAME is a catalogue member or a named fault; SCOPE is core, iut, iut:NAME
// (the words under test of one unit only) or unit:NAME; NAME is a unit name
// such as n8_slt, its procedure name, a test number, or start.
// FaultError says what is wrong (an unknown name, a unit the program does not
// have, an iut scope without case records).
Fault parse_fault(std::string_view text, const Program& program);

}  // namespace sbst::run
