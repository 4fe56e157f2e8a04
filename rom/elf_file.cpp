// boot.elf: the executable itself. The image becomes an ELF-level
// description here (the ELF writer knows nothing of the image): text at
// 0xBFC00000 (R+X), data at 0x80000000 loaded directly after the text in the
// ROM (R+W), the image's symbols, and its case records in a section that is
// not loaded.
#include "elf/elf.hpp"
#include "image/include/records.hpp"
#include "rom/rom.hpp"

namespace sbst::rom {

namespace {

constexpr std::uint32_t PF_X = 1, PF_W = 2, PF_R = 4;
constexpr std::uint8_t STB_LOCAL = 0, STB_GLOBAL = 1, STT_NOTYPE = 0, STT_OBJECT = 1, STT_FUNC = 2;
constexpr std::uint16_t SHN_ABS = 0xFFF1;

std::vector<std::uint8_t> le_bytes(const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> b(words.size() * 4);
  std::uint8_t* p = b.data();
  for (std::uint32_t w : words) {
    p[0] = static_cast<std::uint8_t>(w);
    p[1] = static_cast<std::uint8_t>(w >> 8);
    p[2] = static_cast<std::uint8_t>(w >> 16);
    p[3] = static_cast<std::uint8_t>(w >> 24);
    p += 4;
  }
  return b;
}

}  // namespace

elf::Executable elf_executable(const image::Image& img) {
  elf::Executable exe;
  exe.entry = img.text_base;  // the reset address
  exe.sections.push_back({".text", img.text_base, img.text_base, PF_R | PF_X, le_bytes(img.text)});
  const auto text_size = static_cast<std::uint32_t>(img.text.size() * 4);
  exe.sections.push_back({".data", img.data_base, img.text_base + text_size, PF_R | PF_W, le_bytes(img.data)});
  for (const auto& s : img.symbols) {
    elf::Sym e;
    e.name = s.name;
    e.value = s.addr;
    e.size = s.size;
    e.type = s.function ? STT_FUNC : s.object ? STT_OBJECT : STT_NOTYPE;
    e.bind = s.global ? STB_GLOBAL : STB_LOCAL;
    e.shndx = s.section == image::Symbol::Section::Text ? 1 : s.section == image::Symbol::Section::Data ? 2 : SHN_ABS;
    exe.symbols.push_back(e);
  }
  // The case records, so that a tool reading the file knows every word's case.
  exe.info.push_back({std::string(image::kRecordsSection), image::encode_records(img)});
  return exe;
}

std::vector<std::uint8_t> elf_bytes(const image::Image& img) { return elf::write(elf_executable(img)); }

std::string write_elf(const image::Image& img, const RomOptions&) {
  const std::vector<std::uint8_t> bytes = elf_bytes(img);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace sbst::rom
