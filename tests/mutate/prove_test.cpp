// The formal stage on modules small enough to prove in a fraction of a
// second: a mutant equivalent only through masking, a real bug with the
// counterexample checked against the module's own arithmetic, a clock
// inverted, names that would be commands, and a budget too small.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "mutate/mutate.hpp"
#include "mutate/prove.hpp"
#include "support/process.hpp"
#include "support/tools.hpp"

namespace {

using namespace sbst::mutate;
using sbst::testutil::TempDir;

// y is a[0] whatever u is; r takes a ^ 5, q takes r: an output two cycles on.
constexpr const char* kMasked = R"(module pv(input clk, input rst, input [3:0] a, output reg [3:0] q, output y);
  wire [3:0] t = a ^ 4'd5;
  wire u = a[0] | a[1];
  reg [3:0] r;
  always @(posedge clk) begin
    if (rst) begin r <= 4'd0; q <= 4'd0; end
    else begin r <= t; q <= r; end
  end
  assign y = u & a[0];
endmodule
)";

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The mutations Yosys lists for the file, as the campaign lists them.
std::vector<Mutation> listed(const TempDir& t, const std::string& file, const std::string& module) {
  write(t.file("list.ys"), "read_verilog \"" + file + "\"\nprep -flatten -top " + module +
                               "\nmutate -list 400 -seed 1 -none -o list.txt\n");
  const auto r = sbst::testutil::run("cd '" + t.path().string() + "' && yosys -q -s list.ys");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<Mutation> out;
  std::istringstream in(sbst::testutil::slurp(t.file("list.txt")));
  // Without the -src words, which hold the file's name as it is (blanks too).
  for (std::string l; std::getline(in, l);)
    if (l.find("-mode none") == std::string::npos && !l.empty()) out.push_back(parse_mutation(l.substr(0, l.find(" -src "))));
  return out;
}

Mutation pick(const std::vector<Mutation>& ms, const std::function<bool(const Mutation&)>& f) {
  auto it = std::find_if(ms.begin(), ms.end(), f);
  if (it == ms.end()) ADD_FAILURE() << "no such mutation listed";
  return it == ms.end() ? Mutation{} : *it;
}

ProveOptions options(const std::string& file, const std::string& module, const TempDir& t) {
  ProveOptions o;
  o.rtl = {file};
  o.module = module;
  o.seconds = 30;
  o.jobs = 3;
  o.bmc_depth = 8;
  o.work_dir = t.file("work");
  return o;
}

unsigned value(const std::string& literal) {  // "4'b0110", "4'h6"
  const std::size_t q = literal.find('\'');
  return static_cast<unsigned>(std::stoul(literal.substr(q + 2), nullptr, literal[q + 1] == 'b' ? 2 : 16));
}

TEST(Prove, MaskedIsProvedBugIsRefutedAtItsCycleClockInversionIsNeverProved) {
  SBST_REQUIRE_TOOL("yosys");
  TempDir t;
  const std::string v = t.file("pv.v");
  write(v, kMasked);
  const std::vector<Mutation> ms = listed(t, v, "pv");
  auto cell = [](const Mutation& m, const char* prefix) { return m.cell.rfind(prefix, 0) == 0; };
  // u stuck at 1: y is still a[0]. Proved only once u itself is left out of the match.
  const Mutation masked = pick(ms, [&](const Mutation& m) {
    return cell(m, "$or$") && m.mode == "const1" && m.port == "Y";
  });
  // t[0] inverted: r and then q take the wrong bit 0.
  const Mutation bug = pick(ms, [&](const Mutation& m) {
    return cell(m, "$xor$") && m.mode == "inv" && m.port == "Y" && m.portbit == 0;
  });
  // r's flip-flop on the falling edge: the cycle model alone cannot tell.
  Mutation clock = pick(ms, [&](const Mutation& m) { return cell(m, "$procdff$") && m.wire == "r"; });
  clock.mode = "inv";
  clock.port = "CLK";
  clock.portbit = 0;
  clock.ctrlbit = -1;

  ProveOptions o = options(v, "pv", t);
  std::size_t calls = 0, last = 0;
  o.progress = [&](std::size_t done, std::size_t total) {
    ++calls;
    last = done;
    EXPECT_EQ(total, 3u);
  };
  const std::vector<Proof> p = prove_all(o, {masked, bug, clock});
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(calls, 3u);
  EXPECT_EQ(last, 3u);

  EXPECT_EQ(p[0].verdict, ProofVerdict::Proved) << p[0].detail;
  EXPECT_NE(p[0].detail.find("equiv_induct"), std::string::npos) << p[0].detail;

  ASSERT_EQ(p[1].verdict, ProofVerdict::Refuted) << p[1].detail;
  const Counterexample& cx = p[1].trace;
  // From the all-zero state q shows r two edges late: the first wrong q is at cycle 3.
  ASSERT_EQ(cx.cycle, 3u) << p[1].counterexample;
  ASSERT_EQ(cx.inputs.size(), 3u);
  ASSERT_EQ(cx.outputs.size(), 1u) << p[1].counterexample;
  EXPECT_EQ(cx.outputs[0].name, "q");
  // The good q at cycle 3 is cycle 1's a ^ 5 (no reset in cycles 1 and 2);
  // the mutant's differs in bit 0 only.
  auto input = [&](unsigned c, const std::string& name) {
    for (const CounterexampleInput& in : cx.inputs[c])
      if (in.name == name) return value(in.value);
    ADD_FAILURE() << "no input " << name << " in cycle " << c + 1;
    return 0u;
  };
  EXPECT_EQ(input(0, "rst"), 0u);
  EXPECT_EQ(input(1, "rst"), 0u);
  EXPECT_EQ(value(cx.outputs[0].good), input(0, "a") ^ 5u) << p[1].counterexample;
  EXPECT_EQ(value(cx.outputs[0].good) ^ value(cx.outputs[0].mutant), 1u) << p[1].counterexample;
  for (const auto& c : cx.inputs)
    for (const CounterexampleInput& in : c) EXPECT_NE(in.name, "clk") << "the cycle model has no clock value";
  EXPECT_NE(p[1].counterexample.find("cycle 3"), std::string::npos) << p[1].counterexample;
  EXPECT_NE(p[1].counterexample.find("a="), std::string::npos) << p[1].counterexample;

  // Found by the model whose clock is an input, in steps of half a cycle.
  EXPECT_NE(p[2].verdict, ProofVerdict::Proved) << p[2].detail;
  EXPECT_EQ(p[2].verdict, ProofVerdict::Refuted) << p[2].detail;
  EXPECT_NE(p[2].counterexample.find("clk="), std::string::npos) << p[2].counterexample;

  // One at a time gives the same.
  o.progress = {};
  EXPECT_EQ(prove(o, masked).verdict, ProofVerdict::Proved);

  // The induction alone, with no bounded search before it, proves neither
  // the bug nor the clock inversion (the clock's model is always searched).
  o.search = false;
  const std::vector<Proof> alone = prove_all(o, {masked, bug, clock});
  EXPECT_EQ(alone[0].verdict, ProofVerdict::Proved) << alone[0].detail;
  EXPECT_EQ(alone[1].verdict, ProofVerdict::Open) << alone[1].detail;
  EXPECT_EQ(alone[1].search_seconds, 0);
  EXPECT_GT(alone[1].induct_seconds, 0);
  EXPECT_EQ(alone[2].verdict, ProofVerdict::Refuted) << alone[2].detail;
}

// Every mutation Yosys lists on a module with state, a mux, arithmetic and an
// output that only a sequence of inputs reaches: whatever the bounded search
// refutes, the induction alone must leave unproved.
TEST(Prove, NoMutantTheSearchRefutesIsProvedByTheInductionAlone) {
  SBST_REQUIRE_TOOL("yosys");
  TempDir t;
  const std::string v = t.file("acc.v");
  write(v, R"(module acc(input clk, input rst, input [1:0] op, input [3:0] d, output [3:0] q, output z);
  reg [3:0] r, s;
  wire [3:0] n = op == 2'd0 ? r + d : op == 2'd1 ? r & d : op == 2'd2 ? s : r;
  always @(posedge clk) begin
    if (rst) begin r <= 4'd0; s <= 4'd0; end
    else begin r <= n; s <= r ^ {3'b000, d[3] & d[0]}; end
  end
  assign q = r;
  assign z = (s == 4'hf) & (r[1] | r[2]);
endmodule
)");
  std::vector<Mutation> ms = listed(t, v, "acc");
  ASSERT_GE(ms.size(), 20u);
  if (ms.size() > 12) ms.resize(12);
  ProveOptions o = options(v, "acc", t);
  o.jobs = 4;
  const std::vector<Proof> searched = prove_all(o, ms);
  std::vector<Mutation> refuted;
  for (std::size_t i = 0; i < ms.size(); ++i) {
    EXPECT_NE(searched[i].verdict, ProofVerdict::Error) << ms[i].command << ": " << searched[i].detail;
    if (searched[i].verdict == ProofVerdict::Refuted) refuted.push_back(ms[i]);
  }
  ASSERT_GE(refuted.size(), 5u) << "too few mutants told apart to show anything";
  o.search = false;
  o.work_dir = t.file("alone");
  const std::vector<Proof> alone = prove_all(o, refuted);
  for (std::size_t i = 0; i < refuted.size(); ++i)
    EXPECT_NE(alone[i].verdict, ProofVerdict::Proved) << refuted[i].command << ": " << alone[i].detail;
}

// A counter whose top bit is wrong in the mutant only from cycle 2^15 on: no
// bounded search of a few cycles sees it, and an induction of five cycles
// over the matched state must not close on it.
TEST(Prove, ADifferenceOnlyAfterManyCyclesIsNeverProved) {
  SBST_REQUIRE_TOOL("yosys");
  TempDir t;
  const std::string v = t.file("deep.v");
  write(v, R"(module deep(input clk, input en, output hit, output [3:0] low);
  reg [15:0] c;
  wire [15:0] n = c + 16'd1;
  always @(posedge clk) if (en) c <= n;
  assign hit = c[15];
  assign low = c[3:0];
endmodule
)");
  const std::vector<Mutation> ms = listed(t, v, "deep");
  Mutation top = pick(ms, [](const Mutation& m) { return m.cell.rfind("$add$", 0) == 0 && m.port == "Y"; });
  top.mode = "const0";
  top.portbit = 15;
  top.ctrlbit = -1;
  ProveOptions o = options(v, "deep", t);
  for (const bool search : {true, false}) {
    SCOPED_TRACE(search ? "after the bounded search" : "the induction alone");
    o.search = search;
    o.work_dir = t.file(search ? "w1" : "w2");
    const Proof p = prove(o, top);
    EXPECT_EQ(p.verdict, ProofVerdict::Open) << p.detail;
    // Left open for what the induction showed, not for want of time.
    EXPECT_NE(p.detail.find("left outputs hit unproven"), std::string::npos) << p.detail;
  }
}

TEST(Prove, ANameThatWouldBeACommandIsRefusedOrQuotedAndRunsNothing) {
  SBST_REQUIRE_TOOL("yosys");
  TempDir t;
  const std::string marker = t.file("ran");
  // A file whose name holds ';', a blank and '#': read, quoted.
  const std::string odd = t.file("a b;c#d.v");
  write(odd, kMasked);
  const std::vector<Mutation> ms = listed(t, odd, "pv");
  const Mutation flop = pick(ms, [](const Mutation& m) { return m.cell.rfind("$procdff$", 0) == 0 && m.wire == "q"; });
  ProveOptions o = options(odd, "pv", t);
  const Proof quoted = prove(o, flop);
  EXPECT_EQ(quoted.verdict, ProofVerdict::Refuted) << quoted.detail;

  struct Case {
    const char* what;
    std::string file, module;
    std::function<void(Mutation&)> edit;
    std::string work = {};
  };
  const std::string good = t.file("pv.v");
  write(good, kMasked);
  const std::string newline = t.file("core.v\n!touch " + marker + "\n#.v");
  write(newline, kMasked);
  const Case cases[] = {
      {"a newline in a file name", newline, "pv", {}},
      {"a quote in a file name", t.file("x\";!touch " + marker + ";\".v"), "pv", {}},
      {"a command after the module", good, "pv; exec -- touch " + marker, {}},
      {"a module name on two lines", good, "pv\n!touch " + marker, {}},
      {"a command after the cell", good, "pv", [&](Mutation& m) { m.cell += ";exec -- touch " + marker; }},
      {"a comment for a port", good, "pv", [](Mutation& m) { m.port = "#Q"; }},
      {"a cell that is an option", good, "pv", [](Mutation& m) { m.cell = "-o"; }},
      {"a mutation of another module", good, "pv", [](Mutation& m) { m.module = "pv;exec"; }},
      {"no mutation at all", good, "pv", [](Mutation& m) { m.mode = "none"; }},
      {"a quote in the work folder", good, "pv", {}, t.file("w\";!touch " + marker + ";\"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProveOptions bad = options(c.file, c.module, t);
    if (!c.work.empty()) bad.work_dir = c.work;
    Mutation m = flop;
    m.module = "pv";
    if (c.edit) c.edit(m);
    const Proof p = prove(bad, m);
    EXPECT_EQ(p.verdict, ProofVerdict::Error) << p.detail;
    EXPECT_FALSE(p.detail.empty());
    EXPECT_EQ(p.detail.find('\n'), std::string::npos) << p.detail;
    EXPECT_FALSE(std::filesystem::exists(marker));
  }
}

TEST(Prove, ABudgetTooSmallIsOpenAndAFailingReadIsAnError) {
  SBST_REQUIRE_TOOL("yosys");
  TempDir t;
  // z is 1 whatever c is, but only a proof that (a+b)^2 == a^2+2ab+b^2
  // shows it: far beyond a second of SAT.
  const std::string v = t.file("mul.v");
  write(v, R"(module mul(input [23:0] a, input [23:0] b, input c, output z);
  wire [23:0] s = a + b;
  wire [23:0] p = s * s;
  wire [23:0] q = a * a + ((a * b) << 1) + b * b;
  assign z = (p == q) | c;
endmodule
)");
  const std::vector<Mutation> ms = listed(t, v, "mul");
  const Mutation m = pick(ms, [](const Mutation& x) { return x.cell.rfind("$or$", 0) == 0 && x.port == "B"; });
  ProveOptions o = options(v, "mul", t);
  o.seconds = 2;
  const Proof p = prove(o, m);
  EXPECT_EQ(p.verdict, ProofVerdict::Open) << p.detail;
  EXPECT_LT(p.seconds, 10) << "the budget bounds every run";

  const std::string broken = t.file("broken.v");
  write(broken, "module pv(input a, output y); assign y = ; endmodule\n");
  const Proof e = prove(options(broken, "pv", t), m);
  EXPECT_EQ(e.verdict, ProofVerdict::Error);
  EXPECT_NE(e.detail.find("yosys"), std::string::npos) << e.detail;
}

}  // namespace
