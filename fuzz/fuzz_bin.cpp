// Raw binary words in either byte order (the first byte picks it): read,
// laid out again byte for byte, and listed.
#include "fuzz/common.hpp"
#include "rom/readers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sbst;
  if (size == 0) return 0;
  const rom::Endian e = (data[0] & 1) ? rom::Endian::Big : rom::Endian::Little;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  std::vector<std::uint32_t> words;
  try {
    words = rom::read_bin(bytes, e);
  } catch (const rom::ParseError&) {
    // An empty file holds no word; any other whole number of words is a ROM.
    if (!bytes.empty() && bytes.size() % 4 == 0) fuzz::broken("whole words refused");
    return 0;
  }
  if (rom::word_bytes(words, e) != fuzz::as_text(bytes.data(), bytes.size())) fuzz::broken("bin round trip");
  (void)fuzz::bounded_listing(image::kTextBase, words);
  return 0;
}
