/*
 * Reads a whole file into memory, and writes one by filling a temporary beside the target and
 * renaming it over the target. The string and vector writers both go through the pointer-and-size
 * one, and errors leave as InputError or OutputError with the path in front.
 */
#include "util/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace sbst::util {

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path + ": cannot open: " + std::strerror(errno));
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw InputError(path + ": read error");
  return bytes;
}

void write_file_atomic(const std::string& path, const void* data, std::size_t size) {
  std::string tmpl = path + ".tmp.XXXXXX";
  // mkstemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) throw OutputError(path + ": cannot write: " + std::strerror(errno));
  const char* p = static_cast<const char*>(data);
  std::size_t left = size;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, since close and unlink may change errno.
      const int e = errno;
      ::close(fd);
      ::unlink(name.data());
      throw OutputError(path + ": cannot write: " + std::strerror(e));
    }
    // A write may take fewer bytes than asked: if 4 of 10 go out, the next round starts at byte 4
    // with 6 left.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // mkstemp creates 0600; an output file gets the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  // When close fails, the rename is skipped and the target stays untouched.
  if (::close(fd) != 0 || std::rename(name.data(), path.c_str()) != 0) {
    const int e = errno;
    ::unlink(name.data());
    throw OutputError(path + ": cannot write: " + std::strerror(e));
  }
}

void write_file_atomic(const std::string& path, const std::string& text) {
  write_file_atomic(path, text.data(), text.size());
}

void write_file_atomic(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  write_file_atomic(path, bytes.data(), bytes.size());
}

std::string hex32(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

}  // namespace sbst::util
