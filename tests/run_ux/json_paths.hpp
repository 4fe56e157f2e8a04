// A JSON document as the list of its members' paths and values: the member
// `text` of the object `explanation` of each element of the array `progress`
// is "progress[].explanation.text". Objects and arrays are listed too (their
// value "{" or "["), so an empty array or a null object still has a path.
// Enough to hold a document against docs/json.md and to read its values.
#pragma once

#include <cctype>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace runux {

struct Member {
  std::string path;
  std::string value;  // a string's contents, or the literal text of a number, true, false, null
  bool is_string = false;
};

class JsonPaths {
 public:
  explicit JsonPaths(const std::string& text) : s_(text) {
    value("");
    ws();
    if (i_ != s_.size()) throw std::runtime_error("text after the document at byte " + std::to_string(i_));
  }
  const std::vector<Member>& members() const { return members_; }
  std::set<std::string> paths() const {
    std::set<std::string> p;
    for (const auto& m : members_) p.insert(m.path);
    return p;
  }
  // The values at a path, in document order.
  std::vector<std::string> values(const std::string& path) const {
    std::vector<std::string> v;
    for (const auto& m : members_)
      if (m.path == path) v.push_back(m.value);
    return v;
  }
  // The first top-level member's name.
  const std::string& first_key() const { return first_; }

 private:
  void ws() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  char peek() {
    ws();
    if (i_ >= s_.size()) throw std::runtime_error("the document ends early");
    return s_[i_];
  }
  void want(char c) {
    if (peek() != c) throw std::runtime_error(std::string("expected '") + c + "' at byte " + std::to_string(i_));
    ++i_;
  }
  std::string str() {
    want('"');
    std::string out;
    while (i_ < s_.size() && s_[i_] != '"') {
      if (s_[i_] == '\\') {
        ++i_;
        if (i_ >= s_.size()) break;
        const char e = s_[i_];
        if (e == 'u') {
          out += static_cast<char>(std::stoi(s_.substr(i_ + 1, 4), nullptr, 16));
          i_ += 4;
        } else {
          out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
      } else {
        out += s_[i_];
      }
      ++i_;
    }
    want('"');
    return out;
  }
  void value(const std::string& path) {
    const char c = peek();
    if (c == '{') {
      ++i_;
      if (!path.empty()) members_.push_back({path, "{", false});
      if (peek() == '}') {
        ++i_;
        return;
      }
      for (;;) {
        const std::string k = str();
        if (path.empty() && first_.empty()) first_ = k;
        want(':');
        value(path.empty() ? k : path + "." + k);
        if (peek() == ',') {
          ++i_;
          continue;
        }
        want('}');
        return;
      }
    }
    if (c == '[') {
      ++i_;
      members_.push_back({path, "[", false});
      if (peek() == ']') {
        ++i_;
        return;
      }
      for (;;) {
        value(path + "[]");
        if (peek() == ',') {
          ++i_;
          continue;
        }
        want(']');
        return;
      }
    }
    if (c == '"') {
      members_.push_back({path, str(), true});
      return;
    }
    const std::size_t start = i_;
    while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '-' || s_[i_] == '.')) ++i_;
    if (start == i_) throw std::runtime_error("unexpected '" + std::string(1, c) + "' at byte " + std::to_string(i_));
    members_.push_back({path, s_.substr(start, i_ - start), false});
  }

  std::string s_;
  std::size_t i_ = 0;
  std::string first_;
  std::vector<Member> members_;
};

}  // namespace runux
