// A file written as a stream: the same targets and rules as a set of files,
// written through a stdio stream of our own that keeps the first failed
// write's error.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "util/file.hpp"
#include "util/write_parts.hpp"

namespace sbst::util {

using namespace write_impl;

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

}  // namespace sbst::util
