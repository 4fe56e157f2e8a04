// cases.tsv: one row per case, for people and scripts. Addresses are 0x-hex
// byte addresses; the vector is name=value pairs separated by ';' (names may
// hold spaces: "tag A"); under_test lists the words under test and checks the
// branches that leave for inst_error, each as address=what.
#include <cstdio>

#include "rom/readers.hpp"
#include "rom/rom.hpp"
#include "util/file.hpp"

namespace sbst::rom {

namespace {

// Names and descriptions go into tab-separated fields between separators.
const std::string& field_text(const std::string& s, const image::CaseRecord& c) {
  if (s.find_first_of("\t\n\r;=") != std::string::npos)
    throw RomError("test " + std::to_string(c.test) + " case " + std::to_string(c.index) + ": '" + s +
                   "' cannot stand in cases.tsv");
  return s;
}

}  // namespace

std::string write_cases_tsv(const image::Image& img, const RomOptions&) {
  std::string out(kCasesHeader);
  out += "\n";
  for (const auto& c : img.cases) {
    out += std::to_string(c.test) + "\t" + std::to_string(c.index) + "\t" + field_text(c.tmpl, c) + "\t" + util::hex32(c.begin) +
           "\t" + util::hex32(c.end) + "\t";
    for (std::size_t k = 0; k < c.vector.size(); ++k)
      out += (k ? ";" : "") + field_text(c.vector[k].name, c) + "=" + util::hex32(c.vector[k].value);
    out += "\t";
    for (std::size_t k = 0; k < c.iut.size(); ++k) out += (k ? ";" : "") + util::hex32(c.iut[k]);
    out += "\t";
    for (std::size_t k = 0; k < c.checks.size(); ++k)
      out += (k ? ";" : "") + util::hex32(c.checks[k].at) + "=" + field_text(c.checks[k].what, c);
    out += "\n";
  }
  return out;
}

}  // namespace sbst::rom
