// boot.elf: the executable itself, as the ELF writer lays it out.
#include "elf/elf.hpp"
#include "rom/rom.hpp"

namespace sbst::rom {

std::string write_elf(const image::Image& img, const RomOptions&) {
  const std::vector<std::uint8_t> bytes = elf::write(img);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace sbst::rom
