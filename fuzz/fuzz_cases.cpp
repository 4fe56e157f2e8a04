// cases.tsv: a ParseError, or records each with the line it came from.
#include "fuzz/common.hpp"
#include "rom/readers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sbst;
  rom::CaseTable t;
  try {
    t = rom::read_cases_tsv(fuzz::as_text(data, size));
  } catch (const rom::ParseError&) {
    return 0;
  }
  if (t.lines.size() != t.cases.size()) fuzz::broken("a record without its line");
  return 0;
}
