// A JSON document as the list of its members' paths and values: the member
// `text` of the object `explanation` of each element of the array `progress`
// is "progress[].explanation.text". Objects and arrays are listed too (their
// value "{" or "["), so an empty array or a null object still has a path.
// Enough to hold a document against docs/json.md and to read its values.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "support/json.hpp"

namespace runux {

struct Member {
  std::string path;
  std::string value;  // a string's contents, or the literal text of a number, true, false, null
  bool is_string = false;
};

class JsonPaths {
 public:
  explicit JsonPaths(const std::string& text) {
    const sbst::testutil::Json doc = sbst::testutil::parse_json(text);
    if (!doc.keys.empty()) first_ = doc.keys.front();
    walk(doc, "");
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
  using Json = sbst::testutil::Json;
  void walk(const Json& j, const std::string& path) {
    switch (j.t) {
      case Json::T::Obj:
        if (!path.empty()) members_.push_back({path, "{", false});
        for (const std::string& k : j.keys) walk(j[k], path.empty() ? k : path + "." + k);
        return;
      case Json::T::Arr:
        members_.push_back({path, "[", false});
        for (const Json& e : j.a) walk(e, path + "[]");
        return;
      case Json::T::Str: members_.push_back({path, j.s, true}); return;
      default: members_.push_back({path, j.text, false}); return;
    }
  }

  std::string first_;
  std::vector<Member> members_;
};

}  // namespace runux
