#include "run/load.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <utility>

#include "elf/elf.hpp"
#include "image/include/records.hpp"
#include "rom/readers.hpp"

namespace sbst::run {

namespace {

using Kind = LoadError::Kind;

// A file's problem as one line: "FILE:LINE: problem".
LoadError parse_error(const std::string& path, const rom::ParseError& e) {
  return LoadError(Kind::BadInput, (e.line() ? path + ":" + std::to_string(e.line()) : path) + ": " + e.problem());
}

// cases.tsv gives each vector field's name and value, not the register the
// case loads it into. A small image keeps the full image's cases, numbers and
// vectors, so the full image of the table's seed names the registers, and a
// failure is reported with its operands as for the image itself.
void name_registers(rom::CaseTable& table, const image::Image& full) {
  std::map<std::pair<int, int>, const image::CaseRecord*> by_case;
  for (const image::CaseRecord& c : full.cases) by_case[{c.test, c.index}] = &c;
  for (image::CaseRecord& c : table.cases) {
    const auto it = by_case.find({c.test, c.index});
    if (it == by_case.end() || it->second->tmpl != c.tmpl) continue;
    for (image::VectorField& f : c.vector)
      for (const image::VectorField& g : it->second->vector)
        if (f.reg <= 0 && g.name == f.name && g.value == f.value) f.reg = g.reg;
  }
}

// The image for the seed, if it can be built (a file is run all the same).
std::optional<image::Image> try_build(std::uint64_t seed, const image::Selection& selection = image::Selection::all(),
                                      image::Suite suite = image::Suite::Seed) {
  try {
    return image::build_suite(seed, selection, suite);
  } catch (const image::BuildError&) {
    return std::nullopt;
  }
}

CasesFile read_cases(const std::string& path, std::uint64_t seed, image::Suite& suite, bool suite_given) {
  const std::string text = util::read_text(path);
  CasesFile cases;
  cases.path = path;
  try {
    cases.table = rom::read_cases_tsv(text);
  } catch (const rom::ParseError& e) {
    throw parse_error(path, e);
  }
  const rom::CasesImage& ci = cases.table.image;
  // Without --suite, a table that lists tests beyond the boot image's twenty
  // describes the full suite.
  if (!suite_given)
    for (const auto& c : cases.table.cases)
      if (c.test > image::kTestCount) suite = image::Suite::Full;
  if (ci.seed != seed) cases.rebuilt = try_build(ci.seed, image::Selection::all(), suite);
  const std::optional<image::Image> full = cases.rebuilt ? std::nullopt : try_build(ci.seed, image::Selection::all(), suite);
  if (const image::Image* f = cases.rebuilt ? &*cases.rebuilt : full ? &*full : nullptr) name_registers(cases.table, *f);
  // A small image (sbst build --tests) is the image of its seed and of the
  // tests its rows hold: rebuilt so, it gives the records the rows leave out
  // (the start unit, the symbols), when its words are the table's.
  if (const image::Image* f = cases.rebuilt ? &*cases.rebuilt : full ? &*full : nullptr; f && f->text.size() != ci.words) {
    image::Selection tests;
    for (const image::CaseRecord& c : cases.table.cases)
      if (tests.tests.empty() || tests.tests.back() != c.test) tests.tests.push_back(c.test);
    image::Selection range = tests;  // one test, some of its cases (--cases FIRST..LAST)
    if (tests.tests.size() == 1) {
      range.first_case = cases.table.cases.front().index;
      range.last_case = cases.table.cases.back().index;
    }
    for (const image::Selection& pick : {tests, range}) {
      if (pick.tests.empty()) break;
      std::optional<image::Image> img = try_build(ci.seed, pick, suite);
      if (img && img->text.size() == ci.words && rom::text_sha256(img->text) == ci.sha256) {
        cases.rebuilt = std::move(img);
        break;
      }
    }
  }
  return cases;
}

// beside: cases_path is the table found beside the file, taken only when the
// file has no records of its own. whole: its records are decoded at once, cases too.
Program load_file(const std::string& path, const std::optional<std::string>& cases_path, std::uint64_t seed,
                  const image::Selection& selection, image::Suite suite, bool suite_given, bool beside, bool whole) {
  // Looked at in place: the ELF's segments are views of it, and the program
  // keeps it for the case records it decodes when it needs them.
  const auto file = std::make_shared<const util::InputFile>(path);
  const std::span<const std::uint8_t> bytes = file->bytes();
  std::optional<CasesFile> cases;
  if (cases_path && !beside) cases = read_cases(*cases_path, seed, suite, suite_given);
  const rom::Format& format = detect_format(path, bytes);
  std::optional<elf::Program> elf;
  if (format.name == "elf") {
    try {
      elf = elf::read(bytes);
    } catch (const elf::ElfError& e) {
      throw LoadError(Kind::BadInput, path + ": " + e.what());
    }
  }
  // The image for the seed: to find the records of a file that is that image,
  // and to name the file's seed when the cases describe another. An ELF that
  // carries its own records needs it for neither.
  const bool own_records = elf && elf->find_info(image::kRecordsSection) != nullptr;
  // The table beside a file with records of its own is not even read: the records win.
  if (cases_path && beside && !own_records) cases = read_cases(*cases_path, seed, suite, suite_given);
  std::optional<image::Image> rebuilt = own_records && !cases ? std::nullopt : try_build(seed, selection, suite);
  if (cases && !cases->rebuilt && rebuilt && rebuilt->seed == cases->table.image.seed) cases->rebuilt = rebuilt;
  if (!elf) {
    rom::Contents in;
    try {
      in = format.read(bytes, rom::ReadOptions{});
    } catch (const rom::ParseError& e) {
      throw parse_error(path, e);
    }
    // A bare ROM of the full suite is found so too, when --suite did not say.
    std::optional<std::vector<std::uint32_t>> again;
    if (!cases && !suite_given && suite == image::Suite::Seed) again = in.words;
    Program p = Program::from_rom(std::move(in.words), path, std::move(rebuilt), cases ? &*cases : nullptr);
    if (again && !p.has_records())
      if (auto full = try_build(seed, selection, image::Suite::Full)) {
        Program q = Program::from_rom(std::move(*again), path, std::move(full));
        if (q.has_records()) return q;
      }
    return p;
  }
  Program p = Program::from_elf(*elf, path, cases || own_records ? std::nullopt : rebuilt,
                                whole ? nullptr : std::shared_ptr<const void>(file));
  if (cases) {
    std::size_t text_words = 0;
    for (const auto& seg : elf->segments)
      if (seg.vaddr == kResetVector) text_words = seg.bytes.size() / 4;
    p.take_cases(*cases, rebuilt, text_words);
  }
  return p;
}

}  // namespace

std::string cases_beside(const std::string& path) {
  return (std::filesystem::path(path).parent_path() / "cases.tsv").string();
}

const rom::Format& detect_format(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F')
    return *rom::find_format("elf");
  const std::size_t slash = path.rfind('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
    if (const rom::Format* f = rom::format_for_extension(std::string_view(name).substr(dot + 1))) {
      if (f->name == "elf" || (f->read && f->rom_words)) return *f;
      throw util::InputError(path + ": a ." + name.substr(dot + 1) + " file holds no ROM words to run: give the ELF or a "
                             "ROM file (" + rom::rom_file_formats() + ")");
    }
  return *rom::find_format("bin");
}

Program load(const LoadRequest& r) {
  const std::string source = r.path ? *r.path : "built-in image";
  try {
    if (!r.path) return Program::from_image(image::build_suite(r.seed, r.selection, r.suite), source);
    // The table sbst build wrote beside the file, when it is the table of
    // these words; any other (a build of another seed, a table that cannot be
    // read) leaves the program as the file alone gives it.
    if (!r.cases && r.cases_beside) {
      const std::string table = cases_beside(*r.path);
      std::error_code ec;
      if (std::filesystem::is_regular_file(table, ec)) {
        try {
          return load_file(*r.path, table, r.seed, r.selection, r.suite, r.suite_given, true, r.whole_records);
        } catch (const CasesError&) {
        } catch (const LoadError&) {  // the table cannot be read, or the file: tried alone below
        } catch (const util::InputError&) {
        }
      }
    }
    return load_file(*r.path, r.cases, r.seed, r.selection, r.suite, r.suite_given, false, r.whole_records);
  } catch (const util::InputError& e) {
    throw LoadError(Kind::BadInput, e.what());
  } catch (const CasesError& e) {
    throw LoadError(Kind::BadInput, e.what());
  } catch (const ProgramError& e) {
    throw LoadError(Kind::BadInput, source + ": " + e.what());
  } catch (const image::BuildError& e) {
    throw LoadError(Kind::Build, std::string("the image could not be built: ") + e.what());
  }
}

}  // namespace sbst::run
