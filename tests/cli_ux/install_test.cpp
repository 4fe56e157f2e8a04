// Installing into a fresh prefix puts sbst, its man page and its completion
// where the usual tools find them, and each works from there.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_ux.hpp"
#include "support/tools.hpp"

namespace {

using namespace sbst::cli_ux;
using sbst::testutil::run;

TEST(Install, PutsSbstItsManPageAndItsCompletionUnderThePrefix) {
  sbst::testutil::TempDir prefix;
  const std::string p = prefix.path().string();
  const auto inst = run(std::string(SBST_CMAKE) + " --install " + kBuildDir + " --prefix " + p);
  ASSERT_EQ(inst.status, 0) << inst.out << inst.err;
  for (const char* f :
       {"bin/sbst", "share/man/man1/sbst.1", "share/bash-completion/completions/sbst", "share/zsh/site-functions/_sbst"})
    EXPECT_TRUE(std::filesystem::is_regular_file(p + "/" + f)) << f;

  // The installed binary builds and runs the image.
  const auto r = run(p + "/bin/sbst run");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("verdict   PASSED: all 20 tests passed"), std::string::npos) << r.out;

  // man reads the installed page, by path and by name under the prefix.
  if (run("command -v man").status == 0) {
    auto m = run("MANWIDTH=80 man -l " + p + "/share/man/man1/sbst.1");
    EXPECT_EQ(m.status, 0);
    EXPECT_EQ(m.err, "");
    EXPECT_NE(m.out.find("sbst run [IMAGE]"), std::string::npos);
    m = run("MANWIDTH=80 MANPATH=" + p + "/share/man man sbst");
    EXPECT_EQ(m.status, 0) << m.err;
    EXPECT_NE(m.out.find("EXIT STATUS"), std::string::npos);
  }

  // bash-completion finds the installed script under the prefix's share/ (as
  // it finds /usr/local/share's by default), and it completes the options and
  // asks the installed sbst for the faults.
  if (run("command -v bash").status != 0) GTEST_SKIP() << sbst::tools::needs("bash");
  const std::string loader = "/usr/share/bash-completion/bash_completion";
  if (!std::filesystem::exists(loader)) GTEST_SKIP() << sbst::tools::needs("bash-completion");
  sbst::testutil::TempDir d;
  const std::string driver = d.file("driver.sh");
  {
    std::ofstream f(driver);
    f << "source " << loader << "\n"
         "__load_completion sbst || exit 9\n"
         "COMP_LINE=$1\nCOMP_POINT=${#COMP_LINE}\n"
         "_sbst\n"
         "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  }
  for (const auto& [line, want] : std::vector<std::pair<std::string, std::string>>{
           {"sbst run --fa", "--fault\n"}, {"sbst run --fault slt-uns", "slt-unsigned\n"}}) {
    const auto c = run("PATH=" + p + "/bin:/usr/bin:/bin HOME=" + d.path().string() +
                       " XDG_DATA_DIRS=" + p + "/share bash --norc --noprofile " + driver + " '" + line + "'");
    EXPECT_EQ(c.status, 0) << line << ": " << c.err;
    EXPECT_EQ(c.out, want) << line;
  }
}

}  // namespace
