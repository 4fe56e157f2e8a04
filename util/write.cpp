// Writing outputs: each target is first told apart (a regular file to replace,
// a name to create, a special file to write directly, one of our own open
// descriptors), then every temporary is written, then the special files, and
// last, with the termination signals held back and the folders locked against
// another set, every temporary is swapped into place. A failure in any step
// puts back what the earlier ones changed.
#include <fcntl.h>
#include <sys/file.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <memory>
#include <optional>
#include <stdexcept>

#include "util/file.hpp"

namespace sbst::util {

// Named, not anonymous: OutputStream's state holds a Target.
namespace write_impl {

// ---------------------------------------------------------------- temporaries a signal removes

// The handler may only read plain memory: a fixed table of names, each slot
// free (0), claimed by a writer (1) or naming a temporary that exists (2).
constexpr int kSlots = 64;
constexpr std::size_t kSlotName = 4096;  // PATH_MAX: a longer name cannot be created anyway
std::atomic<int> g_slot_state[kSlots];
char g_slot_name[kSlots][kSlotName];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

extern "C" void remove_temporaries(int sig) {
  for (int i = 0; i < kSlots; ++i)
    if (g_slot_state[i].load(std::memory_order_acquire) == 2) ::unlink(g_slot_name[i]);
  // SA_RESETHAND has put the default action back: the signal raised again ends
  // the process as soon as this handler returns.
  ::raise(sig);
}

sigset_t termination_signals() {
  sigset_t s;
  sigemptyset(&s);
  for (int sig : kSignals) sigaddset(&s, sig);
  return s;
}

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

// The handler is installed while any write is in progress, and only for
// signals whose action is the default: a caller's own handler, or a signal
// the caller ignores, is left alone.
std::mutex g_install_mutex;
int g_writers = 0;
bool g_installed[kSignalCount];

class CleanupOnSignal {
 public:
  CleanupOnSignal() {
    const std::lock_guard<std::mutex> lock(g_install_mutex);
    if (g_writers++ > 0) return;
    for (int i = 0; i < kSignalCount; ++i) {
      struct sigaction old {};
      g_installed[i] = false;
      if (sigaction(kSignals[i], nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
        continue;
      struct sigaction act {};
      act.sa_handler = remove_temporaries;
      act.sa_mask = termination_signals();
      act.sa_flags = SA_RESETHAND | SA_RESTART;
      g_installed[i] = sigaction(kSignals[i], &act, nullptr) == 0;
    }
  }
  ~CleanupOnSignal() {
    const std::lock_guard<std::mutex> lock(g_install_mutex);
    if (--g_writers > 0) return;
    for (int i = 0; i < kSignalCount; ++i) {
      if (!g_installed[i]) continue;
      struct sigaction cur {};
      if (sigaction(kSignals[i], nullptr, &cur) == 0 && !(cur.sa_flags & SA_SIGINFO) &&
          cur.sa_handler == remove_temporaries) {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigaction(kSignals[i], &dfl, nullptr);
      }
      g_installed[i] = false;
    }
  }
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
  int create(const std::string& dir) {
    static std::atomic<unsigned> counter{0};
    constexpr char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
      // Uniqueness comes from O_EXCL; the mix only makes a clash unlikely.
      timespec ts{};
      clock_gettime(CLOCK_MONOTONIC, &ts);
      std::uint64_t x = static_cast<std::uint64_t>(ts.tv_nsec) ^ (static_cast<std::uint64_t>(::getpid()) << 20) ^
                        (static_cast<std::uint64_t>(counter.fetch_add(1)) * 0x9E3779B97F4A7C15ull);
      std::string name = dir + "/.sbst";
      for (int i = 0; i < 6; ++i, x /= 36) name += kChars[x % 36];
      slot_ = claim(name);
      int fd;
      {
        // The name is marked live only together with the file's creation, so
        // the handler never removes a file that is not ours.
        const SignalsHeld held;
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 && slot_ >= 0) g_slot_state[slot_].store(2, std::memory_order_release);
      }
      if (fd >= 0) {
        path_ = std::move(name);
        exists_ = true;
        return fd;
      }
      const int e = errno;
      release();
      if (e != EEXIST) {
        errno = e;
        return -1;
      }
    }
    errno = EEXIST;
    return -1;
  }

  const std::string& path() const { return path_; }

  // The file no longer has this name (it was renamed onto its target).
  void renamed_away() {
    exists_ = false;
    release();
  }
  void discard() {
    if (exists_) ::unlink(path_.c_str());
    exists_ = false;
    release();
  }

 private:
  static int claim(const std::string& name) {
    if (name.size() >= kSlotName) return -1;  // cannot be created either
    for (int i = 0; i < kSlots; ++i) {
      int expected = 0;
      if (g_slot_state[i].compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        std::memcpy(g_slot_name[i], name.c_str(), name.size() + 1);
        return i;
      }
    }
    return -1;  // more files at once than slots: these are simply not removed on a signal
  }
  void release() {
    if (slot_ >= 0) g_slot_state[slot_].store(0, std::memory_order_release);
    slot_ = -1;
  }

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

[[noreturn]] void fail(const OutputFile& f, int e) {
  throw OutputError((f.path == "-" ? std::string("standard output") : f.path) + ": cannot write: " + std::strerror(e));
}

std::string dir_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// "/dev/fd/N", "/proc/self/fd/N" and the like: the names of our descriptor N;
// "-" is standard output.
std::optional<int> descriptor_name(const std::string& p) {
  if (p == "-") return 1;  // every output option's name for standard output
  const std::string prefixes[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                  "/proc/" + std::to_string(::getpid()) + "/fd/"};
  for (const std::string& pre : prefixes) {
    if (p.size() <= pre.size() || p.size() > pre.size() + 9 || p.compare(0, pre.size(), pre) != 0) continue;
    int n = 0;
    for (std::size_t i = pre.size(); i < p.size(); ++i) {
      if (p[i] < '0' || p[i] > '9') return std::nullopt;
      n = n * 10 + (p[i] - '0');
    }
    return n;
  }
  return std::nullopt;
}

std::string read_link(const std::string& p, const OutputFile& f) {
  std::vector<char> buf(256);
  for (;;) {
    const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
    if (n < 0) fail(f, errno);
    if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<std::size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

void classify(Target& t) {
  const OutputFile& f = *t.file;
  if (f.path.empty()) fail(f, ENOENT);
  std::string p = f.path;
  for (int hops = 0;; ++hops) {
    if (const auto fd = descriptor_name(p)) {
      t.kind = Kind::Descriptor;
      t.descriptor = *fd;
      t.path = p;
      return;
    }
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) fail(f, errno);
      t.kind = Kind::Create;  // a new name, or where a dangling link points
      t.path = p;
      return;
    }
    if (S_ISLNK(st.st_mode)) {
      // The links under /proc name open files and pipes, not paths: the
      // kernel follows them when the file is opened, readlink cannot.
      if (p.rfind("/proc/", 0) == 0) {
        struct stat target {};
        t.kind = Kind::Direct;
        t.truncate = ::stat(p.c_str(), &target) == 0 && S_ISREG(target.st_mode);
        t.path = p;
        return;
      }
      if (hops == 40) fail(f, ELOOP);
      const std::string to = read_link(p, f);
      p = (!to.empty() && to[0] == '/') ? to : dir_of(p) + "/" + to;
      continue;
    }
    if (S_ISDIR(st.st_mode)) throw OutputError(f.path + ": is a directory");
    t.path = p;
    if (S_ISREG(st.st_mode)) {
      t.kind = Kind::Replace;
      t.old = st;
    } else {
      t.kind = Kind::Direct;
    }
    return;
  }
}

// ---------------------------------------------------------------- the steps

// 0 or errno.
int write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Gives the temporary its final permissions, puts it on disk and closes it;
// 0 or errno. e is an earlier error, which wins.
int finish_temporary(const Target& t, int fd, int e) {
  if (e == 0 && t.kind == Kind::Replace) {
    // The replacement keeps the old file's owner (where we may give it) and
    // permissions; set-id bits survive only with the owner.
    mode_t mode = t.old.st_mode & 07777;
    if ((t.old.st_uid != ::geteuid() || t.old.st_gid != ::getegid()) &&
        ::fchown(fd, t.old.st_uid, t.old.st_gid) != 0)
      mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    if (::fchmod(fd, mode) != 0) e = errno;
  }
  // On disk before the rename: after a crash the name holds the old file or
  // the whole new one, never an empty one.
  if (e == 0 && ::fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && e == 0) e = errno;
  return e;
}

void write_temporary(Target& t) {
  const int fd = t.temp.create(dir_of(t.path));
  if (fd < 0) fail(*t.file, errno);
  if (const int e = finish_temporary(t, fd, write_all(fd, t.file->bytes))) {
    t.temp.discard();
    fail(*t.file, e);
  }
}

void write_direct(const Target& t) {
  if (t.kind == Kind::Descriptor) {
    // What stdio holds for the same descriptor goes first.
    if (t.descriptor == 1) std::fflush(stdout);
    if (t.descriptor == 2) std::fflush(stderr);
    if (::fcntl(t.descriptor, F_GETFL) < 0) fail(*t.file, errno);
    if (const int e = write_all(t.descriptor, t.file->bytes)) fail(*t.file, e);
    return;
  }
  const int fd = ::open(t.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (t.truncate ? O_TRUNC : 0));
  if (fd < 0) fail(*t.file, errno);
  int e = write_all(fd, t.file->bytes);
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e != 0) fail(*t.file, e);
}

// Puts the temporary in place; 0 or errno.
int swap_in(Target& t) {
  if (t.kind == Kind::Replace) {
    // Exchanged, the old file lives on under the temporary's name until the
    // whole set is in place, so that a later failure can swap it back.
    if (::renameat2(AT_FDCWD, t.temp.path().c_str(), AT_FDCWD, t.path.c_str(), RENAME_EXCHANGE) == 0) {
      t.exchanged = true;
      return 0;
    }
    // File systems without the exchange, or a target removed meanwhile: a
    // plain rename, which cannot be undone.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ENOENT) return errno;
  }
  if (std::rename(t.temp.path().c_str(), t.path.c_str()) != 0) return errno;
  t.renamed = true;
  t.temp.renamed_away();
  return 0;
}

void swap_back(Target& t) {
  if (t.exchanged) {
    if (::renameat2(AT_FDCWD, t.temp.path().c_str(), AT_FDCWD, t.path.c_str(), RENAME_EXCHANGE) == 0)
      t.exchanged = false;  // the temporary holds the new file again and is removed with it
  } else if (t.renamed && t.kind == Kind::Create) {
    ::unlink(t.path.c_str());
  }
}

// The folders of a set's new names, locked (flock on the folder itself, so
// nothing is left in it) while the set is swapped in: two sets written into
// one folder at once go in one after the other, and the folder ends with the
// whole of one of them, never a mix. Taken in the order of their names, so
// that two sets over the same folders cannot wait on each other. A folder
// that cannot be opened or locked (a file system without flock) is written
// unlocked, as before.
class FoldersLocked {
 public:
  explicit FoldersLocked(const std::vector<Target>& targets) {
    std::vector<std::string> dirs;
    for (const Target& t : targets)
      if (t.kind == Kind::Replace || t.kind == Kind::Create) dirs.push_back(dir_of(t.path));
    if (dirs.size() < 2) return;  // one file: its rename is whole on its own
    std::sort(dirs.begin(), dirs.end());
    dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
    for (const std::string& d : dirs) {
      const int fd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) continue;
      int r;
      while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
      }
      if (r != 0) {
        ::close(fd);
        continue;
      }
      fds_.push_back(fd);
    }
  }
  ~FoldersLocked() {
    for (const int fd : fds_) ::close(fd);  // the lock goes with the descriptor
  }
  FoldersLocked(const FoldersLocked&) = delete;
  FoldersLocked& operator=(const FoldersLocked&) = delete;

 private:
  std::vector<int> fds_;
};

}  // namespace write_impl

using namespace write_impl;

void write_files_atomic(std::span<const OutputFile> files) {
  // Declared first, gone last: the handler stays while any temporary exists.
  const CleanupOnSignal cleanup;
  // What each target is, before anything is touched.
  std::vector<Target> targets(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    targets[i].file = &files[i];
    classify(targets[i]);
  }
  // 1. Every temporary, whole and on disk. A failure removes them all (the
  // Temporary objects die with the targets).
  for (Target& t : targets)
    if (t.kind == Kind::Replace || t.kind == Kind::Create) write_temporary(t);
  // 2. The special files, which cannot be put back: only once every
  // temporary is good.
  for (const Target& t : targets)
    if (t.kind == Kind::Direct || t.kind == Kind::Descriptor) write_direct(t);
  // 3. Every temporary into place, with the termination signals held back so
  // that the set is never seen half swapped by a handler; a signal that came
  // meanwhile ends the process once the set is whole. Another set going into
  // the same folders waits for this one, or this one for it.
  const FoldersLocked locked(targets);
  const SignalsHeld held;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    Target& t = targets[i];
    if (t.kind != Kind::Replace && t.kind != Kind::Create) continue;
    if (const int e = swap_in(t)) {
      for (std::size_t j = i; j-- > 0;) swap_back(targets[j]);
      fail(*t.file, e);
    }
  }
  // The old files under the temporaries' names go when the Temporary objects
  // do, after the signals are let through: a signal that waited removes them.
}

void write_file_atomic(const std::string& path, const void* data, std::size_t size) {
  const OutputFile f{path, std::string_view(static_cast<const char*>(data), size)};
  write_files_atomic(std::span<const OutputFile>(&f, 1));
}

void write_file_atomic(const std::string& path, const std::string& text) {
  write_file_atomic(path, text.data(), text.size());
}

void write_file_atomic(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  write_file_atomic(path, bytes.data(), bytes.size());
}

// ---------------------------------------------------------------- a file written as a stream

struct OutputStream::Impl {
  // First, so that the handler outlives the temporary.
  CleanupOnSignal cleanup;
  OutputFile file;
  Target target;
  int fd = -1;
  bool owns_fd = false;
  int error = 0;          // the first failed write's errno
  bool dropping = false;  // no longer written: the stream is being thrown away
  std::FILE* stream = nullptr;

  static ssize_t put(void* cookie, const char* buf, std::size_t n) {
    Impl& s = *static_cast<Impl*>(cookie);
    if (s.dropping) return static_cast<ssize_t>(n);
    if (s.error) return 0;
    // What stdio holds for the same descriptor goes first ("--html -" after
    // a report already printed).
    if (s.target.kind == Kind::Descriptor && s.target.descriptor == 1) std::fflush(stdout);
    if (const int e = write_all(s.fd, std::string_view(buf, n))) {
      s.error = e;
      return 0;
    }
    return static_cast<ssize_t>(n);
  }
};

OutputStream::OutputStream(const std::string& path) : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.file.path = path;
  s.target.file = &s.file;
  Target& t = s.target;
  classify(t);
  switch (t.kind) {
    case Kind::Replace:
    case Kind::Create:
      s.fd = t.temp.create(dir_of(t.path));
      s.owns_fd = true;
      break;
    case Kind::Direct:
      s.fd = ::open(t.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (t.truncate ? O_TRUNC : 0));
      s.owns_fd = true;
      break;
    case Kind::Descriptor:
      if (t.descriptor == 1) std::fflush(stdout);
      if (t.descriptor == 2) std::fflush(stderr);
      s.fd = ::fcntl(t.descriptor, F_GETFL) < 0 ? -1 : t.descriptor;
      break;
  }
  if (s.fd < 0) fail(s.file, errno);
  cookie_io_functions_t io{};
  io.write = &Impl::put;
  s.stream = ::fopencookie(&s, "w", io);
  if (!s.stream) {
    const int e = errno;
    if (s.owns_fd) ::close(s.fd);
    s.fd = -1;
    fail(s.file, e);
  }
  std::setvbuf(s.stream, nullptr, _IOFBF, 1 << 16);
}

OutputStream::~OutputStream() {
  if (!impl_) return;
  Impl& s = *impl_;
  if (s.stream) {
    s.dropping = true;
    std::fclose(s.stream);
  }
  if (s.owns_fd && s.fd >= 0) ::close(s.fd);
  // The temporary, if any, goes with the target.
}

std::FILE* OutputStream::file() { return impl_->stream; }

const std::string& OutputStream::path() const { return impl_->file.path; }

void OutputStream::check() const {
  if (impl_->error) fail(impl_->file, impl_->error);
}

void OutputStream::commit() {
  Impl& s = *impl_;
  if (!s.stream) throw std::logic_error("OutputStream::commit called twice");
  const bool flushed = std::fflush(s.stream) == 0;
  std::fclose(s.stream);
  s.stream = nullptr;
  int e = s.error ? s.error : flushed ? 0 : EIO;
  Target& t = s.target;
  if (t.kind == Kind::Replace || t.kind == Kind::Create) {
    e = finish_temporary(t, s.fd, e);
    s.fd = -1;
    if (e) {
      t.temp.discard();
      fail(s.file, e);
    }
    {
      const SignalsHeld held;
      if ((e = swap_in(t)) != 0) t.temp.discard();
    }
    if (e) fail(s.file, e);
    t.temp.discard();  // after an exchange, the old file
    return;
  }
  if (s.owns_fd) {
    if (::close(s.fd) != 0 && e == 0) e = errno;
    s.fd = -1;
  }
  if (e) fail(s.file, e);
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat x {}, y {};
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// ---------------------------------------------------------------- standard output

namespace {

// stdio forgets why a write failed; this stream on descriptor 1 keeps it.
int g_stdout_error = 0;
std::FILE* g_plain_stdout = nullptr;

ssize_t put_stdout(void*, const char* buf, std::size_t n) {
  if (g_stdout_error) return 0;
  if (const int e = write_all(1, std::string_view(buf, n))) {
    g_stdout_error = e;
    return 0;
  }
  return static_cast<ssize_t>(n);
}

}  // namespace

void watch_standard_output() {
  if (g_plain_stdout) return;
  cookie_io_functions_t io{};
  io.write = &put_stdout;
  std::FILE* f = ::fopencookie(nullptr, "w", io);
  if (!f) return;
  std::fflush(stdout);
  std::setvbuf(f, nullptr, ::isatty(1) ? _IOLBF : _IOFBF, 1 << 16);
  g_plain_stdout = stdout;
  stdout = f;
}

void finish_standard_output() {
  int e = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) e = g_stdout_error ? g_stdout_error : EIO;
  if (g_plain_stdout) {
    std::fclose(stdout);
    stdout = g_plain_stdout;
    g_plain_stdout = nullptr;
  }
  // A file system may report a failed write only at the close. A standard
  // output that was never open is no error unless something was written.
  if (::close(1) != 0 && e == 0 && errno != EBADF && errno != EINTR) e = errno;
  if (e) throw OutputError(std::string("standard output: cannot write: ") + std::strerror(e));
}

}  // namespace sbst::util
