// The one JSON writer every document sbst prints is made with (--json, the
// shards of a mutation campaign), whatever the layer that writes it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "util/file.hpp"

namespace sbst::util {

// The one JSON writer every document is made with: members in the order
// written, strings escaped (\n and \t by name; other control bytes and
// bytes that are no part of well-formed UTF-8 as the text \xNN, as every
// message shows them, printable(): the document stays valid UTF-8). A container opened with open() keeps its members on one line,
// ", " between them; one opened with open_block() puts each member on a line
// of its own, indented two spaces a block level, and closes on a line of its
// own. newline() breaks the line before the next separator.
class Json {
 public:
  std::string out;
  void key(const std::string& k) {
    separate();
    str(k);
    out += ": ";
    state_ = State::Key;
  }
  void open(char c) { begin(c, false); }
  void open_block(char c) { begin(c, true); }
  void close(char c) {
    if (!blocks_.empty()) {
      if (blocks_.back() && state_ != State::Opened) {
        out += '\n';
        out.append(2 * (depth_ - 1), ' ');
      }
      if (blocks_.back()) --depth_;
      blocks_.pop_back();
    }
    out += c;
    state_ = State::Value;
  }
  void value_str(const std::string& s) { separate(); str(s); }
  void value_num(std::uint64_t v) { separate(); out += std::to_string(v); }
  void value_int(std::int64_t v) { separate(); out += std::to_string(v); }
  void value_bool(bool v) { separate(); out += v ? "true" : "false"; }
  void value_null() { separate(); out += "null"; }
  // A number with this many digits after the point (0.4856).
  void value_fixed(double v, int digits) {
    char b[48];
    std::snprintf(b, sizeof b, "%.*f", digits, v);
    value_raw(b);
  }
  // A value already in JSON form (a number formatted by the caller).
  void value_raw(const std::string& text) { separate(); out += text; }
  void newline() { out += "\n"; }
  void kv(const std::string& k, const std::string& v) { key(k); value_str(v); }
  void kv(const std::string& k, const char* v) { key(k); value_str(v); }
  void kn(const std::string& k, std::uint64_t v) { key(k); value_num(v); }
  void kb(const std::string& k, bool v) { key(k); value_bool(v); }
  void kh(const std::string& k, std::uint32_t v) { key(k); value_str(util::hex32(v)); }

 private:
  enum class State : std::uint8_t { Opened, Key, Value };  // what the last thing written was
  void begin(char c, bool block) {
    separate();
    out += c;
    blocks_.push_back(block);
    if (block) ++depth_;
    state_ = State::Opened;
  }
  // What stands before a value or a key: nothing after a key, ", " (",\n" and
  // the indent in a block) after a value.
  void separate() {
    const bool block = !blocks_.empty() && blocks_.back();
    if (state_ == State::Value) out += block ? "," : ", ";
    if (block && state_ != State::Key) {
      out += '\n';
      out.append(2 * depth_, ' ');
    }
    state_ = State::Value;
  }
  void str(const std::string& s) {
    out += '"';
    for (char ch : printable(s, Breaks::Keep)) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\') {
        out += '\\';
        out += ch;
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\t') {
        out += "\\t";
      } else {
        out += ch;
      }
    }
    out += '"';
  }
  State state_ = State::Opened;
  std::vector<bool> blocks_;  // per open container: opened with open_block()
  std::size_t depth_ = 0;     // block containers open
};

}  // namespace sbst::util
