// The kit's bench names each test as the image's test table does: its
// verdict lines ("test 8 (slt) failed") say what sbst run says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "image/include/tests.hpp"

namespace {

TEST(BenchNames, AreTheTestTablesNames) {
  const auto root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  std::ifstream f(root / "hdl/core/sbst_tb.v");
  ASSERT_TRUE(f) << "hdl/core/sbst_tb.v";
  std::stringstream text;
  text << f.rdbuf();
  const std::string v = text.str();
  std::map<int, std::string> bench;
  const std::regex row("8'd([0-9]+): test_name = \"([a-z_]+)\";");
  for (auto it = std::sregex_iterator(v.begin(), v.end(), row); it != std::sregex_iterator(); ++it)
    bench[std::stoi((*it)[1])] = (*it)[2];
  std::map<int, std::string> table;
  for (const auto& t : sbst::image::kTests) table[t.number] = std::string(t.mnemonic);
  EXPECT_EQ(bench, table);
}

}  // namespace
