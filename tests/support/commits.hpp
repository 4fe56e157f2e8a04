// What the tests of the commit stream, the diff and the checker share: the
// reference core's retired instructions and its writes-only log for the
// default image, with or without faults.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "commits/reference.hpp"
#include "commits/trace.hpp"
#include "support/image_run.hpp"
#include "support/process.hpp"

namespace sbst::testutil {

inline std::vector<cosim::Retired> retired(const run::Program& prog, const run::RunOptions& o) {
  cosim::ReferenceStream s(prog, o, false);
  std::vector<cosim::Retired> v;
  cosim::Retired c;
  while (s.next(c)) v.push_back(c);
  return v;
}

// The writes-only log of a run, one string per line (without newlines).
inline std::vector<std::string> log_lines(const std::vector<cosim::Retired>& rs) {
  std::vector<std::string> v;
  std::string buf;
  for (const auto& c : rs) {
    if (!cosim::is_logged(c)) continue;
    buf.clear();
    cosim::append_log_line(buf, c);
    std::size_t b = 0;
    for (std::size_t e = buf.find('\n'); e != std::string::npos; b = e + 1, e = buf.find('\n', b))
      v.push_back(buf.substr(b, e - b));
  }
  return v;
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

inline const std::vector<cosim::Retired>& good_run() {
  static const std::vector<cosim::Retired> v = retired(program(), options());
  return v;
}

inline std::string sbst() { return SBST_BINARY; }

}  // namespace sbst::testutil
