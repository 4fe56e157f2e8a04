// Standard output with its errors kept.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "util/file.hpp"
#include "util/write_parts.hpp"

namespace sbst::util {

using namespace write_impl;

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
