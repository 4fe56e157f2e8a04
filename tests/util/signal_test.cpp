// A write ended by a signal leaves no temporary behind: a child writes a set
// whose last target is a FIFO nobody reads, so that it waits with its
// temporary on disk until the signal comes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/util/fs_support.hpp"
#include "util/file.hpp"

namespace sbst {
namespace {

using testutil::names_in;
using testutil::TempDir;
using Names = std::vector<std::string>;

int temporaries(const std::string& dir) {
  int n = 0;
  for (const auto& name : names_in(dir)) n += name.rfind(".sbst", 0) == 0;
  return n;
}

TEST(WriteSignals, AnEndingSignalRemovesTheTemporaries) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir d;
    const std::string dir = d.path().string();
    testutil::make_file(d.file("boot.elf"), "old");
    ASSERT_EQ(::mkfifo(d.file("fifo").c_str(), 0600), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      try {
        util::write_files_atomic(std::vector<util::OutputFile>{
            {d.file("boot.elf"), "new"}, {d.file("boot.bin"), "new"}, {d.file("fifo"), "to nobody"}});
      } catch (...) {
      }
      ::_exit(3);  // not reached: the write waits for a reader of the FIFO
    }
    bool waiting = false;
    for (int i = 0; i < 1000 && !waiting; ++i) {
      // Both temporaries written: the child is opening the FIFO.
      waiting = temporaries(dir) == 2;
      if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(waiting) << "signal " << sig << ": the temporaries never appeared";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // into the blocking open
    ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig << ", status " << status;
    EXPECT_EQ(names_in(dir), (Names{"boot.elf", "fifo"})) << "signal " << sig;
    EXPECT_EQ(testutil::slurp(d.file("boot.elf")), "old") << "signal " << sig;
  }
}

TEST(WriteSignals, ACallersOwnActionsAreLeftAsTheyWere) {
  struct sigaction mine {}, ignore {}, old_int {}, old_term {}, now {};
  mine.sa_handler = +[](int) {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &mine, &old_int);
  sigaction(SIGTERM, &ignore, &old_term);
  TempDir d;
  util::write_file_atomic(d.file("x"), std::string("x"));
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, mine.sa_handler);
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  sigaction(SIGHUP, nullptr, &now);  // default before, default after
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
}

}  // namespace
}  // namespace sbst
