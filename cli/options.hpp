// One small table-driven option parser shared by every subcommand.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "util/file.hpp"

namespace sbst::cli {

// Exit codes, shared by every subcommand (documented in README.md).
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;     // sbst run: the image ran to a failed verdict
inline constexpr int kExitNoVerdict = 2;  // sbst run: exception or instruction limit
inline constexpr int kExitUsage = 64;     // bad command line
inline constexpr int kExitBadInput = 65;  // an input file is missing, unreadable or malformed
inline constexpr int kExitSoftware = 70;  // the image could not be built (internal error)
inline constexpr int kExitCantWrite = 73; // an output file could not be written

// What was typed is shown as it can be shown: a control byte in an argument
// is \xNN in the message (util::printable).
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& what) : std::runtime_error(util::printable(what)) {}
};

struct Option {
  std::string_view name;     // "--seed"
  std::string_view short_name;  // "-o" or ""
  std::string_view metavar;  // "N"; empty for a flag
  std::string_view help;
  bool repeatable = false;
};

struct Parsed {
  std::map<std::string, std::vector<std::string>, std::less<>> values;  // by long name
  std::vector<std::string> positionals;
  bool help = false;

  bool has(std::string_view name) const { return values.find(name) != values.end(); }
  std::string get(std::string_view name, std::string fallback = {}) const;
  const std::vector<std::string>& all(std::string_view name) const;
};

// argv[first..argc). "--name=value", "--name value", "-o value"; "--" ends options.
// "-h"/"--help" set help. Throws UsageError naming the offending argument.
Parsed parse(std::span<const Option> options, int argc, char** argv, int first);

// "usage: sbst CMD ARGS\n\nSUMMARY\n\noptions:\n  ..."
std::string help_text(std::string_view command, std::string_view args, std::string_view summary,
                      std::span<const Option> options);

// Numbers as users write them: decimal or 0x-hex. UsageError names the option.
std::uint64_t parse_u64(std::string_view text, std::string_view option);
std::uint32_t parse_u32(std::string_view text, std::string_view option);

// Sizes as users write them, the same for every size option: a number
// (decimal or 0x-hex, '_' between digits allowed) with an optional K, M or G
// (KiB, MiB, GiB; either case), each 1024 times the one before: 4096, 0x1000,
// 4K, 1M. The value must lie in [min, max] and be a multiple of `multiple`.
// UsageError names the option and quotes the text as it was typed; a value
// that overflows is refused, never wrapped.
std::uint64_t parse_size(std::string_view text, std::string_view option, std::uint64_t min, std::uint64_t max,
                         std::uint64_t multiple = 1);

// UsageError when writing output (given as output_option) would destroy
// input ("the input image", "--vcd"): the same regular file by device and
// inode, or the same name for a file that does not exist yet.
void refuse_same_file(std::string_view input_what, const std::string& input, std::string_view output_option,
                      const std::string& output);

}  // namespace sbst::cli
