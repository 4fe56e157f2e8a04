// Reading what a simulation printed: the kit's board lines, the bench's end
// line, the wrapper's lines and the lock-step checker's report.
#include <cctype>
#include <sstream>

#include "image/include/frame.hpp"
#include "mutate/mutate.hpp"
#include "run/format.hpp"
#include "run/verdict.hpp"

namespace sbst::mutate {

namespace {

bool starts(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

std::uint64_t number_after(const std::string& s, const std::string& key) {
  const std::size_t at = s.find(key);
  if (at == std::string::npos) return 0;
  std::uint64_t v = 0;
  for (std::size_t i = at + key.size(); i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// "1,234" and "1234" alike.
std::uint64_t grouped_number(const std::string& s, std::size_t at) {
  std::uint64_t v = 0;
  for (std::size_t i = at; i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ','); ++i)
    if (s[i] != ',') v = v * 10 + (s[i] - '0');
  return v;
}

}  // namespace

void SimOutput::line(const std::string& s) {
  if (starts(s, "sbst_board: store ")) {
    // sbst_board: store progress_reg 0xfffff010 0x01000001 cycle 1992
    std::istringstream in(s.substr(18));
    std::string reg, addr, value;
    in >> reg >> addr >> value;
    if (value.size() < 3) return;
    const auto v = static_cast<std::uint32_t>(std::stoul(value.substr(2), nullptr, 16));
    if (reg == "indicator_mask_reg") mask = v, mask_written = true;
    else if (reg == "indicator_a_reg") a = v, a_written = true;
    else if (reg == "indicator_b_reg") b = v, b_written = true;
    else if (reg == "progress_reg") progress = v, progress_written = true;
    else if (reg == "done_reg") done = v, done_written = true;
    return;
  }
  if (starts(s, "sbst_board:")) return;
  if (starts(s, "sbst_mutate: ports differ at cycle ")) {
    if (!differ_cycle) differ_cycle = number_after(s, "at cycle ");
    return;
  }
  if (starts(s, "sbst_mutate: signal changed at cycle ")) {
    if (!changed_cycle) changed_cycle = number_after(s, "at cycle ");
    return;
  }
  if (starts(s, "sbst_mutate: end limit")) {
    end = "limit";
    cycles = number_after(s, "cycles ");
    return;
  }
  if (starts(s, "sbst_mutate: cycles ")) {
    cycles = number_after(s, "cycles ");
    return;
  }
  if (starts(s, "sbst_lockstep: mismatch")) {
    lockstep = "mismatch";
    report.clear();
    return;
  }
  if (starts(s, "sbst_lockstep: agree")) {
    lockstep = "agree";
    return;
  }
  if (starts(s, "sbst_lockstep: the run ended early")) {
    lockstep = "ended-early";
    report.clear();
    return;
  }
  if (starts(s, "sbst_lockstep: ")) {
    lockstep_error = s.substr(15);
    return;
  }
  // The bench's end line: "NAME: end WHY ...", as sbst_tb prints it.
  const std::size_t e = s.find(": end ");
  if (e != std::string::npos && s.find(' ') > e && end.empty()) {
    std::istringstream in(s.substr(e + 6));
    in >> end;
    return;
  }
  // The checker's report: everything it prints after its own line, up to
  // the bench's next line.
  if ((lockstep == "mismatch" || lockstep == "ended-early") && !starts(s, "sbst_") && !starts(s, "- ") &&
      report.size() < 64 * 1024)
    report += s + "\n";
}

std::pair<std::string, std::string> verdict(const SimOutput& s, std::uint64_t limit) {
  run::RunResult r;
  r.board.mask = s.mask;
  r.board.a = s.a;
  r.board.b = s.b;
  r.board.progress = s.progress;
  r.board.done = s.done;
  r.board.mask_written = s.mask_written;
  r.board.a_written = s.a_written;
  r.board.b_written = s.b_written;
  r.board.progress_written = s.progress_written;
  r.board.done_written = s.done_written;
  if (s.end == "finished") r.end = run::End::Finished;
  else if (s.end == "exception") r.end = run::End::Exception;
  else if (s.end == "exception-vector") r.end = run::End::Vector;
  else r.end = run::End::Limit;
  run::Judgement j = run::judge(r, 0);
  if (r.end == run::End::Limit) {
    j.reason = s.end == "limit" || s.end.empty() ? "the cycle limit of " + run::grouped(limit) + " cycles was reached"
                                                 : "the run ended " + s.end;
    if (s.progress_written && (s.progress >> 24))
      j.reason += " (" + std::to_string(s.progress & 0xFFFFFF) + " of " + std::to_string(image::kTestCount) +
                  " passed up to test " + std::to_string(s.progress >> 24) + ")";
  }
  return {std::string(run::verdict_name(j.verdict)), j.reason};
}

void read_report(const std::string& report, Result& r) {
  std::istringstream in(report);
  std::string l;
  while (std::getline(in, l)) {
    if (starts(l, "divergence at RTL commit ")) {
      r.commit = grouped_number(l, 25);
    } else if (starts(l, "  case     test ")) {
      // "  case     test 8 case 1 (case_slt), 0xBFC4E418-0xBFC4E468"
      std::istringstream ls(l.substr(16));
      std::string word;
      ls >> r.test >> word >> r.case_index;
      if (word != "case") r.case_index = 0;
    } else if (starts(l, "  where      ") && r.where.empty()) {
      r.where = l.substr(13);
    } else if (starts(l, "diagnosis  ") && r.diagnosis.empty()) {
      const std::size_t colon = l.find(':', 11);
      r.diagnosis = l.substr(11, colon == std::string::npos ? std::string::npos : colon - 11);
      r.diagnosis_text = colon == std::string::npos ? "" : l.substr(colon + 2);
    }
  }
  // Outside a case the place still names the unit: "n8_slt ..." is test 8.
  if (!r.test && r.where.size() > 2 && r.where[0] == 'n' && std::isdigit(static_cast<unsigned char>(r.where[1]))) {
    r.test = std::stoi(r.where.substr(1));
    if (r.test > image::kSuiteTestCount) r.test = 0;
  }
}

}  // namespace sbst::mutate
