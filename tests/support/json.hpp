// A small JSON reader for tests that check a document sbst wrote.
#pragma once

#include <cctype>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace sbst::testutil {

// Turns JSON text into a tree of values that tests can index directly. parse_json makes a Reader
// over the text, and the Reader walks it once by recursive descent with a single position, calling
// itself for each nested member or element. Errors are reported by exception, so a partial tree is
// never returned. Strings and literals are copied into the tree, which therefore does not depend
// on the source text afterwards.
struct Json {
  enum class T { Null, Bool, Num, Str, Arr, Obj } t = T::Null;
  bool b = false;
  double n = 0;
  std::string s;
  std::vector<Json> a;
  std::map<std::string, Json> o;
  std::vector<std::string> keys;  // an object's member names in document order
  std::string text;               // a number, true, false or null as written
  // A missing member gives a shared Null value instead of throwing, so j["a"]["b"] works when "a"
  // is absent. A written null has the text "null"; the missing one has empty text.
  const Json& operator[](const std::string& k) const {
    static const Json none;
    auto it = o.find(k);
    return it == o.end() ? none : it->second;
  }
  const Json& operator[](std::size_t i) const { return a.at(i); }
};

class Reader {
 public:
  explicit Reader(const std::string& s) : s_(s) {}
  Json document() {
    Json j = value();
    ws();
    if (i_ != s_.size()) throw std::runtime_error("text after the document at " + std::to_string(i_));
    return j;
  }

 private:
  void ws() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  char peek() {
    ws();
    if (i_ >= s_.size()) throw std::runtime_error("unexpected end");
    return s_[i_];
  }
  void want(char c) {
    if (peek() != c) throw std::runtime_error(std::string("expected '") + c + "' at " + std::to_string(i_));
    ++i_;
  }
  std::string str() {
    want('"');
    std::string out;
    // Reads s_ directly, since peek() would drop white space that belongs to the string.
    while (i_ < s_.size() && s_[i_] != '"') {
      if (s_[i_] == '\\') {
        ++i_;
        if (i_ >= s_.size()) break;
        const char e = s_[i_];
        if (e == 'u') {
          out += static_cast<char>(std::stoi(s_.substr(i_ + 1, 4), nullptr, 16));
          // Stops on the last hex digit; the shared ++i_ below steps past it.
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
  Json value() {
    Json j;
    const char c = peek();
    if (c == '{') {
      j.t = Json::T::Obj;
      ++i_;
      if (peek() == '}') return ++i_, j;
      for (;;) {
        const std::string k = str();
        want(':');
        // value() runs before emplace can refuse the key, so the reported position lies after the
        // second value.
        if (!j.o.emplace(k, value()).second) throw std::runtime_error("member '" + k + "' twice at " + std::to_string(i_));
        j.keys.push_back(k);
        if (peek() == ',') {
          ++i_;
          continue;
        }
        want('}');
        return j;
      }
    }
    if (c == '[') {
      j.t = Json::T::Arr;
      ++i_;
      if (peek() == ']') return ++i_, j;
      for (;;) {
        j.a.push_back(value());
        if (peek() == ',') {
          ++i_;
          continue;
        }
        want(']');
        return j;
      }
    }
    if (c == '"') {
      j.t = Json::T::Str;
      j.s = str();
      return j;
    }
    for (const char* word : {"true", "false", "null"})
      if (s_.compare(i_, std::strlen(word), word) == 0) {
        i_ += std::strlen(word);
        j.text = word;
        j.t = *word == 'n' ? Json::T::Null : Json::T::Bool;
        j.b = *word == 't';
        return j;
      }
    // stod stops at the first character that is not part of the number: for "12.5,3" used is 4.
    // text keeps digits a double may round away, as in 9007199254740993.
    std::size_t used = 0;
    j.n = std::stod(s_.substr(i_), &used);
    if (!used) throw std::runtime_error("bad value at " + std::to_string(i_));
    j.t = Json::T::Num;
    j.text = s_.substr(i_, used);
    i_ += used;
    return j;
  }
  // Held by reference, so the string must outlive the Reader.
  const std::string& s_;
  std::size_t i_ = 0;
};

inline Json parse_json(const std::string& s) { return Reader(s).document(); }

}  // namespace sbst::testutil
