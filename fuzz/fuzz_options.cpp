// The command-line parsers: the shared option parser over a table like the
// subcommands' (flags, values, short names, repeatable options), the number
// parsers, the pipeline names and the fault texts (NAME[=N][@SCOPE]). The
// input is the argument list, one argument per NUL-separated piece.
#include <string>
#include <vector>

#include "cli/options.hpp"
#include "fuzz/common.hpp"
#include "run/machine.hpp"
#include "run/faults.hpp"
#include "run/program.hpp"

namespace {

using sbst::cli::Option;

// The last column, true on --skip-delay-after and --fault, marks the options that may be repeated.
// Both checks below walk this table, so a row added here is covered without further change.
constexpr Option kOptions[] = {
    {"--seed", "", "N", sbst::cli::takes::number, "seed"},
    {"--output", "-o", "FILE", sbst::cli::takes::output, "output"},
    {"--format", "", "LIST", sbst::cli::takes::text, "formats"},
    {"--rom-words", "", "N", sbst::cli::takes::number, "depth"},
    {"--skip-delay", "", "V", sbst::cli::takes::number, "skip"},
    {"--skip-delay-after", "", "K=V", sbst::cli::takes::text, "later skip", true},
    {"--fault", "", "NAME[=N][@SCOPE]", sbst::cli::takes::words("faults"), "fault", true},
    {"--pipeline", "", "MODEL", sbst::cli::takes::words("pipelines"), "pipeline"},
    {"--json", "", "", sbst::cli::takes::nothing, "json"},
    {"--quiet", "-q", "", sbst::cli::takes::nothing, "quiet"},
};

// Built on the first call and reused by later inputs, so the cost of the image is paid once per
// process.
const sbst::run::Program& program() {
  static const sbst::run::Program p = sbst::run::Program::from_image(sbst::fuzz::built_image());
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sbst;
  // Two fixed words stand before the input because parse is told to start at index 2; the first
  // piece of the input becomes args[2].
  std::vector<std::string> args = {"sbst", "cmd"};
  std::string cur;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(data[i]);
    }
  }
  // The last piece has no NUL after it and is pushed even when empty: no input gives one empty
  // argument, and "a" followed by NUL gives "a" and "".
  args.push_back(cur);
  std::vector<char*> argv;
  // The pointers are taken only once args is complete, since a push_back that reallocates would
  // leave them dangling. The closing null is not part of the count passed to parse.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  cli::Parsed p;
  try {
    p = cli::parse(kOptions, static_cast<int>(args.size()), argv.data(), 2);
  } catch (const cli::UsageError&) {
    return 0;
  }
  std::size_t held = 0;
  // Each row adds 0 or 1, so a total equal to the size of p.values means that no key lies outside
  // the table.
  for (const Option& row : kOptions) held += p.has(cli::Opt(row));
  if (held != p.values.size()) fuzz::broken("the options held are not the options of the table");
  for (const auto& [name, values] : p.values) {
    const Option* row = nullptr;
    for (const Option& o : kOptions)
      if (o.name == name) row = &o;
    if (!row || p.all(cli::Opt(*row)) != values) fuzz::broken("an option's values are not what it holds");
    for (const std::string& v : values) {
      try {
        const std::uint64_t n = cli::parse_u64(v, name);
        try {
          if (cli::parse_u32(v, name) != n) fuzz::broken("parse_u32 and parse_u64 disagree");
        } catch (const cli::UsageError&) {
          // 4294967295 must be accepted; only from 4294967296 on may parse_u32 refuse what
          // parse_u64 took.
          if (n <= 0xFFFFFFFFu) fuzz::broken("parse_u32 refused a 32-bit number");
        }
      } catch (const cli::UsageError&) {
      }
      (void)run::parse_pipeline(v);
      try {
        (void)run::parse_fault(v, program());
      } catch (const run::FaultError&) {
      }
    }
  }
  for (const std::string& pos : p.positionals) {
    try {
      (void)run::parse_fault(pos, program());
    } catch (const run::FaultError&) {
    }
  }
  (void)cli::help_text("cmd", "[OPTIONS]", "summary", kOptions);
  return 0;
}
