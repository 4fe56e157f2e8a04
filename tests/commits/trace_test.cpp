// The commit trace: the number of lines of the default image, agreement with
// the fast core that sbst run uses, objdump's disassembly, squashed delay
// slots, data accesses, and the CLI's range and output options.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "commits/trace.hpp"
#include "support/commits.hpp"
#include "support/tools.hpp"
#include "rom/rom.hpp"
#include "util/file.hpp"

namespace sbst {
namespace {

using testutil::good_run;
using testutil::program;

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> v;
  std::size_t b = 0;
  for (std::size_t e = s.find(sep); e != std::string::npos; b = e + 1, e = s.find(sep, b)) v.push_back(s.substr(b, e - b));
  if (b < s.size()) v.push_back(s.substr(b));
  return v;
}

// objdump writes registers without '$' and operands without spaces; the rest
// of the text is the same.
std::string plain(const std::string& s) {
  std::string o;
  for (char c : s)
    if (c != '$' && c != ' ' && c != '\t') o += c;
    else if (c != '$' && !o.empty() && o.back() != ' ' && o.find(' ') == std::string::npos) o += ' ';
  return o;
}

std::string trace_text(const run::Program& prog, const run::RunOptions& o, const cosim::TraceOptions& t = {}) {
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  cosim::write_trace(prog, o, t, f, nullptr);
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

TEST(Trace, DefaultImageRetiresAsManyLinesAsTheRunAndEndsBeforeTestFinish) {
  const std::string text = trace_text(program(), testutil::options());
  const auto lines = split(text, '\n');
  ASSERT_EQ(lines.size(), 96789u);
  for (std::size_t i = 0; i < lines.size(); i += 997) EXPECT_EQ(split(lines[i], '\t')[0], std::to_string(i + 1));
  const auto last = split(lines.back(), '\t');
  ASSERT_EQ(last.size(), 6u);
  EXPECT_EQ(last[0], "96789");
  // The jump to test_finish and its delay slot are the last two retired.
  EXPECT_EQ(split(lines[lines.size() - 2], '\t')[3], "j bfc00100");
  EXPECT_EQ(last[3], "nop");
}

// The traced path against the fast path sbst run takes: the board accesses
// match one for one, and the register file agrees at many points of the run.
struct AgreeRow {
  const char* name;
  std::vector<const char*> faults;
};

void PrintTo(const AgreeRow& r, std::ostream* os) { *os << r.name; }

class TraceAgreesWithRun : public ::testing::TestWithParam<AgreeRow> {};

TEST_P(TraceAgreesWithRun, BoardAccessesAndRegistersMatch) {
  std::vector<testutil::FaultArg> fs;
  for (const char* f : GetParam().faults) fs.emplace_back(f);
  const run::RunOptions o = testutil::options(fs, run::Pipeline::NoForwarding, testutil::kShortLimit);
  const auto rs = testutil::retired(program(), o);
  const run::RunResult r = run::run_program(program(), o);
  ASSERT_EQ(rs.size(), r.instructions) << "no squashed slots in these runs: ordinals equal slots";

  std::vector<const cosim::Retired*> board;
  for (const auto& c : rs)
    if (c.mem != core::Commit::Mem::None && c.addr >= 0xFFFFF000u) board.push_back(&c);
  ASSERT_EQ(board.size(), r.accesses.size());
  for (std::size_t i = 0; i < board.size(); ++i) {
    EXPECT_EQ(board[i]->ordinal, r.accesses[i].at) << i;
    EXPECT_EQ(board[i]->pc, r.accesses[i].pc) << i;
    EXPECT_EQ(board[i]->addr, r.accesses[i].addr) << i;
    EXPECT_EQ(board[i]->data, r.accesses[i].value) << i;
    EXPECT_EQ(board[i]->mem == core::Commit::Mem::Store, r.accesses[i].store) << i;
  }

  // The register file after N instructions, from the trace and from the
  // fast core stopped at N.
  std::uint32_t regs[32] = {};
  std::size_t next = 0;
  for (std::uint64_t n = 1; n <= rs.size(); n += 1 + n / 8) {
    for (; next < n; ++next)
      if (rs[next].rd) regs[rs[next].rd] = rs[next].value;
    run::RunOptions lo = o;
    lo.max_instructions = n;
    run::Machine m(program(), lo);
    m.run();
    for (unsigned k = 1; k < 32; ++k) ASSERT_EQ(regs[k], m.core().reg(k)) << "$" << k << " after " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Cores, TraceAgreesWithRun,
                         ::testing::Values(AgreeRow{"working", {}}, AgreeRow{"slt_unsigned", {"slt-unsigned"}},
                                           AgreeRow{"jal_no_link", {"jal-no-link"}},
                                           AgreeRow{"beq_unequal_taken", {"beq-unequal-taken"}}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Trace, WritesOnlyKeepsExactlyTheRegisterWritesAndStores) {
  const std::string text = trace_text(program(), testutil::options(), {1, UINT64_MAX, true});
  const auto lines = split(text, '\n');
  std::size_t want = 0;
  for (const auto& c : good_run()) want += (c.rd ? 1 : 0) + (c.mem == core::Commit::Mem::Store ? 1 : 0);
  EXPECT_EQ(lines.size(), want);
  EXPECT_EQ(lines.front(), "bfc0038c 4 00000000");  // locate: lui $a0, 0
  // The first progress store: sw $s3 to progress_reg at the end of locate.
  EXPECT_NE(text.find(" M fffff010 00000000\n"), std::string::npos);
  EXPECT_NE(text.find(" M fffff010 14000014\n"), std::string::npos);
  for (const auto& l : lines) EXPECT_EQ(l.find(" 0 "), std::string::npos) << "a write to $zero: " << l;
}

TEST(Trace, DisassemblyColumnEqualsObjdump) {
  SBST_REQUIRE_TOOL("mipsel-linux-gnu-objdump");
  testutil::TempDir dir;
  util::write_file_atomic(dir.file("boot.elf"), rom::elf_bytes(testutil::built_image()));
  const auto res = testutil::run(tools::path("mipsel-linux-gnu-objdump") + " -d -z " + dir.file("boot.elf"));
  ASSERT_EQ(res.status, 0) << res.err;
  // address -> objdump's mnemonic and operands, symbol annotations dropped.
  std::map<std::uint32_t, std::string> theirs;
  std::istringstream in(res.out);
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(":\t");
    if (colon == std::string::npos) continue;
    const auto fields = split(line.substr(colon + 2), '\t');
    if (fields.size() < 2) continue;
    std::string t = fields[1];
    for (std::size_t i = 2; i < fields.size(); ++i) t += " " + fields[i];
    if (auto lt = t.find(" <"); lt != std::string::npos) t.erase(lt);
    theirs[static_cast<std::uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16))] = plain(t);
  }
  const std::string text = trace_text(program(), testutil::options());
  std::size_t checked = 0;
  std::map<std::uint32_t, bool> seen;
  for (const auto& l : split(text, '\n')) {
    const auto f = split(l, '\t');
    const auto pc = static_cast<std::uint32_t>(std::stoul(f[1], nullptr, 16));
    if (seen[pc]) continue;
    seen[pc] = true;
    ASSERT_TRUE(theirs.count(pc)) << l;
    EXPECT_EQ(plain(f[3]), theirs[pc]) << l;
    ++checked;
  }
  EXPECT_GT(checked, 1000u);
}

// A little program: a store and a load, then a taken branch whose delay slot
// writes $t2. With the delay slot of taken branches squashed, that slot
// retires nothing: no line, and the ordinals run on without a gap.
std::vector<std::uint32_t> little_program() {
  using namespace isa;
  return {
      i_type(Op::LUI, t0, 0, 0x8000),           // lui $t0, 0x8000
      i_type(Op::ADDIU, t1, 0, 0x1234),         // li $t1, 0x1234
      kSpacer, kSpacer, kSpacer,
      mem(Op::SW, t1, 16, t0),                  // sw $t1, 16($t0)
      mem(Op::LW, v0, 16, t0),                  // lw $v0, 16($t0)
      branch(Op::BEQ, 0, 0, 2),                 // b +2 (to the word after the next)
      i_type(Op::ADDIU, t2, 0, 7),              // delay slot: li $t2, 7
      i_type(Op::ADDIU, t3, 0, 9),              // skipped by the branch
      i_type(Op::ADDIU, t4, 0, 5),              // the target
      jump(Op::J, 0xBFC00100),                  // to test_finish
      kNop,
  };
}

run::Program little() {
  auto words = little_program();
  words.resize(0x104 / 4, isa::kNop);
  words.push_back(isa::i_type(isa::Op::ADDIU, isa::t0, isa::t0, 1));
  return run::Program::from_words(words);
}

TEST(Trace, DataAccessesAndASquashedDelaySlot) {
  const run::Program prog = little();
  const auto good = testutil::retired(prog, {});
  ASSERT_EQ(good.size(), 12u);
  EXPECT_EQ(good[5].mem, core::Commit::Mem::Store);
  EXPECT_EQ(good[5].addr, 0x80000010u);
  EXPECT_EQ(good[5].data, 0x1234u);
  EXPECT_EQ(good[6].mem, core::Commit::Mem::Load);
  EXPECT_EQ(good[6].addr, 0x80000010u);
  EXPECT_EQ(good[6].rd, isa::v0);
  EXPECT_EQ(good[6].value, 0x1234u);
  EXPECT_EQ(good[8].rd, isa::t2);

  run::RunOptions o;
  o.faults.push_back(run::parse_fault("no-delay-slot-taken", prog));
  const auto bad = testutil::retired(prog, o);
  ASSERT_EQ(bad.size(), 10u);  // the nop after the jump to test_finish is squashed too
  EXPECT_EQ(bad[7].pc, 0xBFC0001Cu);  // the branch
  EXPECT_EQ(bad[8].pc, 0xBFC00028u);  // its target: the slot at 0xBFC00020 retired nothing
  EXPECT_EQ(bad[8].ordinal, 9u);
  EXPECT_EQ(bad[8].slot, 9u);         // while the bubble took slot 8
  for (const auto& c : bad) EXPECT_NE(c.rd, isa::t2);

  std::string line;
  cosim::append_trace_line(line, good[5].ordinal, good[5], isa::disassemble(good[5].word, good[5].pc));
  EXPECT_EQ(line, "6\tbfc00014\tad090010\tsw $t1, 16($t0)\t-\tstore 80000010=00001234\n");
  line.clear();
  cosim::append_trace_line(line, good[6].ordinal, good[6], isa::disassemble(good[6].word, good[6].pc));
  EXPECT_EQ(line, "7\tbfc00018\t8d020010\tlw $v0, 16($t0)\t$v0=00001234\tload 80000010=00001234\n");
}

TEST(TraceCli, RangeFaultAndAtomicOutput) {
  testutil::TempDir dir;
  const std::string out = dir.file("t.txt");
  auto r = testutil::run(testutil::sbst() + " trace --from 100 --to 104 -o " + out);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = split(testutil::slurp(out), '\n');
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(split(lines[0], '\t')[0], "100");
  EXPECT_EQ(split(lines[4], '\t')[0], "104");
  EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path(), out) << "no temporary left behind";

  r = testutil::run(testutil::sbst() + " trace --writes-only --fault slt-unsigned@iut:n8_slt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("bfc4e454 2 00000001\n"), std::string::npos);  // slt of case 1 gives 1 instead of 0

  r = testutil::run(testutil::sbst() + " trace --to 3 --from 5");
  EXPECT_EQ(r.status, 64);
  r = testutil::run(testutil::sbst() + " trace --fault no-such-fault");
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find("no-such-fault"), std::string::npos);
  r = testutil::run(testutil::sbst() + " trace " + dir.file("missing.elf"));
  EXPECT_EQ(r.status, 65);
  EXPECT_NE(r.err.find("missing.elf"), std::string::npos);
  r = testutil::run(testutil::sbst() + " trace -o " + dir.file("no/such/dir/t.txt"));
  EXPECT_EQ(r.status, 73);
}

// A special file is written in place, never replaced by a renamed file: a
// pipe and a device node made in a temporary folder stay what they are.
TEST(TraceCli, SpecialFilesAreWrittenInPlace) {
  testutil::TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto r = testutil::run("(cat " + fifo + " > " + dir.file("got") + " & " + testutil::sbst() + " trace --to 10 -o " +
                               fifo + "; s=$?; wait; exit $s)");
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  const std::string got = testutil::slurp(dir.file("got"));
  EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 10);

  const std::string node = dir.file("null");
  if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "needs root for mknod (device nodes are made in the test's own folder)";
  const auto w = testutil::run(testutil::sbst() + " trace --to 10 -o " + node + " --vcd " + node);
  EXPECT_EQ(w.status, 0) << w.err;
  ASSERT_EQ(::stat(node.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

}  // namespace
}  // namespace sbst
