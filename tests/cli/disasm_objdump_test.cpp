// sbst disasm beside GNU objdump on the same ELF: the symbol after every
// branch and jump target, and the address window of --start-address and
// --stop-address, line for line.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "support/process.hpp"
#include "support/tools.hpp"

namespace disasm_objdump {

using namespace sbst;
using testutil::run;

const std::string kSbst = SBST_BINARY;

struct Line {
  std::string symbol;  // " <name+0xoff>" after the target, or ""
  std::string word;
};

// address -> what follows a listed word, from either tool's text; zero runs
// objdump leaves out are simply absent.
std::map<std::string, Line> words_of(const std::string& text, bool objdump) {
  static const std::regex objdump_line(R"(^([0-9a-f]{8}):\t([0-9a-f]{8}) \t(.*)$)");
  static const std::regex sbst_line(R"(^([0-9a-f]{8}):\t([0-9a-f]{8})\t(.*)$)");
  static const std::regex symbol(R"(( <[^>]+>)$)");
  std::map<std::string, Line> out;
  std::istringstream in(text);
  std::smatch m;
  for (std::string l; std::getline(in, l);) {
    if (!std::regex_match(l, m, objdump ? objdump_line : sbst_line)) continue;
    std::string rest = m[3];
    if (const auto note = rest.find("  <- "); note != std::string::npos) rest.erase(note);
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    std::smatch s;
    out[m[1]] = {std::regex_search(rest, s, symbol) ? std::string(s[1]) : std::string(), m[2]};
  }
  return out;
}

class DisasmObjdump : public ::testing::Test {
 protected:
  void SetUp() override {
    SBST_REQUIRE_TOOL("mipsel-linux-gnu-objdump");
    ASSERT_EQ(run(kSbst + " build -q -o " + elf()).status, 0);
  }
  std::string elf() const { return dir_.file("boot.elf"); }
  std::map<std::string, Line> objdump(const std::string& args) const {
    const auto r = run(tools::path("mipsel-linux-gnu-objdump") + " -d " + args + " " + elf());
    EXPECT_EQ(r.status, 0) << r.err;
    return words_of(r.out, true);
  }
  std::map<std::string, Line> sbst(const std::string& args) const {
    const auto r = run(kSbst + " disasm " + elf() + " " + args);
    EXPECT_EQ(r.status, 0) << r.err;
    return words_of(r.out, false);
  }
  testutil::TempDir dir_;
};

TEST_F(DisasmObjdump, EveryTargetNamesTheSymbolObjdumpNames) {
  const auto theirs = objdump(""), ours = sbst("");
  ASSERT_GT(theirs.size(), 100000u);
  std::size_t targets = 0, offsets = 0;
  for (const auto& [addr, line] : theirs) {
    const auto it = ours.find(addr);
    ASSERT_NE(it, ours.end()) << "sbst does not list " << addr;
    EXPECT_EQ(it->second.symbol, line.symbol) << "at " << addr;
    targets += !line.symbol.empty();
    offsets += line.symbol.find('+') != std::string::npos;
  }
  // Both kinds occur: a target at a symbol and one past it.
  EXPECT_GT(targets, 4000u);
  EXPECT_GT(offsets, 100u);
  // And sbst names a symbol nowhere objdump does not (its extra lines are zero words).
  for (const auto& [addr, line] : ours)
    if (!theirs.count(addr)) {
      EXPECT_EQ(line.word + line.symbol, "00000000") << "at " << addr;
    }
}

TEST_F(DisasmObjdump, AnAddressWindowListsWhatObjdumpsLists) {
  struct Row {
    std::string start, stop;
  };
  for (const Row& r : {Row{"0xbfc000f8", "0xbfc00110"}, Row{"0xbfc00104", "0xbfc0010c"}, Row{"0xbfc6723c", "0xbfd00000"},
                       Row{"0xbfc00000", "0xbfc00004"}}) {
    const std::string args = "--start-address=" + r.start + " --stop-address=" + r.stop;
    const auto theirs = objdump(args), ours = sbst(args);
    ASSERT_FALSE(theirs.empty()) << args;
    std::map<std::string, std::string> a, b;
    for (const auto& [addr, line] : theirs) a[addr] = line.word + line.symbol;
    for (const auto& [addr, line] : ours)
      if (theirs.count(addr) || line.word != "00000000") b[addr] = line.word + line.symbol;
    EXPECT_EQ(b, a) << args;
  }
  // A start inside a word lists from the next word (objdump would cut the word in two).
  const auto inside = sbst("--start-address 0xbfc00102 --stop-address 0xbfc0010c");
  EXPECT_EQ(inside.size(), 2u);
  EXPECT_TRUE(inside.count("bfc00104") && inside.count("bfc00108"));
  const auto empty = run(kSbst + " disasm " + elf() + " --start-address 0x10 --stop-address 0x20");
  EXPECT_EQ(empty.status, 64);
  EXPECT_NE(empty.err.find("holds no word from 0x00000010 to below 0x00000020"), std::string::npos) << empty.err;
  const auto reversed = run(kSbst + " disasm " + elf() + " --start-address 0xbfc00010 --stop-address 0xbfc00010");
  EXPECT_EQ(reversed.status, 64);
  EXPECT_NE(reversed.err.find("--stop-address must lie above --start-address"), std::string::npos) << reversed.err;
}

}  // namespace disasm_objdump
