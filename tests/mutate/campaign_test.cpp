// sbst mutate end to end on the kit's reference RTL core: Yosys, one
// Verilator build, the lock-step checker. Chosen mutations land where they
// must (slt's sign in test 8, beq's condition in test 4, a register nothing
// reads is not distinguished); a small campaign on a one-test image adds up,
// reruns from its cache, and gives the same report split over GNU parallel.
// Each campaign's builds are made once for all the tests (fixture.hpp) and
// copied into each test's own cache: a test still runs its mutants itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "fixture.hpp"
#include "mutate/mutate.hpp"
#include "rom/parse.hpp"
#include "run_ux/json_paths.hpp"
#include "support/json.hpp"
#include "support/process.hpp"

namespace {

namespace fs = std::filesystem;
using sbst::testutil::Json;
using sbst::testutil::parse_json;
using sbst::testutil::run;
using sbst::testutil::TempDir;
using sbst::mutate::default_ldflags;

const fs::path kRoot = fs::path(__FILE__).parent_path().parent_path().parent_path();
const std::string kCore = (kRoot / "hdl" / "core" / "sbst_core.v").string();

bool have(const std::string& tool) { return run("command -v " + tool).status == 0; }

#define SBST_REQUIRE_TOOLS()                                                                               \
  do {                                                                                                      \
    if (!have("yosys")) GTEST_SKIP() << "needs yosys (Debian package yosys)";                              \
    if (!have("verilator")) GTEST_SKIP() << "needs verilator (Debian package verilator)";                  \
    if (!fs::exists(fs::path(SBST_BINARY).parent_path() / "lib" / "libsbst_cosim.a"))                     \
      GTEST_SKIP() << "needs the lock-step library (cmake --build build --target sbst_cosim_lib)";         \
  } while (0)

std::string slurp(const std::string& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The line of the reference core that holds text (1-based).
unsigned line_of(const std::string& file, const std::string& text) {
  std::ifstream in(file);
  std::string l;
  for (unsigned n = 1; std::getline(in, l); ++n)
    if (l.find(text) != std::string::npos) return n;
  ADD_FAILURE() << file << " has no line with " << text;
  return 0;
}

// Every mutation Yosys can make of the module, as mutate -list writes them.
std::vector<std::string> all_mutations(const std::string& core, const TempDir& d) {
  const std::string list = d.file("all.txt");
  const auto r = run("yosys -q -p 'read_verilog \"" + core + "\"; prep -flatten -top sbst_core; mutate -list 1000000 -seed 1 -o " +
                     list + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> out;
  std::ifstream in(list);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string pick(const std::vector<std::string>& all, const std::vector<std::string>& parts) {
  for (const std::string& l : all) {
    bool ok = true;
    for (const std::string& p : parts) ok = ok && l.find(p) != std::string::npos;
    if (ok) return l;
  }
  std::string want;
  for (const auto& p : parts) want += " '" + p + "'";
  ADD_FAILURE() << "no mutation with" << want;
  return "";
}

std::string sbst_mutate(const std::string& args) { return std::string(SBST_BINARY) + " mutate " + args; }

// The seed image and the image's own instructions, without the directed
// programs: what a row whose point is not the image or the programs runs, as
// it costs least.
const std::string kSeedImage = " --suite seed --program-isa image --no-directed";

namespace fx = sbst::testutil::mutate_fixture;

// `args` with a cache of the test's own in `d` that already holds the builds
// of this campaign (made once, by the first test that asks).
std::string with_builds(const std::string& args, const TempDir& d) {
  fx::builds_for(kRoot, {sbst_mutate(args + " --cache {cache}")}, d.file("cache"));
  return args + " --cache " + d.file("cache");
}

TEST(MutateChosen, ChosenMutationsAreKilledWhereTheyMustOrNotDistinguished) {
  SBST_REQUIRE_TOOLS();
  TempDir d;
  // The user's RTL: the reference core with one register more that nothing reads.
  // Named as no Yosys script should read unquoted.
  std::string text;
  {
    std::ifstream in(kCore);
    for (std::string l; std::getline(in, l);) {
      text += l + "\n";
      if (l.find("wire [31:0] ex_sum  = ex_a + ex_b;") != std::string::npos)
        text += "  (* keep *) reg [31:0] spare_q;  // read by nothing\n"
                "  always @(posedge clk) spare_q <= ex_a + 32'h1234;\n";
    }
  }
  const std::string core = (fx::fixed_files({{"core;#1!.v", text}}) / "core;#1!.v").string();
  const unsigned slt = line_of(core, "A_SLT:  ex_res = {31'h0, $signed(ex_a) < $signed(ex_b)};");
  const unsigned beq = line_of(core, "dc_taken = rs_val == rt_val; end");
  const unsigned spare = line_of(core, "reg [31:0] spare_q;");
  const auto all = all_mutations(core, d);
  const std::string c = core + ":";
  std::ofstream(d.file("chosen.txt"))
      // slt's sign: operand A's sign bit read inverted (a positive A compares as negative)
      << pick(all, {"-mode inv ", "-cell $lt$" + c + std::to_string(slt) + "$", "-port A -portbit 31 "}) << "\n"
      // beq's condition inverted: taken when the registers differ
      << pick(all, {"-mode inv ", "-cell $eq$" + c + std::to_string(beq) + "$", "-port Y -portbit 0 "}) << "\n"
      // a bit of the register nothing reads, stuck at 1
      << pick(all, {"-mode const1 ", "-wire spare_q -wirebit 5 "}) << "\n";
  const std::string chosen = (fx::fixed_files({{"chosen.txt", slurp(d.file("chosen.txt"))}}) / "chosen.txt").string();
  const auto r = run(sbst_mutate(with_builds("'" + core + "' --module sbst_core --mutations " + chosen + " -j 3" + kSeedImage, d) + " --json"));
  ASSERT_EQ(r.status, 0) << r.err;
  const Json doc = parse_json(r.out);
  const Json& m = doc["mutants"];
  ASSERT_EQ(m.a.size(), 3u) << r.out;

  EXPECT_EQ(m[0]["status"].s, "killed");
  EXPECT_EQ(m[0]["kill"]["test"].n, 8);
  EXPECT_EQ(m[0]["kill"]["case"].n, 1);
  EXPECT_EQ(m[0]["kill"]["diagnosis"].s, "wrong-value-under-test");
  EXPECT_EQ(m[0]["verdict"].s, "failed") << "the board shows test 8 failing";
  EXPECT_TRUE(m[0]["kill"]["by_verdict"].b);
  EXPECT_EQ(m[0]["mutation"]["place"].s, "core;#1!.v:" + std::to_string(slt));

  EXPECT_EQ(m[1]["status"].s, "killed");
  EXPECT_EQ(m[1]["kill"]["test"].n, 4);
  EXPECT_EQ(m[1]["mutation"]["line"].n, beq);
  EXPECT_EQ(m[1]["lockstep"].s, "mismatch");

  // A register nothing reads: no run tells it apart, and no run can show it
  // equivalent; only a proof could.
  EXPECT_EQ(m[2]["status"].s, "not-distinguished");
  EXPECT_EQ(m[2]["class"].t, Json::T::Null);
  EXPECT_EQ(m[2]["activated_cycle"].t, Json::T::Num) << "the register changes: the stuck bit differs from it";
  EXPECT_EQ(m[2]["ports_cycle"].t, Json::T::Null) << "its ports never differed from the good core's";
  EXPECT_EQ(m[2]["programs_run"].s.rfind("the image and ", 0), 0u) << m[2]["programs_run"].s;
  EXPECT_EQ(m[2]["proof"].t, Json::T::Null);
  EXPECT_EQ(m[2]["mutation"]["line"].n, spare);

  EXPECT_EQ(doc["summary"]["killed"].n, 2);
  EXPECT_EQ(doc["summary"]["not_distinguished"].n, 1);
  EXPECT_EQ(doc["summary"]["equivalent"].n, 0) << "nothing is equivalent without a proof";
  EXPECT_EQ(doc["summary"]["score"].text, "0.6667") << "the not-distinguished mutant counts against the score";
  EXPECT_EQ(doc["summary"]["score_distinguished"].text, "1.0000") << "and is left out of the other";
  EXPECT_EQ(doc["by_test"][8]["killed"].n, 1);
  EXPECT_EQ(doc["by_test"][4]["killed"].n, 1);
}

// A core attached the way another designer would: its own names, the top
// module over a submodule in another file, a bench of its own.
TEST(MutateOwnCore, ACoreOfItsOwnInABenchOfItsOwnThatTapsItsSubmoduleByName) {
  SBST_REQUIRE_TOOLS();
  TempDir d;
  std::vector<std::string> names;  // the reference core's ports, in order
  {
    std::ifstream in(kCore);
    std::ofstream pipe(d.file("cpu_pipe.v")), top(d.file("cpu.v"));
    bool header = false;
    std::string ports;
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("module sbst_core (", 0) == 0) {
        pipe << "module cpu_pipe (\n";
        top << "// the core's top: its pipeline in another file\nmodule cpu (\n";
        header = true;
        continue;
      }
      pipe << l << "\n";
      if (!header) continue;
      if (l.rfind(");", 0) == 0) {
        header = false;
        top << ");\n  cpu_pipe pipe (" << ports << ");\nendmodule\n";
        continue;
      }
      top << l << "\n";
      std::istringstream ls(l.substr(0, l.find("//")));
      std::string dir, w, last;
      ls >> dir;
      if (dir != "input" && dir != "output") continue;
      while (ls >> w) last = w;
      if (!last.empty() && last.back() == ',') last.pop_back();
      ports += std::string(ports.empty() ? "" : ", ") + "." + last + "(" + last + ")";
      names.push_back(last);
    }
  }
  ASSERT_EQ(names.size(), 28u);
  bool taps_at = false;
  {
    // The kit's bench with its core attached in place (the attach file inlined).
    std::ifstream in(kRoot / "hdl" / "core" / "sbst_tb.v");
    taps_at = false;
    std::ofstream out(d.file("my_tb.v"));
    for (std::string l; std::getline(in, l);) {
      if (l.find("`include \"attach_direct.vh\"") != std::string::npos) l = slurp((kRoot / "hdl" / "core" / "attach_direct.vh").string());
      // The retire signals the way a bench reaches into a core with no retire
      // port: by hierarchical names into its pipeline.
      for (auto [from, to] : {std::pair<std::string, std::string>{"module sbst_tb;", "module my_tb;"},
                              {"sbst_core core (", "cpu u_cpu ("},
                              {".ret_valid(ret_valid), .ret_pc(ret_pc),", ".ret_valid(), .ret_pc(),"},
                              {"sbst_tb: ", "my_tb: "}}) {
        for (std::size_t at; (at = l.find(from)) != std::string::npos;) l.replace(at, from.size(), to);
      }
      out << l << "\n";
      if (l.find("module my_tb;") != std::string::npos) taps_at = true;
    }
    out << "// the retire taps\n";
  }
  {
    // The wires the bench declared for the ports now come from inside the core.
    std::string tb = slurp(d.file("my_tb.v"));
    const std::size_t end = tb.rfind("endmodule");
    ASSERT_NE(end, std::string::npos);
    tb.insert(end, "  assign ret_valid = u_cpu.pipe.ret_valid;\n  assign ret_pc = u_cpu.pipe.ret_pc;\n");
    std::ofstream(d.file("my_tb.v")) << tb;
  }
  ASSERT_TRUE(taps_at);
  const fs::path src = fx::fixed_files({{"cpu.v", slurp(d.file("cpu.v"))}, {"cpu_pipe.v", slurp(d.file("cpu_pipe.v"))}});
  const fs::path tb = fx::fixed_files({{"my_tb.v", slurp(d.file("my_tb.v"))}});
  const std::string cpu = (src / "cpu.v").string(), pipe = (src / "cpu_pipe.v").string();
  const auto r = run(sbst_mutate(with_builds(cpu + " " + pipe + " --module cpu --bench " + (tb / "my_tb.v").string() +
                                                 " --top my_tb --tests 8 --mutants 6 --seed 2 --programs 2 -j 3" + kSeedImage,
                                             d) +
                                 " --json"));
  ASSERT_EQ(r.status, 0) << r.err;
  const Json doc = parse_json(r.out);
  EXPECT_EQ(doc["module"].s, "cpu");
  EXPECT_EQ(doc["top"].s, "my_tb");
  EXPECT_EQ(doc["summary"]["mutants"].n, 6);
  std::size_t in_pipe = 0;
  const unsigned instance_line = line_of(cpu, "cpu_pipe pipe (");
  for (const Json& m : doc["mutants"].a) {
    EXPECT_FALSE(m["verdict"].s.empty());
    if (m["mutation"]["file"].s == pipe) {
      ++in_pipe;
      EXPECT_EQ(m["mutation"]["instance"].s, "pipe") << m["mutation"]["command"].s;
    }
    EXPECT_FALSE(m["mutation"]["file"].s == cpu && m["mutation"]["line"].n == instance_line)
        << "placed at the submodule's instance, not at its logic: " << m["mutation"]["command"].s;
  }
  EXPECT_GT(in_pipe, 0u) << "the submodule's logic is mutated too, and placed in its own file";
  EXPECT_GT(doc["good_cycles"].n, 1000);
}

// One small campaign, run once for the tests below: 30 mutants on the
// image of test 8 alone.
struct Small {
  TempDir dir;
  std::string json, text, html, err;
  int status = -1;
  static std::string campaign() { return "--tests 8 --mutants 30 --seed 3 --programs 4 -j 4" + kSeedImage; }
  std::string args() const { return campaign() + " --cache '" + dir.file("cache") + "'"; }
};

Small& small() {
  static Small s;
  if (s.status == -1) {
    fx::builds_for(kRoot, {sbst_mutate(Small::campaign() + " --cache {cache}")}, s.dir.file("cache"));
    const auto r = run(sbst_mutate(s.args() + " --json --html " + s.dir.file("report.html")));
    s.status = r.status;
    s.json = r.out;
    s.err = r.err;
    s.html = slurp(s.dir.file("report.html"));
  }
  return s;
}

// The document but for its timing, which differs from run to run.
std::string without_timing(const std::string& json) { return json.substr(0, json.find(", \"timing\": {")); }

TEST(MutateCampaign, ASmallCampaignAddsUpAndPlacesEveryKillAndSurvivor) {
  SBST_REQUIRE_TOOLS();
  Small& s = small();
  ASSERT_EQ(s.status, 0) << s.err;
  const Json doc = parse_json(s.json);
  EXPECT_EQ(doc["schema"].s, "sbst-mutate/2");
  EXPECT_EQ(doc["image"].s, "built-in image, seed 1, tests 8");
  EXPECT_EQ(doc["suite"].s, "seed");
  EXPECT_EQ(doc["suite_fallback"].t, Json::T::Null) << "--suite seed was asked for";
  EXPECT_EQ(doc["programs_text"].s, "4 random programs of 1,500 instructions (seed 1, the image's instructions)")
      << "no directed programs, and the image's instructions alone";
  EXPECT_TRUE(s.err.empty()) << s.err;
  const Json& sum = doc["summary"];
  EXPECT_EQ(sum["mutants"].n, 30);
  EXPECT_EQ(sum["killed"].n + sum["survived"].n + sum["not_distinguished"].n + sum["equivalent"].n, 30);
  EXPECT_EQ(sum["equivalent"].n, 0) << "no proof was run";
  EXPECT_GT(sum["not_distinguished"].n, 0);
  EXPECT_EQ(sum["told_apart"].n, sum["survived"].n) << "with programs run, a survivor is one a program told apart";
  EXPECT_EQ(sum["killed_failed"].n + sum["killed_no_verdict"].n + sum["killed_lockstep_only"].n, sum["killed"].n);
  EXPECT_EQ(sum["never_activated"].n + sum["activated"].n, sum["survived"].n);
  EXPECT_GT(sum["killed"].n, 0);
  double by_test = 0;
  for (const Json& t : doc["by_test"].a) by_test += t["killed"].n;
  EXPECT_EQ(by_test, sum["killed"].n);
  EXPECT_GT(doc["good_cycles"].n, 1000);
  EXPECT_EQ(doc["limit"].n, 2 * doc["good_cycles"].n + 1000);
  for (const Json& m : doc["mutants"].a) {
    SCOPED_TRACE(m["mutation"]["command"].s);
    const std::string st = m["status"].s;
    EXPECT_GT(m["mutation"]["line"].n, 0) << "every mutation has its line in the source";
    if (st == "killed") {
      EXPECT_FALSE(m["kill"]["diagnosis"].s.empty());
      EXPECT_TRUE(m["lockstep"].s == "mismatch" || m["lockstep"].s == "ended-early") << m["lockstep"].s;
      EXPECT_EQ(m["kill"]["by_verdict"].b, m["verdict"].s != "passed");
      EXPECT_TRUE(m["activated_cycle"].t == Json::T::Num) << "a killed mutant changed its signal";
      EXPECT_TRUE(m["ports_cycle"].t == Json::T::Num) << "and what the ports showed";
      EXPECT_LE(m["activated_cycle"].n, m["ports_cycle"].n);
    } else {
      EXPECT_EQ(m["verdict"].s, "passed");
      EXPECT_EQ(m["lockstep"].s, "agree");
      EXPECT_EQ(m["kill"].t, Json::T::Null);
    }
    if (m["ports_cycle"].t == Json::T::Num) {
      EXPECT_TRUE(m["activated_cycle"].t == Json::T::Num) << "ports that differ without the signal changing";
    }
    if (st == "survived") {
      EXPECT_EQ(m["class"].s, m["activated_cycle"].t == Json::T::Null ? "never-activated" : "activated");
      EXPECT_EQ(m["told_apart_by"].s.rfind("random program ", 0), 0u);
    }
    if (st == "not-distinguished") {
      EXPECT_NE(m["programs_run"].s.find("4 random programs"), std::string::npos);
    }
  }
  // The page: the same numbers.
  for (const char* k : {"mutants", "killed", "survived", "not_distinguished", "equivalent"})
    EXPECT_NE(s.html.find(std::string("data-key=\"") + k + "\" data-value=\"" +
                          std::to_string(static_cast<int>(sum[k].n)) + "\""),
              std::string::npos)
        << k;
  EXPECT_NE(s.html.find("<svg id=\"by-test\""), std::string::npos);
}

TEST(MutateCampaign, ARerunWithNothingChangedRunsNothingAndReportsTheSame) {
  SBST_REQUIRE_TOOLS();
  Small& s = small();
  ASSERT_EQ(s.status, 0) << s.err;
  const auto r = run(sbst_mutate(s.args() + " --json"));
  ASSERT_EQ(r.status, 0) << r.err;
  const Json doc = parse_json(r.out);
  EXPECT_EQ(doc["timing"]["runs"].n, 0);
  EXPECT_EQ(doc["timing"]["cached"].n, 30);
  EXPECT_EQ(doc["timing"]["build"].text, "0.000") << "nothing to run, nothing to build";
  EXPECT_EQ(without_timing(r.out), without_timing(s.json));
  // Another image (an ELF file this time) is another campaign for the same mutants: nothing from the cache.
  const std::string elf = s.dir.file("t9.elf");
  ASSERT_EQ(run(std::string(SBST_BINARY) + " build -q --tests 9 -o " + elf).status, 0);
  const auto other = run(sbst_mutate("--image " + elf + " --mutants 30 --seed 3 --programs 1 --program-isa image --no-directed -j 4 --cache " +
                                     s.dir.file("cache") + " --json"));
  ASSERT_EQ(other.status, 0) << other.err;
  const Json o = parse_json(other.out);
  EXPECT_EQ(o["image"].s, elf);
  EXPECT_EQ(o["timing"]["cached"].n, 0);
  EXPECT_EQ(o["timing"]["batches"].n, 0) << "the same mutants: the build is the small campaign's";
  EXPECT_EQ(o["summary"]["mutants"].n, 30);
}

TEST(MutateShares, SharesRunUnderGnuParallelMergeIntoTheSameReport) {
  SBST_REQUIRE_TOOLS();
  if (!have("parallel")) GTEST_SKIP() << "needs GNU parallel (Debian package parallel)";
  Small& s = small();
  ASSERT_EQ(s.status, 0) << s.err;
  TempDir d;
  const std::string share_args = "--tests 8 --mutants 30 --seed 3 --programs 4 -j 2" + kSeedImage;
  // A cache of their own, so the shares run their mutants (on the shares' builds, made once).
  std::vector<std::string> shares;
  for (int k = 1; k <= 3; ++k)
    shares.push_back(sbst_mutate(share_args + " --cache {cache} --shard " + std::to_string(k) + "/3 -o {cache}-" +
                                 std::to_string(k) + ".txt"));
  fx::builds_for(kRoot, shares, d.file("cache"));
  const auto r = run("cd " + d.path().string() + " && parallel --will-cite --halt now,fail=1 " + SBST_BINARY +
                     " mutate " + share_args + " --cache " + d.file("cache") + " --shard {}/3 -o share{}.txt ::: 1 2 3");
  (void)s;
  ASSERT_EQ(r.status, 0) << r.err;
  const auto m = run(sbst_mutate("--merge --json " + d.file("share1.txt") + " " + d.file("share2.txt") + " " +
                                 d.file("share3.txt")));
  ASSERT_EQ(m.status, 0) << m.err;
  EXPECT_EQ(without_timing(m.out), without_timing(s.json));
  EXPECT_GT(parse_json(m.out)["timing"]["runs"].n, 0) << "the shares ran their mutants";
  // One share alone is not the campaign.
  const auto part = run(sbst_mutate("--merge " + d.file("share1.txt") + " " + d.file("share3.txt")));
  EXPECT_EQ(part.status, 65);
  EXPECT_NE(part.err.find("shares missing: 2 of 3"), std::string::npos) << part.err;
}

// The attributes of every element that starts with `open` in a page.
std::vector<std::map<std::string, std::string>> elements(const std::string& page, const std::string& open) {
  std::vector<std::map<std::string, std::string>> out;
  for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
    const std::string tag = page.substr(at, page.find('>', at) - at);
    std::map<std::string, std::string> attrs;
    for (std::size_t d = tag.find(" data-"); d != std::string::npos; d = tag.find(" data-", d + 1)) {
      const std::size_t eq = tag.find("=\"", d), end = tag.find('"', eq + 2);
      attrs[tag.substr(d + 1, eq - d - 1)] = tag.substr(eq + 2, end - eq - 2);
    }
    out.push_back(attrs);
  }
  return out;
}

// The page as headless Chromium renders it says what the JSON says.
TEST(MutateCampaign, ThePageInABrowserShowsTheJson) {
  SBST_REQUIRE_TOOLS();
  if (!have("chromium")) GTEST_SKIP() << "needs chromium (Debian package chromium)";
  Small& s = small();
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.html.find("http://"), s.html.find("http://www.w3.org/2000/svg")) << "no link out but the SVG namespace";
  EXPECT_EQ(s.html.find("https://"), std::string::npos);
  TempDir d;
  const auto dom = run("chromium --headless --disable-gpu --no-first-run --disable-background-networking "
                       "--disable-component-update --disable-sync --user-data-dir=" + d.file("profile") +
                       (geteuid() == 0 ? " --no-sandbox" : "") + " --dump-dom file://" + s.dir.file("report.html"));
  ASSERT_EQ(dom.status, 0) << dom.err;
  ASSERT_NE(dom.out.find("</svg>"), std::string::npos) << "the browser rendered no page";
  const Json doc = parse_json(s.json);
  std::size_t rows = 0;
  for (const auto& r : elements(dom.out, "<tr data-key=")) {
    const std::string key = r.at("data-key");
    if (key.starts_with("score")) EXPECT_EQ(r.at("data-value"), doc["summary"][key].text);
    else EXPECT_EQ(r.at("data-value"), std::to_string(static_cast<long>(doc["summary"][key].n))) << key;
    ++rows;
  }
  EXPECT_EQ(rows, 12u);
  const auto bars = elements(dom.out, "<g class=\"test\"");
  ASSERT_EQ(bars.size(), 21u);
  for (std::size_t k = 0; k < bars.size(); ++k) {
    EXPECT_EQ(bars[k].at("data-test"), std::to_string(k));
    EXPECT_EQ(bars[k].at("data-killed"), std::to_string(static_cast<long>(doc["by_test"][k]["killed"].n))) << k;
    EXPECT_EQ(bars[k].at("data-lockstep-only"), std::to_string(static_cast<long>(doc["by_test"][k]["lockstep_only"].n)));
  }
  std::vector<std::string> shown, want;
  for (const auto& r : elements(dom.out, "<tr class=\"mutant\"")) shown.push_back(r.at("data-id") + " " + r.at("data-class"));
  for (const Json& m : doc["mutants"].a)
    if (m["status"].s == "survived") want.push_back(std::to_string(static_cast<long>(m["id"].n)) + " " + m["class"].s);
  for (const char* st : {"not-distinguished", "equivalent"})
    for (const Json& m : doc["mutants"].a)
      if (m["status"].s == st) want.push_back(std::to_string(static_cast<long>(m["id"].n)) + " " + st);
  EXPECT_EQ(shown, want);
}

// docs/json.md lists every member of the document, and nothing else.
TEST(MutateCampaign, TheDocumentIsTheOneDocsJsonDescribes) {
  SBST_REQUIRE_TOOLS();
  Small& s = small();
  ASSERT_EQ(s.status, 0) << s.err;
  std::set<std::string> listed;
  {
    std::ifstream in(kRoot / "docs" / "json.md");
    bool inside = false;
    for (std::string l; std::getline(in, l);) {
      if (l.starts_with("## ")) inside = l == "## sbst-mutate/2";
      if (inside && l.starts_with("| `")) listed.insert(l.substr(3, l.find('`', 3) - 3));
    }
  }
  ASSERT_FALSE(listed.empty()) << "docs/json.md has no section '## sbst-mutate/2'";
  std::set<std::string> seen;
  // The small campaign has kills and survivors or equivalents; the chosen one an equivalent too.
  for (const auto& p : runux::JsonPaths(s.json).paths()) {
    if (p.ends_with("[]")) continue;
    seen.insert(p);
    EXPECT_TRUE(listed.contains(p)) << "the document has '" << p << "', which docs/json.md does not list";
  }
  // A proof's members appear only where the formal stage ran.
  const bool proved = parse_json(s.json)["proved"].b;
  for (const auto& p : listed) {
    if (proved || !p.starts_with("mutants[].proof.")) {
      EXPECT_TRUE(seen.contains(p)) << "docs/json.md lists '" << p << "', which is not printed";
    }
  }
}

namespace {

std::string image_digest(const std::string& build_args, const TempDir& d) {
  const std::string elf = d.file("image.elf");
  EXPECT_EQ(run(std::string(SBST_BINARY) + " build -q " + build_args + " -o " + elf).status, 0);
  const std::string bytes = slurp(elf);
  return sbst::rom::parse::sha256_hex(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace

// Without --suite, --program-isa or --no-directed: the full suite, the whole
// MIPS-I table and the directed programs, where the bench can run the full
// suite; a bench that cannot runs the seed image, and says so on standard
// error once and in every report.
TEST(MutateDefaults, TheFullSuiteAndEveryProgramUnlessTheBenchCannotRunTheSuite) {
  SBST_REQUIRE_TOOLS();
  TempDir d;
  // The kit's bench as a bench written before the handler: its run ends at the vector.
  std::string old_tb = slurp((kRoot / "hdl" / "core" / "sbst_tb.v").string());
  {
    const std::size_t at = old_tb.find("`ifdef SBST_TB_EXC_HANDLER");
    const std::size_t other = old_tb.find("`else", at), end = old_tb.find("`endif", at);
    ASSERT_TRUE(at != std::string::npos && other < end && end != std::string::npos);
    old_tb = old_tb.substr(0, at) + old_tb.substr(other + 5, end - other - 5) + old_tb.substr(end + 6);
  }
  std::vector<std::pair<std::string, std::string>> files = {{"sbst_tb.v", old_tb}};
  for (const char* f : {"attach_direct.vh", "attach_ack.vh", "attach_ready.vh", "attach_mem_stores.vh"})
    files.push_back({f, slurp((kRoot / "hdl" / "core" / f).string())});
  const std::string old_bench = (fx::fixed_files(files) / "sbst_tb.v").string();
  const std::string small = " --tests 8 --mutants 10 --seed 3 -j 4";
  const std::string whole_table = "16 random programs of 1,500 instructions (seed 1, the whole MIPS-I table) and ";
  struct Row {
    std::string args, suite, image, digest_of;
    std::string says;  // the fallback's reason; empty: none
  };
  const Row rows[] = {
      {small, "full", "built-in image, full suite, seed 1, tests 8", "--suite full --tests 8", ""},
      {"--bench " + old_bench + small, "seed", "built-in image, seed 1, tests 8", "--tests 8",
       "the seed image ran, not the full suite: the bench (sbst_tb.v) never tests SBST_TB_EXC_HANDLER"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    TempDir t;
    const std::string args = with_builds(row.args, t);
    const auto r = run(sbst_mutate(args + " --json --html " + t.file("page.html")));
    ASSERT_EQ(r.status, 0) << r.err;
    const Json doc = parse_json(r.out);
    EXPECT_EQ(doc["suite"].s, row.suite);
    EXPECT_EQ(doc["image"].s, row.image);
    EXPECT_EQ(doc["image_digest"].s, image_digest(row.digest_of, t)) << "the image run is the one sbst build makes";
    EXPECT_EQ(doc["programs_text"].s.rfind(whole_table, 0), 0u) << doc["programs_text"].s;
    EXPECT_NE(doc["programs_text"].s.find(" directed programs"), std::string::npos) << doc["programs_text"].s;
    std::size_t told_apart = 0;
    for (const Json& m : doc["mutants"].a) {
      if (m["status"].s == "not-distinguished") {
        EXPECT_NE(m["programs_run"].s.find(" directed programs"), std::string::npos) << m["programs_run"].s;
      }
      if (m["status"].s == "survived") ++told_apart;
    }
    EXPECT_GT(told_apart + static_cast<std::size_t>(doc["summary"]["not_distinguished"].n), 0u)
        << "no survivor ran on the programs: the row shows nothing of them";
    const std::string page = slurp(t.file("page.html"));
    const auto text = run(sbst_mutate(args));  // every result from the cache now
    ASSERT_EQ(text.status, 0) << text.err;
    if (row.says.empty()) {
      EXPECT_EQ(doc["suite_fallback"].t, Json::T::Null);
      EXPECT_TRUE(r.err.empty()) << r.err;
      EXPECT_EQ(page.find("suite-fallback"), std::string::npos);
      EXPECT_EQ(text.out.find("not the full suite"), std::string::npos) << text.out;
      continue;
    }
    EXPECT_EQ(doc["suite_fallback"].s.rfind(row.says, 0), 0u) << doc["suite_fallback"].s;
    EXPECT_EQ(r.err, "sbst mutate: " + doc["suite_fallback"].s + "\n") << "said once on standard error";
    EXPECT_EQ(text.err, r.err);
    EXPECT_NE(page.find("<p id=\"suite-fallback\"><b>" + row.says), std::string::npos);
    EXPECT_NE(text.out.find("\n  " + doc["suite_fallback"].s + "\n"), std::string::npos) << text.out;
  }
  // A test only the full suite holds cannot fall back: refused before any tool runs.
  const auto r = run(sbst_mutate("--bench " + old_bench + " --tests 37 --cache " + d.file("cache")));
  EXPECT_EQ(r.status, 65) << r.err;
  EXPECT_NE(r.err.find("(test 37, lb, is in --suite full); the full suite cannot run here: the bench (sbst_tb.v) never tests"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(fs::exists(d.file("cache")));
}

TEST(MutateFaults, AGoodDesignThatFailsTheImageStopsTheCampaign) {
  SBST_REQUIRE_TOOLS();
  TempDir d;
  std::string text;
  {
    std::ifstream in(kCore);
    for (std::string l; std::getline(in, l);) {
      const std::size_t at = l.find("$signed(ex_a) < $signed(ex_b)");
      if (at != std::string::npos) l.replace(at, 29, "ex_a < ex_b");
      text += l + "\n";
    }
  }
  const std::string core = (fx::fixed_files({{"slt_unsigned.v", text}}) / "slt_unsigned.v").string();
  const auto r = run(sbst_mutate(with_builds(core + " --module sbst_core --tests 8 --mutants 2 -j 2" + kSeedImage, d)));
  EXPECT_EQ(r.status, 65) << r.err;
  EXPECT_NE(r.err.find("sbst mutate: " + core +
                       " (sbst_core): the good design does not pass the image: the board's verdict is failed (19 of 20 "
                       "tests passed"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("n8_slt case 1 (case_slt): instruction under test (slt $v0, $t0, $t1): wrong-value-under-test"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_TRUE(r.out.empty());
}

TEST(MutateFaults, BadInputAndMissingToolsAreOneLineWithTheirStatus) {
  TempDir d;
  std::ofstream(d.file("junk.txt")) << "not a share\n";
  std::ofstream(d.file("bad.txt")) << "mutate -mode inv -colour red\n";
  fs::create_directories(d.file("bin"));
  struct Row {
    std::string cmd;
    int status;
    std::string says;
  };
  const std::string cache = " --cache " + d.file("cache");
  // A file named to run a command in a Yosys script, one that includes itself.
  const std::string evil = d.file("core.v\n!touch " + d.file("PWNED") + "\n#.v");
  std::ofstream(evil) << "module m(input clk); endmodule\n";
  std::ofstream(d.file("self.v")) << "`include \"self.v\"\nmodule m(input clk); endmodule\n";
  std::ofstream(d.file("syntax.v")) << "module m(input clk; endmodule\n";
  std::ofstream(d.file("x.elf")) << "x";
  std::ofstream(d.file("share.txt")) << "x";
  auto quoted = [](const std::string& s) { return "'" + s + "'"; };
  const Row rows[] = {
      {sbst_mutate("--module 'sbst_core; exec -- touch " + d.file("PWNED") + "'" + cache), 64, "--module: 'sbst_core; exec -- touch"},
      {sbst_mutate("--tests 8 --cache ''"), 64, "option '--cache' needs a file name, not an empty one"},
      {sbst_mutate("--tests 8 --cache '" + d.file("a cache") + "'"), 65, "holds ' ', in which Verilator's make cannot build"},
      {sbst_mutate(quoted(evil) + " --module m" + cache), 65, "a name Yosys cannot be given safely"},
      {sbst_mutate(d.file("self.v") + " --module m" + cache), 65, d.file("self.v") + " includes itself"},
      {sbst_mutate("--shard 1/4000000000 -o x"), 64, "N is at most 100,000"},
      {sbst_mutate("--shard 4294967297/4294967298 -o x"), 64, "N is at most 100,000"},
      {sbst_mutate("--merge " + d.file("share.txt") + " --html " + d.file("share.txt")), 64, "--html"},
      {sbst_mutate("--shard 1/1 -o " + d.file("out.txt") + " --html " + d.file("out.txt")), 64, "--html"},
      {sbst_mutate("--image " + d.file("x.elf") + " --shard 1/1 -o " + d.file("x.elf")), 64, "-o"},
      {sbst_mutate("-o " + d.file("y.txt")), 64, "it goes with --shard"},
      {sbst_mutate("--shard 3/2 -o x"), 64, "--shard K/N needs 1 <= K <= N"},
      {sbst_mutate("--shard 1/1000000 -o x"), 64, "--shard K/N: N is at most 100,000 (the cap on --mutants: a share a mutant), not '1/1000000'"},
      {sbst_mutate("--shard 1/2"), 64, "--shard writes the share's results to -o FILE"},
      {sbst_mutate("--sim icarus"), 64, "only verilator runs the lock-step checker"},
      {sbst_mutate("--merge"), 64, "--merge needs the shares' results files"},
      {sbst_mutate(d.file("absent.v") + " --module m" + cache), 65, d.file("absent.v")},
      {sbst_mutate("--merge " + d.file("junk.txt")), 65, d.file("junk.txt") + ": not a share's results"},
      {"PATH=" + d.file("bin") + " " + sbst_mutate("--tests 8" + cache), 69, "yosys not found (Debian package yosys)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cmd);
    const auto r = run(row.cmd);
    EXPECT_EQ(r.status, row.status) << r.err;
    EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  EXPECT_FALSE(fs::exists(d.file("PWNED"))) << "a name ran as a command";
  if (have("yosys") && have("verilator") && fs::exists(fs::path(SBST_BINARY).parent_path() / "lib" / "libsbst_cosim.a")) {
    const auto r = run(sbst_mutate("--mutations " + d.file("bad.txt") + " --tests 8" + cache));
    EXPECT_EQ(r.status, 65) << r.err;
    EXPECT_NE(r.err.find("unknown mutate option -colour"), std::string::npos) << r.err;
    // Bad RTL is bad input; a module with no clock says so, not the tools' errors about one.
    std::ofstream(d.file("comb.v")) << "module comb(input [3:0] a, input s, output [3:0] y); assign y = s ? a : ~a; endmodule\n";
    const Row tools[] = {
        {sbst_mutate(d.file("syntax.v") + " --module m" + cache), 65, "yosys cannot read the RTL: "},
        {sbst_mutate(d.file("comb.v") + " --module comb --bench " + (kRoot / "hdl/core/sbst_tb.v").string() + " --bench " + kCore + cache),
         65, "comb has no clock"},
    };
    for (const Row& row : tools) {
      SCOPED_TRACE(row.cmd);
      const auto t = run(row.cmd);
      EXPECT_EQ(t.status, row.status) << t.err;
      EXPECT_NE(t.err.find(row.says), std::string::npos) << t.err;
      EXPECT_EQ(std::count(t.err.begin(), t.err.end(), '\n'), 1) << t.err;
    }
  }
}

// The rows below run on the small campaign's cache: its build is there, and
// another cycle limit or image makes results of their own.
std::size_t entries(const std::string& cache) {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(cache + "/results", ec))
    if (e.is_regular_file() && e.path().filename().string().find(".sbst") == std::string::npos) ++n;
  return n;
}

TEST(MutateCampaign, OtherRandomProgramsRunNoMutantOnTheImageAgain) {
  SBST_REQUIRE_TOOLS();
  Small& s = small();
  ASSERT_EQ(s.status, 0) << s.err;
  std::string args = s.args();
  args.replace(args.find("--programs 4"), 12, "--programs 2");
  const auto r = run(sbst_mutate(args + " --json"));
  ASSERT_EQ(r.status, 0) << r.err;
  const Json doc = parse_json(r.out), small_doc = parse_json(s.json);
  EXPECT_EQ(doc["timing"]["runs"].n, 0) << "the image's results are kept apart from the programs'";
  EXPECT_EQ(doc["summary"]["killed"].n, small_doc["summary"]["killed"].n);
  EXPECT_EQ(doc["summary"]["survived"].n + doc["summary"]["not_distinguished"].n,
            small_doc["summary"]["survived"].n + small_doc["summary"]["not_distinguished"].n);
  EXPECT_NE(doc["programs_text"].s.find("2 random programs"), std::string::npos);
}

TEST(MutateCampaign, ASimulatorThatCannotStartIsAnErrorAndKeepsNothingWrong) {
  SBST_REQUIRE_TOOLS();
#if defined(__SANITIZE_ADDRESS__)
  // UBSan's vptr check reads the process's memory map, which needs the very
  // file descriptors this run is starved of: it then reports objects of every
  // type as "invalid vptr" and ends sbst, whatever sbst does.
  GTEST_SKIP() << "starving sbst of file descriptors starves the sanitizers' run-time too; the plain build runs this";
#endif
  Small& s = small();
  ASSERT_EQ(s.status, 0) << s.err;
  std::string args = s.args() + " --max-cycles 30000 --json";
  args.replace(args.find(" -j 4 "), 6, " ");
  const auto bad = run("ulimit -n 40; " + sbst_mutate(args + " -j 64"));
  EXPECT_EQ(bad.status, 70) << bad.err;
  EXPECT_NE(bad.err.find("could not be started"), std::string::npos) << bad.err;
  EXPECT_TRUE(bad.out.empty());
  const auto good = run(sbst_mutate(args + " -j 4"));
  ASSERT_EQ(good.status, 0) << good.err;
  const Json doc = parse_json(good.out);
  // Nothing the failed run kept says killed where a run would not.
  EXPECT_EQ(doc["summary"]["killed"].n, parse_json(s.json)["summary"]["killed"].n);
}

TEST(MutateCampaign, AGoodRunEntryChangedByHandIsMadeAgainNotBelieved) {
  SBST_REQUIRE_TOOLS();
  Small& s = small();
  ASSERT_EQ(s.status, 0) << s.err;
  std::size_t changed = 0;
  for (const auto& e : fs::recursive_directory_iterator(s.dir.file("cache") + "/results")) {
    if (!e.is_regular_file()) continue;
    std::string body = slurp(e.path().string());
    if (body.rfind("good2 ", 0) != 0) continue;
    std::ofstream(e.path()) << "good2 0 0" << body.substr(body.find('\n'));
    ++changed;
  }
  ASSERT_GT(changed, 0u);
  const auto r = run(sbst_mutate(s.args() + " --json"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(without_timing(r.out), without_timing(s.json)) << "the same limit and the same results";
}

TEST(MutateInterrupt, AnInterruptKeepsWhatRanAndTheRerunResumes) {
  SBST_REQUIRE_TOOLS();
  Small& s = small();
  ASSERT_EQ(s.status, 0) << s.err;
  const std::string cache = s.dir.file("cache");
  // The whole image, one job: long enough to be interrupted half-way.
  const std::string args = "--mutants 30 --seed 3 --programs 0 -j 1" + kSeedImage + " --cache '" + cache + "'";
  const std::size_t before = entries(cache);
  const auto r = run("( " + sbst_mutate(args) + " & pid=$!; while [ $(find '" + cache +
                     "/results' -type f | wc -l) -lt " + std::to_string(before + 4) +
                     " ]; do sleep 0.05; done; kill -INT $pid; wait $pid; echo status $? >&2 )");
  EXPECT_NE(r.err.find("status 130"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("sbst mutate: interrupted: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("results kept in " + cache + "; the same command resumes"), std::string::npos) << r.err;
  // The jobs are no part of a result: the rest runs side by side.
  std::string rest = args;
  rest.replace(rest.find(" -j 1 "), 6, " -j 4 ");
  const auto again = run(sbst_mutate(rest + " --json"));
  ASSERT_EQ(again.status, 0) << again.err;
  const Json doc = parse_json(again.out);
  EXPECT_GE(doc["timing"]["cached"].n, 2) << "what ran before the interrupt is not run again";
  EXPECT_LT(doc["timing"]["cached"].n, 30);
  EXPECT_EQ(doc["timing"]["cached"].n + doc["timing"]["runs"].n, 30);
}

}  // namespace

namespace {

// A campaign of its own for the cache's rows, on a copy of the small
// campaign's build: its build is changed under it.
struct Own {
  TempDir dir;
  std::string cache_args;
  Own() : cache_args("--tests 8 --mutants 30 --seed 3 --programs 1 -j 4" + kSeedImage + " --cache " + dir.file("cache")) {
    fx::builds_for(kRoot, {sbst_mutate(Small::campaign() + " --cache {cache}")}, dir.file("cache"));
  }
  const std::string& args() const { return cache_args; }
};

std::vector<fs::path> binaries(const std::string& cache) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(cache))
    if (e.is_regular_file() && e.path().filename() == "Vsbst_tb") out.push_back(e.path());
  return out;
}

}  // namespace

TEST(MutateCache, ATruncatedSimulationIsBuiltAgainNotRun) {
  SBST_REQUIRE_TOOLS();
  Own c;
  const auto first = run(sbst_mutate(c.args() + " --json"));
  ASSERT_EQ(first.status, 0) << first.err;
  const auto bins = binaries(c.dir.file("cache"));
  ASSERT_EQ(bins.size(), 2u);
  // The kernel may hold a finished program's file busy for a moment after it is reaped.
  for (const auto& b : bins) {
    std::error_code ec;
    for (int i = 0; i < 100; ++i) {
      fs::resize_file(b, 0, ec);
      if (!ec) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(ec) << b << ": " << ec.message();
  }
  // Another limit: the mutants run again, on the build.
  const auto again = run(sbst_mutate(c.args() + " --max-cycles 40000 --json"));
  ASSERT_EQ(again.status, 0) << again.err;
  const Json a = parse_json(again.out), f = parse_json(first.out);
  EXPECT_EQ(a["timing"]["batches"].n, 1) << "the cut binaries were seen and built again";
  EXPECT_EQ(a["summary"]["killed"].n, f["summary"]["killed"].n) << again.out;
  for (const auto& b : binaries(c.dir.file("cache"))) EXPECT_GT(fs::file_size(b), 0u);
}

TEST(MutateCacheKey, AChangedCheckerLibraryOfTheSameSizeIsAnotherCampaign) {
  SBST_REQUIRE_TOOLS();
  Own c;
  const auto first = run(sbst_mutate(c.args() + " --json"));
  ASSERT_EQ(first.status, 0) << first.err;
  // The library's bytes changed, its size not: a member's date in the archive's header.
  const std::string lib = c.dir.file("libsbst_cosim.a");
  fs::copy_file(fs::path(SBST_BINARY).parent_path() / "lib" / "libsbst_cosim.a", lib);
  {
    std::fstream f(lib, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(8 + 16);  // "!<arch>\n", the first member's name: its date
    f.write("1", 1);
  }
  ASSERT_EQ(fs::file_size(lib), fs::file_size(fs::path(SBST_BINARY).parent_path() / "lib" / "libsbst_cosim.a"));
  const auto again = run(sbst_mutate(c.args() + " --cosim-lib " + lib +
                                     (default_ldflags().empty() ? "" : " --ldflags '" + default_ldflags() + "'") + " --json"));
  ASSERT_EQ(again.status, 0) << again.err;
  const Json a = parse_json(again.out);
  EXPECT_EQ(a["timing"]["cached"].n, 0) << "no result of the old library is served";
  EXPECT_EQ(a["timing"]["batches"].n, 1);
}

TEST(MutateBench, AGoodDesignThatRetiresNothingStopsAtOnce) {
  SBST_REQUIRE_TOOLS();
  TempDir d;
  // The kit's bench, its retire valid cut off the core: nothing ever retires.
  std::string attach = slurp((kRoot / "hdl/core/attach_direct.vh").string());
  const std::size_t at = attach.find(".ret_valid(ret_valid)");
  ASSERT_NE(at, std::string::npos);
  attach.replace(at, 21, ".ret_valid()");
  const fs::path bench = fx::fixed_files({{"sbst_tb.v", slurp((kRoot / "hdl/core/sbst_tb.v").string())},
                                          {"attach_direct.vh", attach + "  assign ret_valid = 1'b0;\n"}});
  const auto r = run(sbst_mutate(with_builds("--bench " + (bench / "sbst_tb.v").string() + " --tests 8 --mutants 3 -j 2" + kSeedImage, d)));
  EXPECT_EQ(r.status, 65) << r.err;
  EXPECT_NE(r.err.find("the good design retired nothing in its first 20,000 cycles"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST(MutateBenchModule, ABenchThatNeverInstantiatesTheModuleStopsTheCampaign) {
  SBST_REQUIRE_TOOLS();
  TempDir d;
  // A clocked module of its own, never instantiated by the kit's bench.
  const std::string lonely =
      (fx::fixed_files({{"lonely.v", "module lonely(input clk, input a, output reg q); always @(posedge clk) q <= a; endmodule\n"}}) /
       "lonely.v")
          .string();
  const auto r = run(sbst_mutate(with_builds(lonely + " --module lonely --bench " + (kRoot / "hdl/core/sbst_tb.v").string() +
                                                 " --bench " + kCore + " --tests 8 --mutants 3 -j 2" + kSeedImage,
                                             d)));
  EXPECT_EQ(r.status, 65) << r.err;
  EXPECT_NE(r.err.find("the bench sbst_tb never instantiates lonely"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_TRUE(r.out.empty());
}

namespace {

// The kit's core behind a top of another designer's with a parameter, whose
// parameterised submodule inverts the data bus unless the bench's instance
// sets LANES to 4: the campaign passes the image only with the bench's value.
struct ParamCore {
  fs::path src;
  std::string cpu, pipe;
  ParamCore() {
    std::string pipe_text, top = "module cpu #(parameter LANES = 1) (\n", conns;
    std::ifstream in(kCore);
    bool header = false;
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("module sbst_core (", 0) == 0) {
        pipe_text += "module cpu_pipe (\n";
        header = true;
        continue;
      }
      pipe_text += l + "\n";
      if (!header) continue;
      if (l.rfind(");", 0) == 0) {
        header = false;
        continue;
      }
      top += l + "\n";
      std::istringstream ls(l.substr(0, l.find("//")));
      std::string dir, w, last;
      ls >> dir;
      if (dir != "input" && dir != "output") continue;
      while (ls >> w) last = w;
      if (!last.empty() && last.back() == ',') last.pop_back();
      conns += std::string(conns.empty() ? "" : ", ") + "." + last + "(" + (last == "d_rdata" ? "rdata" : last) + ")";
    }
    top += ");\n  wire [31:0] rdata;\n  lane_pass #(.W(32), .INVERT(LANES != 4)) u_lanes (.a(d_rdata), .y(rdata));\n"
           "  cpu_pipe pipe (" + conns + ");\nendmodule\n\n"
           "module lane_pass #(parameter W = 8, parameter INVERT = 1) (input [W-1:0] a, output [W-1:0] y);\n"
           "  assign y = INVERT ? ~a : a;\nendmodule\n";
    src = fx::fixed_files({{"cpu.v", top}, {"cpu_pipe.v", pipe_text}});
    cpu = (src / "cpu.v").string();
    pipe = (src / "cpu_pipe.v").string();
  }
  // The kit's bench with the core attached in place as `instance`.
  static std::string bench(const std::string& instance) {
    std::string tb;
    std::ifstream in(kRoot / "hdl" / "core" / "sbst_tb.v");
    for (std::string l; std::getline(in, l);) {
      if (l.find("`include \"attach_direct.vh\"") != std::string::npos) l = slurp((kRoot / "hdl" / "core" / "attach_direct.vh").string());
      const std::size_t at = l.find("sbst_core core (");
      if (at != std::string::npos) l.replace(at, 16, instance);
      tb += l + "\n";
    }
    return (fx::fixed_files({{"sbst_tb.v", tb}}) / "sbst_tb.v").string();
  }
  std::string args(const std::string& instance) const {
    return cpu + " " + pipe + " --module cpu --bench " + bench(instance) + " --tests 8 --mutants 4 --seed 2 --programs 0 -j 2" + kSeedImage;
  }
};

TEST(MutateParameters, AnInstanceWithOverridesRunsOnANetlistBuiltWithThem) {
  SBST_REQUIRE_TOOLS();
  const ParamCore core;
  struct Row {
    std::string instance;
    int status;
    std::string says;  // on standard error; empty: the campaign ran
  };
  const Row rows[] = {
      {"cpu #(.LANES(4)) u_cpu (", 0, ""},
      // Without it the module has its own value: the data bus inverted.
      {"cpu u_cpu (", 65, "the good design does not pass the image"},
      {"cpu #(4) u_cpu (", 65, "the bench sets a parameter of cpu by its place ('4')"},
      {"cpu #(.LANES(FOUR)) u_cpu (", 65, "the bench sets cpu's parameter LANES to 'FOUR', which is no literal"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.instance);
    TempDir d;
    // A build is kept even where the good run after it fails: every row's is shared.
    const auto r = run(sbst_mutate(with_builds(core.args(row.instance), d) + " --json"));
    EXPECT_EQ(r.status, row.status) << r.err;
    if (row.status) {
      EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      continue;
    }
    const Json doc = parse_json(r.out);
    EXPECT_EQ(doc["summary"]["mutants"].n, 4);
    EXPECT_GT(doc["good_cycles"].n, 1000);
  }
  // The formal stage would check the module at its own values: refused, not run on them.
  TempDir d;
  const auto r = run(sbst_mutate(core.args("cpu #(.LANES(4)) u_cpu (") + " --prove --cache " + d.file("cache")));
  EXPECT_EQ(r.status, 65) << r.err;
  EXPECT_NE(r.err.find("--prove with a bench that sets parameters of cpu"), std::string::npos) << r.err;
}

}  // namespace
