// Keeping results: one small file per key in the cache folder (written
// whole or not at all, so campaigns sharing the folder never see half an
// entry), and a result as one line of tab-separated fields.
#pragma once

#include <optional>
#include <string>

#include "mutate/mutate.hpp"

namespace sbst::mutate {

class Store {
 public:
  explicit Store(std::string dir);
  std::optional<std::string> get(const std::string& key) const;
  void put(const std::string& key, const std::string& value) const;

 private:
  std::string dir_;
  std::string path(const std::string& key) const;
};

// SHA-256 of the bytes, in hex.
std::string digest(const std::string& s);

// The fields of a result after its id and mutation (the mutation is what
// the key is made of), and back; false for a line of another layout.
std::string encode_result(const Result& r);
bool decode_result(const std::string& line, Result& r);

}  // namespace sbst::mutate
