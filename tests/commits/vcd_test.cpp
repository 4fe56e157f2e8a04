// The waveform: read back as a second tool reads it, its value changes give
// the trace clock by clock; vcd2fst converts it without a word of complaint.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "commits/vcd.hpp"
#include "support/commits.hpp"
#include "support/tools.hpp"

namespace sbst {
namespace {

// A minimal VCD reader: the value of every signal at each rising clock edge.
struct Wave {
  std::map<std::string, std::string> names;       // id -> name
  std::vector<std::map<std::string, std::uint64_t>> cycles;  // by name, at each clk = 1
  std::vector<std::uint64_t> times;                          // of each rising edge
};

Wave read_vcd(const std::string& text) {
  Wave w;
  std::istringstream in(text);
  std::string tok;
  std::map<std::string, std::uint64_t> now;
  bool defs = true;
  std::uint64_t time = 0;
  auto set = [&](const std::string& id, std::uint64_t v) {
    const std::string& name = w.names.at(id);
    now[name] = v;
    if (name == "clk" && v == 1) {
      w.cycles.push_back(now);
      w.times.push_back(time);
    }
  };
  // Values inside one timestamp take effect together: collect, then apply clk last.
  std::vector<std::pair<std::string, std::uint64_t>> pending;
  auto flush = [&] {
    std::optional<std::uint64_t> clk;
    for (auto& [id, v] : pending)
      if (w.names.at(id) == "clk") clk = v;
      else now[w.names.at(id)] = v;
    if (clk) set("!", *clk);
    pending.clear();
  };
  while (in >> tok) {
    if (defs) {
      if (tok == "$var") {
        std::string type, width, id, name;
        in >> type >> width >> id >> name;
        w.names[id] = name;
      }
      if (tok == "$enddefinitions") defs = false;
      continue;
    }
    if (tok[0] == '#') {
      flush();
      time = std::stoull(tok.substr(1));
      continue;
    }
    if (tok == "$dumpvars" || tok == "$end") continue;
    if (tok[0] == 'b') {
      std::string id;
      in >> id;
      pending.push_back({id, std::stoull(tok.substr(1), nullptr, 2)});
    } else {
      pending.push_back({tok.substr(1), static_cast<std::uint64_t>(tok[0] - '0')});
    }
  }
  flush();
  return w;
}

std::string vcd_of(const std::vector<cosim::Retired>& rs) {
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  {
    cosim::VcdWriter v(f);
    for (const auto& c : rs) v.commit(c);
    v.finish();
  }
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

TEST(Vcd, ValueChangesEqualTheTrace) {
  const auto& rs = testutil::good_run();
  const std::vector<cosim::Retired> head(rs.begin(), rs.begin() + 3000);
  const Wave w = read_vcd(vcd_of(head));
  ASSERT_EQ(w.cycles.size(), head.size());
  std::uint32_t progress = 0;
  for (std::size_t i = 0; i < head.size(); ++i) {
    const auto& c = head[i];
    const auto& s = w.cycles[i];
    ASSERT_EQ(s.at("retired"), c.ordinal) << i;
    ASSERT_EQ(s.at("pc"), c.pc) << i;
    ASSERT_EQ(s.at("insn"), c.word) << i;
    ASSERT_EQ(s.at("rd_we"), c.rd ? 1u : 0u) << i;
    if (c.rd) {
      ASSERT_EQ(s.at("rd_addr"), c.rd) << i;
      ASSERT_EQ(s.at("rd_wdata"), c.value) << i;
    }
    ASSERT_EQ(s.at("mem_we"), c.mem == core::Commit::Mem::Store ? 1u : 0u) << i;
    ASSERT_EQ(s.at("mem_re"), c.mem == core::Commit::Mem::Load ? 1u : 0u) << i;
    if (c.mem != core::Commit::Mem::None) {
      ASSERT_EQ(s.at("mem_addr"), c.addr) << i;
      ASSERT_EQ(s.at("mem_data"), c.data) << i;
    }
    if (c.mem == core::Commit::Mem::Store && c.addr == 0xFFFFF010u) progress = c.data;
    ASSERT_EQ(s.at("progress_reg"), progress) << i;
  }
  EXPECT_EQ(progress, 0x01000001u);  // test 1 has finished by then
  EXPECT_EQ(w.cycles.back().at("indicator_b_reg"), 2u);
}

// A waveform of part of a run (trace --vcd --from N) keeps the run's own
// time: the instruction retired k-th rises at (k - 1) * 10 ns, as in the
// waveform of the whole run.
TEST(Vcd, PartOfARunKeepsTheRunsTime) {
  const auto& rs = testutil::good_run();
  const std::vector<cosim::Retired> part(rs.begin() + 2000, rs.begin() + 2100);
  const Wave w = read_vcd(vcd_of(part));
  ASSERT_EQ(w.times.size(), part.size());
  for (std::size_t i = 0; i < part.size(); ++i) ASSERT_EQ(w.times[i], (part[i].ordinal - 1) * 10) << i;
  EXPECT_EQ(w.times.front(), 20000u);
  const Wave whole = read_vcd(vcd_of(std::vector<cosim::Retired>(rs.begin(), rs.begin() + 2100)));
  EXPECT_EQ(whole.times[2000], w.times.front());
}

TEST(Vcd, Vcd2fstConvertsItWithoutAWarning) {
  testutil::TempDir dir;
  const auto r = testutil::run(testutil::sbst() + " trace --to 20000 -o " + dir.file("t.txt") + " --vcd " + dir.file("ref.vcd"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string vcd = testutil::slurp(dir.file("ref.vcd"));
  ASSERT_NE(vcd.find("$enddefinitions"), std::string::npos);
  const auto conv = testutil::run("command -v vcd2fst");
  if (conv.status != 0) GTEST_SKIP() << tools::needs("vcd2fst");
  const auto c = testutil::run("vcd2fst " + dir.file("ref.vcd") + " " + dir.file("ref.fst"));
  EXPECT_EQ(c.status, 0) << c.err;
  std::string said = c.out + c.err;
  for (char& ch : said) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_EQ(said.find("warn"), std::string::npos) << c.out << c.err;
  EXPECT_EQ(said.find("error"), std::string::npos) << c.out << c.err;
  EXPECT_GT(testutil::slurp(dir.file("ref.fst")).size(), 100u);
}

}  // namespace
}  // namespace sbst
