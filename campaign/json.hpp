// A small JSON writer for the campaign's document: keys in the order
// written, strings escaped, a line break where the caller asks for one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace sbst::campaign {

class JsonOut {
 public:
  std::string out;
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
  void newline() { out += "\n"; }
  void s(const std::string& v) { comma(); str(v); }
  void n(std::uint64_t v) { comma(); out += std::to_string(v); }
  void b(bool v) { comma(); out += v ? "true" : "false"; }
  void null() { comma(); out += "null"; }
  void fixed(double v) {
    comma();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    out += buf;
  }
  void ks(const std::string& k, const std::string& v) { key(k); s(v); }
  void kn(const std::string& k, std::uint64_t v) { key(k); n(v); }
  void kb(const std::string& k, bool v) { key(k); b(v); }

 private:
  void comma() {
    if (!fresh_) out += ", ";
    fresh_ = false;
  }
  bool fresh_ = true;
};

}  // namespace sbst::campaign
