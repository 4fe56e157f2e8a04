// One small table-driven option parser shared by every subcommand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "util/exit.hpp"
#include "util/file.hpp"

namespace sbst::cli {

// Exit codes, shared by every subcommand: util/exit.hpp.
using util::kExitBadInput;
using util::kExitCantWrite;
using util::kExitFailed;
using util::kExitNoVerdict;
using util::kExitOk;
using util::kExitSoftware;
using util::kExitUnavailable;
using util::kExitUsage;

// What was typed is shown as it can be shown: a control byte in an argument
// is \xNN in the message (util::printable).
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& what) : std::runtime_error(util::printable(what)) {}
};

// What an option's value is. Parsing, the help, the man page and the shell
// completion all follow from it: a number is read strictly when the line is
// parsed, a file name may not be empty, an output may be "-" (standard
// output), and the completion offers file names, the words of a kind that
// 'sbst help --words KIND' lists, or the choices.
enum class Value : std::uint8_t {
  Flag,    // no value
  Number,  // decimal or 0x-hex, '_' between digits allowed (parse_u64)
  Size,    // a number with an optional K, M or G (parse_size)
  File,    // an input file
  Output,  // a file written, "-" for standard output
  Dir,     // a folder
  Words,   // one of the words of a kind (words: "faults", "pipelines", ...)
  Choice,  // one of a few fixed words (words: "yes no auto")
  Text,    // anything else: a module's name, K=V, a list of tests
};

struct ValueKind {
  Value value = Value::Flag;
  std::string_view words;  // Words: the kind; Choice: the choices, space-separated
};

// The kinds, as a row names them: {"--seed", "", "N", takes::number, "..."}.
namespace takes {
inline constexpr ValueKind nothing{Value::Flag, {}};
inline constexpr ValueKind number{Value::Number, {}};
inline constexpr ValueKind size{Value::Size, {}};
inline constexpr ValueKind file{Value::File, {}};
inline constexpr ValueKind output{Value::Output, {}};
inline constexpr ValueKind dir{Value::Dir, {}};
inline constexpr ValueKind text{Value::Text, {}};
constexpr ValueKind words(std::string_view kind) { return {Value::Words, kind}; }
constexpr ValueKind one_of(std::string_view choices) { return {Value::Choice, choices}; }
}  // namespace takes

// One row per option: everything about it is here.
struct Option {
  std::string_view name;        // "--seed"
  std::string_view short_name;  // "-o" or ""
  std::string_view metavar;     // "N", as the help shows the value; empty for a flag
  ValueKind kind;
  std::string_view help;
  bool repeatable = false;
  // A help text made when the program runs (one that names the formats of
  // the registry, say), instead of help.
  std::string_view (*help_of)() = nullptr;

  std::string_view text() const { return help_of ? help_of() : help; }
  bool takes_value() const { return kind.value != Value::Flag; }
};

// One option of a table, as the command that owns the table looks it up:
// made by option() when the program compiles, so that a name the table lacks
// does not build (a lookup by a mistyped name would compile and never fire).
class Opt {
 public:
  constexpr explicit Opt(const Option& row) : row_(&row) {}
  constexpr std::string_view name() const { return row_->name; }
  constexpr const Option& row() const { return *row_; }

 private:
  const Option* row_;
};

// Not constexpr: option() reaching it is a compile-time error naming it.
void no_such_option_in_the_table();

template <std::size_t N>
consteval Opt option(const Option (&table)[N], std::string_view name) {
  for (const Option& o : table)
    if (o.name == name) return Opt(o);
  no_such_option_in_the_table();
  return Opt(table[0]);
}

struct Parsed {
  std::map<std::string, std::vector<std::string>, std::less<>> values;  // by long name
  std::vector<std::string> positionals;
  bool help = false;
  std::span<const Option> table;  // the options parsed

  // Each throws std::logic_error for an option of another table than the one
  // parsed (a command asking with another command's handle).
  bool has(Opt o) const { return slot(o) != nullptr; }
  std::string get(Opt o, std::string fallback = {}) const;
  const std::vector<std::string>& all(Opt o) const;

 private:
  const std::vector<std::string>* slot(Opt o) const;
};

// argv[first..argc). "--name=value", "--name value", "-o value", "-ovalue",
// and short options bundled as POSIX has them ("-qo FILE": flags, then at
// most one option that takes the rest of the word or the next one as its
// value); "--" ends options. "-h"/"--help" set help. Each value is checked
// against its option's kind. Throws UsageError naming the offending argument.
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

// The same for an option's value, labelled with its name.
std::uint64_t parse_u64(const Parsed& p, Opt o);
std::uint32_t parse_u32(const Parsed& p, Opt o);
std::uint64_t parse_size(const Parsed& p, Opt o, std::uint64_t min, std::uint64_t max, std::uint64_t multiple = 1);

}  // namespace sbst::cli
