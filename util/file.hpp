// Reading and writing whole files, for inputs and outputs that may be anything
// a user can name: a directory, a device, a FIFO, a symbolic link, a file far
// too large, a disk that fills up half-way.
//
// Reading checks what the path is before it reads: a directory is refused, a
// regular file larger than the cap is refused from its size alone, and
// anything else (a device, a FIFO) is read only up to the cap.
//
// Writing a regular file (or a new one) goes to a temporary file in the same
// directory that is renamed over the target once every byte is on disk, so a
// reader never sees half a file and a failed write leaves the old file whole.
// A set of files is all-or-nothing: every temporary is written first, then all
// are renamed, and a failure anywhere restores the old set. Targets that are
// not regular files (character devices, FIFOs, "-", /dev/stdout and the other names
// of an open descriptor) are written directly and checked, never renamed over.
// A symbolic link is followed: the file it points to is replaced, the link
// stays. An existing file keeps its permissions. SIGINT, SIGTERM, SIGHUP and
// SIGPIPE during a write remove the temporaries before the process dies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sbst::util {

// A message as a terminal may show it: a control byte (a newline, an
// escape) or a byte that is no part of well-formed UTF-8, which can only have
// come from a name or a file the user gave, is shown as \xNN; the message
// stays one line and cannot drive the terminal. The one escaper of every
// message, report and JSON string: with Breaks::Keep, a text of many lines
// (a report, a tool's output, a JSON string, which escapes them itself)
// keeps its newlines and tabs.
enum class Breaks : bool { Escape, Keep };
inline std::string printable(std::string_view s, Breaks breaks = Breaks::Escape) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool ok = len > 0 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    // Overlong forms and the C1 controls (U+0080..U+009F) are no text either.
    if (ok && len == 2) ok = c >= 0xC2 && !(c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0);
    if (ok && len == 1) ok = (c >= 0x20 && c != 0x7F) || (breaks == Breaks::Keep && (c == '\n' || c == '\t'));
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
      continue;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
    ++i;
  }
  return out;
}

// A file could not be read: the message names the file and the problem.
class InputError : public std::runtime_error {
 public:
  explicit InputError(const std::string& what) : std::runtime_error(printable(what)) {}
};
// A file could not be written: the message names the file and the problem.
class OutputError : public std::runtime_error {
 public:
  explicit OutputError(const std::string& what) : std::runtime_error(printable(what)) {}
};

inline constexpr std::size_t kKiB = 1024;
inline constexpr std::size_t kMiB = 1024 * kKiB;
// What any input may hold: far above the largest file sbst writes (a 4 MiB
// ROM as MIF text is under 24 MiB) and far below what would exhaust memory.
inline constexpr std::size_t kDefaultInputCap = 64 * kMiB;

// The whole file, at most cap bytes. InputError for a missing or unreadable
// file, a directory ("PATH: is a directory") and anything larger than cap
// ("PATH: ... more than the 64 MiB an input file may hold").
std::vector<std::uint8_t> read_file(const std::string& path, std::size_t cap = kDefaultInputCap);
// The same, as text (a table, a log, a results file).
std::string read_text(const std::string& path, std::size_t cap = kDefaultInputCap);

// The same checks and errors, for a file read once and looked at in place: a
// regular file is mapped (its pages come straight from the page cache, read
// ahead in runs), anything else is read as read_file reads it. A file that
// changes while mapped is a file changed while being read.
class InputFile {
 public:
  explicit InputFile(const std::string& path, std::size_t cap = kDefaultInputCap);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  void* mapped_ = nullptr;
  std::vector<std::uint8_t> read_;  // when not mapped
};

// One file of a set; bytes must stay valid for the call.
struct OutputFile {
  std::string path;
  std::string_view bytes;
};

// All files or none (see above). OutputError "PATH: cannot write: REASON"
// names the file that failed; the files of the set that were regular are
// then as they were before the call.
void write_files_atomic(std::span<const OutputFile> files);

void write_file_atomic(const std::string& path, const void* data, std::size_t size);  // OutputError
void write_file_atomic(const std::string& path, const std::string& text);
void write_file_atomic(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A file written piece by piece, for outputs too large to hold in memory: the
// same targets and rules as write_file_atomic. A regular file (or a new name)
// shows the new contents only once commit() returns; an object destroyed
// without commit() leaves the old file as it was and no temporary behind.
class OutputStream {
 public:
  explicit OutputStream(const std::string& path);  // OutputError when it cannot be opened
  ~OutputStream();
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // Buffered; a failed write is remembered with its reason (check, commit).
  std::FILE* file();
  const std::string& path() const;
  // OutputError "PATH: cannot write: REASON" if a write has failed so far.
  void check() const;
  // Flushes, puts the file in place; OutputError as above.
  void commit();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// True when both names exist and are the same file (device and inode), by
// whatever names and links.
bool same_file(const std::string& a, const std::string& b);

// Standard output with its errors kept: watch_standard_output() puts a stream
// on descriptor 1 in place of stdout's, which remembers why a write failed;
// finish_standard_output() flushes and closes it and throws OutputError
// "standard output: cannot write: REASON" if any write, the flush or the
// close failed.
void watch_standard_output();
void finish_standard_output();

// "64 MiB", "12 KiB", "1000 bytes": a size as messages give it.
std::string size_text(std::uint64_t bytes);

// "0x%08X"
std::string hex32(std::uint32_t v);

}  // namespace sbst::util
