/*
 * Turns either a seed or an ELF file into a runnable program, and maps each failure it catches to
 * a LoadError with an exit status. The inner handlers deal with the ELF path and put the file's
 * name in the message; the outer ones cover reading the file and building the built-in image.
 */
#include "cosim/load.hpp"

#include "elf/elf.hpp"
#include "image/include/image.hpp"
#include "image/include/records.hpp"
#include "util/file.hpp"

namespace sbst::cosim {

run::Program load_program(const std::optional<std::string>& path, std::uint64_t seed,
                          const image::Selection& selection, image::Suite suite) {
  try {
    if (!path) return run::Program::from_image(image::build_suite(seed, selection, suite), "built-in image");
    const auto bytes = util::read_file(*path);
    elf::Program elf;
    try {
      elf = elf::read(bytes);
    } catch (const elf::ElfError& e) {
      throw LoadError(65, *path + ": " + e.what());
    }
    std::optional<image::Image> rebuilt;
    try {
      // Only an ELF without a records section needs the rebuilt image. If that build fails,
      // rebuilt stays empty and from_elf() goes on without it.
      if (!elf.find_info(image::kRecordsSection)) rebuilt = image::build_suite(seed, selection, suite);
    } catch (const image::BuildError&) {
    }
    try {
      return run::Program::from_elf(elf, *path, std::move(rebuilt));
    } catch (const run::ProgramError& e) {
      throw LoadError(65, *path + ": " + e.what());
    }
  } catch (const util::InputError& e) {
    throw LoadError(65, e.what());
  } catch (const run::ProgramError& e) {
    throw LoadError(65, std::string("built-in image: ") + e.what());
  } catch (const image::BuildError& e) {
    throw LoadError(70, std::string("the image could not be built: ") + e.what());
  }
}

}  // namespace sbst::cosim
