// $readmemh text: a ParseError, or words that the writer's form reads back
// the same.
#include "fuzz/common.hpp"
#include "rom/readers.hpp"
#include "rom/rom.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sbst;
  std::vector<std::uint32_t> words;
  try {
    words = rom::read_hex(fuzz::as_text(data, size));
  } catch (const rom::ParseError&) {
    return 0;
  }
  if (rom::read_hex(rom::hex_lines(words)) != words) fuzz::broken("hex round trip");
  return 0;
}
