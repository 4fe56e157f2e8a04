// What the writers of util/ share: the temporaries a signal removes, what a
// target is, and the steps that write and swap one in. Internal to util/.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/file.hpp"

// Named, not anonymous: OutputStream's state holds a Target.
namespace sbst::util::write_impl {

// ---------------------------------------------------------------- temporaries a signal removes

sigset_t termination_signals();

// Holds the termination signals back for its lifetime.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t s = termination_signals();
    pthread_sigmask(SIG_BLOCK, &s, &old_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// The handler for the termination signals, installed while any of these
// lives.
class CleanupOnSignal {
 public:
  CleanupOnSignal();
  ~CleanupOnSignal();
  CleanupOnSignal(const CleanupOnSignal&) = delete;
  CleanupOnSignal& operator=(const CleanupOnSignal&) = delete;
};

// A temporary file next to its target: ".sbst" and six random characters,
// eleven in all, so that a target name of any legal length has a temporary
// name that is legal too. It is removed when the object dies unless it was
// renamed away first.
class Temporary {
 public:
  Temporary() = default;
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() { discard(); }

  // Creates the file with mode 0666 less the umask; -1 and errno on failure.
  int create(const std::string& dir);

  const std::string& path() const { return path_; }

  // The file no longer has this name (it was renamed onto its target).
  void renamed_away();
  void discard();

 private:
  static int claim(const std::string& name);
  void release();

  std::string path_;
  int slot_ = -1;
  bool exists_ = false;
};

// ---------------------------------------------------------------- what a target is

enum class Kind : std::uint8_t {
  Replace,     // an existing regular file: a temporary is swapped in
  Create,      // nothing there yet: a temporary is renamed to the name
  Direct,      // a device, a FIFO, a socket, a magic link under /proc: written in place
  Descriptor,  // one of our own open descriptors (/dev/stdout, /proc/self/fd/N)
};

struct Target {
  const OutputFile* file = nullptr;
  Kind kind = Kind::Create;
  std::string path;  // the name written to, after the symbolic links
  int descriptor = -1;
  struct stat old {};  // Replace: the file replaced
  bool truncate = false;  // Direct: a regular file reached through /proc
  Temporary temp;
  bool exchanged = false;  // Replace: the temporary now holds the old file
  bool renamed = false;
};

// OutputError "PATH: cannot write: REASON".
[[noreturn]] void fail(const OutputFile& f, int e);
std::string dir_of(const std::string& path);
// What t.file's path is, into t.
void classify(Target& t);

// ---------------------------------------------------------------- the steps

// 0 or errno.
int write_all(int fd, std::string_view bytes);
// Gives the temporary its final permissions, puts it on disk and closes it;
// 0 or errno. e is an earlier error, which wins.
int finish_temporary(const Target& t, int fd, int e);
// Puts the temporary in place; 0 or errno.
int swap_in(Target& t);

}  // namespace sbst::util::write_impl
