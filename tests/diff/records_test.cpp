// Case records in the ELF: they come back field for field, the loaded
// segments and symbols stay as they were, a damaged section is bad input;
// and a small image for one test carries its own records through run,
// trace and diff.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "diff/engine.hpp"
#include "run/load.hpp"
#include "support/commits.hpp"
#include "support/tools.hpp"
#include "elf/elf.hpp"
#include "image/include/records.hpp"
#include "rom/rom.hpp"
#include "util/file.hpp"

namespace sbst {
namespace {

// Sizes are asserted before each loop because the loop indexes both images by the first one's
// count. A failed ASSERT returns from this helper only, so the calling test carries on. The text
// bytes are not compared here; callers that care check them separately.
void expect_same_records(const image::Image& a, const image::Image& b) {
  EXPECT_EQ(a.seed, b.seed);
  ASSERT_EQ(a.units.size(), b.units.size());
  for (std::size_t i = 0; i < a.units.size(); ++i) {
    const auto &x = a.units[i], &y = b.units[i];
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.test, y.test);
    EXPECT_EQ(x.begin, y.begin);
    EXPECT_EQ(x.end, y.end);
    EXPECT_EQ(x.padded_end, y.padded_end);
    EXPECT_EQ(x.inst_error, y.inst_error);
    EXPECT_EQ(x.ram, y.ram);
  }
  ASSERT_EQ(a.tests.size(), b.tests.size());
  for (std::size_t i = 0; i < a.tests.size(); ++i) {
    EXPECT_EQ(a.tests[i].number, b.tests[i].number);
    EXPECT_EQ(a.tests[i].procedure, b.tests[i].procedure);
    EXPECT_EQ(a.tests[i].frame_only, b.tests[i].frame_only);
  }
  ASSERT_EQ(a.symbols.size(), b.symbols.size());
  for (std::size_t i = 0; i < a.symbols.size(); ++i) {
    EXPECT_EQ(a.symbols[i].name, b.symbols[i].name);
    EXPECT_EQ(a.symbols[i].addr, b.symbols[i].addr);
    EXPECT_EQ(a.symbols[i].size, b.symbols[i].size);
    EXPECT_EQ(a.symbols[i].global, b.symbols[i].global);
    EXPECT_EQ(a.symbols[i].section, b.symbols[i].section);
  }
  ASSERT_EQ(a.cases.size(), b.cases.size());
  for (std::size_t i = 0; i < a.cases.size(); ++i) {
    const auto &x = a.cases[i], &y = b.cases[i];
    // Test and index identify the case, so a mismatch here stops the comparison: once the two
    // lists are out of step, each later field would differ too and bury the first error.
    ASSERT_EQ(x.test, y.test);
    ASSERT_EQ(x.index, y.index);
    EXPECT_EQ(x.tmpl, y.tmpl);
    EXPECT_EQ(x.begin, y.begin);
    EXPECT_EQ(x.end, y.end);
    EXPECT_EQ(x.iut, y.iut);
    ASSERT_EQ(x.vector.size(), y.vector.size());
    for (std::size_t k = 0; k < x.vector.size(); ++k) {
      EXPECT_EQ(x.vector[k].name, y.vector[k].name);
      EXPECT_EQ(x.vector[k].value, y.vector[k].value);
      EXPECT_EQ(x.vector[k].reg, y.vector[k].reg);
    }
    ASSERT_EQ(x.checks.size(), y.checks.size());
    for (std::size_t k = 0; k < x.checks.size(); ++k) {
      EXPECT_EQ(x.checks[k].kind, y.checks[k].kind);
      EXPECT_EQ(x.checks[k].at, y.checks[k].at);
      EXPECT_EQ(x.checks[k].got, y.checks[k].got);
      EXPECT_EQ(x.checks[k].want, y.checks[k].want);
      EXPECT_EQ(x.checks[k].what, y.checks[k].what);
    }
  }
}

// The seed is fixed, so images built here differ only in the tests selected.
image::Image small_image(std::vector<int> tests) {
  image::Selection s;
  s.tests = std::move(tests);
  return image::build_image(image::kDefaultSeed, s);
}

TEST(Records, ComeBackFromTheElfFieldForField) {
  const image::Image small = small_image({8, 14});
  for (const image::Image* img : {&testutil::built_image(), &small}) {
    const auto bytes = rom::elf_bytes(*img);
    const run::Program p = run::Program::from_elf(elf::read(bytes), "boot.elf");
    // This has to be an ASSERT, since the next line dereferences the records.
    ASSERT_TRUE(p.has_records());
    expect_same_records(*img, *p.records);
    EXPECT_EQ(p.records->text, img->text);
  }
}

// A program that keeps its file decodes the cases on the first look: none
// before it, all of them, the same, after it (for its copies too).
TEST(Records, ComeBackFromAFileKeptOpenOnTheFirstLook) {
  const image::Image& img = testutil::built_image();
  // The bytes sit behind a shared pointer so that the program can hold on to them after from_elf
  // returns; the later decoding of the cases reads from them.
  const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(rom::elf_bytes(img));
  run::Program p = run::Program::from_elf(elf::read(*bytes), "boot.elf", std::nullopt, bytes);
  ASSERT_TRUE(p.has_records());
  // outline() shows the records without setting off the decoding, so this check must come before
  // anything dereferences p.records.
  EXPECT_TRUE(p.records.outline().cases.empty()) << "decoded before a look";
  EXPECT_EQ(p.units.size(), img.units.size());
  // The copy is made while the cases are still undecoded. The first look then goes through p, and
  // the equal pointers below show that the copy shares that result instead of decoding its own.
  const run::Program copy = p;
  expect_same_records(img, *p.records);
  EXPECT_EQ(p.records->text, img.text);
  EXPECT_EQ(copy.records.get(), p.records.get());
  EXPECT_EQ(copy.records->cases.size(), img.cases.size());
}

// Checking the cases without keeping them refuses what decoding them
// refuses, in the same words: the section cut anywhere, or with a byte more.
TEST(Records, CheckedCasesFailWhereDecodedOnesFail) {
  const std::vector<std::uint8_t> whole = image::encode_records(small_image({8, 14}));
  // Runs one of the two decoders and turns the result into a string, so that refusals can be
  // compared by their wording. Only BuildError counts as a refusal; any other exception escapes
  // and fails the test.
  auto outcome = [](const std::vector<std::uint8_t>& b, bool keep) -> std::string {
    image::Image img;
    try {
      if (keep) image::decode_records(b, img);
      else image::decode_records_but_cases(b, img);
    } catch (const image::BuildError& e) {
      return e.what();
    }
    // The equality catches both wrong outcomes: keep true with no cases gives true == true, and
    // keep false with cases present gives false == false. It relies on the encoded image having at
    // least one case.
    return keep == img.cases.empty() ? "cases kept wrongly" : "ok";
  };
  std::vector<std::vector<std::uint8_t>> damaged;
  // The step grows with the length: cuts fall at 0, 1, 2 and so on up to 8, then 10, 12, 14, 16,
  // 19. Every short prefix is tried, while a long section needs few cuts. n stays below the full
  // size, so each prefix really is short.
  for (std::size_t n = 0; n < whole.size(); n += 1 + n / 8) damaged.emplace_back(whole.begin(), whole.begin() + n);
  damaged.push_back(whole);
  damaged.back().push_back(0);
  std::size_t refused = 0;
  for (const auto& b : damaged) {
    const std::string decoded = outcome(b, true);
    EXPECT_EQ(outcome(b, false), decoded) << b.size() << " of " << whole.size() << " bytes";
    refused += decoded != "ok";
  }
  // Agreement alone would also hold if both decoders accepted a damaged section, so the refusals
  // are counted as well.
  EXPECT_EQ(refused, damaged.size());
  EXPECT_EQ(outcome(whole, false), "ok");
  EXPECT_EQ(outcome(whole, true), "ok");
}

TEST(Records, LeaveTheLoadedSegmentsAndSymbolsAsTheyWere) {
  elf::Executable exe = rom::elf_executable(testutil::built_image());
  ASSERT_EQ(exe.info.size(), 1u);
  EXPECT_EQ(exe.info[0].name, image::kRecordsSection);
  const auto with_bytes = elf::write(exe);
  const auto with = elf::read(with_bytes);
  // The same executable is written twice with only this list emptied in between, so any difference
  // found below comes from the records section.
  exe.info.clear();
  const auto without_bytes = elf::write(exe);
  const auto without = elf::read(without_bytes);
  ASSERT_EQ(with.segments.size(), without.segments.size());
  for (std::size_t i = 0; i < with.segments.size(); ++i) {
    EXPECT_EQ(with.segments[i].vaddr, without.segments[i].vaddr);
    EXPECT_EQ(with.segments[i].paddr, without.segments[i].paddr);
    // Equal offsets mean the extra section does not push the loaded bytes to another place in the
    // file.
    EXPECT_EQ(with.segments[i].offset, without.segments[i].offset);
    EXPECT_EQ(with.segments[i].flags, without.segments[i].flags);
    EXPECT_EQ(with.segments[i].bytes, without.segments[i].bytes);
  }
  ASSERT_EQ(with.symbols.size(), without.symbols.size());
  for (std::size_t i = 0; i < with.symbols.size(); ++i) {
    EXPECT_EQ(with.symbols[i].name, without.symbols[i].name);
    EXPECT_EQ(with.symbols[i].value, without.symbols[i].value);
    // Symbols refer to their section by index, so adding the records section must not renumber the
    // sections they point to.
    EXPECT_EQ(with.symbols[i].shndx, without.symbols[i].shndx);
  }
  EXPECT_TRUE(without.info.empty());
}

TEST(Records, TheSectionIsNotLoadedAsReadelfSeesIt) {
  SBST_REQUIRE_TOOL("mipsel-linux-gnu-readelf");
  testutil::TempDir dir;
  util::write_file_atomic(dir.file("boot.elf"), rom::elf_bytes(testutil::built_image()));
  // -W keeps each section on one line, which lets the row be cut out below as the text up to the
  // next newline.
  const auto r = testutil::run(tools::path("mipsel-linux-gnu-readelf") + " -W -S -l " + dir.file("boot.elf"));
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const auto at = r.out.find(".sbst.records");
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string row = r.out.substr(at, r.out.find('\n', at) - at);
  EXPECT_NE(row.find("PROGBITS        00000000"), std::string::npos) << row;
  EXPECT_EQ(row.find(" A "), std::string::npos) << "allocated: " << row;
  EXPECT_NE(r.out.find("There are 2 program headers"), std::string::npos) << r.out;
}

TEST(Records, ADamagedSectionIsBadInputInOneLine) {
  testutil::TempDir dir;
  elf::Executable exe = rom::elf_executable(testutil::built_image());
  // The bytes are halved before the ELF is written, so the file around them is well formed and the
  // error has to come from decoding the records.
  exe.info[0].bytes.resize(exe.info[0].bytes.size() / 2);
  util::write_file_atomic(dir.file("cut.elf"), elf::write(exe));
  // Each command ends in a space because the file name is appended directly to it.
  for (const char* cmd : {" run ", " trace --to 1 ", " explain 0x08000007 "}) {
    const auto r = testutil::run(testutil::sbst() + cmd + dir.file("cut.elf"));
    EXPECT_EQ(r.status, 65) << cmd << r.out;
    EXPECT_NE(r.err.find("cut.elf"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(".sbst.records section is damaged: case records: truncated"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// A small image for test 8 alone: it passes with all twenty progress words in
// under 10,000 instructions, and the diff of a faulty core on it names the
// case it names on the full image.
TEST(SmallImage, OneTestPassesQuicklyAndDiffsToTheSameCase) {
  testutil::TempDir dir;
  const std::string path = dir.file("t8.elf");
  util::write_file_atomic(path, rom::elf_bytes(small_image({8})));
  run::LoadRequest load;
  load.path = path;
  load.seed = 77;  // any seed: the file carries its records
  const run::Program prog = run::load(load);
  ASSERT_TRUE(prog.has_records());
  const run::RunResult r = run::run_program(prog, {});
  EXPECT_EQ(r.end, run::End::Finished);
  EXPECT_LT(r.instructions, 10000u);
  EXPECT_EQ(r.progress_count, 21u);  // locate's 0, then one per test
  // The top byte is the test number and the low 24 bits the pass count: 0x14 is 20 in both, so
  // test 20 has finished and 20 tests have passed.
  EXPECT_EQ(r.board.progress, 0x14000014u);

  // Runs the program with the fault, then feeds its log line by line to an engine built on the
  // same program, up to the first mismatch. The divergence is returned by value because the engine
  // ends with the lambda.
  auto first_divergence = [](const run::Program& p) {
    run::RunOptions o;
    o.faults.push_back(run::parse_fault("slt-unsigned", p));
    const auto log = testutil::log_lines(testutil::retired(p, o));
    cosim::DiffEngine e(p, {});
    for (std::size_t i = 0; i < log.size(); ++i) {
      cosim::LogRecord rec;
      cosim::parse_log_line(log[i], i + 1, false, rec);
      if (e.feed(rec) == cosim::DiffEngine::Verdict::Mismatch) return *e.divergence();
    }
    // FAIL() would return void from a lambda that returns a Divergence. ADD_FAILURE records the
    // error, and the empty result then trips the null check on kase in the caller.
    ADD_FAILURE() << "no divergence";
    return cosim::Divergence{};
  };
  const cosim::Divergence small = first_divergence(prog);
  const cosim::Divergence full = first_divergence(testutil::program());
  ASSERT_NE(small.place.kase, nullptr);
  ASSERT_NE(full.place.kase, nullptr);
  EXPECT_EQ(small.place.unit, "n8_slt");
  EXPECT_EQ(small.place.kase->test, full.place.kase->test);
  // A case keeps its index within its test when the other tests are left out, so a finding on the
  // small image can be looked up on the full one.
  EXPECT_EQ(small.place.kase->index, full.place.kase->index);
  EXPECT_EQ(small.place.role, cosim::Role::Iut);
  EXPECT_EQ(small.kind, full.kind);
  EXPECT_LT(small.rtl_commit, full.rtl_commit / 10);

  // sbst run on the file names the case from the file's own records.
  const auto run = testutil::run(testutil::sbst() + " run " + path + " --seed 5 --fault slt-unsigned");
  // Status 1 reports a failed test, unlike the 65 a damaged file gives. The expected index comes
  // from the full image's diff, so run and diff must agree on the case.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("test 8 (slt) failed at case " + std::to_string(full.place.kase->index)), std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace sbst
