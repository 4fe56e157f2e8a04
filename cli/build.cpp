// sbst build: generate the boot image, as one ELF file or as the set of files
// a hardware flow loads (-o DIR).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "cli/selection.hpp"
#include "image/include/frame.hpp"
#include "image/include/image.hpp"
#include "rom/formats.hpp"
#include "rom/rom.hpp"
#include "run/json.hpp"
#include "util/file.hpp"

namespace sbst::cli {

// What only this command uses; a named namespace, as the tool may be built
// with the other commands in the same unit.
namespace build_command {

// Builds the boot image and writes it either as one ELF file or as a set of ROM files in a
// directory. parse_options turns the command line into an Options value and rejects combinations
// that make no sense; build_main then builds the image, makes every output in memory, writes the
// outputs and prints a summary. Whether the output is a directory (to_dir) steers almost all later
// steps. The small predicates pick entries from the ROM format registry, so that help texts and
// messages follow the registry.
bool written_by_default(const rom::Format& f) { return f.by_default; }
bool any_format(const rom::Format&) { return true; }
bool holds_rom_words(const rom::Format& f, const rom::FileWriter&) { return f.rom_words; }
bool in_byte_order(const rom::Format&, const rom::FileWriter& w) { return w.byte_order; }

// The help of the ROM options names the formats and files from the registry.
std::string_view format_help() {
  // Static because the caller gets a string_view: a local string would be gone by the time the
  // help is printed. The text is put together once, on the first call. The next two functions rely
  // on the same thing.
  static const std::string h = "with -o DIR: the outputs to write, comma-separated, from " +
                               rom::format_names(any_format) + " (default: " + rom::format_names(written_by_default) +
                               ")";
  return h;
}
std::string_view endian_help() {
  static const std::string h = "byte order of each word in " + rom::file_names(in_byte_order) +
                               ": little (default) or big; the other files hold word values and are the same either way";
  return h;
}
std::string_view depth_help() {
  static const std::string h = "depth of the ROM in 32-bit words: " + rom::file_names(holds_rom_words) +
                               " are padded with zero words to N; an error if the image does not fit";
  return h;
}

// The one table behind parsing, the help and the shell completion. Three entries leave the help
// string empty and name a function instead, since their text depends on the format registry and is
// put together at run time.
constexpr Option kOptions[] = {
    {"--seed", "", "N", takes::number, "seed of the vector tables (default 1); the same seed gives the same bytes"},
    kSuiteOption,
    {"--muldiv-distance", "", "N", takes::number, "with --suite full: slots from each mult or div to its mfhi and mflo (default 36, "
                                   "for a serial divider of up to 33 cycles and no interlock; 4 to 1000)"},
    kTestsOption,
    kCasesOption,
    {"--output", "-o", "PATH", takes::output, "where to write: a FILE for the ELF alone (default boot.elf), or a DIR (an existing "
                               "directory, or a path ending in '/', created if needed) for the ROM files"},
    {"--format", "", "LIST", takes::words("formats-list"), {}, true, format_help},
    {"--endian", "", "ORDER", takes::words("orders"), {}, false, endian_help},
    {"--rom-words", "", "N", takes::size, {}, false, depth_help},
    {"--data-file", "", "", takes::nothing, "also write the data segment as data.bin and data.hex (the format 'data')"},
    {"--quiet", "-q", "", takes::nothing, "print nothing on success"},
    {"--json", "", "", takes::nothing, "print the summary as one JSON document"},
};

// The options as this command looks them up.
constexpr Opt kSeed = option(kOptions, "--seed");
// Looked up through the shared option's own name, so that a rename there needs no change here.
constexpr Opt kTests = option(kOptions, kTestsOption.name);
constexpr Opt kSuite = option(kOptions, kSuiteOption.name);
constexpr Opt kMuldiv = option(kOptions, "--muldiv-distance");
constexpr Opt kCases = option(kOptions, kCasesOption.name);
constexpr Opt kOutput = option(kOptions, "--output");
constexpr Opt kFormat = option(kOptions, "--format");
constexpr Opt kEndian = option(kOptions, "--endian");
constexpr Opt kRomWords = option(kOptions, "--rom-words");
constexpr Opt kDataFile = option(kOptions, "--data-file");
constexpr Opt kQuiet = option(kOptions, "--quiet");
constexpr Opt kJson = option(kOptions, "--json");

// Options that shape the ROM files, which only -o DIR writes.
constexpr Opt kRomOptions[] = {kFormat, kEndian, kRomWords, kDataFile};

// The settings of one run. The initial values are what holds when an option is absent;
// parse_options overwrites only what was given. formats stays empty unless to_dir is set, as a
// single file is always the ELF.
struct Options {
  std::uint64_t seed = image::kDefaultSeed;
  image::Suite suite = image::Suite::Seed;
  int muldiv_distance = image::kDefaultMuldivDistance;
  std::string output = "boot.elf";
  bool to_dir = false;
  std::vector<const rom::Format*> formats;  // with to_dir
  rom::RomOptions rom;
  image::Selection selection;  // the whole image unless --tests
  bool quiet = false;
  bool json = false;
};

// Collects the wanted formats without duplicates, then sorts them by going through the registry.
// With "--format data,elf --format elf", out becomes data, elf; the second elf is dropped, and the
// result follows the registry whatever that order was.
std::vector<const rom::Format*> parse_formats(const std::vector<std::string>& lists, bool data_file) {
  std::vector<const rom::Format*> out;
  // Comparing addresses is enough to spot a duplicate, as the pointers refer to the registry's own
  // entries.
  auto add = [&](const rom::Format* f) {
    for (const auto* g : out)
      if (g == f) return;
    out.push_back(f);
  };
  // The defaults apply only when no --format is given. --data-file alone therefore adds to the
  // defaults, while a --format list replaces them.
  if (lists.empty()) {
    for (const auto& f : rom::formats())
      if (f.by_default) add(&f);
  }
  for (const std::string& list : lists) {
    std::size_t start = 0;
    while (true) {
      // For "elf,data" the first pass finds the comma at 3, takes "elf" and moves start to 4; the
      // second finds none, takes the rest and leaves the loop. An empty item, as after a trailing
      // comma, is looked up like any other name.
      const std::size_t comma = list.find(',', start);
      const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      const rom::Format* f = rom::find_format(name);
      if (!f) {
        throw UsageError("--format: unknown format '" + name + "' (known: " + rom::format_names(any_format) + ")");
      }
      add(f);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  // Goes through add as well, so "--format data --data-file" yields the data files once.
  if (data_file) add(rom::find_format("data"));
  // Written in the registry's order, whatever order the list gave.
  std::vector<const rom::Format*> ordered;
  for (const auto& f : rom::formats())
    for (const auto* g : out)
      if (g == &f) ordered.push_back(g);
  return ordered;
}

// Reads the options in order of dependence: seed and suite first, because the muldiv check and the
// selection use them, and the output path before the formats, because only a directory takes them.
// Wrong input leaves by UsageError, which nothing in this file catches.
Options parse_options(int argc, char** argv, bool& help) {
  // Parsing starts at argv[2], since argv[1] is the command's name.
  const Parsed p = parse(kOptions, argc, argv, 2);
  // Only recorded here; build_main acts on it once this function has returned.
  help = p.help;
  if (!p.positionals.empty()) throw UsageError("unexpected argument '" + p.positionals.front() + "'");
  Options o;
  if (p.has(kSeed)) o.seed = parse_u64(p, kSeed);
  o.suite = suite_from(p, kSuite);
  if (p.has(kMuldiv)) {
    if (o.suite != image::Suite::Full) throw UsageError("--muldiv-distance goes with --suite full");
    // The cast to int loses nothing, as parse_size is given the limits of the distance.
    o.muldiv_distance = static_cast<int>(parse_size(p, kMuldiv, image::kMinMuldivDistance, image::kMaxMuldivDistance));
  }
  // Needs the final seed and suite, so it must stay below the lines that set them.
  o.selection = selection_from(p, kTests, kCases, o.seed, o.suite);
  o.quiet = p.has(kQuiet);
  o.json = p.has(kJson);
  if (o.quiet && o.json) throw UsageError("--quiet and --json: give one of them");
  if (p.has(kEndian)) {
    const std::string e = p.get(kEndian);
    if (e == "little") o.rom.endian = rom::Endian::Little;
    else if (e == "big") o.rom.endian = rom::Endian::Big;
    else throw UsageError("--endian: '" + e + "' is not little or big");
  }
  if (p.has(kRomWords)) {
    // The upper bound is the largest 32-bit value, so the cast cannot cut the number. Zero and
    // depths beyond the boot region are within that bound and get their own messages below.
    o.rom.rom_words = static_cast<std::uint32_t>(parse_size(p, kRomWords, 0, 0xFFFFFFFF));
    if (*o.rom.rom_words == 0) throw UsageError("--rom-words: a ROM needs at least one word");
    if (*o.rom.rom_words > rom::kMaxRomWords)
      throw UsageError("--rom-words: " + std::to_string(*o.rom.rom_words) + " words from the reset address would reach "
                       "past 0xC0000000; the boot region holds at most " + std::to_string(rom::kMaxRomWords));
  }
  std::string_view rom_option;  // the first ROM option given, if any
  // Runs in the order of kRomOptions, not of the command line: "--rom-words 1024 --format elf"
  // names --format in the message. The loop's o is an Opt and hides the Options of the same name.
  for (const Opt o : kRomOptions)
    if (p.has(o) && rom_option.empty()) rom_option = o.name();
  if (p.has(kOutput)) {
    o.output = p.get(kOutput);
    if (o.output.empty()) throw UsageError("--output: empty path");
    // With an error code, is_directory answers false for a path that cannot be examined and does
    // not throw.
    std::error_code ec;
    // "out/" is a directory even before it exists; "out" is one only if it is there already, and
    // otherwise names the ELF file.
    o.to_dir = o.output.back() == '/' || std::filesystem::is_directory(o.output, ec);
  } else if (!rom_option.empty()) {
    // Nine files of some 15 MB are not what a stray option should leave in
    // the current directory.
    throw UsageError(std::string(rom_option) + " shapes the ROM files, which go into a directory: give -o DIR/");
  }
  if (o.to_dir) {
    o.formats = parse_formats(p.all(kFormat), p.has(kDataFile));
  } else if (!rom_option.empty()) {
    // A file output tolerates one ROM option, --format elf, because that is what gets written
    // anyway. Each list is compared as a whole, so "elf" passes and "elf,data" is refused, as is
    // any use of the other three options.
    const auto& lists = p.all(kFormat);
    const bool elf_only = p.has(kFormat) && !p.has(kEndian) && !p.has(kRomWords) && !p.has(kDataFile) &&
                          std::all_of(lists.begin(), lists.end(), [](const std::string& l) { return l == "elf"; });
    if (!elf_only)
      throw UsageError("'" + o.output + "' is a file, which holds the ELF only; ROM files need a directory "
                       "(-o DIR/)");
  }
  return o;
}

// The data RAM the tests touch, [lo, hi]; lo > hi when they touch none.
std::pair<std::uint32_t, std::uint32_t> ram_touched(const image::Image& img) {
  // The start values are the reverse of a range, so the first pair replaces both, and with no pair
  // at all lo stays above hi, which both summaries test. The result is the outer span; gaps
  // between the units' ranges are not shown.
  std::uint32_t lo = UINT32_MAX, hi = 0;
  for (const auto& u : img.units)
    for (const auto& [a, b] : u.ram) {
      lo = std::min(lo, a);
      hi = std::max(hi, b);
    }
  return {lo, hi};
}

// The width W of a ROM's address input for a depth in words (it takes addr[W+1:2]).
int address_width(std::uint32_t depth) {
  // Finds the smallest width whose power of two reaches the depth: 1024 words give 10, 1025 give
  // 11. It starts at 1, so a ROM of a single word still has one address line, and it stops at 32.
  int width = 1;
  while (width < 32 && (std::uint64_t{1} << width) < depth) ++width;
  return width;
}

// The same summary as one JSON document (--json).
void print_summary_json(const image::Image& img, const Options& o, const std::vector<rom::RomFile>& files) {
  // The document is gathered in j and printed in one go at the end. Members that do not apply to
  // this run are null, not left out.
  run::Json j;
  j.open('{');
  j.kv("schema", run::kBuildSchema);
  j.kn("seed", o.seed);
  j.kv("suite", std::string(image::suite_name(o.suite)));
  j.kv("output", o.output);
  j.key("units");
  j.open('[');
  for (const auto& u : img.units) {
    j.open('{');
    j.kv("name", u.name);
    j.kn("test", static_cast<std::uint64_t>(u.test));
    j.kh("begin", u.begin);
    j.kh("end", u.end);
    // The unit's end is one past its last byte, so the difference is its size in bytes and a
    // quarter of that its words: 0x40 bytes are 16 words.
    j.kn("words", (u.end - u.begin) / 4);
    // Test number 0 marks a unit that belongs to no test; its case count is 0 without asking the
    // image.
    j.kn("cases", u.test ? img.cases_of(u.test).size() : 0);
    j.close('}');
  }
  j.close(']');
  j.key("text");
  j.open('{');
  j.kh("begin", img.text_base);
  // Here the last byte itself is given, while a unit's "end" above is the address after it.
  j.kh("last", img.text_end() - 1);
  j.kn("bytes", img.text.size() * 4);
  j.close('}');
  j.key("data");
  j.open('{');
  j.kh("begin", img.data_base);
  j.kh("last", img.data_base + static_cast<std::uint32_t>(img.data.size() * 4) - 1);
  j.kn("bytes", img.data.size() * 4);
  j.close('}');
  j.kn("cases", img.cases.size());
  j.kn("tests", static_cast<std::uint64_t>(img.test_count()));
  const auto [lo, hi] = ram_touched(img);
  j.key("ram_touched");
  if (lo <= hi) {
    j.open('{');
    j.kh("first", lo);
    j.kh("last", hi);
    j.close('}');
  } else {
    j.value_null();
  }
  // Padding exists only in the ROM files. For a lone ELF the depth is simply the number of text
  // words, so the address width below fits the bare text.
  const std::uint32_t depth = o.to_dir ? rom::rom_depth(img, o.rom) : static_cast<std::uint32_t>(img.text.size());
  j.key("rom");
  j.open('{');
  j.kn("words", depth);
  j.kn("text_words", img.text.size());
  j.kn("address_width", static_cast<std::uint64_t>(address_width(depth)));
  j.close('}');
  const std::uint32_t need = image::ram_needed(img);
  j.key("ram");
  if (need) {
    j.open('{');
    j.kn("bytes", need);
    j.kh("highest_data_word", image::highest_data_word(img));
    j.close('}');
  } else {
    j.value_null();
  }
  j.key("byte_order");
  if (o.to_dir) j.value_str(std::string(rom::endian_name(o.rom.endian)));
  else j.value_null();
  j.key("files");
  j.open('[');
  for (const auto& f : files) {
    j.open('{');
    // In a directory run f.name is relative and gets the directory in front. Otherwise build_main
    // has already stored the full output path as the name, and joining again would double it.
    j.kv("name", o.to_dir ? (std::filesystem::path(o.output) / f.name).string() : f.name);
    j.kn("bytes", f.bytes.size());
    j.close('}');
  }
  j.close(']');
  j.close('}');
  std::fputs((j.out + "\n").c_str(), stdout);
}

// Prints the figures of print_summary_json for a reader. A change to how a figure is worked out
// has to be made in both functions.
void print_summary(const image::Image& img, const Options& o, const std::vector<rom::RomFile>& files) {
  std::printf("sbst build: seed %llu -> %s\n", static_cast<unsigned long long>(o.seed), o.output.c_str());
  std::printf("  %-12s %-10s %-10s %8s %6s\n", "unit", "begin", "end", "words", "cases");
  for (const auto& u : img.units) {
    const std::size_t cases = u.test ? img.cases_of(u.test).size() : 0;
    std::printf("  %-12s %s %s %8u %6zu\n", u.name.c_str(), util::hex32(u.begin).c_str(),
                util::hex32(u.end).c_str(), (u.end - u.begin) / 4, cases);
  }
  std::printf("  text: %s..%s, %zu bytes (%.1f KiB)\n", util::hex32(img.text_base).c_str(),
              util::hex32(img.text_end() - 1).c_str(), img.text.size() * 4, img.text.size() * 4 / 1024.0);
  std::printf("  data: %s..%s, %zu bytes (loaded after the text)\n", util::hex32(img.data_base).c_str(),
              util::hex32(img.data_base + static_cast<std::uint32_t>(img.data.size() * 4) - 1).c_str(),
              img.data.size() * 4);
  std::printf("  cases: %zu in %d tests\n", img.cases.size(), img.test_count());
  const auto [lo, hi] = ram_touched(img);
  if (lo <= hi) std::printf("  data RAM the tests touch: %s..%s\n", util::hex32(lo).c_str(), util::hex32(hi).c_str());

  // What a memory generator asks for: the ROM's depth and the width of its
  // address input, which takes addr[W+1:2] of the core's byte address.
  const std::uint32_t depth = o.to_dir ? rom::rom_depth(img, o.rom) : static_cast<std::uint32_t>(img.text.size());
  const int width = address_width(depth);
  std::printf("  rom: %u words", depth);
  // The depth exceeds the text only when --rom-words or the depth rule of the ROM files added
  // words.
  if (depth > img.text.size()) std::printf(" (the text's %zu, zero-padded)", img.text.size());
  // The core's address counts bytes and the ROM's counts words, so the two lowest bits drop out. A
  // depth of 1024 has width 10 and is addressed by addr[11:2], hence width + 1 as the top bit.
  std::printf(", address width %d: addr[%d:2] (widthad_a=%d)\n", width, width + 1, width);
  // The RAM the image needs: from physical 0 up to its highest data word.
  if (const std::uint32_t need = image::ram_needed(img))
    std::printf("  ram: %u bytes (0x%X, %.1f KiB) from physical 0: the highest data word is at %s\n", need, need,
                need / 1024.0, util::hex32(image::highest_data_word(img)).c_str());
  // What follows concerns the ROM files alone; a single ELF ends its summary here.
  if (!o.to_dir) return;
  std::printf("  byte order: %s-endian words in %s\n", std::string(rom::endian_name(o.rom.endian)).c_str(),
              rom::file_names(in_byte_order).c_str());
  for (const auto& f : files) std::printf("  wrote %-10s %9zu bytes\n", f.name.c_str(), f.bytes.size());
}

}  // namespace build_command

// Runs the command in a fixed order: parse, help, build, make the files, write, report. Build
// errors return kExitSoftware and ROM errors kExitUsage; usage and output errors are thrown on to
// the caller.
int build_main(int argc, char** argv) {
  using namespace build_command;
  Options o;
  bool help = false;
  o = parse_options(argc, argv, help);
  if (help) {
    std::string text = help_text("build", "[--seed N] [--suite seed|full] [-o FILE | -o DIR/ [--format LIST] [--endian ORDER] "
                                 "[--rom-words N] [--data-file]]",
                                 "Generate the boot image: an ELF file, or with -o DIR the files a hardware flow "
                                 "loads.", kOptions);
    text += "\nformats:\n";
    for (const auto& f : rom::formats()) {
      char line[256];
      const std::string files = f.file_names();
      // The precision "%.*s" takes the length from the string_view, which need not end in a null
      // character. A line longer than the buffer is cut, not overrun.
      std::snprintf(line, sizeof line, "  %-6.*s %-18s %.*s\n", static_cast<int>(f.name.size()), f.name.data(),
                    files.c_str(), static_cast<int>(f.summary.size()), f.summary.data());
      text += line;
    }
    std::fputs(text.c_str(), stdout);
    return kExitOk;
  }
  image::Image img;
  try {
    img = image::build_suite(o.seed, o.selection, o.suite, o.muldiv_distance);
  } catch (const image::BuildError& e) {
    std::fprintf(stderr, "sbst build: %s\n", e.what());
    return kExitSoftware;
  }
  // Every file is made in memory first: a check that fails leaves nothing behind.
  std::vector<rom::RomFile> files;
  try {
    if (o.to_dir) {
      // Called for its check, with the result dropped: the depth is tested whatever formats were
      // chosen. The summary calls it again outside this try, so an error has to come up here.
      rom::rom_depth(img, o.rom);
      for (const rom::Format* f : o.formats)
        for (auto& file : f->write(img, o.rom)) files.push_back(std::move(file));
    } else {
      // The name is the whole output path, which print_summary_json relies on.
      files.push_back({o.output, rom::write_elf(img, o.rom)});
    }
  } catch (const rom::RomError& e) {
    std::fprintf(stderr, "sbst build: %s\n", e.what());
    return kExitUsage;
  }
  if (o.to_dir) {
    std::error_code ec;
    // An existing directory is no error for create_directories, so a second run into the same
    // place goes on.
    std::filesystem::create_directories(o.output, ec);
    if (ec || !std::filesystem::is_directory(o.output))
      throw util::OutputError(o.output + ": cannot create the directory: " +
                              (ec ? ec.message() : std::string("a file of that name exists")));
    // The whole set or nothing: every temporary is written before any file is replaced.
    std::vector<util::OutputFile> out;
    for (const auto& f : files) out.push_back({(std::filesystem::path(o.output) / f.name).string(), f.bytes});
    util::write_files_atomic(out);
  } else {
    // front() is valid because the branch without a directory has put exactly one file in the
    // list.
    util::write_file_atomic(o.output, files.front().bytes);
  }
  // Comes after the writing, so a summary is printed only for files that are in place. --json and
  // --quiet cannot both be set here, as parse_options refuses the pair.
  if (o.json) print_summary_json(img, o, files);
  else if (!o.quiet) print_summary(img, o, files);
  return kExitOk;
}

// Gives the table to the command registry. The span refers to static data, so it may be kept.
std::span<const Option> build_options() { return build_command::kOptions; }

}  // namespace sbst::cli
