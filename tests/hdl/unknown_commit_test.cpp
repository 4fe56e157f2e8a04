// A commit with x or z bits, through each door of the lock-step checker: the
// C API (sbst_cosim_write_x, _store_x), the DPI-C adapter inside a Verilator
// bench and the VPI module inside an Icarus bench. Every row is a mismatch
// diagnosed unknown-value at that commit, with the report sbst diff gives on
// a log that holds the commit as a 4-state %h prints it; a write to $zero
// stays a write that keeps nothing. Below, the VPI module's answer to what it
// cannot read as a vector.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "lockstep/dpi.h"
#include "lockstep/sbst_cosim.h"
#include "support/process.hpp"
#include "support/tools.hpp"
#include "tests/hdl/hdl_fixture.hpp"

// A namespace of its own: the folder's tests are compiled as one unit.
namespace sbst::xcommit {
namespace {

struct XRow {
  const char* name;
  bool store;               // the commit is the first store from commit 11 on (a board store), else the first write from 26 on
  sbst_cosim_unknown x;     // pc, rd, addr, value, enable
  char digit = 'x';         // how the bench holds the unknown bits: x or z
  bool to_zero = false;     // the commit is an extra write to $zero before that one: no mismatch
};

const std::vector<XRow> kRows = {
    {"value_all_x", false, {0, 0, 0, 0xFFFFFFFF, 0}},
    {"value_two_digits_z", false, {0, 0, 0, 0x0000FF00, 0}, 'z'},
    {"value_one_bit", false, {0, 0, 0, 0x00010000, 0}},
    {"pc_one_digit", false, {0x000000F0, 0, 0, 0, 0}},
    {"pc_all_x", false, {0xFFFFFFFF, 0, 0, 0, 0}},
    {"register_all_x", false, {0, 0x1F, 0, 0, 0}},
    {"register_one_bit_z", false, {0, 0x04, 0, 0, 0}, 'z'},
    {"write_enable_x", false, {0, 0, 0, 0, 1}},
    {"store_address_all_z", true, {0, 0, 0xFFFFFFFF, 0, 0}, 'z'},
    {"store_address_one_bit", true, {0, 0, 0x00000004, 0, 0}},
    {"store_value_low_byte", true, {0, 0, 0, 0x000000FF, 0}},
    {"store_pc_top_digit", true, {0xF0000000, 0, 0, 0, 0}},
    {"store_enable_x", true, {0, 0, 0, 0, 1}},
    {"zero_register_value_x", false, {0, 0, 0, 0xFFFFFFFF, 0}, 'x', true},
};

struct Commit {
  std::uint32_t pc = 0, value = 0, addr = 0;
  unsigned rd = 0;
  bool store = false;
};

// The reference's own first commits, as the C API says they come.
const std::vector<Commit>& reference_commits() {
  static const std::vector<Commit> v = [] {
    std::vector<Commit> out;
    sbst_cosim* c = sbst_cosim_open(nullptr, 1, 1, nullptr, 0);
    while (c && out.size() < 80) {
      Commit x;
      int store = 0;
      if (sbst_cosim_expected(c, &x.pc, &x.rd, &x.value, &store, &x.addr) != 1) break;
      x.store = store != 0;
      out.push_back(x);
      if (x.store) sbst_cosim_store(c, x.pc, x.addr, x.value);
      else sbst_cosim_write(c, x.pc, x.rd, x.value);
    }
    sbst_cosim_close(c);
    return out;
  }();
  return v;
}

// A row's commits: the reference's up to the one it makes unknown (the last),
// or for a write to $zero, that write and the reference's next commit.
struct Fed {
  std::vector<Commit> commits;
  std::vector<sbst_cosim_unknown> x;  // per commit
};

Fed fed(const XRow& row) {
  const std::vector<Commit>& ref = reference_commits();
  std::size_t at = row.store ? 10 : 25;
  while (at < ref.size() && ref[at].store != row.store) ++at;
  EXPECT_LT(at, ref.size()) << row.name;
  Fed f;
  f.commits.assign(ref.begin(), ref.begin() + static_cast<std::ptrdiff_t>(at + 1));
  f.x.assign(f.commits.size(), sbst_cosim_unknown{});
  if (row.to_zero) {
    Commit z = f.commits.back();
    z.rd = 0;
    f.commits.insert(f.commits.end() - 1, z);
    f.x.insert(f.x.end() - 1, row.x);
  } else {
    f.x.back() = row.x;
  }
  return f;
}

// A 32-bit field as a 4-state %h prints it: a digit with any unknown bit is x.
std::string hex_digits(std::uint32_t v, std::uint32_t unknown) {
  char b[9];
  std::snprintf(b, sizeof b, "%08x", v);
  for (unsigned k = 0; k < 8; ++k)
    if ((unknown >> (4 * k)) & 0xFu) b[7 - k] = 'x';
  return b;
}

// The log of a row, in the plain layout as sbst_commit_log writes it, or with
// a write-enable column when the row's enable is unknown.
std::string log_of(const Fed& f, bool enable_column) {
  std::string s;
  for (std::size_t i = 0; i < f.commits.size(); ++i) {
    const Commit& c = f.commits[i];
    const sbst_cosim_unknown& x = f.x[i];
    s += hex_digits(c.pc, x.pc) + " ";
    if (enable_column) s += x.enable ? "x " : "1 ";
    if (c.store) s += "M " + hex_digits(c.addr, x.addr);
    else s += x.rd ? "x" : std::to_string(c.rd);
    s += " " + hex_digits(c.value, x.value) + "\n";
  }
  return s;
}

struct Outcome {
  std::size_t mismatch_at = 0;  // 1-based commit, 0 for none
  std::string report;
};

// What sbst diff says of the row's log: the commit it diverges at (its line:
// the log has no other lines) and its report, without the line that names a
// layout other than the plain one.
const Outcome& diff_of(const XRow& row) {
  static std::map<std::string, Outcome> done;
  auto it = done.find(row.name);
  if (it != done.end()) return it->second;
  testutil::TempDir dir;
  const bool we = row.x.enable != 0;
  std::ofstream(dir.file("x.log")) << log_of(fed(row), we);
  const auto r = testutil::run(std::string(SBST_BINARY) + " diff" + (we ? " --log-format pc-we-reg-value " : " ") +
                               dir.file("x.log"));
  Outcome o;
  o.report = r.out;
  if (we && o.report.rfind("log pc-we-reg-value", 0) == 0) o.report.erase(0, o.report.find('\n') + 1);
  const std::string head = "divergence at RTL commit ";
  if (r.status == 1 && o.report.rfind(head, 0) == 0) o.mismatch_at = std::stoul(o.report.substr(head.size()));
  return done.emplace(row.name, o).first->second;
}

void expect_as_diff(const XRow& row, const Outcome& got) {
  const Outcome& diff = diff_of(row);
  const std::size_t n = fed(row).commits.size();
  if (row.to_zero) {
    EXPECT_EQ(got.mismatch_at, 0u) << "a write to $zero keeps nothing\n" << got.report;
    EXPECT_EQ(diff.report.find("unknown-value"), std::string::npos) << diff.report;
    return;
  }
  EXPECT_EQ(diff.mismatch_at, n) << diff.report;
  EXPECT_EQ(got.mismatch_at, n) << got.report;
  EXPECT_NE(got.report.find("\ndiagnosis  unknown-value: "), std::string::npos) << got.report;
  EXPECT_EQ(got.report, diff.report);
}

TEST(LockstepUnknown, TheCApiFindsEachUnknownFieldAsSbstDiffDoes) {
  ASSERT_GT(reference_commits().size(), 40u);
  for (const XRow& row : kRows) {
    SCOPED_TRACE(row.name);
    const Fed f = fed(row);
    sbst_cosim* c = sbst_cosim_open(nullptr, 1, 1, nullptr, 0);
    ASSERT_NE(c, nullptr);
    Outcome got;
    for (std::size_t i = 0; i < f.commits.size() && !got.mismatch_at; ++i) {
      const Commit& k = f.commits[i];
      const int v = k.store ? sbst_cosim_store_x(c, k.pc, k.addr, k.value, &f.x[i])
                            : sbst_cosim_write_x(c, k.pc, k.rd, k.value, &f.x[i]);
      ASSERT_NE(v, SBST_COSIM_ERROR);
      if (v == SBST_COSIM_MISMATCH) got.mismatch_at = i + 1;
    }
    got.report = sbst_cosim_report(c);
    if (got.mismatch_at) {
      const Commit& k = f.commits.back();
      EXPECT_EQ(sbst_cosim_write(c, k.pc, k.rd ? k.rd : 1, k.value), SBST_COSIM_MISMATCH) << "stays at the divergence";
    }
    sbst_cosim_close(c);
    expect_as_diff(row, got);
  }
  // Unknown bits above a register number's five are no register.
  sbst_cosim* c = sbst_cosim_open(nullptr, 1, 1, nullptr, 0);
  const sbst_cosim_unknown x{0, 0x20, 0, 0, 0};
  EXPECT_EQ(sbst_cosim_write_x(c, 0xBFC0038C, 40, 0, &x), SBST_COSIM_ERROR);
  EXPECT_EQ(sbst_cosim_write_x(c, 0xBFC0038C, 4, 0, nullptr), SBST_COSIM_MATCH) << "no unknown bits: a plain write";
  sbst_cosim_close(c);
}

// A bench's printout: per row, where it stopped and the report.
std::map<int, Outcome> bench_rows(const std::string& out) {
  std::map<int, Outcome> rows;
  std::istringstream in(out);
  int row = -1;
  bool in_report = false;
  for (std::string line; std::getline(in, line);) {
    int n = 0;
    unsigned long at = 0;
    char word[32] = "";
    if (std::sscanf(line.c_str(), "row %d mismatch at %lu", &n, &at) == 2) {
      rows[row = n].mismatch_at = at;
      in_report = true;
    } else if (std::sscanf(line.c_str(), "row %d %31s", &n, word) == 2 &&
               (std::string(word) == "end" || std::string(word) == "no")) {
      rows[n];
      in_report = false;
    } else if (in_report) {
      rows[row].report += line + "\n";
    }
  }
  return rows;
}

void expect_bench(const testutil::Result& r) {
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::map<int, Outcome> rows = bench_rows(r.out);
  ASSERT_EQ(rows.size(), kRows.size()) << r.out;
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    SCOPED_TRACE(kRows[i].name);
    expect_as_diff(kRows[i], rows.at(static_cast<int>(i)));
  }
}

std::string bench_source(const char* name) { return (hdltest::repo_root() / "tests/hdl/unknown" / name).string(); }

// The DPI bench's rows: each field in hex, its unknown bits beside it.
std::string dpi_commits() {
  std::string s;
  char b[128];
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    s += "row " + std::to_string(i) + "\n";
    const Fed f = fed(kRows[i]);
    for (std::size_t k = 0; k < f.commits.size(); ++k) {
      const Commit& c = f.commits[k];
      const sbst_cosim_unknown& x = f.x[k];
      std::snprintf(b, sizeof b, "%d %x %x %x %x %x %x %x\n", c.store ? 1 : 0, c.pc, x.pc, c.store ? c.addr : c.rd,
                    c.store ? x.addr : x.rd, c.value, x.value, x.enable ? 1 : 0);
      s += b;
    }
  }
  return s;
}

TEST(LockstepUnknown, TheDpiAdapterInAVerilatorBenchSaysWhatSbstDiffSays) {
  if (!std::filesystem::exists(hdltest::cosim_library()))
    GTEST_SKIP() << hdltest::cosim_library().string() << " not built (target sbst_cosim_lib)";
  SBST_REQUIRE_SIM("verilator");
  testutil::TempDir dir;
  std::ofstream(dir.file("commits.txt")) << dpi_commits();
  std::string ldflags = *hdltest::kSanitizerFlags ? std::string(" -LDFLAGS '") + hdltest::kSanitizerFlags + "'" : "";
  const auto build = testutil::run("verilator --binary -Wall --top-module tb_dpi -Mdir " + dir.file("obj") + " +incdir+" +
                                   (hdltest::repo_root() / "lockstep").string() + " " + bench_source("tb_dpi.sv") + " " +
                                   hdltest::cosim_library().string() + ldflags + " -j 4");
  ASSERT_EQ(build.status, 0) << build.out << build.err;
  expect_bench(testutil::run(dir.file("obj/Vtb_dpi") + " +commits=" + dir.file("commits.txt")));
}

// A field of the VPI bench's rows: 32 bits, the unknown ones as x or z.
std::string bits(std::uint32_t v, std::uint32_t unknown, char digit) {
  std::string s(32, '0');
  for (unsigned k = 0; k < 32; ++k) s[31 - k] = (unknown >> k & 1u) ? digit : (v >> k & 1u) ? '1' : '0';
  return s;
}

std::string vpi_commits() {
  std::string s;
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    s += "row " + std::to_string(i) + "\n";
    const Fed f = fed(kRows[i]);
    const char d = kRows[i].digit;
    for (std::size_t k = 0; k < f.commits.size(); ++k) {
      const Commit& c = f.commits[k];
      const sbst_cosim_unknown& x = f.x[k];
      s += std::string(c.store ? "1 " : "0 ") + bits(c.pc, x.pc, d) + " " +
           (c.store ? bits(c.addr, x.addr, d) : bits(c.rd, x.rd, d)) + " " + bits(c.value, x.value, d) + " " +
           (x.enable ? d : '1') + "\n";
    }
  }
  return s;
}

#define SBST_REQUIRE_VPI()                                                                             \
  do {                                                                                                 \
    SBST_REQUIRE_SIM("icarus");                                                                        \
    if (!std::filesystem::exists(hdltest::cosim_vpi()))                                                \
      GTEST_SKIP() << hdltest::cosim_vpi().string() << " not built (target sbst_cosim_vpi)";           \
  } while (0)

// vvp with the module, and under the sanitizers the run-time libraries it needs first.
std::string vvp(const std::string& image, const std::string& args) {
  const std::string preload = hdltest::sanitizer_preload();
  return (preload.empty() ? "" : "LD_PRELOAD='" + preload + "' ASAN_OPTIONS=detect_leaks=0 ") + "vvp -n -M " +
         hdltest::cosim_vpi().parent_path().string() + " -m sbst_cosim " + image + " " + args;
}

TEST(LockstepUnknown, TheVpiModuleInAnIcarusBenchSaysWhatSbstDiffSays) {
  SBST_REQUIRE_VPI();
  testutil::TempDir dir;
  std::ofstream(dir.file("commits.txt")) << vpi_commits();
  const auto build = testutil::run("iverilog -o " + dir.file("tb.vvp") + " " + bench_source("tb_vpi.v"));
  ASSERT_EQ(build.status, 0) << build.out << build.err;
  expect_bench(testutil::run(vvp(dir.file("tb.vvp"), "+commits=" + dir.file("commits.txt"))));
}

// What the VPI module cannot read as a vector (a real, an event, a string, a
// real function's value), a handle that names no checker and a wrong number
// of arguments: the documented error (-1; 0 from open and agreed) and
// $sbst_cosim_error naming the argument, nothing read from memory the
// simulator did not fill.
TEST(LockstepUnknown, TheVpiModuleRefusesWhatItCannotReadAsAVector) {
  SBST_REQUIRE_VPI();
  struct Call {
    const char* call;   // the expression
    const char* gives;  // what it returns
    const char* says;   // what $sbst_cosim_error says then
  };
  const std::vector<Call> calls = {
      {"$sbst_cosim_finish(rv)", "-1", "$sbst_cosim_finish: argument 1 is a real, not a vector"},
      {"$sbst_cosim_write(ev, 32'hbfc0038c, 4, 0)", "-1", "$sbst_cosim_write: argument 1 is an event, not a vector"},
      {"$sbst_cosim_write(h, \"abc\", 4, 0)", "-1", "$sbst_cosim_write: argument 2 is a string, not a vector"},
      {"$sbst_cosim_store(h, 32'hbfc0038c, 4, 2.5)", "-1", "$sbst_cosim_store: argument 4 is a real, not a vector"},
      {"$sbst_cosim_write(h, 32'hbfc0038c, 4, rv * 2)", "-1", "$sbst_cosim_write: argument 4 is a real, not a vector"},
      {"$sbst_cosim_write(h, $realtime, 4, 0)", "-1", "$sbst_cosim_write: argument 2 is a real, not a vector"},
      {"$sbst_cosim_write(h, 32'hbfc0038c, 4, f(0))", "-1", "$sbst_cosim_write: argument 4 is a real, not a vector"},
      {"$sbst_cosim_write(h, 32'hbfc0038c, 4, 0, rv)", "-1", "$sbst_cosim_write: argument 5 is a real, not a vector"},
      {"$sbst_cosim_write(h, 32'hbfc0038c, 4)", "-1", "$sbst_cosim_write takes 4 or 5 arguments, not 3"},
      {"$sbst_cosim_write(h, 32'hbfc0038c, 40, 0)", "-1", "$sbst_cosim_write: register 40 out of range"},
      {"$sbst_cosim_write(h + 1, 32'hbfc0038c, 4, 0)", "-1", "$sbst_cosim_write: not an open checker's handle"},
      {"$sbst_cosim_finish(32'bx)", "-1", "$sbst_cosim_finish: not an open checker's handle"},
      {"$sbst_cosim_agreed(ev)", "0", "$sbst_cosim_agreed: argument 1 is an event, not a vector"},
      {"$sbst_cosim_open(rv, 1, 1)", "0", "$sbst_cosim_open takes (image, seed, skip_delay): a string and two vectors"},
      {"$sbst_cosim_open(\"\", rv, 1)", "0",
       "$sbst_cosim_open takes (image, seed, skip_delay): a string and two vectors; the seed is a real"},
      {"$sbst_cosim_open(\"\", 1, ev)", "0",
       "$sbst_cosim_open takes (image, seed, skip_delay): a string and two vectors; the skip_delay is an event"},
      {"$sbst_cosim_open(\"\", 64'bx, 1)", "0",
       "$sbst_cosim_open takes (image, seed, skip_delay): a string and two vectors; the seed is x or z"},
      // The checker is untouched by all of the above: its first commit agrees.
      {"$sbst_cosim_write(h, 32'hbfc0038c, 4, $time)", "0", ""},
  };
  std::string v = "module tb_refused;\n  integer h, r; real rv; event ev;\n"
                  "  function real f; input i; f = 1.5; endfunction\n  initial begin\n    rv = 2.0;\n"
                  "    h = $sbst_cosim_open(\"\", 1, 1);\n";
  for (const Call& c : calls)
    v += std::string("    r = ") + c.call + "; $write(\"%0d|\", r); $sbst_cosim_error; $display(\"\");\n";
  v += "    $sbst_cosim_report(ev); $sbst_cosim_close(rv);\n  end\nendmodule\n";
  testutil::TempDir dir;
  std::ofstream(dir.file("tb.v")) << v;
  const auto build = testutil::run("iverilog -o " + dir.file("tb.vvp") + " " + dir.file("tb.v"));
  ASSERT_EQ(build.status, 0) << build.out << build.err;
  const auto r = testutil::run(vvp(dir.file("tb.vvp"), ""));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
  std::istringstream in(r.out);
  std::string line, said;
  for (const Call& c : calls) {
    SCOPED_TRACE(c.call);
    ASSERT_TRUE(std::getline(in, line)) << r.out;
    EXPECT_EQ(line.substr(0, line.find('|')), c.gives) << line;
    // A call that succeeds leaves the last refusal's words in place.
    if (*c.says) said = c.says;
    EXPECT_EQ(line.substr(line.find('|') + 1), said) << line;
  }
}

}  // namespace
}  // namespace sbst::xcommit
