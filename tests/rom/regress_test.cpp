// Inputs that once crashed a reader or gave a misleading message, kept as
// files in tests/rom/regress/ with what `sbst disasm` must answer for each
// (expected.tsv): the exit status and the whole line on stderr.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "support/process.hpp"

namespace {

using sbst::testutil::run;

const std::string kSbstBinary = SBST_BINARY;
const std::filesystem::path kDir = std::filesystem::path(__FILE__).parent_path() / "regress";

struct Expected {
  std::string file;
  int status;
  int line;
  std::string message;
};

std::vector<Expected> expected() {
  std::vector<Expected> out;
  std::istringstream in(sbst::testutil::slurp((kDir / "expected.tsv").string()));
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream f(l);
    Expected e;
    std::string status, line;
    std::getline(f, e.file, '\t');
    std::getline(f, status, '\t');
    std::getline(f, line, '\t');
    std::getline(f, e.message);
    e.status = std::stoi(status);
    e.line = std::stoi(line);
    out.push_back(e);
  }
  return out;
}

TEST(Regressions, EachFileGetsItsStatusAndItsWholeMessage) {
  const auto rows = expected();
  ASSERT_FALSE(rows.empty()) << "no rows in " << (kDir / "expected.tsv");
  std::set<std::string> files, named;
  for (const auto& entry : std::filesystem::directory_iterator(kDir))
    if (entry.path().filename() != "expected.tsv") files.insert(entry.path().filename().string());
  for (const Expected& e : rows) named.insert(e.file);
  EXPECT_EQ(named, files) << "every file in regress/ has its row in expected.tsv";
  for (const Expected& e : rows) {
    const std::string path = (kDir / e.file).string();
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const auto r = run(kSbstBinary + " disasm " + path);
    EXPECT_EQ(r.status, e.status) << e.file << ": " << r.err;
    const std::string where = e.line ? path + ":" + std::to_string(e.line) : path;
    EXPECT_EQ(r.err, "sbst disasm: " + where + ": " + e.message + "\n") << e.file;
    EXPECT_EQ(r.out, "") << e.file;
  }
}

// A ten-byte hex file naming word index 0xFFFFFF once made the reader lay out
// sixteen million words before it found the hole at index 0; in 64 MiB of
// address space that ended in std::bad_alloc.
TEST(Regressions, ASparseAddressIsRefusedWithinSixtyFourMebibytes) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit this test sets";
#else
  const auto r = run("ulimit -v 65536 && " + kSbstBinary + " disasm " + (kDir / "sparse_address.hex").string());
  EXPECT_EQ(r.status, 65) << r.err;
  EXPECT_NE(r.err.find("lies beyond the largest boot ROM"), std::string::npos) << r.err;
#endif
}

}  // namespace
