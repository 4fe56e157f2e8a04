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

// Searching backwards from position 0 can match only there, so the rest of the line isn't scanned.
bool starts(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Reads the decimal digits right after the first occurrence of key. A missing key and a key with
// no digit after it both give 0, which callers can't tell from a printed zero.
std::uint64_t number_after(const std::string& s, const std::string& key) {
  const std::size_t at = s.find(key);
  if (at == std::string::npos) return 0;
  std::uint64_t v = 0;
  for (std::size_t i = at + key.size(); i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + (s[i] - '0');
  return v;
}


}  // namespace

// Takes one line of output at a time and adds what it says to the fields. The first matching
// prefix decides, so the order of the tests matters: the narrower prefixes stand before the wider
// ones, and the bench's end line, which has no fixed start, comes last.
void SimOutput::line(const std::string& s) {
  if (starts(s, "sbst_board: store ")) {
    // sbst_board: store progress_reg 0xfffff010 0x01000001 cycle 1992
    std::istringstream in(s.substr(18));
    std::string reg, addr, value;
    in >> reg >> addr >> value;
    // A value needs 0x and at least one digit; a line cut short of that is dropped.
    if (value.size() < 3) return;
    const auto v = static_cast<std::uint32_t>(std::stoul(value.substr(2), nullptr, 16));
    // A later store to the same register replaces the earlier one. The written flag tells a stored
    // zero from no store at all.
    if (reg == "indicator_mask_reg") mask = v, mask_written = true;
    else if (reg == "indicator_a_reg") a = v, a_written = true;
    else if (reg == "indicator_b_reg") b = v, b_written = true;
    else if (reg == "progress_reg") progress = v, progress_written = true;
    else if (reg == "done_reg") done = v, done_written = true;
    return;
  }
  // Other board lines stop here, so that none is tried as the bench's end line.
  if (starts(s, "sbst_board:")) return;
  if (starts(s, "sbst_mutate: ports differ at cycle ")) {
    // A cycle already held is not replaced by later lines.
    if (!differ_cycle) differ_cycle = number_after(s, "at cycle ");
    return;
  }
  if (starts(s, "sbst_mutate: signal changed at cycle ")) {
    if (!changed_cycle) changed_cycle = number_after(s, "at cycle ");
    return;
  }
  if (starts(s, "sbst_mutate: end limit")) {
    // Setting end here also shuts out a bench end line that comes later, since that one is taken
    // only while end is empty.
    end = "limit";
    cycles = number_after(s, "cycles ");
    return;
  }
  if (starts(s, "sbst_mutate: start")) {
    wrapper_start = true;
    return;
  }
  if (starts(s, "sbst_mutate: cycles ")) {
    cycles = number_after(s, "cycles ");
    wrapper_end = true;
    return;
  }
  if (starts(s, "sbst_lockstep: result ")) {
    // The checker's own reading of the run, as JSON: what the campaign keeps.
    std::vector<std::pair<std::string, std::string>> m;
    // An unreadable report leaves the fields as they were.
    if (!read_flat_json(s.substr(22), m)) return;
    result = true;
    for (const auto& [k, v] : m) {
      try {
        // A checker still "running" when it reports saw no end of its comparison, which is kept as
        // "ended-early".
        if (k == "state") lockstep = v == "running" ? "ended-early" : v;
        else if (k == "agreed") agreed = std::stoull(v);
        else if (k == "commit") commit = std::stoull(v);
        else if (k == "test") test = std::stoi(v);
        else if (k == "case") case_index = std::stoi(v);
        else if (k == "where") where = v;
        else if (k == "diagnosis") diagnosis = v;
        else if (k == "text") diagnosis_text = v;
      } catch (const std::exception&) {
        // A number that won't convert voids the result, but the remaining keys are still read, so
        // the diagnosis may be filled in even so.
        result = false;
      }
    }
    // Runs after the loop, since the keys may come in any order.
    if (lockstep != "agree" && lockstep != "mismatch" && lockstep != "ended-early") result = false;
    return;
  }
  // These lines are expected and carry nothing to keep. They must be caught before the next test,
  // which would store them as errors.
  if (starts(s, "sbst_lockstep: mismatch") || starts(s, "sbst_lockstep: agree") ||
      starts(s, "sbst_lockstep: the run ended early"))
    return;
  if (starts(s, "sbst_lockstep: ")) {
    lockstep_error = s.substr(15);
    return;
  }
  // The bench's end line: "NAME: end WHY ...", as sbst_tb prints it.
  const std::size_t e = s.find(": end ");
  // No blank may stand before the colon, so NAME is a single word. In "tb: end finished cycles
  // 812" e is 2 and the first blank is at 3; WHY starts at e + 6. Only the first end line counts.
  if (e != std::string::npos && s.find(' ') > e && end.empty()) {
    std::istringstream in(s.substr(e + 6));
    in >> end;
    bench_end = true;
    // The wrapper's own count comes at the very end, when the bench's final
    // blocks let it: until then, the bench's.
    if (!wrapper_end && s.find(" cycles ") != std::string::npos) cycles = number_after(s, " cycles ");
    return;
  }
}

// Carries the parsed fields into a run::RunResult and leaves the judging to run::judge. Only the
// reason is rewritten here, and only for a run that ends as Limit; the verdict stays as judged.
std::pair<std::string, std::string> verdict(const SimOutput& s, std::uint64_t limit, int tests) {
  run::RunResult r;
  r.test_count = tests;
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
  // An empty or unknown end falls to Limit; the reason below tells them apart.
  if (s.end == "finished") r.end = run::End::Finished;
  else if (s.end == "exception") r.end = run::End::Exception;
  else if (s.end == "exception-vector") r.end = run::End::Vector;
  else r.end = run::End::Limit;
  run::Judgement j = run::judge(r, 0);
  if (r.end == run::End::Limit) {
    j.reason = s.end == "limit" || s.end.empty() ? "the cycle limit of " + run::grouped(limit) + " cycles was reached"
                                                 : "the run ended " + s.end;
    // The top byte of progress is the test reached, the low 24 bits the number passed: 0x05000004
    // with 12 tests reads "4 of 12 passed up to test 5".
    if (s.progress_written && (s.progress >> 24))
      j.reason += " (" + std::to_string(s.progress & 0xFFFFFF) + " of " + std::to_string(tests) +
                  " passed up to test " + std::to_string(s.progress >> 24) + ")";
  }
  return {std::string(run::verdict_name(j.verdict)), j.reason};
}

// Reads one object whose values are strings or bare words; nested objects and arrays give false.
// Pairs keep their order and repeated keys, and 5 and "5" come out alike. After a false return,
// out may hold the pairs read so far.
bool read_flat_json(const std::string& line, std::vector<std::pair<std::string, std::string>>& out) {
  out.clear();
  std::size_t i = 0;
  auto ws = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
  };
  // Expects i on the opening quote and leaves it just past the closing one; false if the line ends
  // first.
  auto str = [&](std::string& v) {
    if (i >= line.size() || line[i] != '"') return false;
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] != '\\') {
        v += line[i];
        continue;
      }
      if (++i >= line.size()) return false;
      const char c = line[i];
      if (c == 'n') v += '\n';
      else if (c == 't') v += '\t';
      else if (c == 'r') v += '\r';
      else if (c == 'b') v += '\b';
      else if (c == 'f') v += '\f';
      else if (c == 'u') {
        // Here i is on the u, so the last of the four digits is at i + 4. After the jump i is on
        // that digit and the loop steps on.
        if (i + 4 >= line.size()) return false;
        // stoul throws when no hex digit comes first; the outer catch turns that into false.
        const unsigned cp = static_cast<unsigned>(std::stoul(line.substr(i + 1, 4), nullptr, 16));
        i += 4;
        if (cp < 0x80) v += static_cast<char>(cp);
        else if (cp < 0x800) v += static_cast<char>(0xC0 | (cp >> 6)), v += static_cast<char>(0x80 | (cp & 0x3F));
        else
          v += static_cast<char>(0xE0 | (cp >> 12)), v += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
              v += static_cast<char>(0x80 | (cp & 0x3F));
      } else v += c;
    }
    if (i >= line.size()) return false;
    ++i;
    return true;
  };
  try {
    ws();
    if (i >= line.size() || line[i++] != '{') return false;
    ws();
    if (i < line.size() && line[i] == '}') return true;
    for (;;) {
      ws();
      std::string k, v;
      if (!str(k)) return false;
      ws();
      if (i >= line.size() || line[i++] != ':') return false;
      ws();
      if (i < line.size() && line[i] == '"') {
        if (!str(v)) return false;
      } else {
        const std::size_t b = i;
        while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '-' || line[i] == '.' ||
                                   line[i] == '+'))
          ++i;
        // Nothing was taken, as with a bracket or a brace, so the value is of no kind read here.
        if (b == i) return false;
        v = line.substr(b, i - b);
      }
      out.emplace_back(std::move(k), std::move(v));
      ws();
      if (i < line.size() && line[i] == ',') {
        ++i;
        continue;
      }
      if (i < line.size() && line[i] == '}') break;
      return false;
    }
    ++i;
    ws();
    // Only blanks may follow the closing brace.
    return i == line.size();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace sbst::mutate
