// Numbers as the reports print them, in every layer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace sbst::util {

// 1234567 -> "1,234,567"
inline std::string grouped(std::uint64_t v) {
  std::string s = std::to_string(v);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<std::size_t>(i), ",");
  return s;
}

// 0.4567 -> "45.7 %"
inline std::string percent(double share) {
  char b[16];
  std::snprintf(b, sizeof b, "%.1f %%", 100.0 * share);
  return b;
}

}  // namespace sbst::util
