// The case records of an image as bytes, for an ELF section that tools read
// back: the units, the tests, the cases with their vectors, words under test
// and checks, and the symbols. The words themselves are not in it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "image/include/image.hpp"

namespace sbst::image {

// The name of the non-allocated ELF section that carries them.
inline constexpr std::string_view kRecordsSection = ".sbst.records";

std::vector<std::uint8_t> encode_records(const Image& img);
// Fills everything of img but its words (text_base, text, data_base, data
// stay as they are). BuildError names what is wrong with the bytes.
void decode_records(std::span<const std::uint8_t> bytes, Image& img);
// The same, and the same errors, but img.cases stays empty: the cases are
// only checked (a run that passes needs them not; decode_records gives them
// when it does).
void decode_records_but_cases(std::span<const std::uint8_t> bytes, Image& img);

}  // namespace sbst::image
