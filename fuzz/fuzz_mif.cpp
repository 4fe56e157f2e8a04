// MIF text: a ParseError, or DEPTH words that the writer's own MIF reads back the same.
#include "fuzz/common.hpp"
#include "fuzz/rom_image.hpp"
#include "rom/readers.hpp"
#include "rom/rom.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sbst;
  std::vector<std::uint32_t> words;
  try {
    words = rom::read_mif(fuzz::as_text(data, size));
  } catch (const rom::ParseError&) {
    return 0;
  }
  if (words.empty() || words.size() > rom::kMaxRomWords) return 0;
  if (rom::read_mif(rom::write_mif(fuzz::text_image(words), {})) != words) fuzz::broken("mif round trip");
  return 0;
}
