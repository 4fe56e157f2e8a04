// The report as text, as sbst run prints it.
#include <cstdio>

#include "run/format.hpp"
#include "run/report.hpp"
#include "util/file.hpp"

namespace sbst::run {

using util::hex32;

// Lays out the fixed columns in b, then appends the note and the explanation as strings, each on
// an indented line of its own, so the buffer does not bound their length. snprintf cuts a first
// line of more than 159 characters instead of running past b.
std::string progress_text(const ProgressLine& l) {
  char b[160];
  // Test 0 is the start word, which has no name, passes or result to show.
  if (l.test == 0) {
    std::snprintf(b, sizeof b, "progress 0x%08X  start: no test has run%19s at instruction %s", l.word, "",
                  grouped(l.at).c_str());
  } else {
    // An empty name prints as "?". The grouped() string is a temporary, but it lives until the
    // call ends, so its c_str() stays valid here.
    std::snprintf(b, sizeof b, "progress 0x%08X  test %2d %-7s passes %2u  %-6s at instruction %s", l.word, l.test,
                  l.name.empty() ? "?" : l.name.c_str(), l.passes, l.passed ? "passed" : "FAILED",
                  grouped(l.at).c_str());
  }
  std::string s = b;
  if (!l.note.empty()) s += "\n         (" + l.note + ")";
  if (l.why) s += "\n         " + l.why->text;
  return s;
}

std::string header_text(const Report& r) {
  std::string s = "sbst run: " + r.source;
  // The seed is shown only with case records; without them the line says so and leaves the number
  // out.
  if (r.records) s += " (seed " + std::to_string(r.seed) + ", case records available)";
  else s += " (no case records)";
  s += "\n  pipeline " + std::string(pipeline_name(r.pipeline)) + ", skip_delay_reg reads " + hex32(r.skip_delay);
  // Changes continue the pipeline line, which gets its newline only after the limit.
  for (const auto& c : r.skip_changes) s += ", from read " + std::to_string(c.from_read) + " on " + hex32(c.value);
  s += ", limit " + grouped(r.max_instructions) + " instructions\n";
  for (const auto& f : r.faults) {
    s += "  fault " + f.name + " @ " + f.scope + ": " + f.description + " (changes " + std::to_string(f.words) +
         (f.words == 1 ? " word)\n" : " words)\n");
    // A named fault keeps to the words under test unless told otherwise,
    // which a real core's fault does not: the run may end otherwise at core scope.
    if (f.scope == "iut")
      s += "        only the instructions under test have it; " + f.name +
           "@core gives it to every instruction, as a core's own bug has it, and may end the run otherwise\n";
  }
  return s;
}

std::string summary_text(const Report& r) {
  std::string s;
  // The comparison also keeps the unsigned subtraction from wrapping. With 250 words written and
  // 200 listed, the line reports 50 more.
  if (r.progress_count > r.progress.size())
    s += "progress  ... and " + grouped(r.progress_count - r.progress.size()) + " more progress words\n";
  char b[160];
  std::snprintf(b, sizeof b, "lamps     %s (indicator_a %u, indicator_b %u, indicator_mask 0x%08X)\n",
                std::string(lamps_name(r.lamps)).c_str(), r.board.a, r.board.b, r.board.mask);
  s += b;
  if (!r.lamps_note.empty()) s += "          " + r.lamps_note + "\n";
  s += "done_reg  " + (r.board.done_written ? hex32(r.board.done) : std::string("never written")) + "\n";
  s += "verdict   " + std::string(verdict_label(r.verdict)) + ": " + r.verdict_reason + "\n";
  if (r.faults_escaped) s += "escaped   " + r.escape_note + "\n";
  // Retired instructions, as a trace, a testbench and an RTL core count them;
  // the bubbles of squashed delay slots apart.
  const std::string squashed =
      r.squashed ? " (and " + grouped(r.squashed) + " squashed delay slot" + (r.squashed == 1 ? "" : "s") + ")" : "";
  // Each case adds the squashed text built above, which is empty for a count of 0 and " (and 2
  // squashed delay slots)" for 2. There is no default, so a new End value prints no end line until
  // it gets a case.
  switch (r.end) {
    case End::Finished:
      s += "end       reached test_finish (" + hex32(r.end_pc) + ") after " + grouped(r.instructions) + " instructions" + squashed + "\n";
      break;
    case End::Exception:
      // The description stands in place of end_pc, which the other endings print.
      s += "end       exception after " + grouped(r.instructions) + " instructions" + squashed + ": " + r.exception_text + "\n";
      break;
    case End::Vector:
      s += "end       reached the exception vector (" + hex32(r.end_pc) + ") without an exception after " +
           grouped(r.instructions) + " instructions" + squashed + "\n";
      break;
    case End::Stopped:
      s += "end       stopped at " + hex32(r.end_pc) + " after " + grouped(r.instructions) + " instructions" + squashed + "\n";
      break;
    case End::Limit:
      // Here end_pc is labelled as next: where the run would have gone on.
      s += "end       stopped at the limit after " + grouped(r.instructions) + " instructions" + squashed + ", next " +
           hex32(r.end_pc) + "\n";
      break;
  }
  // With no hazards the line is just the number 0, without the explaining words.
  s += "hazards   " + grouped(r.hazard_count) +
       (r.hazard_count ? " reads within three slots of their register's last write" : "") + "\n";
  for (const auto& h : r.hazards)
    s += "          " + reg_text(h.reg) + " written at " + hex32(h.writer_pc) + ", read at " + hex32(h.reader_pc) + " " +
         std::to_string(h.distance) + (h.distance == 1 ? " slot" : " slots") + " later (instruction " +
         grouped(h.at) + ")\n";
  return s;
}

// progress_text returns no trailing newline, so one is added per line; the header and the summary
// end with their own.
std::string report_text(const Report& r) {
  std::string s = header_text(r);
  for (const auto& l : r.progress) s += progress_text(l) + "\n";
  return s + summary_text(r);
}

}  // namespace sbst::run
