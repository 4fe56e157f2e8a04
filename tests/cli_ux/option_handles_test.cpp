// Options are looked up through their table: a handle names a row of the
// command's own table, made when the program compiles, so a lookup by a
// name the table lacks does not build instead of never firing; a handle of
// another table is refused when it is used.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/options.hpp"
#include "tests/support/process.hpp"

namespace {

namespace takes = sbst::cli::takes;

using sbst::cli::Opt;
using sbst::cli::Option;
using sbst::cli::option;

constexpr Option kTable[] = {
    {"--seed", "", "N", takes::number, "seed"},
    {"--json", "", "", takes::nothing, "as JSON"},
    {"--fault", "", "NAME", takes::words("faults"), "a fault", true},
};
constexpr Opt kSeed = option(kTable, "--seed");
constexpr Opt kJson = option(kTable, "--json");
constexpr Opt kFault = option(kTable, "--fault");

constexpr Option kOtherTable[] = {{"--seed", "", "N", takes::number, "another command's seed"}};
constexpr Opt kOtherSeed = option(kOtherTable, "--seed");

sbst::cli::Parsed parsed(std::vector<std::string> args) {
  args.insert(args.begin(), {"sbst", "cmd"});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return sbst::cli::parse(kTable, static_cast<int>(args.size()), argv.data(), 2);
}

TEST(OptionHandles, FindTheirRowsValuesAndLabels) {
  static_assert(&kSeed.row() == &kTable[0] && &kFault.row() == &kTable[2]);
  const auto p = parsed({"--seed", "0x10", "--fault", "a", "--fault=b"});
  EXPECT_TRUE(p.has(kSeed));
  EXPECT_FALSE(p.has(kJson));
  EXPECT_EQ(p.get(kSeed), "0x10");
  EXPECT_EQ(p.get(kJson, "none"), "none");
  EXPECT_EQ(p.all(kFault), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(sbst::cli::parse_u64(p, kSeed), 16u);
  // The number parsers name the option from its row.
  try {
    sbst::cli::parse_u64(parsed({"--seed", "x1"}), kSeed);
    ADD_FAILURE() << "x1 was read as a number";
  } catch (const sbst::cli::UsageError& e) {
    EXPECT_EQ(std::string(e.what()), "option '--seed': 'x1' is not a number");
  }
}

TEST(OptionHandles, OfAnotherTableAreRefused) {
  const auto p = parsed({"--seed", "3"});
  EXPECT_THROW((void)p.has(kOtherSeed), std::logic_error);
  EXPECT_THROW((void)p.get(kOtherSeed), std::logic_error);
  EXPECT_THROW((void)sbst::cli::Parsed{}.has(kSeed), std::logic_error);
}

// The same few lines twice, with the name the table has and with a typo.
TEST(OptionHandles, ANameTheTableLacksDoesNotCompile) {
  const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  sbst::testutil::TempDir dir;
  auto attempt = [&](const std::string& name) {
    const std::string src = dir.file(name.substr(2) + ".cpp");
    std::ofstream(src) << "#include \"cli/options.hpp\"\n"
                          "constexpr sbst::cli::Option kTable[] = {{\"--seed\", \"\", \"N\", sbst::cli::takes::number, \"seed\"}};\n"
                          "constexpr sbst::cli::Opt kSeed = sbst::cli::option(kTable, \""
                       << name << "\");\n";
    return sbst::testutil::run(std::string(SBST_CXX) + " -std=c++20 -fsyntax-only -I " + root.string() + " " + src);
  };
  const auto good = attempt("--seed");
  EXPECT_EQ(good.status, 0) << good.err;
  const auto typo = attempt("--sede");
  EXPECT_NE(typo.status, 0);
  EXPECT_NE(typo.err.find("no_such_option_in_the_table"), std::string::npos) << typo.err;
}

}  // namespace
