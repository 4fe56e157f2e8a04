/*
 * Reads a command's arguments against its option table and turns the values into checked numbers
 * and sizes. parse splits the words into options and positionals; each option goes through take,
 * which checks its value by kind and stores it under the long name, whichever spelling was used.
 * Commands then look values up through an Opt, which must come from the same table that was
 * parsed. The number and size readers share one digit reader, and bad input from the user surfaces
 * as a UsageError that names the option. The last part guards input files against being
 * overwritten by an output.
 */
#include "cli/options.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "util/suggest.hpp"

namespace sbst::cli {

// The values stored for o, or null if it was not given. A row from outside the parsed table is a
// mistake in the program, not the user's, hence logic_error; without the check it would look like
// an option nobody gave.
const std::vector<std::string>* Parsed::slot(Opt o) const {
  const Option* row = &o.row();
  if (table.empty() || row < table.data() || row >= table.data() + table.size())
    throw std::logic_error("option " + std::string(o.name()) + " is not one of the options parsed");
  auto it = values.find(o.name());
  return it == values.end() ? nullptr : &it->second;
}

std::string Parsed::get(Opt o, std::string fallback) const {
  const auto* v = slot(o);
  // The last value wins when a repeatable option was given several times; all returns the whole
  // list.
  return !v || v->empty() ? fallback : v->back();
}

const std::vector<std::string>& Parsed::all(Opt o) const {
  // Static, since the function returns a reference and needs an empty list that outlives the call.
  static const std::vector<std::string> none;
  const auto* v = slot(o);
  return v ? *v : none;
}

namespace {

// The value checked as its option's kind says, when the line is parsed: a
// mistake is named before any work, whatever the command does with it.
void check_value(const Option& opt, std::string_view key, const std::string& value) {
  switch (opt.kind.value) {
    case Value::Number:
      // Called for its exception only: the number is dropped here and read again when the command
      // asks for it.
      parse_u64(value, key);
      break;
    case Value::File:
    case Value::Output:
    case Value::Dir:
      // An empty file name would only fail once the work is done.
      if (value.empty()) throw UsageError("option '" + std::string(key) + "' needs a file name, not an empty one");
      break;
    default:
      break;
  }
}

const Option* find_option(std::span<const Option> options, std::string_view key) {
  for (const Option& o : options)
    if (o.name == key || (!o.short_name.empty() && o.short_name == key)) return &o;
  return nullptr;
}

[[noreturn]] void unknown_option(std::span<const Option> options, std::string_view key) {
  // One letter is too little to guess from: a mistyped short option gets
  // no suggestion, a long one is compared with the long names.
  if (!key.starts_with("--")) throw UsageError("unknown option '" + std::string(key) + "'");
  std::vector<std::string_view> known;
  for (const Option& o : options) known.push_back(o.name);
  known.push_back("--help");
  throw UsageError("unknown option '" + std::string(key) + "'" + util::did_you_mean(key, known));
}

// Stores one use of an option. A flag arrives with an empty string as its value, so its list is
// not empty either and a second use is caught just as for an option with a value. The long name is
// the key, which makes -o and --output count as the same option.
void take(Parsed& p, const Option& opt, std::string_view key, std::string value) {
  check_value(opt, key, value);
  auto& slot = p.values[std::string(opt.name)];
  if (!slot.empty() && !opt.repeatable) throw UsageError("option '" + std::string(opt.name) + "' given twice");
  slot.push_back(std::move(value));
}

}  // namespace

// Walks the words from argv[first] on. Options and positionals may be mixed; after "--" everything
// is positional. --help only sets a flag and the walk goes on, so a mistake in a later word is
// still reported.
Parsed parse(std::span<const Option> options, int argc, char** argv, int first) {
  Parsed p;
  p.table = options;
  bool only_positionals = false;
  for (int i = first; i < argc; ++i) {
    std::string_view a = argv[i];
    // A lone "-" and an empty word are shorter than two characters and count as positionals.
    if (only_positionals || a.size() < 2 || a[0] != '-') {
      p.positionals.emplace_back(a);
      continue;
    }
    if (a == "--") {
      only_positionals = true;
      continue;
    }
    if (a == "-h" || a == "--help") {
      p.help = true;
      continue;
    }
    // Takes the following word whatever it looks like, even one that starts with '-', and moves i
    // past it so that the loop does not read it again.
    auto next_value = [&](std::string_view key, const Option& opt) {
      if (i + 1 >= argc)
        throw UsageError("option '" + std::string(key) + "' needs a value (" + std::string(opt.metavar) + ")");
      return std::string(argv[++i]);
    };
    if (!a.starts_with("--")) {
      // -q, -o FILE, -oFILE, -qo FILE, -j4: letters of flags, then perhaps
      // one option whose value is the rest of the word or the next word.
      for (std::size_t at = 1; at < a.size(); ++at) {
        const std::string key = std::string("-") + a[at];
        if (key == "-h") {
          p.help = true;
          continue;
        }
        const Option* opt = find_option(options, key);
        if (!opt) unknown_option(options, at == 1 ? a.substr(0, 2) : std::string_view(key));
        if (!opt->takes_value()) {
          take(p, *opt, key, {});
          continue;
        }
        // "-j4" has its letter at 1 and takes the rest, "4". In "-qo FILE" the o is the last
        // letter, so the next word is the value. Either way the word is used up, hence the break.
        take(p, *opt, key, at + 1 < a.size() ? std::string(a.substr(at + 1)) : next_value(key, *opt));
        break;
      }
      continue;
    }
    std::string_view key = a, inline_value;
    bool has_inline = false;
    // Split at the first '=' only, so "--ldflags=-fsanitize=address" keeps "-fsanitize=address" as
    // its value.
    if (const auto eq = a.find('='); eq != std::string_view::npos) {
      key = a.substr(0, eq);
      inline_value = a.substr(eq + 1);
      has_inline = true;
    }
    const Option* opt = find_option(options, key);
    if (!opt) unknown_option(options, key);
    std::string value;
    // has_inline, not an empty value, decides: "--cache=" passes on an empty string instead of
    // taking the next word, and "--json=" is refused.
    if (opt->takes_value()) value = has_inline ? std::string(inline_value) : next_value(key, *opt);
    else if (has_inline) throw UsageError("option '" + std::string(key) + "' takes no value");
    take(p, *opt, key, std::move(value));
  }
  return p;
}

std::string help_text(std::string_view command, std::string_view args, std::string_view summary,
                      std::span<const Option> options) {
  std::string s = "usage: sbst " + std::string(command);
  if (!args.empty()) s += " " + std::string(args);
  s += "\n\n" + std::string(summary) + "\n\noptions:\n";
  for (const Option& o : options) {
    std::string left = "  ";
    if (!o.short_name.empty()) left += std::string(o.short_name) + ", ";
    left += o.name;
    if (o.takes_value()) left += " " + std::string(o.metavar);
    // "  -j, --jobs N" is 14 characters and is padded to 28, the column where the --help line
    // below has its text too. A longer left side gets two spaces and pushes its text to the right.
    if (left.size() < 28) left.resize(28, ' ');
    else left += "  ";
    s += left + std::string(o.text()) + "\n";
  }
  s += "  -h, --help                show this help\n";
  return s;
}

namespace {

// A number as users write it, decimal or 0x-hex, '_' between digits allowed.
enum class Digits { Ok, NotANumber, TooLarge };
// Reads the whole of digits into v. On a failure v may hold part of the number, so callers must
// look at the result first.
Digits read_number(std::string_view digits, std::uint64_t& v) {
  int base = 10;
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    digits.remove_prefix(2);
    base = 16;
  }
  // '_' only between digits: "_" or "1__0" is no number (it once read as 0).
  if (digits.empty() || digits.front() == '_' || digits.back() == '_' ||
      digits.find("__") != std::string_view::npos)
    return Digits::NotANumber;
  v = 0;
  for (char c : digits) {
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else if (c == '_') continue;
    else return Digits::NotANumber;
    // Tests for overflow before it happens. With v = 1844674407370955161 in decimal, a next digit
    // 5 gives exactly UINT64_MAX and passes; for 6 the limit falls to 1844674407370955160 and the
    // number is too large.
    if (v > (UINT64_MAX - d) / static_cast<unsigned>(base)) return Digits::TooLarge;
    v = v * static_cast<unsigned>(base) + d;
  }
  return Digits::Ok;
}

}  // namespace

// Accepts no sign and no spaces: "-1" stops at its first character and is reported as not a
// number.
std::uint64_t parse_u64(std::string_view t, std::string_view option) {
  std::uint64_t v = 0;
  switch (read_number(t, v)) {
    case Digits::Ok: return v;
    case Digits::NotANumber: break;
    case Digits::TooLarge: throw UsageError("option '" + std::string(option) + "': '" + std::string(t) + "' is too large");
  }
  throw UsageError("option '" + std::string(option) + "': '" + std::string(t) + "' is not a number");
}

std::uint32_t parse_u32(std::string_view t, std::string_view option) {
  const std::uint64_t v = parse_u64(t, option);
  if (v > 0xFFFFFFFFull) throw UsageError("option '" + std::string(option) + "': '" + std::string(t) + "' does not fit 32 bits");
  return static_cast<std::uint32_t>(v);
}

namespace {

// Writing b would destroy a: the same regular file (by device and inode,
// whatever the names and links), or the same name for a file not there yet.
// Devices and pipes are no clash: two streams to /dev/null harm nothing.
bool clash(const std::string& a, const std::string& b) {
  struct stat x {}, y {};
  const bool xa = ::stat(a.c_str(), &x) == 0, yb = ::stat(b.c_str(), &y) == 0;
  if (xa && yb) return x.st_dev == y.st_dev && x.st_ino == y.st_ino && S_ISREG(x.st_mode);
  // If only one of the two exists, they cannot be the same file.
  if (xa != yb) return false;
  std::error_code e1, e2;
  // Neither exists, so there is no inode to compare and the names are compared once normalised. A
  // path that cannot be resolved counts as no clash.
  const auto ca = std::filesystem::weakly_canonical(a, e1), cb = std::filesystem::weakly_canonical(b, e2);
  return !e1 && !e2 && ca == cb;
}

constexpr std::uint64_t kKi = 1024;

// "4096 (4K)", "532676608 (508M)", "7": a limit as a user would write it too.
std::string size_words(std::uint64_t v) {
  std::string s = std::to_string(v);
  // Largest unit first, so 1048576 is shown as 1M and not as 1024K; 1536 divides by none of them
  // and stays a bare number.
  for (const auto& [unit, letter] : {std::pair{kKi * kKi * kKi, 'G'}, std::pair{kKi * kKi, 'M'}, std::pair{kKi, 'K'}})
    if (v >= unit && v % unit == 0) return s + " (" + std::to_string(v / unit) + letter + ")";
  return s;
}

}  // namespace

// Strips the suffix, reads the digits, scales them and checks the limits: "64KiB" loses "iB", then
// "K" sets the scale to 1024, and 64 becomes 65536. Both limits are inclusive and apply to the
// scaled value.
std::uint64_t parse_size(std::string_view text, std::string_view option, std::uint64_t min, std::uint64_t max,
                         std::uint64_t multiple) {
  const std::string quoted = "option '" + std::string(option) + "': '" + std::string(text) + "'";
  const std::string not_size = quoted + " is not a size (a decimal or 0x-hex number with an optional K, M or G, "
                               "as in 4096, 0x1000, 64K or 1M)";
  // The suffix: K, M or G, alone or followed by "iB".
  std::string_view digits = text;
  std::uint64_t scale = 1;
  const bool ib = digits.size() >= 3 && (digits.ends_with("iB") || digits.ends_with("ib") || digits.ends_with("IB"));
  if (ib) digits.remove_suffix(2);
  if (!digits.empty()) {
    const char c = digits.back();
    // K, M and G are not hex digits, so a suffix after a 0x number cannot be mistaken for part of
    // it.
    scale = (c == 'K' || c == 'k') ? kKi : (c == 'M' || c == 'm') ? kKi * kKi : (c == 'G' || c == 'g') ? kKi * kKi * kKi : 1;
    // "iB" needs a unit letter before it: "64iB" is refused.
    if (scale > 1) digits.remove_suffix(1);
    else if (ib) throw UsageError(not_size);
  }
  const std::string_view body = digits.starts_with("0x") || digits.starts_with("0X") ? digits.substr(2) : digits;
  if (body.empty() || body.front() == '_' || body.back() == '_') throw UsageError(not_size);
  const std::string too_large = quoted + " is too large (at most " + size_words(max) + ")";
  std::uint64_t v = 0;
  switch (read_number(digits, v)) {
    case Digits::Ok: break;
    case Digits::NotANumber: throw UsageError(not_size);
    case Digits::TooLarge: throw UsageError(too_large);
  }
  // Checked by division, as the product could wrap: 17179869184G is exactly 2^64 and would come
  // out as 0.
  if (v > UINT64_MAX / scale) throw UsageError(too_large);
  v *= scale;
  if (v > max) throw UsageError(too_large);
  if (v < min) throw UsageError(quoted + " is too small (at least " + size_words(min) + ")");
  // A multiple of 0 or 1 asks for nothing, and testing that first keeps the remainder from
  // dividing by zero.
  if (multiple > 1 && v % multiple) throw UsageError(quoted + " is not a multiple of " + std::to_string(multiple));
  return v;
}

void refuse_same_file(std::string_view input_what, const std::string& input, std::string_view output_option,
                      const std::string& output) {
  // Throws on a clash and otherwise does nothing, so it has to run before the output is opened.
  if (clash(input, output))
    throw UsageError(std::string(output_option) + " '" + output + "' is the same file as " + std::string(input_what) +
                     " '" + input + "': it would be overwritten; write to another name");
}

std::uint64_t parse_u64(const Parsed& p, Opt o) { return parse_u64(p.get(o), o.name()); }
std::uint32_t parse_u32(const Parsed& p, Opt o) { return parse_u32(p.get(o), o.name()); }
std::uint64_t parse_size(const Parsed& p, Opt o, std::uint64_t min, std::uint64_t max, std::uint64_t multiple) {
  return parse_size(p.get(o), o.name(), min, max, multiple);
}

}  // namespace sbst::cli
