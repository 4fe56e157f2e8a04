// What the file tests share: a directory's names, a file's kind and bytes,
// device nodes made in a temporary folder, and a child process that runs in
// its own mount namespace with a small tmpfs, for the disk-full cases.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace sbst::testutil {

// The names in a directory, sorted.
inline std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string make_file(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  std::filesystem::remove(path);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("cannot make " + path);
  ::fchmod(fd, mode);
  ::close(fd);
  return path;
}

inline mode_t mode_of(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode;
}

// A character device node in a test's own folder (never on the machine's /dev):
// nullopt when this process may not make one.
inline std::optional<std::string> char_device(const TempDir& dir, const std::string& name, unsigned major,
                                              unsigned minor) {
  const std::string path = dir.file(name);
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) != 0) return std::nullopt;
  return path;
}

// Bytes that differ from one position to the next, so that a shifted or
// repeated chunk shows.
inline std::string pattern(std::size_t n, unsigned salt = 0) {
  std::string s(n, '\0');
  std::uint32_t x = 0x12345678u + salt;
  for (auto& c : s) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// Runs body in a child process with a private mount namespace in which `dir`
// is a fresh tmpfs of the given size. body returns "" when all is well, or
// what went wrong. Returns "skip: ..." when the namespace or the mount cannot
// be had (not root, or no user namespaces).
inline std::string in_private_tmpfs(const std::string& dir, const std::string& size,
                                    const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::close(fds[0]);
    std::string out;
    if (::unshare(CLONE_NEWNS) != 0) {
      out = std::string("skip: unshare: ") + std::strerror(errno);
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      out = std::string("skip: private mounts: ") + std::strerror(errno);
    } else if (::mount("sbst-test", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
      out = std::string("skip: tmpfs: ") + std::strerror(errno);
    } else {
      try {
        out = body();
      } catch (const std::exception& e) {
        out = std::string("uncaught: ") + e.what();
      }
    }
    std::size_t off = 0;
    while (off < out.size()) {
      const ssize_t n = ::write(fds[1], out.data() + off, out.size() - off);
      if (n <= 0) break;
      off += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return "the child died with status " + std::to_string(status);
  return out;
}

}  // namespace sbst::testutil
