// The annotated listing: every word with its address, its disassembly, the
// symbols that stand there and the boundaries of units and cases.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/include/image.hpp"
#include "isa/isa.hpp"

namespace sbst::rom {

struct ListingInput {
  std::uint32_t base = 0;
  std::span<const std::uint32_t> words;
  std::vector<std::pair<std::uint32_t, std::string>> labels;  // address, symbol name
  std::span<const image::CaseRecord> cases;                   // may be empty
  std::optional<std::uint64_t> seed;                          // printed in the header when known
  isa::Style style = isa::Style::Aliases;
};

ListingInput listing_input(const image::Image& img);
std::string listing(const ListingInput& in);

}  // namespace sbst::rom
