// An ELF as `sbst run` and `sbst disasm` take it: loaded as a program (with
// the case records of the built image when its text is that image's), run
// from reset for a bounded number of instructions, reported as text and
// JSON, and its entry segment listed.
#include <optional>

#include "elf/elf.hpp"
#include "fuzz/common.hpp"
#include "run/machine.hpp"
#include "run/program.hpp"
#include "run/report.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sbst;
  elf::Program elf;
  try {
    elf = elf::read(std::span<const std::uint8_t>(data, size));
  } catch (const elf::ElfError&) {
    return 0;
  }
  run::Program program;
  try {
    // The case records come into play only when the text is the built
    // image's; a copy of the image for every other input would be most of
    // the time a run takes.
    const image::Image& img = fuzz::built_image();
    std::optional<image::Image> rebuilt;
    for (const elf::Segment& s : elf.segments)
      if (s.vaddr == img.text_base && s.bytes.size() == img.text.size() * 4) rebuilt = img;
    program = run::Program::from_elf(elf, "fuzz.elf", std::move(rebuilt));
  } catch (const run::ProgramError&) {
    return 0;
  }
  run::RunOptions o;
  o.max_instructions = 20000;
  // Clearing the default 1 MiB of RAM would be most of every run; a segment
  // that does not fit 64 KiB takes the ProgramError path.
  o.ram_size = 64 * 1024;
  try {
    run::Machine m(program, o);
    const run::RunResult r = m.run();
    const run::Report rep = run::make_report(program, o, r);
    if (run::report_text(rep).empty() || run::report_json(rep).empty()) fuzz::broken("an empty report");
  } catch (const run::ProgramError&) {
    // a RAM segment that does not fit the RAM
  }
  // What sbst disasm lists: the segment that holds the entry, as words.
  if (const elf::Segment* text = elf.segment_containing(elf.entry); text && text->bytes.size() % 4 == 0) {
    std::vector<std::uint32_t> words(text->bytes.size() / 4);
    for (std::size_t i = 0; i < words.size(); ++i)
      words[i] = text->bytes[4 * i] | (text->bytes[4 * i + 1] << 8) | (text->bytes[4 * i + 2] << 16) |
                 (static_cast<std::uint32_t>(text->bytes[4 * i + 3]) << 24);
    std::vector<std::pair<std::uint32_t, std::string>> labels;
    for (const auto& s : elf.symbols)
      if (!s.name.empty() && s.value >= text->vaddr && s.value - text->vaddr < text->bytes.size())
        labels.emplace_back(s.value, s.name);
    (void)fuzz::bounded_listing(text->vaddr, words, std::move(labels));
  }
  return 0;
}
