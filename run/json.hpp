// The JSON documents sbst prints (--json): a small writer, and the name and
// version each kind of document carries as its first member, "schema". A
// document changes its version when a member is removed or changes meaning;
// new members keep it. docs/json.md describes every member.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "util/file.hpp"

namespace sbst::run {

inline constexpr const char* kRunSchema = "sbst-run/1";              // sbst run --json
inline constexpr const char* kFaultListSchema = "sbst-fault-list/1";  // sbst run --list-faults --json
inline constexpr const char* kBuildSchema = "sbst-build/1";          // sbst build --json
inline constexpr const char* kDiffSchema = "sbst-diff/1";            // sbst diff --json
inline constexpr const char* kFaultsSchema = "sbst-faults/1";        // sbst faults --json

// Just enough of a JSON writer for the reports: keys in the order written,
// ", " between members, strings escaped.
class Json {
 public:
  std::string out;
  void raw(const std::string& s) { out += s; }
  void str(const std::string& s) {
    out += '"';
    for (char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\') {
        out += '\\';
        out += ch;
      } else if (c < 0x20) {
        char b[8];
        std::snprintf(b, sizeof b, "\\u%04x", c);
        out += b;
      } else {
        out += ch;
      }
    }
    out += '"';
  }
  void key(const std::string& k) {
    comma();
    str(k);
    out += ": ";
    fresh_ = true;
  }
  void open(char c) {
    comma();
    out += c;
    fresh_ = true;
  }
  void close(char c) {
    out += c;
    fresh_ = false;
  }
  void value_str(const std::string& s) { comma(); str(s); }
  void value_num(std::uint64_t v) { comma(); out += std::to_string(v); }
  void value_int(std::int64_t v) { comma(); out += std::to_string(v); }
  void value_bool(bool v) { comma(); out += v ? "true" : "false"; }
  void value_null() { comma(); out += "null"; }
  // A value already in JSON form (a number formatted by the caller).
  void value_raw(const std::string& text) { comma(); out += text; }
  void newline() { out += "\n"; }
  void kv(const std::string& k, const std::string& v) { key(k); value_str(v); }
  void kv(const std::string& k, const char* v) { key(k); value_str(v); }
  void kn(const std::string& k, std::uint64_t v) { key(k); value_num(v); }
  void kb(const std::string& k, bool v) { key(k); value_bool(v); }
  void kh(const std::string& k, std::uint32_t v) { key(k); value_str(util::hex32(v)); }

 private:
  void comma() {
    if (!fresh_) out += ", ";
    fresh_ = false;
  }
  bool fresh_ = true;
};

}  // namespace sbst::run
