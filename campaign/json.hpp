// The campaign's document is written with the run layer's JSON writer; these
// are the short names its report uses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "run/json.hpp"

namespace sbst::campaign {

class JsonOut : public run::Json {
 public:
  void s(const std::string& v) { value_str(v); }
  void n(std::uint64_t v) { value_num(v); }
  void b(bool v) { value_bool(v); }
  void null() { value_null(); }
  void fixed(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    value_raw(buf);
  }
  void ks(const std::string& k, const std::string& v) { kv(k, v); }
};

}  // namespace sbst::campaign
