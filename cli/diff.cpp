// sbst diff: an RTL testbench's commit log against the reference core, run
// alongside it; the first divergence placed in the image and explained.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "cli/selection.hpp"
#include "diff/engine.hpp"
#include "diff/log_reader.hpp"
#include "image/include/image.hpp"
#include "run/format.hpp"
#include "run/load.hpp"
#include "util/file.hpp"

namespace sbst::cli {

// What only this command uses; a named namespace, as the tool may be built
// with the other commands in the same unit.
namespace diff_command {

// Feeds the commits of an RTL log one at a time to a DiffEngine and prints the engine's report as
// text or JSON. diff_main builds the reference program, holds back the first few commits to find
// where the log joins the reference, feeds those, then reads on until a mismatch or the end. The
// log is read as a stream, so commits already taken are copied to a vector, and the two helpers
// that retry a divergence replay that copy before drawing more from the same reader. Their
// findings, the skipped lines and the cut line must reach the engine before the report is made.
constexpr Option kOptions[] = {
    {"--seed", "", "N[,M...]", takes::text, "seed of the built-in image, or of the case records for an ELF or ROM file "
                               "(default 1); more seeds are tried when the log looks like another image's run"},
    kTestsOption,
    kSuiteOption,
    kCasesOption,
    {"--skip-delay", "", "V", takes::number, "what skip_delay_reg read on the RTL's board: 0 pauses after every test (default 1)"},
    {"--context", "", "N", takes::number, "agreeing commits shown before the divergence (default 8)"},
    {"--log-format", "", "NAME", takes::words("log-formats"), "the log's layout (default: detected from its first lines): pc-reg-value, "
                                 "cycle-pc-reg-value, time-pc-reg-value, pc-we-reg-value, ... (sbst diff -h lists them)"},
    {"--cycle-column", "", "", takes::nothing, "every log line starts with a cycle number (decimal): --log-format cycle-pc-reg-value"},
    {"--from-commit", "", "N", takes::number, "the log's first commit is the reference's commit N (default: found where the log joins "
                                "the reference's commits)"},
    {"--strict", "", "", takes::nothing, "a line that no layout reads as a commit is an error (default: skipped, counted and shown)"},
    {"--stores", "", "yes|no|auto", takes::one_of("yes no auto"), "compare the RTL's stores: auto (default) does when the log has a store line by "
                                     "the reference's first store"},
    {"--json", "", "", takes::nothing, "print the result as one JSON document"},
};

// The options as this command looks them up.
constexpr Opt kSeed = option(kOptions, "--seed");
// The lookup takes its name from the shared option itself, so the table and the lookup stay in
// step if that option is renamed.
constexpr Opt kTests = option(kOptions, kTestsOption.name);
constexpr Opt kSuite = option(kOptions, kSuiteOption.name);
constexpr Opt kCases = option(kOptions, kCasesOption.name);
constexpr Opt kSkipDelay = option(kOptions, "--skip-delay");
constexpr Opt kContext = option(kOptions, "--context");
constexpr Opt kLogFormat = option(kOptions, "--log-format");
constexpr Opt kCycleColumn = option(kOptions, "--cycle-column");
constexpr Opt kStores = option(kOptions, "--stores");
constexpr Opt kStrict = option(kOptions, "--strict");
constexpr Opt kFromCommit = option(kOptions, "--from-commit");
// The log's first commits looked at to find where a log that starts late joins the reference's.
constexpr std::size_t kJoinCommits = 8;
// The log's first commits kept to compare with other seeds' images, and
// those read past a divergence for it.
constexpr std::size_t kKeepCommits = 4096;
constexpr std::size_t kPastDivergence = 256;
constexpr Opt kJson = option(kOptions, "--json");

std::string formats_help() {
  std::string s;
  for (const cosim::LogFormat& f : cosim::log_formats()) {
    // A row has to fit in 127 characters: snprintf cuts a longer one, and its newline goes with
    // the rest.
    char b[128];
    std::snprintf(b, sizeof b, "  %-24s %s\n", std::string(f.name).c_str(), std::string(f.example).c_str());
    s += b;
  }
  return s;
}

// A divergence at wait_1s's load of skip_delay_reg: the log compared again,
// to its end, with the board the RTL's seems to have. Agreeing to the run's
// end, it is that board's log; diverging, not the board's; ending early, it
// cannot tell, and the diagnosis says so.
void settle_skip_delay(cosim::DiffEngine& engine, const std::vector<cosim::Observed>& kept, cosim::LogReader& reader,
                       const run::Program& program, const cosim::DiffOptions& opt) {
  // Precondition: kept holds every commit taken from the reader so far, so that replaying it and
  // then reading on gives the log without a gap or a repeat.
  cosim::DiffOptions other = opt;
  // Only the board value changes; the store rule, the context and the other options stay as they
  // were for the first comparison.
  other.run.skip_delay = engine.skip_delay_zero() ? 0 : 1;
  cosim::DiffEngine e(program, other);
  bool bad = false;
  for (const cosim::Observed& o : kept)
    if ((bad = e.feed(o) == cosim::DiffEngine::Verdict::Mismatch)) break;
  // The second engine carries on from the first unread commit. This uses up the reader, so the
  // first engine can't be fed from it afterwards. If the replay already mismatched, nothing more
  // is read.
  cosim::LogRecord r;
  while (!bad && reader.next(r)) bad = e.feed(r) == cosim::DiffEngine::Verdict::Mismatch;
  const std::string board = "--skip-delay " + std::to_string(other.run.skip_delay);
  if (bad) {
    const cosim::Divergence& d = *e.divergence();
    engine.settle_skip_delay(false, "with " + board + " the log diverges too, at RTL commit " + run::grouped(d.rtl_commit) +
                                        " (" + std::string(d.name) + ")");
  } else if (e.finish() == cosim::DiffEngine::Verdict::Match) {
    // Reached only if no commit mismatched. Any verdict of finish() other than Match settles
    // nothing and leaves the engine's diagnosis as it was.
    engine.settle_skip_delay(true, "With " + board + " the log agrees to its end (" + run::grouped(e.agreed()) +
                                       " commits; " + e.ending() + ")");
  }
}

// A divergence among the log's first commits that another image explains:
// the log agrees with another seed's image (of those to try) past the point
// where it diverges from this one, or its pattern is another image's.
void blame_other_image(cosim::DiffEngine& engine, std::vector<cosim::Observed>& kept, cosim::LogReader& reader,
                       const std::vector<run::LoadRequest>* seeds, const cosim::DiffOptions& opt,
                       std::uint64_t seed) {
  const cosim::Divergence& d = *engine.divergence();
  using D = cosim::Diagnosis;
  // Only these kinds are tested against other images. For the rest the function returns before it
  // reads more of the log or loads a program.
  if (d.kind != D::WrongValue && d.kind != D::WrongValueIut && d.kind != D::WrongPc && d.kind != D::MissingWrite &&
      d.kind != D::DelaySlotSkipped)
    return;
  // A divergence at commit 10 asks for 266 commits, one at commit 4000 for 4096, the cap. The
  // extra commits show whether another seed's image keeps agreeing beyond the point where this one
  // failed. A shorter log simply gives fewer.
  const std::size_t want = std::min<std::size_t>(kKeepCommits, d.rtl_commit + kPastDivergence);
  cosim::LogRecord r;
  while (kept.size() < want && reader.next(r)) kept.push_back(cosim::observed(r));
  std::string tried;
  // seeds is null when the user named an IMAGE. Then no other image is loaded and only the pattern
  // test at the end is made.
  if (seeds)
    for (const run::LoadRequest& req : *seeds) {
      const std::uint64_t s = req.seed;
      tried += (tried.empty() ? "" : ", ") + std::to_string(s);
      run::Program other;
      try {
        other = run::load(req);
      } catch (const run::LoadError&) {
        // A candidate that can't be loaded is no reason to fail the command, since the divergence
        // already found still has to be reported.
        continue;
      }
      cosim::DiffEngine e(other, opt);
      // Counts the commits before this candidate's first mismatch, or all of kept if there is
      // none.
      std::uint64_t agree = 0;
      for (const cosim::Observed& o : kept) {
        if (e.feed(o) == cosim::DiffEngine::Verdict::Mismatch) break;
        ++agree;
      }
      // The candidate must agree beyond the diverging commit, not just up to it. With a divergence
      // at commit 12, a seed that agrees for 12 commits is passed over and one that agrees for 13
      // is taken.
      if (agree <= d.rtl_commit) continue;
      engine.blame_setup(D::AnotherImage,
                         "the log is the run of seed " + std::to_string(s) + "'s image, not of this one (seed " +
                             std::to_string(seed) + "): its first " + run::grouped(agree) +
                             " commits agree with seed " + std::to_string(s) + "'s, and this image's diverges at commit " +
                             run::grouped(d.rtl_commit) + ". Run `sbst diff --seed " + std::to_string(s) +
                             "`, or build the image the RTL runs with --seed " + std::to_string(seed));
      // The first seed that qualifies wins, so the order of the list decides between several.
      return;
    }
  // rtl_commit counts from 1, so subtracting 1 makes the span start at the diverging commit
  // itself. The caller has checked that this commit lies within kept.
  const std::string why = engine.another_image(std::span<const cosim::Observed>(kept).subspan(d.rtl_commit - 1));
  if (!why.empty())
    engine.blame_setup(D::AnotherImage, why + (tried.empty() ? "" : " (seeds tried: " + tried + ")"));
}

}  // namespace diff_command

// Usage errors, and a failure to load the main image, leave this function as exceptions. Once the
// engine is running, log and program errors are caught and become kExitBadInput, so the log file
// is still closed at the end.
int diff_main(int argc, char** argv) {
  using namespace diff_command;
  std::string log_path;
  std::optional<std::string> image;
  std::uint64_t seed = image::kDefaultSeed;
  std::vector<run::LoadRequest> other_seeds;  // the built-in image of other seeds, tried when the log looks like another image's
  cosim::DiffOptions opt;
  bool json = false, strict = false;
  // Zero stands for "not given", which is why a typed 0 is refused below.
  std::uint64_t from_commit = 0;
  // Null leaves the reader to detect the layout.
  const cosim::LogFormat* format = nullptr;
  image::Selection selection;
  // Parsing starts at argv[2], after the program name and the command word.
  const Parsed p = parse(kOptions, argc, argv, 2);
  if (p.help) {
    std::fputs(help_text("diff", "RTL_LOG [IMAGE] [OPTIONS]",
                         "Run the reference core alongside the commit log of an RTL testbench and stop at the first\n"
                         "commit that differs: where it stands in the image (unit, case, the word's role), the\n"
                         "case's vector, the last agreeing commits and a diagnosis in words.\n\n"
                         "The log has one commit per line: PC REG VALUE for a register write (REG 0-31 or a name\n"
                         "such as $v0, T0, r2, x2; writes to $zero are ignored), PC M ADDR VALUE for a store; hex with\n"
                         "or without 0x; '#' comments and blank lines are skipped. RTL_LOG - reads standard input.\n"
                         "A line that no layout reads (a testbench's own message) is skipped, counted and shown in\n"
                         "the report's first lines (--strict makes it an error).\n"
                         "Its layout is detected from its first lines (--log-format forces one):\n" +
                             formats_help() +
                             "A log that starts late is compared from where its first commits join the reference's\n"
                             "(--from-commit N gives the place); a board whose skip_delay_reg reads otherwise than\n"
                             "--skip-delay, and a log of another seed's image, are named before the core is blamed.\n"
                             "A log with no store line by the reference's first store is compared on register\n"
                             "writes alone (--stores yes|no decides instead); the report's first line says so.\n\n"
                             "Exit status: 0 the log agrees to its end, 1 a divergence (or a log that ends early),\n"
                             "64 a bad command line, 65 a malformed log or an image that cannot be run.",
                         kOptions)
                   .c_str(),
               stdout);
    return kExitOk;
  }
  if (p.positionals.empty()) throw UsageError("expects the RTL_LOG to compare (- for standard input)");
  if (p.positionals.size() > 2) throw UsageError("expects RTL_LOG and at most one IMAGE, got '" + cosim::printable(p.positionals[2]) + "' too");
  log_path = p.positionals[0];
  if (p.positionals.size() > 1) image = p.positionals[1];
  std::vector<std::uint64_t> seeds;
  if (p.has(kSeed)) {
    const std::string list = p.get(kSeed);
    // For "3,5", b is 0 and takes "3", then b is 2, no comma is found, and "5" is taken as the
    // last piece. A single number takes one round.
    for (std::size_t b = 0;;) {
      const std::size_t e = list.find(',', b);
      seeds.push_back(parse_u64(list.substr(b, e == std::string::npos ? std::string::npos : e - b), "--seed"));
      if (e == std::string::npos) break;
      b = e + 1;
    }
    // The first seed selects the image to compare with; the others serve only to explain a
    // divergence.
    seed = seeds.front();
  }
  if (p.has(kSkipDelay)) opt.run.skip_delay = parse_u32(p, kSkipDelay);
  if (p.has(kContext)) {
    const std::uint64_t n = parse_u64(p, kContext);
    // The limit is checked on the 64-bit value, before the cast, so a huge number is refused
    // instead of wrapping to a small one.
    if (n > 10000) throw UsageError("--context takes at most 10000 commits");
    opt.context = static_cast<unsigned>(n);
  }
  json = p.has(kJson);
  strict = p.has(kStrict);
  if (p.has(kFromCommit)) {
    from_commit = parse_u64(p, kFromCommit);
    if (from_commit == 0) throw UsageError("--from-commit counts from 1 (the reference's first commit)");
  }
  if (p.has(kCycleColumn) && p.has(kLogFormat))
    throw UsageError("--cycle-column is --log-format cycle-pc-reg-value: give one of them");
  if (p.has(kCycleColumn)) format = cosim::find_log_format("cycle-pc-reg-value");
  if (p.has(kLogFormat)) {
    format = cosim::find_log_format(p.get(kLogFormat));
    // An unknown name must stop here: passed on as null, it would silently turn into detection.
    if (!format)
      throw UsageError("--log-format: no layout '" + cosim::printable(p.get(kLogFormat)) + "' (one of " + cosim::log_format_names() +
                       ")");
  }
  if (p.has(kStores)) {
    const std::string v = p.get(kStores);
    if (v == "yes") opt.stores = cosim::StoreRule::Yes;
    else if (v == "no") opt.stores = cosim::StoreRule::No;
    else if (v == "auto") opt.stores = cosim::StoreRule::Auto;
    else throw UsageError("--stores takes yes, no or auto, got '" + cosim::printable(v) + "'");
  }
  if (image && (p.has(kTests) || p.has(kCases)))
    throw UsageError(std::string(p.has(kTests) ? "--tests" : "--cases") +
                     " chooses the built-in image, and an IMAGE is given (" + cosim::printable(*image) +
                     "): leave it out; the image's own case records place the commits");
  const image::Suite suite = suite_from(p, kSuite);
  // The selection is made for one seed, so each alternative seed below gets its own.
  selection = selection_from(p, kTests, kCases, seed, suite);
  // The default seed is always worth a try: an image built with no --seed.
  if (std::find(seeds.begin(), seeds.end(), image::kDefaultSeed) == seeds.end()) seeds.push_back(image::kDefaultSeed);
  run::LoadRequest load;
  load.path = image;
  load.seed = seed;
  load.selection = selection;
  load.suite = suite;
  // suite holds a value whether or not the option was typed; this flag keeps the difference for
  // the loader.
  load.suite_given = p.has(kSuite);
  // Drops the main seed and duplicates. With a default seed of 1, "--seed 7,9,7" gives the list 7,
  // 9, 7, 1 and leaves 9 and 1 to try.
  for (std::uint64_t s : seeds)
    if (s != seed && std::find_if(other_seeds.begin(), other_seeds.end(), [&](const auto& o) { return o.seed == s; }) ==
                         other_seeds.end()) {
      run::LoadRequest other = load;
      other.seed = s;
      other.selection = selection_from(p, kTests, kCases, s, suite);
      other_seeds.push_back(other);
    }
  // The engine and the reader's callback below both use this program, so it is declared outside
  // the try block, where the ProgramError handler can name its source too.
  const run::Program program = run::load(load);

  const std::string shown = log_path == "-" ? "standard input" : cosim::printable(log_path, 4096);
  std::FILE* f = log_path == "-" ? stdin : std::fopen(log_path.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "sbst diff: %s: cannot open: %s\n", shown.c_str(), std::strerror(errno));
    return kExitBadInput;
  }
  struct stat st {};
  // Opening a directory for reading can succeed and fail only at the first read, so it is refused
  // here with a clear message.
  if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    // st starts zeroed, so after a failed fstat the directory test is false and errno is reported.
    // It is saved before fprintf can change it.
    const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
    std::fprintf(stderr, "sbst diff: %s: cannot read: %s\n", shown.c_str(), std::strerror(e));
    if (f != stdin) std::fclose(f);
    return kExitBadInput;
  }
  int status = kExitOk;
  try {
    cosim::DiffEngine engine(program, opt);
    // The callback tells the reader whether a pc has a word in the image being compared.
    cosim::LogReader reader(f, format, [&program](std::uint32_t pc) { return program.word_at(pc).has_value(); },
                            strict);
    cosim::LogRecord r;
    bool diverged = false;
    // The log's first commits, held back to find where it joins the reference's.
    std::vector<cosim::Observed> head;
    bool rtl_stores = false;
    // The size is tested first, so a ninth commit is not taken from the reader and lost.
    while (head.size() < kJoinCommits && reader.next(r)) {
      head.push_back(cosim::observed(r));
      rtl_stores = rtl_stores || r.store;
    }
    // The layout is asked for only once a commit has been read; an empty log sets none.
    if (!head.empty()) engine.set_log_format(std::string(reader.format().name), reader.detected());
    bool ran_out = false;
    if (from_commit) {
      // An explicit place overrides the search for a join. False means the reference's run ended
      // before that commit.
      ran_out = !engine.start_at_commit(from_commit, rtl_stores);
    } else if (!head.empty() && !engine.starts_here(head[0])) {
      // The search runs on the program and the held-back commits, apart from this engine. A result
      // of 1 is the normal start and needs no move; no result is noted in the engine, and the
      // comparison still goes ahead.
      const auto at = cosim::DiffEngine::find_join(program, opt.run, head);
      if (at && *at > 1) ran_out = !engine.start_at_instruction(*at, rtl_stores);
      else if (!at) engine.joins_nowhere(head[0]);
    }
    // Line and column 0 make the handler below print the message without a position.
    if (ran_out) throw cosim::LogError(0, 0, "--from-commit " + std::to_string(from_commit) + ": the reference's run has fewer commits");
    std::vector<cosim::Observed> kept = head;
    // The held-back commits must go in before any new one is read, as the engine compares in log
    // order.
    for (const cosim::Observed& o : head)
      if (engine.feed(o) == cosim::DiffEngine::Verdict::Mismatch) {
        diverged = true;
        break;
      }
    // Fewer than eight held-back commits means the log has already ended, so there is nothing more
    // to read.
    if (!diverged && head.size() == kJoinCommits)
      while (reader.next(r)) {
        // Stored before it is fed, so that kept includes the diverging commit. After 4096 commits
        // copying stops, and a later divergence, say at commit 5000, is reported without the
        // retries below.
        if (kept.size() < kKeepCommits) kept.push_back(cosim::observed(r));
        if (engine.feed(r) == cosim::DiffEngine::Verdict::Mismatch) {
          diverged = true;
          break;
        }
      }
    const cosim::LogRecord last = r;  // the commit read last, for the cut-line note
    // Kept are all the commits read so far: the log from its start can be compared again.
    const bool whole = diverged && engine.divergence()->rtl && engine.divergence()->rtl_commit <= kept.size() &&
                       reader.commits() == kept.size() && !from_commit && !engine.started_late();
    // At most one helper runs, because each may read on from the same reader. The board setting is
    // tried first, and other images only if it is not suspected.
    if (whole && engine.suspects_skip_delay()) settle_skip_delay(engine, kept, reader, program, opt);
    else if (whole) blame_other_image(engine, kept, reader, image ? nullptr : &other_seeds, opt, seed);
    r = last;
    // A log read mostly as lines that are no commit was not read as it was written.
    reader.check_skipped();
    // A log that stops too soon shows up only here, and counts as a divergence for the exit
    // status. finish() is not called after a mismatch.
    if (!diverged && engine.finish() == cosim::DiffEngine::Verdict::Mismatch) diverged = true;
    // A last line with no line end that reads, and diverges: its value may be cut short.
    const cosim::Divergence* d = engine.divergence();
    // The test of d->rtl comes first because a divergence need not have an RTL commit whose line
    // could be compared.
    const bool cut_commit = d && d->rtl && r.unterminated && d->rtl->line == r.line;
    // A cut line the reader found itself takes precedence; 0 means there is none.
    engine.set_cut_line(reader.cut_line() ? reader.cut_line() : cut_commit ? r.line : 0);
    engine.set_skipped(reader.skipped(), reader.first_skipped());
    std::fputs(json ? engine.report_json().c_str() : engine.report_text().c_str(), stdout);
    status = diverged ? kExitFailed : kExitOk;
  } catch (const cosim::LogError& e) {
    if (e.column()) std::fprintf(stderr, "sbst diff: %s:%llu:%zu: %s\n", shown.c_str(), static_cast<unsigned long long>(e.line()), e.column(), e.what());
    else if (e.line()) std::fprintf(stderr, "sbst diff: %s:%llu: %s\n", shown.c_str(), static_cast<unsigned long long>(e.line()), e.what());
    else std::fprintf(stderr, "sbst diff: %s: %s\n", shown.c_str(), e.what());
    status = kExitBadInput;
  } catch (const run::ProgramError& e) {
    // This names the image and not the log, since it is the reference program that could not be
    // run.
    std::fprintf(stderr, "sbst diff: %s: %s\n", util::printable(program.source).c_str(), e.what());
    status = kExitBadInput;
  }
  if (f != stdin) std::fclose(f);
  return status;
}

// The span points to a constexpr array with static storage, so it stays valid for the whole run.
std::span<const Option> diff_options() { return diff_command::kOptions; }

}  // namespace sbst::cli
