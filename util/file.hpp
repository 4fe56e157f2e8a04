// Reading and writing whole files. Outputs are written to a temporary file in
// the same directory and renamed into place, so a reader never sees half a file
// and a failed write leaves nothing behind.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace sbst::util {

// A file could not be read: the message names the file and the problem.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A file could not be written.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> read_file(const std::string& path);  // InputError
void write_file_atomic(const std::string& path, const void* data, std::size_t size);  // OutputError
void write_file_atomic(const std::string& path, const std::string& text);
void write_file_atomic(const std::string& path, const std::vector<std::uint8_t>& bytes);

// "0x%08X"
std::string hex32(std::uint32_t v);

}  // namespace sbst::util
