// sbst faults where the system is short of threads or memory: a tasks limit
// (RLIMIT_NPROC, which binds an unprivileged user only) and an address-space
// limit. The campaign runs on what it gets and reports the same, or stops
// with one line and exit 70; it never aborts. And an --html page that cannot
// be written is found before the campaign runs.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/process.hpp"

namespace limits_test {

using sbst::testutil::slurp;
using sbst::testutil::TempDir;

const std::string kSbstPath = SBST_BINARY;
constexpr uid_t kNobody = 65534;

struct Outcome {
  bool exited = false;
  int status = -1;  // exit status, or the signal
  std::string out, err;
  std::string skip;  // why the limit could not be set
};

// Runs sbst with args in a child that first calls `limit` (which returns ""
// or why it could not); standard output and error go to files opened before
// the limit, so that a child that drops its privileges still writes them.
// program: the sbst to run (a copy where the unprivileged user can reach it).
Outcome run_limited(const std::vector<std::string>& args, const std::function<std::string()>& limit,
                    const std::string& program = kSbstPath) {
  TempDir d;
  const std::string out = d.file("out"), err = d.file("err"), why = d.file("why");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int w = ::open(why.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string reason = limit();
    if (!reason.empty()) {
      [[maybe_unused]] const auto n = ::write(w, reason.data(), reason.size());
      ::_exit(99);
    }
    ::dup2(o, 1);
    ::dup2(e, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  Outcome r;
  r.exited = WIFEXITED(raw);
  r.status = r.exited ? WEXITSTATUS(raw) : WTERMSIG(raw);
  r.out = slurp(out);
  r.err = slurp(err);
  if (r.exited && r.status == 99) r.skip = slurp(why);
  return r;
}

int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// An unprivileged user's process: root becomes nobody (root's own tasks are
// not limited).
std::string unprivileged() {
  if (::geteuid() != 0) return "";
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
    return "cannot become the unprivileged user nobody (uid 65534)";
  return "";
}

const std::vector<std::string> kCampaign = {"faults", "--jobs", "6", "--filter", "as:*", "--json"};

std::string reference() {
  static const std::string json = sbst::testutil::run(kSbstPath + " faults --jobs 6 --filter 'as:*' --json").out;
  return json;
}

TEST(FaultsLimits, ATasksLimitRunsTheCampaignOnTheThreadsItGot) {
  ASSERT_FALSE(reference().empty());
  // Binary and folders must be reachable for nobody; the build folder normally is.
  const Outcome r = run_limited(kCampaign, [] {
    if (std::string why = unprivileged(); !why.empty()) return why;
#if defined(__SANITIZE_ADDRESS__)
    // LeakSanitizer needs a thread of its own at exit, which this limit refuses.
    const char* old = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", (std::string(old ? old : "") + ":detect_leaks=0").c_str(), 1);
#endif
    // This process alone: not one more thread.
    const rlimit one{1, 1};
    if (::setrlimit(RLIMIT_NPROC, &one) != 0) return std::string("setrlimit(RLIMIT_NPROC) failed");
    return std::string();
  });
  if (!r.skip.empty()) GTEST_SKIP() << "needs a tasks limit on an unprivileged user: " << r.skip;
  if (r.exited && r.status == 127) GTEST_SKIP() << "needs the unprivileged user nobody to run " << kSbstPath << ", which it may not here";
  ASSERT_TRUE(r.exited) << "killed by signal " << r.status << ": " << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "sbst faults: the system gave 1 of the 6 workers asked for (Resource temporarily unavailable): ran "
                   "on 1\n");
  EXPECT_EQ(r.out, reference());
}

TEST(FaultsLimits, AnAddressSpaceLimitEndsInTheReportOrInOneLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit this test sets";
#else
  ASSERT_FALSE(reference().empty());
  int complete = 0, stopped = 0;
  for (const rlim_t mib : {16, 48, 96, 160, 200, 256, 400}) {
    const Outcome r = run_limited(kCampaign, [mib] {
      const rlimit as{mib << 20, mib << 20};
      return ::setrlimit(RLIMIT_AS, &as) == 0 ? std::string() : std::string("setrlimit(RLIMIT_AS) failed");
    });
    if (!r.skip.empty()) GTEST_SKIP() << "needs an address-space limit: " << r.skip;
    ASSERT_TRUE(r.exited) << mib << " MiB: killed by signal " << r.status << ": " << r.err;
    if (r.status == 0) {
      ++complete;
      EXPECT_EQ(r.out, reference()) << mib << " MiB";
      EXPECT_LE(lines(r.err), 1) << mib << " MiB: " << r.err;
    } else {
      ++stopped;
      EXPECT_EQ(r.status, 70) << mib << " MiB: " << r.err;
      EXPECT_EQ(r.err, "sbst faults: internal error: out of memory\n") << mib << " MiB";
    }
  }
  // Far too little memory stops it, enough lets it finish.
  EXPECT_GT(stopped, 0);
  EXPECT_GT(complete, 0);
#endif
}

// The page is opened before the campaign: a name that cannot be written
// fails at once, before the report (which would otherwise be printed).
TEST(FaultsLimits, AnHtmlPageThatCannotBeWrittenIsFoundBeforeTheCampaign) {
  TempDir d;
  std::filesystem::create_directory(d.file("dir"));
  struct Row {
    std::string html, says;
  };
  for (const Row& row : {Row{d.file("no/such/dir/p.html"), d.file("no/such/dir/p.html") + ": cannot write: No such file or directory"},
                         Row{d.file("dir"), d.file("dir") + ": is a directory"}}) {
    const auto r = sbst::testutil::run(kSbstPath + " faults --filter 'as:*' --html " + row.html);
    EXPECT_EQ(r.status, 73) << row.html;
    EXPECT_EQ(r.err, "sbst faults: " + row.says + "\n");
    EXPECT_EQ(r.out, "") << "the campaign ran first";
  }
  // A folder an unprivileged user may not write into. The user runs a copy
  // of sbst in the temporary folder: the build's own may lie where only root
  // can enter (a clone in root's 0700 home).
  std::filesystem::create_directory(d.file("ro"));
  ::chmod(d.path().c_str(), 0755);
  ::chmod(d.file("ro").c_str(), 0555);
  const std::string sbst = d.file("sbst");
  std::filesystem::copy_file(kSbstPath, sbst);
  ::chmod(sbst.c_str(), 0755);
  const Outcome r = run_limited({"faults", "--filter", "as:*", "--html", d.file("ro/p.html")}, unprivileged, sbst);
  if (!r.skip.empty()) GTEST_SKIP() << "the read-only folder needs an unprivileged user: " << r.skip;
  if (r.exited && r.status == 127)
    GTEST_SKIP() << "the unprivileged user nobody cannot run " << sbst << " (a temporary folder it cannot enter)";
  EXPECT_EQ(r.status, 73) << r.err;
  EXPECT_EQ(r.err, "sbst faults: " + d.file("ro/p.html") + ": cannot write: Permission denied\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace limits_test
