// COE text: a ParseError, or words that the writer's own COE reads back the same.
#include "fuzz/common.hpp"
#include "fuzz/rom_image.hpp"
#include "rom/readers.hpp"
#include "rom/rom.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sbst;
  std::vector<std::uint32_t> words;
  try {
    words = rom::read_coe(fuzz::as_text(data, size));
  } catch (const rom::ParseError&) {
    return 0;
  }
  if (words.empty() || words.size() > rom::kMaxRomWords) return 0;
  if (rom::read_coe(rom::write_coe(fuzz::text_image(words), {})) != words) fuzz::broken("coe round trip");
  return 0;
}
