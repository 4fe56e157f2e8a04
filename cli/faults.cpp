// sbst faults: run the image once per fault of the catalogue and report
// what it catches, what escapes, and why.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "campaign/campaign.hpp"
#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "cli/selection.hpp"
#include "elf/elf.hpp"
#include "faults/listing.hpp"
#include "image/include/image.hpp"
#include "run/format.hpp"
#include "run/load.hpp"
#include "run/program.hpp"
#include "util/file.hpp"

namespace sbst::cli {

// What only this command uses; a named namespace, as the tool may be built
// with the other commands in the same unit.
namespace faults_command {

// Turns a command line into one fault campaign and prints its result. parse_options reduces the
// arguments to an Options value, whose suite and filter pick the fault names; --list prints those
// and stops before an image is loaded. Otherwise the image is loaded, the --html file opened and
// the filter tried again if the image belongs to the other suite, and only then does campaign::run
// start. The Campaign it returns goes to standard output as text or JSON and, with --html, into
// the page, which is committed last.
constexpr Option kOptions[] = {
    {"--seed", "", "N", takes::number, "seed of the built-in image, or of the case records for an ELF or ROM file that is that image (default 1)"},
    kSuiteOption,
    {"--jobs", "-j", "N", takes::number, "runs in parallel (default: one per core)"},
    {"--filter", "", "GLOB", takes::words("catalogue"), "only the faults whose names match (* any text, ? one character, [..] a set)"},
    {"--json", "", "", takes::nothing, "print the report as one JSON document"},
    {"--html", "", "FILE", takes::output, "also write the report as one self-contained HTML page"},
    {"--list", "", "", takes::nothing, "list the faults of the catalogue (after --filter) with what each changes, and run nothing"},
};

// The options as this command looks them up.
constexpr Opt kSeed = option(kOptions, "--seed");
constexpr Opt kSuite = option(kOptions, kSuiteOption.name);
constexpr Opt kJobs = option(kOptions, "--jobs");
constexpr Opt kFilter = option(kOptions, "--filter");
constexpr Opt kJson = option(kOptions, "--json");
constexpr Opt kHtml = option(kOptions, "--html");
constexpr Opt kList = option(kOptions, "--list");

struct Options {
  std::optional<std::string> image;
  std::uint64_t seed = image::kDefaultSeed;
  image::Suite suite = image::Suite::Seed;
  // The suite value alone cannot tell an explicit --suite from the one suite_from falls back on,
  // so run::load is handed both.
  bool suite_given = false;
  // 0 stands for "no --jobs given"; parse_options refuses a typed 0, so the two cannot be
  // confused.
  unsigned jobs = 0;
  std::string filter = "*";
  bool json = false;
  std::optional<std::string> html;
  bool list = false;
};

// Returns the options and reports a --help through the help parameter. Bad values leave as
// UsageError, which main turns into the usage exit status, so the caller has no error result to
// test.
Options parse_options(int argc, char** argv, bool& help) {
  const Parsed p = parse(kOptions, argc, argv, 2);
  help = p.help;
  Options o;
  if (p.positionals.size() > 1) throw UsageError("expects at most one IMAGE, got '" + p.positionals[1] + "' too");
  if (!p.positionals.empty()) o.image = p.positionals.front();
  if (p.has(kSeed)) o.seed = parse_u64(p, kSeed);
  o.suite = suite_from(p, kSuite);
  o.suite_given = p.has(kSuite);
  if (p.has(kJobs)) {
    const std::uint64_t j = parse_u64(p, kJobs);
    // The range is checked on the 64-bit value, before the cast narrows it: 4294967297 would
    // otherwise become 1 and pass.
    if (j < 1 || j > 1024) throw UsageError("--jobs must be from 1 to 1024, not '" + p.get(kJobs) + "'");
    o.jobs = static_cast<unsigned>(j);
  }
  if (p.has(kFilter)) {
    o.filter = p.get(kFilter);
    // An option given as --filter '' counts as present, so without this test the empty string
    // would replace the default "*".
    if (o.filter.empty()) throw UsageError("--filter needs a pattern, such as 'mem-*'");
  }
  o.json = p.has(kJson);
  if (p.has(kHtml)) o.html = p.get(kHtml);
  o.list = p.has(kList);
  return o;
}

}  // namespace faults_command

int faults_main(int argc, char** argv) {
  using namespace faults_command;
  Options o;
  bool help = false;
  o = parse_options(argc, argv, help);
  if (help) {
    std::fputs(help_text("faults", "[IMAGE] [OPTIONS]",
                         "Run the boot image (the built-in one, an ELF file, or a ROM file with the cases.tsv beside it)\n"
                         "on the reference core once per fault of the catalogue, pauses skipped, and report the faults\n"
                         "it catches (and at which test), the faults that escape and why: never fired, masked before a\n"
                         "comparison, or compared and passed.\n\n"
                         "Exit status: 0 the campaign ran, 64 a bad command line (or a --filter that matches nothing),\n"
                         "65 an image that cannot be run or does not pass on a working core, 70 memory ran out,\n"
                         "73 --html or the report cannot be written. With fewer threads or less memory than --jobs\n"
                         "asks for, the campaign runs on what it gets (one line on stderr says so).",
                         kOptions)
                   .c_str(),
               stdout);
    return kExitOk;
  }
  // At this point only the command line has named a suite; the loaded image may turn out to belong
  // to the other one, which is tested further down.
  const bool full = o.suite == image::Suite::Full;
  std::vector<std::string> names;
  // CampaignError is caught here because main has no branch for it, and because a pattern that
  // selects nothing is a usage error, while the same type thrown by campaign::run means bad input.
  try {
    names = campaign::select(o.filter, full);
  } catch (const campaign::CampaignError& e) {
    std::fprintf(stderr, "sbst faults: %s\n", e.what());
    return kExitUsage;
  }
  if (o.list) {
    std::fputs(faults::list_text(full ? faults::Catalogue::suite() : faults::Catalogue::standard(), names).c_str(), stdout);
    return kExitOk;
  }

  run::LoadRequest load;
  load.path = o.image;
  load.seed = o.seed;
  load.suite = o.suite;
  load.suite_given = o.suite_given;
  const run::Program program = run::load(load);
  // The page is opened before the campaign: a name that cannot be written is
  // found now, not after every fault has run.
  std::optional<util::OutputStream> page;
  if (o.html) {
    // The two names are compared before the output stream is opened, so a clash comes up before
    // the output name is touched.
    if (o.image) refuse_same_file("the input image", *o.image, "--html", *o.html);
    page.emplace(*o.html);
  }
  if (!program.has_records())
    std::fprintf(stderr,
                 "sbst faults: %s has no case records (it is not the image sbst builds for seed %llu): failures are "
                 "reported by test number from the progress words\n",
                 program.source.c_str(), static_cast<unsigned long long>(o.seed));

  campaign::Options co;
  co.filter = o.filter;
  // The image's own suite decides the catalogue; a --filter that matched in
  // the other one must match in it too.
  if (campaign::is_suite(program) != full) {
    try {
      // The returned names are dropped; the call is made for its exception alone. campaign::run
      // receives the pattern through co.filter, and a mismatch found here still exits with the
      // usage status.
      campaign::select(o.filter, campaign::is_suite(program));
    } catch (const campaign::CampaignError& e) {
      std::fprintf(stderr, "sbst faults: %s\n", e.what());
      return kExitUsage;
    }
  }
  co.jobs = o.jobs;
  // steady_clock never runs backwards, so a change of the system time cannot make the elapsed time
  // negative.
  const auto t0 = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
  co.fewer_jobs = [](unsigned got, unsigned wanted, const std::string& why) {
    std::fprintf(stderr, "sbst faults: the system gave %u of the %u workers asked for (%s): ran on %u\n", got,
                 wanted, why.c_str(), got);
  };
  // The progress line redraws itself with a carriage return, which makes sense on a terminal but
  // would fill a redirected log with fragments.
  const bool tty = isatty(STDERR_FILENO);
  if (tty)
    co.progress = [&](std::size_t done, std::size_t total) {
      const double s = elapsed();
      // Both divisions are guarded against zero, for a call before the clock has moved or before a
      // fault is done. With 300 of 1000 done after 2 s the rate is 150 per second, and 700 / 150
      // shows as 5 s left.
      const double rate = s > 0 ? done / s : 0;
      const double left = rate > 0 ? (total - done) / rate : 0;
      std::fprintf(stderr, "\r  %s / %s faults, %.0f per second, %.0f s left   ", run::grouped(done).c_str(),
                   run::grouped(total).c_str(), rate, left);
      std::fflush(stderr);
    };
  campaign::Campaign c;
  try {
    c = campaign::run(program, co);
  } catch (const campaign::CampaignError& e) {
    // The last progress line has no newline, so one is written first to keep the message off that
    // line.
    if (tty) std::fputs("\n", stderr);
    std::fprintf(stderr, "sbst faults: %s\n", e.what());
    return kExitBadInput;
  }
  if (tty) {
    const double s = elapsed();
    // The carriage return puts the summary over the last progress line; %20s with an empty string
    // prints 20 spaces to wipe what sticks out behind it.
    std::fprintf(stderr, "\r  %s faults in %.2f s, %.0f per second%20s\n", run::grouped(c.faults.size()).c_str(), s,
                 s > 0 ? c.faults.size() / s : 0.0, "");
  }
  std::fputs((o.json ? campaign::json(c) : campaign::text(c)).c_str(), stdout);
  if (page) {
    const std::string text = campaign::html(c);
    std::fwrite(text.data(), 1, text.size(), page->file());
    // Reached only when the campaign has run and the page is written; the error returns above
    // leave the page uncommitted.
    page->commit();
  }
  return kExitOk;
}

std::span<const Option> faults_options() { return faults_command::kOptions; }

}  // namespace sbst::cli
