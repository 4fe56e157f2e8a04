// Reading an input: what the path is first, then at most the cap.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "util/file.hpp"

namespace sbst::util {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { ::close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void too_large(const std::string& path, std::size_t cap, const std::string& size) {
  throw InputError(path + ": " + size + "more than the " + size_text(cap) + " an input file may hold");
}


int open_input(const std::string& path, struct stat& st) {
  // O_NOCTTY: a terminal named as input must not become our controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw InputError(path + ": cannot open: " + std::strerror(errno));
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    throw InputError(path + ": cannot open: " + std::strerror(e));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw InputError(path + ": is a directory");
  }
  return fd;
}

std::vector<std::uint8_t> read_open(const std::string& path, int fd, const struct stat& st, std::size_t cap) {

  // A regular file says how large it is: a sparse file of gigabytes is
  // refused before a byte is read. Anything else (a device, a FIFO, a file
  // that grows while we read) is read in chunks, one byte past the cap at most.
  const bool regular = S_ISREG(st.st_mode);
  if (regular && static_cast<std::uint64_t>(st.st_size) > cap)
    too_large(path, cap, std::to_string(st.st_size) + " bytes, ");
  // Reading stops one byte past the cap: that byte shows the input is too large.
  const std::size_t limit = cap < SIZE_MAX ? cap + 1 : cap;
  std::vector<std::uint8_t> bytes;
  // One byte more than the size: a file that grew shows it.
  if (regular) bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size())
      bytes.resize(std::min(limit, std::max<std::size_t>(2 * bytes.size(), 64 * kKiB)));
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      // EISDIR comes from file systems whose directories fstat cannot tell.
      if (errno == EISDIR) throw InputError(path + ": is a directory");
      throw InputError(path + ": read error: " + std::strerror(errno));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    if (used > cap) too_large(path, cap, "");
  }
  bytes.resize(used);
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> read_file(const std::string& path, std::size_t cap) {
  struct stat st {};
  const Descriptor d(open_input(path, st));
  return read_open(path, d.get(), st, cap);
}

std::string read_text(const std::string& path, std::size_t cap) {
  const std::vector<std::uint8_t> b = read_file(path, cap);
  return std::string(b.begin(), b.end());
}

InputFile::InputFile(const std::string& path, std::size_t cap) {
  struct stat st {};
  const Descriptor d(open_input(path, st));
  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > cap)
    too_large(path, cap, std::to_string(st.st_size) + " bytes, ");
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    const auto n = static_cast<std::size_t>(st.st_size);
    void* p = ::mmap(nullptr, n, PROT_READ, MAP_PRIVATE | MAP_POPULATE, d.get(), 0);
    if (p != MAP_FAILED) {
      mapped_ = p;
      data_ = static_cast<const std::uint8_t*>(p);
      size_ = n;
      return;
    }
  }
  // Not a regular file, or one that cannot be mapped (some file systems).
  read_ = read_open(path, d.get(), st, cap);
  data_ = read_.data();
  size_ = read_.size();
}

InputFile::~InputFile() {
  if (mapped_) ::munmap(mapped_, size_);
}

}  // namespace sbst::util
