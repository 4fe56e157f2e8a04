// sbst run as a user meets it: the exit status follows the verdict, a file
// that cannot be run gets one clear line naming it, and --json is one JSON
// document a script can read.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "elf/elf.hpp"
#include "image/include/image.hpp"
#include "rom/rom.hpp"
#include "run/faults.hpp"
#include "util/file.hpp"
#include "support/json.hpp"
#include "support/process.hpp"

namespace run_cli_test {
namespace {

using sbst::testutil::Result;
using sbst::testutil::TempDir;

const std::string kSbst = SBST_BINARY;

// args is pasted into a shell command line, so a test that needs a literal space or special
// character must quote it. The Result keeps stdout and stderr apart, which the tests use to check
// that errors leave stdout empty.
Result sbst(const std::string& args) { return sbst::testutil::run(kSbst + " " + args); }

// Counts newline characters, so a last line without its newline is not counted. Expecting 1 for an
// error message therefore also requires the message to end its line.
int lines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

using sbst::testutil::Json;
using sbst::testutil::parse_json;

// ---------------------------------------------------------------- exit status and output

TEST(RunCli, APassingRunPrintsEachProgressWordTheLampsAndExitsZero) {
  const Result r = sbst("run");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  // A passed test n stores n in the top byte and the count of passes, also n here, in the low 24
  // bits. For n = 10 the line is "progress 0x0A00000A  test 10"; single-digit test numbers are
  // padded with a space.
  for (int n = 1; n <= 20; ++n) {
    char word[40];
    std::snprintf(word, sizeof word, "progress 0x%02X%06X  test %2d", n, n, n);
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
  EXPECT_NE(r.out.find("lamps     passed (indicator_a 1, indicator_b 1, indicator_mask 0x0000FFFF)"), std::string::npos);
  EXPECT_NE(r.out.find("done_reg  0x000000FF"), std::string::npos);
  EXPECT_NE(r.out.find("verdict   PASSED"), std::string::npos);
  EXPECT_NE(r.out.find("hazards   0\n"), std::string::npos);
}

TEST(RunCli, ExitStatusFollowsTheVerdict) {
  // The statuses are 0 for a pass, 1 for a failed test and 2 for a run that ends without a
  // verdict, such as one stopped by an exception or by the instruction limit.
  struct Case {
    const char* args;
    int status;
  };
  // The beq-unequal-taken row matters because its lamps are wrong: status 1 shows that the exit
  // status does not simply repeat what the lamps say.
  for (const Case c : {Case{"run --fault slt-unsigned", 1}, Case{"run --fault addu-overflow-trap", 2},
                       Case{"run --max-instructions 1000", 2}, Case{"run --pipeline ideal --skip-delay 0x80000000", 0},
                       Case{"run --fault beq-unequal-taken", 1}}) {
    const Result r = sbst(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out << r.err;
  }
}

TEST(RunCli, AFailureIsExplainedAndLyingLampsAreCalledSo) {
  // The @iut scope limits the fault to the instructions under test, so the test's own checking
  // code still works and the failure can be pinned to a case.
  const Result r = sbst("run --fault slt-unsigned@iut");
  EXPECT_NE(r.out.find("FAILED at instruction"), std::string::npos);
  EXPECT_NE(r.out.find("test 8 (slt) failed at case "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("fault slt-unsigned @ iut"), std::string::npos);
  const Result lie = sbst("run --fault beq-unequal-taken");
  EXPECT_NE(lie.out.find("the lamps are wrong"), std::string::npos) << lie.out;
  // An exception ends the run before the image can report, so the output must give the cause and
  // the EPC in place of a pass or a failure.
  const Result exc = sbst("run --fault addu-overflow-trap");
  EXPECT_NE(exc.out.find("Overflow (ExcCode 12)"), std::string::npos) << exc.out;
  EXPECT_NE(exc.out.find("EPC 0x"), std::string::npos);
  EXPECT_NE(exc.out.find("no verdict"), std::string::npos);
}

TEST(RunCli, ListFaultsNamesEveryFault) {
  const Result r = sbst("run --list-faults");
  EXPECT_EQ(r.status, 0);
  // The names come from the fault table itself, so a fault added there but left out of the listing
  // fails here without any change to this test.
  for (const auto& k : sbst::faults::aliases()) EXPECT_NE(r.out.find(std::string(k.name)), std::string::npos) << k.name;
}

TEST(RunCli, JsonIsOneDocumentWithTheReport) {
  const Json j = parse_json(sbst("run --json").out);
  EXPECT_EQ(j["verdict"].s, "passed");
  EXPECT_EQ(j["passes"].n, 20);
  EXPECT_EQ(j["exit_status"].n, 0);
  EXPECT_EQ(j["lamps"]["state"].s, "passed");
  EXPECT_TRUE(j["lamps"]["agree"].b);
  EXPECT_EQ(j["done"].s, "0x000000FF");
  EXPECT_EQ(j["end"]["reason"].s, "finished");
  EXPECT_EQ(j["hazards"]["count"].n, 0);
  // Entry 0 comes before the first test, so progress[n] belongs to test n and 20 tests give 21
  // entries. The size is asserted because the lines below index up to 20, whose word is 0x14000014
  // (0x14 = 20).
  ASSERT_EQ(j["progress"].a.size(), 21u);
  EXPECT_EQ(j["progress"][20]["word"].s, "0x14000014");
  EXPECT_TRUE(j["progress"][20]["passed"].b);
  EXPECT_EQ(j["board"].a.size(), 47u);
  EXPECT_EQ(j["image"]["case_records"].b, true);

  // A second run with a fault and another pipeline model shows that the document reflects the
  // options given and not just the defaults.
  const Json f = parse_json(sbst("run --json --fault slt-unsigned@iut --pipeline ideal").out);
  EXPECT_EQ(f["verdict"].s, "failed");
  EXPECT_EQ(f["pipeline"].s, "ideal");
  EXPECT_EQ(f["faults"][0]["name"].s, "slt-unsigned");
  EXPECT_EQ(f["faults"][0]["scope"].s, "iut");
  // Index 8 is test 8, the slt test that this fault breaks. Case numbers start at 1, so a value
  // above 0 means a case was really identified.
  const Json& why = f["progress"][8]["explanation"];
  EXPECT_GT(why["case"].n, 0);
  EXPECT_EQ(why["check"].s, "comparison");
  EXPECT_EQ(why["got_register"].s, "$v0");

  const Json e = parse_json(sbst("run --json --fault addu-overflow-trap").out);
  EXPECT_EQ(e["verdict"].s, "none");
  EXPECT_EQ(e["exception"]["code"].n, 12);
  // 0xBFC00380 is the MIPS general exception vector while the boot vectors are in use (0xBFC00200
  // + 0x180), so the run ended on entering the handler.
  EXPECT_EQ(e["end"]["pc"].s, "0xBFC00380");
}

// The skip schedule: from the fifth read on the register reads 1, so four
// pauses of 12,582,913 extra instructions remain.
TEST(RunCli, SkipScheduleChangesLaterPauses) {
  const Json quick = parse_json(sbst("run --json").out);
  const Json sched = parse_json(sbst("run --json --skip-delay 0 --skip-delay-after 5=1").out);
  // Reads 1 to 4 still return 0, and each lets one full pause run: 4 * 12,582,913 = 50,331,652
  // instructions more than the quick run. The comparison can be exact because a double holds whole
  // numbers of this size without rounding.
  EXPECT_EQ(sched["instructions"].n, quick["instructions"].n + 4 * 12582913.0);
  EXPECT_EQ(sched["skip_delay"]["changes"][0]["from_read"].n, 5);
}

// ---------------------------------------------------------------- ELF files

TEST(RunCli, AnElfOfTheImageGetsItsCaseRecordsAndOthersDoNot) {
  TempDir tmp;
  const std::string elf = tmp.file("boot.elf");
  ASSERT_EQ(sbst("build -q -o " + elf).status, 0);
  const Result same = sbst("run " + elf + " --fault slt-unsigned@iut");
  EXPECT_EQ(same.status, 1);
  EXPECT_NE(same.out.find("case records available"), std::string::npos);
  EXPECT_NE(same.out.find("test 8 (slt) failed at case "), std::string::npos);
  // The file carries its own records: another --seed does not take them away.
  const Result carried = sbst("run " + elf + " --seed 2 --fault slt-unsigned@iut");
  EXPECT_EQ(carried.status, 1) << carried.err;
  EXPECT_NE(carried.out.find("test 8 (slt) failed at case "), std::string::npos) << carried.out;

  // The same image without its records section: the records come only from
  // rebuilding the image for the seed.
  sbst::elf::Executable exe = sbst::rom::elf_executable(sbst::image::build_image());
  // Only the records go; the code and its addresses stay, so a rebuild with the right seed still
  // matches this file.
  exe.info.clear();
  const std::string bare = tmp.file("bare.elf");
  sbst::util::write_file_atomic(bare, sbst::elf::write(exe));
  // Neither build_image() nor this command names a seed, so both use the default one and the
  // rebuilt image supplies the case records.
  const Result rebuilt = sbst("run " + bare + " --fault slt-unsigned@iut");
  EXPECT_EQ(rebuilt.status, 1);
  EXPECT_NE(rebuilt.out.find("test 8 (slt) failed at case "), std::string::npos);
  // Seed 2 builds a different image, whose records do not fit this file. An unscoped fault needs
  // no records, so the run still fails with status 1 and only the explanation is lost.
  const Result other = sbst("run " + bare + " --seed 2 --fault slt-unsigned");
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.out.find("no case records are available"), std::string::npos) << other.out;
  // The iut scope needs the records to know which instructions are under test. Without them the
  // fault cannot be placed, so the command is refused as a usage error before anything runs.
  const Result iut = sbst("run " + bare + " --seed 2 --fault slt-unsigned@iut");
  EXPECT_EQ(iut.status, 64);
  EXPECT_EQ(lines(iut.err), 1) << iut.err;
}

// A file that cannot be opened gives an empty vector, not an error, so the caller checks the size
// before using the bytes.
std::vector<char> slurp_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void spit(const std::string& path, const std::vector<char>& b) {
  std::ofstream out(path, std::ios::binary);
  out.write(b.data(), static_cast<std::streamsize>(b.size()));
}

TEST(RunCli, AFileThatCannotBeRunGetsOneLineNamingItAndExit65) {
  TempDir tmp;
  const std::string good = tmp.file("boot.elf");
  ASSERT_EQ(sbst("build -q -o " + good).status, 0);
  const std::vector<char> elf = slurp_bytes(good);
  // The edits below index into the ELF header and cut one copy to 100 bytes, so the good file must
  // be longer than that.
  ASSERT_GT(elf.size(), 0x100u);
  // Each call edits a fresh copy of the good ELF, writes it under its own name and returns the
  // path, so every bad file has just one defect.
  auto patched = [&](const std::string& name, auto edit) {
    std::vector<char> b = elf;
    edit(b);
    spit(tmp.file(name), b);
    return tmp.file(name);
  };
  // Reads a little-endian word. The cast to unsigned char comes first because a signed char of
  // 0x80 would widen to 0xFFFFFF80 and spoil the upper bytes.
  auto u32 = [](const std::vector<char>& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
  };
  // Six bytes, so one whole word and two bytes left over.
  spit(tmp.file("text.txt"), {'h', 'e', 'l', 'l', 'o', '\n'});
  spit(tmp.file("nothing.bin"), {});
  struct Bad {
    std::string path;
    const char* says;
  };
  // The patched files are written while this list is built, so they exist before the loop runs;
  // missing.elf is deliberately never created. In an ELF header byte 4 is the class and byte 5 the
  // data encoding, where 2 means 64-bit and big-endian.
  const std::vector<Bad> bad = {
      {tmp.file("missing.elf"), "cannot open"},
      // A file that is not an ELF is read as ROM words, by its extension.
      {tmp.file("text.txt"), "not a whole number of 32-bit words"},
      {tmp.file("nothing.bin"), "the file is empty"},
      {patched("big.elf", [](std::vector<char>& b) { b[5] = 2; }), "big-endian"},
      {patched("wide.elf", [](std::vector<char>& b) { b[4] = 2; }), "64-bit"},
      {patched("short.elf", [](std::vector<char>& b) { b.resize(100); }), "truncated"},
      {patched("elsewhere.elf",
               [&](std::vector<char>& b) {
                 // Every program header's p_vaddr moved off 0xBFC00000.
                 const std::uint32_t phoff = u32(b, 0x1C);
                 // The low byte of the two-byte e_phnum, which is the whole count as long as there
                 // are fewer than 256 program headers.
                 const unsigned phnum = static_cast<unsigned char>(b[0x2C]);
                 // A 32-bit program header takes 32 bytes with p_vaddr at offset 8. Byte 2 of that
                 // field holds address bits 16 to 23, so the XOR turns 0xBFC00000 into 0xBFD00000.
                 for (unsigned i = 0; i < phnum; ++i) b[phoff + 32 * i + 8 + 2] ^= 0x10;
               }),
       "no loadable segment at 0xBFC00000"},
  };
  for (const Bad& c : bad) {
    const Result r = sbst("run " + c.path);
    EXPECT_EQ(r.status, 65) << c.path << ": " << r.err;
    EXPECT_EQ(lines(r.err), 1) << c.path << ": " << r.err;
    // Only the part after the last slash is required, so the message may give the path in full or
    // just the file name.
    EXPECT_NE(r.err.find(c.path.substr(c.path.rfind('/') + 1)), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << c.path;
  }
}

TEST(RunCli, ABadCommandLineIsAUsageError) {
  // Each command has one mistake. Reads are counted from 1, so a schedule starting at read 0 is
  // refused. This test creates neither a.elf nor b.elf, yet two files must give 64 and not 65: the
  // command line is judged before a file is opened.
  for (const char* args : {"run --pipeline fast", "run --skip-delay-after 5", "run --skip-delay-after 0=1",
                           "run --fault no-such-fault", "run --ram-size 100", "run a.elf b.elf", "run --nope",
                           "run --max-instructions 0"}) {
    const Result r = sbst(args);
    EXPECT_EQ(r.status, 64) << args;
    EXPECT_EQ(lines(r.err), 1) << args << ": " << r.err;
  }
}

}  // namespace
}  // namespace run_cli_test
