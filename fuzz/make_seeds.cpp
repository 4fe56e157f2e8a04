// make_seeds DIR: small ELF seeds for the fuzz targets, cut from the image
// sbst builds. The whole image is a fine seed but a slow one; these hold its
// first words (the reset entry, locate, the exception vector) with their
// symbols, packed without the 64 KiB alignment of segments in the file, so a
// run takes microseconds.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "elf/elf.hpp"
#include "rom/rom.hpp"
#include "elf/format.hpp"
#include "image/include/image.hpp"

namespace {

using namespace sbst;

struct Shdr {
  std::uint32_t sh_name, sh_type, sh_flags, sh_addr, sh_offset, sh_size, sh_link, sh_info, sh_addralign, sh_entsize;
};
static_assert(sizeof(Shdr) == 40);

// The same file with every section moved down to the next 16-byte boundary.
std::vector<std::uint8_t> compact(const std::vector<std::uint8_t>& in) {
  elf::fmt::Elf32_Ehdr eh;
  std::memcpy(&eh, in.data(), sizeof eh);
  std::vector<elf::fmt::Elf32_Phdr> ph(eh.e_phnum);
  std::memcpy(ph.data(), in.data() + eh.e_phoff, ph.size() * sizeof ph[0]);
  std::vector<Shdr> sh(eh.e_shnum);
  std::memcpy(sh.data(), in.data() + eh.e_shoff, sh.size() * sizeof sh[0]);
  std::vector<std::uint8_t> out(in.begin(), in.begin() + eh.e_phoff + ph.size() * sizeof ph[0]);
  for (Shdr& s : sh) {
    if (s.sh_type == elf::fmt::SHT_NULL || s.sh_size == 0) continue;
    out.resize((out.size() + 15) & ~std::size_t{15}, 0);
    const auto moved = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), in.begin() + s.sh_offset, in.begin() + s.sh_offset + s.sh_size);
    for (auto& p : ph)
      if (p.p_offset == s.sh_offset) p.p_offset = moved;
    s.sh_offset = moved;
  }
  out.resize((out.size() + 3) & ~std::size_t{3}, 0);
  eh.e_shoff = static_cast<std::uint32_t>(out.size());
  out.resize(out.size() + sh.size() * sizeof sh[0]);
  std::memcpy(out.data() + eh.e_shoff, sh.data(), sh.size() * sizeof sh[0]);
  std::memcpy(out.data(), &eh, sizeof eh);
  std::memcpy(out.data() + eh.e_phoff, ph.data(), ph.size() * sizeof ph[0]);
  return out;
}

// The image cut to its first `words` text words.
image::Image cut(const image::Image& full, std::size_t words) {
  image::Image img = full;
  img.text.resize(words);
  img.cases.clear();
  img.units.clear();
  img.symbols.clear();
  for (const auto& s : full.symbols)
    if (s.section != image::Symbol::Section::Text || (s.addr >= img.text_base && s.addr < img.text_end()))
      img.symbols.push_back(s);
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 64;
  }
  const image::Image full = image::build_image(image::kDefaultSeed);
  for (const std::size_t words : {64u, 256u}) {
    const auto bytes = compact(rom::elf_bytes(cut(full, words)));
    const elf::Program check = elf::read(bytes);  // a seed the reader refuses would be no seed
    if (check.segments.empty()) return 70;
    const std::string path = std::string(argv[1]) + "/first" + std::to_string(words) + ".elf";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "make_seeds: %s: cannot write\n", path.c_str());
      return 73;
    }
  }
  return 0;
}
