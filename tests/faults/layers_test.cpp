// The layers: every include between the source folders points down, and
// faults/ sits on core/ and isa/ alone (scripts/layers.sh prints the graph).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/process.hpp"

namespace {

const std::filesystem::path kRoot = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
const std::string kScript = (kRoot / "scripts" / "layers.sh").string();

TEST(Layers, EveryIncludeOfTheTreePointsDown) {
  const auto r = sbst::testutil::run(kScript);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\ncore -> isa\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nfaults -> core isa util\n"), std::string::npos) << r.out;
}

TEST(Layers, AnUpwardIncludeIsNamed) {
  sbst::testutil::TempDir dir;
  for (const char* d : {"core", "run", "isa"}) std::filesystem::create_directories(dir.path() / d);
  std::ofstream(dir.file("isa/isa.hpp")) << "#pragma once\n";
  std::ofstream(dir.file("run/machine.hpp")) << "#include \"core/core.hpp\"\n";
  std::ofstream(dir.file("core/core.hpp")) << "#include \"isa/isa.hpp\"\n#include \"run/machine.hpp\"\n";
  const auto r = sbst::testutil::run(kScript + " " + dir.path().string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("core/ includes run/"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("core/core.hpp:2:"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("run -> core\n"), std::string::npos) << r.out;
}

}  // namespace
