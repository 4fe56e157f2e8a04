// The shared option parser: sizes as users write them, the hint for an
// unknown option, short options bundled, values checked by their kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.hpp"

namespace {

namespace takes = sbst::cli::takes;

using sbst::cli::parse_size;
using sbst::cli::UsageError;

// The limits of the two size options: the data RAM (4K up to the boot ROM at
// physical 0x1FC00000, whole words) and the ROM depth in words.
constexpr std::uint64_t kRamMin = 4096, kRamMax = 0x1FC00000, kRomMax = 0xFFFFFFFF;

// The suffixes are powers of 1024 and combine with hexadecimal: "0x10K" is 16 * 1024 = 16384. Both
// limits are inclusive, since 4K and 508M, which is 0x1FC00000, are accepted.
TEST(ParseSize, ReadsEveryWayOfWritingASize) {
  struct Row {
    const char* text;
    std::uint64_t want;
  };
  const Row rows[] = {
      {"65536", 65536},     {"0x10000", 65536},  {"0X10000", 65536}, {"64K", 65536},     {"64k", 65536},
      {"64KiB", 65536},     {"1M", 1 << 20},     {"1m", 1 << 20},    {"1MiB", 1 << 20},  {"0x10K", 16384},
      {"1_048_576", 1 << 20}, {"508M", kRamMax}, {"4K", kRamMin},    {"0x1FC00000", kRamMax},
  };
  for (const Row& r : rows) EXPECT_EQ(parse_size(r.text, "--ram-size", kRamMin, kRamMax, 4), r.want) << r.text;
  // The ROM depth takes the same forms: 128K words.
  EXPECT_EQ(parse_size("128K", "--rom-words", 0, kRomMax), 131072u);
  // With a minimum of 0, zero is a valid size.
  EXPECT_EQ(parse_size("0", "--rom-words", 0, kRomMax), 0u);
  // The result needs more than 32 bits, and the ull suffix keeps the expected value from
  // overflowing an int.
  EXPECT_EQ(parse_size("4G", "--x", 0, UINT64_MAX), 4ull << 30);
}

TEST(ParseSize, RefusesWhatIsNoSizeAndQuotesItAsTyped) {
  struct Row {
    std::string text;
    std::string says;
  };
  // The wrapped 4096 would be the smallest valid RAM size, so without an overflow check that row
  // would be accepted. 4097 lies inside the limits, so only the multiple of 4 refuses it.
  const std::vector<Row> rows = {
      {"64KK", "'64KK' is not a size"},
      {"", "'' is not a size"},
      {"K", "'K' is not a size"},
      {"0x", "'0x' is not a size"},
      {"0xK", "'0xK' is not a size"},
      {"-4096", "'-4096' is not a size"},
      {" 4096", "' 4096' is not a size"},
      {"4096B", "'4096B' is not a size"},
      {"4iB", "'4iB' is not a size"},
      {"1.5M", "'1.5M' is not a size"},
      {"_4096", "'_4096' is not a size"},
      {"12Q", "'12Q' is not a size"},
      // Overflow is refused, never wrapped: 18014398509481988 * 1024 wraps to 4096.
      {"18014398509481988K", "'18014398509481988K' is too large (at most 532676608 (508M))"},
      {"99999999999999999999", "'99999999999999999999' is too large"},
      {"0xFFFFFFFFFFFFFFFFF", "is too large"},
      {"16777216G", "'16777216G' is too large"},
      {"509M", "'509M' is too large (at most 532676608 (508M))"},
      {"2K", "'2K' is too small (at least 4096 (4K))"},
      {"0", "'0' is too small"},
      {"4097", "'4097' is not a multiple of 4"},
  };
  for (const Row& r : rows) {
    try {
      parse_size(r.text, "--ram-size", kRamMin, kRamMax, 4);
      // Reached only when nothing was thrown. It records a failure and lets the remaining rows
      // run.
      ADD_FAILURE() << "'" << r.text << "' was accepted";
    } catch (const UsageError& e) {
      const std::string what = e.what();
      // Searching backwards from position 0 can match only at the start, so the message must begin
      // with the option's name.
      EXPECT_EQ(what.rfind("option '--ram-size': ", 0), 0u) << what;
      EXPECT_NE(what.find(r.says), std::string::npos) << r.text << ": " << what;
    }
  }
  // 4G is 4294967296, one more than the largest ROM depth.
  EXPECT_THROW(parse_size("4G", "--rom-words", 0, kRomMax), UsageError);
}

// The pointers lead into the strings of words, which must outlive the result and stay unchanged
// while it is used. The closing null follows the argv convention and is not part of the count
// passed to parse.
std::vector<char*> argv_of(std::vector<std::string>& words) {
  std::vector<char*> v;
  for (auto& w : words) v.push_back(w.data());
  v.push_back(nullptr);
  return v;
}

TEST(Parse, AnUnknownOptionNamesTheClosestKnownOne) {
  constexpr sbst::cli::Option options[] = {
      {"--seed", "", "N", takes::number, "seed"},
      {"--output", "-o", "FILE", takes::output, "where"},
      {"--fault", "", "NAME", takes::words("faults"), "a fault", true},
  };
  struct Row {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Row> rows = {
      {{"--sed", "3"}, "unknown option '--sed' (did you mean '--seed'?)"},
      {{"--sede=3"}, "unknown option '--sede' (did you mean '--seed'?)"},
      {{"--fa"}, "unknown option '--fa' (did you mean '--fault'?)"},
      {{"--hepl"}, "unknown option '--hepl' (did you mean '--help'?)"},
      // One letter is too little to guess from: '-p' is not taken for '-o' or '-h'.
      {{"-p"}, "unknown option '-p'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--colour"}, "unknown option '--colour'"},
      // What was typed cannot break the line or drive the terminal.
      {{"--x\ny\x1B[31m"}, "unknown option '--x\\x0Ay\\x1B[31m'"},
      {{"-\x9B"}, "unknown option '-\\x9B'"},
  };
  for (Row r : rows) {
    r.args.insert(r.args.begin(), {"sbst", "run"});
    auto argv = argv_of(r.args);
    try {
      sbst::cli::parse(options, static_cast<int>(r.args.size()), argv.data(), 2);
      ADD_FAILURE() << r.args[2] << " was accepted";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), r.says);
    }
  }
}

// Short options bundle as POSIX has them, a value is checked as its
// option's kind says when the line is parsed, and "-" is a value.
TEST(Parse, ShortOptionsBundleAndEachValueIsCheckedByItsKind) {
  constexpr sbst::cli::Option options[] = {
      {"--quiet", "-q", "", takes::nothing, "quiet"},
      {"--output", "-o", "FILE", takes::output, "where"},
      {"--jobs", "-j", "N", takes::number, "how many"},
  };
  struct Row {
    std::vector<std::string> args;
    std::string quiet, output, jobs;  // "-": not given
    std::string says = {};            // the UsageError, if refused
  };
  const std::vector<Row> rows = {
      {{"-qo", "F"}, "", "F", "-"},
      {{"-qoF"}, "", "F", "-"},
      {{"-oq"}, "-", "q", "-"},  // the rest of the word is the value
      {{"-j4", "-q"}, "", "-", "4"},
      {{"-qj", "0x10"}, "", "-", "0x10"},
      {{"-o", "-"}, "-", "-", "-"},
      {{"--output=-"}, "-", "-", "-"},
      {{"--jobs", "1_000"}, "-", "-", "1_000"},
      {{"--jobs", "_"}, "", "", "", "option '--jobs': '_' is not a number"},
      {{"-j", "1__0"}, "", "", "", "option '-j': '1__0' is not a number"},
      {{"-j", "4_"}, "", "", "", "option '-j': '4_' is not a number"},
      {{"-qj"}, "", "", "", "option '-j' needs a value (N)"},
      {{"-qx"}, "", "", "", "unknown option '-x'"},
      {{"-qq"}, "", "", "", "option '--quiet' given twice"},
      {{"--output="}, "", "", "", "option '--output' needs a file name, not an empty one"},
  };
  for (Row r : rows) {
    const std::string shown = r.args[0];
    r.args.insert(r.args.begin(), {"sbst", "run"});
    auto argv = argv_of(r.args);
    try {
      const auto p = sbst::cli::parse(options, static_cast<int>(r.args.size()), argv.data(), 2);
      EXPECT_TRUE(r.says.empty()) << shown << " was accepted";
      auto got = [&](const char* name) {
        const auto it = p.values.find(name);
        return it == p.values.end() ? std::string("-") : it->second.back();
      };
      EXPECT_EQ(got("--quiet"), r.quiet) << shown;
      EXPECT_EQ(got("--output"), r.output) << shown;
      EXPECT_EQ(got("--jobs"), r.jobs) << shown;
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), r.says) << shown;
    }
  }
}

}  // namespace
