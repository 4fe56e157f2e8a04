// Writing outputs: each target is first told apart (a regular file to replace,
// a name to create, a special file to write directly, one of our own open
// descriptors), then every temporary is written, then the special files, and
// last, with the termination signals held back and the folders locked against
// another set, every temporary is swapped into place. A failure in any step
// puts back what the earlier ones changed.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/file.hpp"
#include "util/write_parts.hpp"

namespace sbst::util {

namespace write_impl {

// ---------------------------------------------------------------- what a target is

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

bool same_file(const std::string& a, const std::string& b) {
  struct stat x {}, y {};
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

}  // namespace sbst::util
