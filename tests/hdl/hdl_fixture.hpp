// Running the RTL kit from a test: the simulators, hdl/sim.sh, a boot.hex for
// the default image, small programs assembled with the cross binutils, and
// what a simulation printed (the board accesses, the exception, the end) and
// logged (the commit log).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/tools.hpp"

namespace sbst::hdltest {

namespace fs = std::filesystem;

inline const fs::path& repo_root() {
  static const fs::path root = fs::path(__FILE__).parent_path().parent_path().parent_path();
  return root;
}

inline bool have(const std::string& tool) {
  return testutil::run("command -v " + tool).status == 0;
}

// The build folder of the tests (where the sbst they run is), whatever
// folder they are run from.
inline fs::path build_dir() { return fs::path(SBST_BINARY).parent_path(); }

// Simulator builds are kept between runs in the build folder (sim.sh reuses
// a build whose sources have not changed and locks it while building).
inline fs::path sim_build_root() { return build_dir() / "hdl-sim"; }

#define SBST_REQUIRE_SIM(sim)                                                     \
  do {                                                                            \
    if ((sim) == std::string("icarus") && !::sbst::hdltest::have("iverilog"))    \
      GTEST_SKIP() << ::sbst::tools::needs("iverilog");                           \
    if ((sim) == std::string("icarus") && !::sbst::hdltest::have("vvp"))         \
      GTEST_SKIP() << ::sbst::tools::needs("vvp");                                \
    if ((sim) == std::string("verilator") && !::sbst::hdltest::have("verilator"))                  \
      GTEST_SKIP() << ::sbst::tools::needs("verilator");                          \
  } while (0)

// ---------------------------------------------------------------- what a run shows

struct BoardLine {
  bool store = false;
  std::string reg;  // "progress_reg"
  std::uint32_t addr = 0, value = 0;
};

struct SimRun {
  int status = -1;
  std::string out, err;
  std::vector<BoardLine> board;       // answered accesses, in order
  std::vector<std::string> refused;   // "store 0xfffff00c" for each refused board access
  std::string end;                    // finished, exception, exception-vector, limit
  std::uint32_t end_pc = 0;
  std::uint64_t instructions = 0, cycles = 0;
  std::optional<unsigned> exc_code;   // the first exception taken
  std::uint32_t exc_pc = 0, exc_epc = 0;
  bool exc_bd = false;
  std::uint32_t mask = 0, a = 0, b = 0, progress = 0, done = 0;
  std::string written;                // {done, progress, b, a, mask} as 0/1
  std::string log_path;               // the commit log
  std::vector<std::string> log;       // its lines that are not comments
  std::optional<std::uint64_t> log_retired;  // from "# retired N"
  // The lock-step checker (--lockstep): what it said, its report as printed
  // (the text sbst diff prints), and the test bench's word on it.
  std::string lockstep_said;          // "mismatch", "agree", "the run ended early", or a failure to open
  std::string lockstep_report;
  std::string lockstep_verdict;       // "agrees", "disagrees"
  std::string verdict;                // the bench's last word: "PASSED: 20 of 20 tests", "FAILED: ...", "NO VERDICT: ..."
  std::string ending;                 // the checker's "agree: ..." or mismatch line
};

inline std::uint32_t hex(const std::string& s) { return static_cast<std::uint32_t>(std::stoul(s, nullptr, 16)); }

inline SimRun parse_run(const testutil::Result& r, const std::string& log_path) {
  SimRun s;
  s.log_path = log_path;
  s.status = r.status;
  s.out = r.out;
  s.err = r.err;
  std::istringstream in(r.out);
  bool in_report = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("sbst_lockstep: ", 0) == 0) {
      const std::string what = line.substr(15);
      if (what.rfind("agree: ", 0) == 0) {
        s.lockstep_said = "agree";
        s.lockstep_report = what.substr(7) + "\n";
      } else {
        s.lockstep_said = what.rfind("mismatch", 0) == 0 ? "mismatch" : what;
        in_report = true;
      }
      continue;
    }
    if (in_report && line.rfind("sbst_", 0) != 0) {
      s.lockstep_report += line + "\n";
      continue;
    }
    in_report = false;
    std::istringstream w(line);
    std::string who, kind;
    w >> who >> kind;
    if (who == "sbst_board:") {
      if (kind == "error") {
        std::string what, addr;
        w >> what >> addr;
        s.refused.push_back(what + " " + addr);
        continue;
      }
      BoardLine b;
      std::string addr, value;
      w >> b.reg >> addr >> value;
      b.store = kind == "store";
      b.addr = hex(addr);
      b.value = hex(value);
      s.board.push_back(b);
    } else if (who == "sbst_tb:" && kind == "end") {
      std::string pc_word, pc, ins_word, ins, cyc_word, cyc;
      w >> s.end >> pc_word >> pc >> ins_word >> ins >> cyc_word >> cyc;
      s.end_pc = hex(pc);
      s.instructions = std::stoull(ins);
      s.cycles = std::stoull(cyc);
    } else if (who == "sbst_tb:" && kind == "exception" && !s.exc_code) {
      std::string code_word, code, pc_word, pc, epc_word, epc, bd_word, bd;
      w >> code_word >> code >> pc_word >> pc >> epc_word >> epc >> bd_word >> bd;
      s.exc_code = static_cast<unsigned>(std::stoul(code));
      s.exc_pc = hex(pc);
      s.exc_epc = hex(epc);
      s.exc_bd = bd == "1";
    } else if (who == "sbst_tb:" && (kind == "PASSED:" || kind == "FAILED:" || kind == "NO")) {
      s.verdict = line.substr(9);
    } else if (who == "sbst_tb:" && kind == "lockstep") {
      w >> s.lockstep_verdict;
    } else if (who == "sbst_tb:" && kind == "board") {
      std::string k, v;
      while (w >> k >> v) {
        if (k == "mask") s.mask = hex(v);
        if (k == "a") s.a = hex(v);
        if (k == "b") s.b = hex(v);
        if (k == "progress") s.progress = hex(v);
        if (k == "done") s.done = hex(v);
        if (k == "written") s.written = v;
      }
    }
  }
  std::ifstream log(log_path);
  for (std::string line; std::getline(log, line);) {
    if (line.rfind("# retired ", 0) == 0) s.log_retired = std::stoull(line.substr(10));
    if (!line.empty() && line[0] != '#') s.log.push_back(line);
  }
  return s;
}

struct SimOptions {
  std::string sim = "icarus";
  std::vector<std::string> defines;
  std::uint32_t skip = 1;
  std::uint64_t max_cycles = 400'000;
  std::string lockstep = {};  // an ELF: check every commit against the reference core
  std::string bus = "direct";  // sim.sh --bus: direct, ack, ready, mem-stores
};

// The tests' names for the bench's verdict, as the build that made the tests
// wrote them from the image's test table.
inline fs::path test_names() { return build_dir() / "hdl" / "sbst_test_names.hex"; }

// The lock-step library and VPI module of the build that made the tests, and
// the link flags (and, for vvp, the libraries to load first) they need when
// that build has the sanitizers in.
inline fs::path cosim_library() { return build_dir() / "lib" / "libsbst_cosim.a"; }
inline fs::path cosim_vpi() { return build_dir() / "lib" / "sbst_cosim.vpi"; }
#if defined(__SANITIZE_ADDRESS__)
inline constexpr const char* kSanitizerFlags = "-fsanitize=address,undefined";
inline std::string sanitizer_preload() {
  const testutil::Result a = testutil::run("g++ -print-file-name=libasan.so"), u = testutil::run("g++ -print-file-name=libubsan.so");
  auto line = [](std::string s) { return s.substr(0, s.find('\n')); };
  return line(a.out) + " " + line(u.out);
}
#else
inline constexpr const char* kSanitizerFlags = "";
inline std::string sanitizer_preload() { return ""; }
#endif

// Runs hdl/sim.sh on a ROM file; the commit log goes next to the ROM file.
inline SimRun simulate(const std::string& rom, const SimOptions& o) {
  std::string tag = o.sim;
  std::string args = " --sim " + o.sim + " --bus " + o.bus;
  if (o.bus != "direct") tag += "-" + o.bus;
  for (const auto& d : o.defines) {
    args += " --define " + d;
    tag += "-" + d;
  }
  if (!o.lockstep.empty()) {
    args += " --lockstep " + o.lockstep + " --cosim-lib " + cosim_library().string() + " --vpi " + cosim_vpi().string();
    if (*kSanitizerFlags) args += std::string(" --ldflags ") + kSanitizerFlags + " --preload '" + sanitizer_preload() + "'";
    tag += "-lockstep";
  }
  const std::string log = rom + "." + tag + ".log";
  char skip[16];
  std::snprintf(skip, sizeof skip, "%x", o.skip);
  args += " --build " + (sim_build_root() / tag).string() + " --skip " + skip + " --log " + log +
          " --test-names " + test_names().string() +
          " --max-cycles " + std::to_string(o.max_cycles) + " " + rom;
  return parse_run(testutil::run((repo_root() / "hdl" / "sim.sh").string() + args), log);
}

// ---------------------------------------------------------------- ROM files

// boot.hex and boot.elf of the default image, as sbst build writes them, once per process.
inline const testutil::TempDir& boot_dir() {
  static testutil::TempDir dir;
  static bool built = false;
  if (!built) {
    const testutil::Result r = testutil::run(std::string(SBST_BINARY) + " build -o " + dir.path().string() +
                                             "/ --format hex,elf");
    if (r.status != 0) throw std::runtime_error("sbst build failed: " + r.err);
    built = true;
  }
  return dir;
}
inline std::string boot_hex() { return boot_dir().file("boot.hex"); }
inline std::string boot_elf() { return boot_dir().file("boot.elf"); }

// 96789 as "96,789".
inline std::string grouped(std::uint64_t n) {
  std::string s = std::to_string(n);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<std::size_t>(i), ",");
  return s;
}


inline void write_hex(const std::string& path, const std::vector<std::uint32_t>& words) {
  std::ofstream out(path);
  char buf[16];
  for (std::uint32_t w : words) {
    std::snprintf(buf, sizeof buf, "%08x\n", w);
    out << buf;
  }
}

// Assembles a program linked at 0xBFC00000 with the cross binutils and
// returns its text words (empty, with the tool output in *why, on failure).
inline std::vector<std::uint32_t> assemble(const testutil::TempDir& dir, const std::string& source,
                                           std::string* why) {
  const std::string s = dir.file("p.S"), o = dir.file("p.o"), e = dir.file("p.elf"), b = dir.file("p.bin");
  std::ofstream(s) << source;
  const testutil::Result r = testutil::run(tools::path("mipsel-linux-gnu-as") + " -EL -mips1 -mabi=32 -mno-pdr -o " + o + " " + s +
                                           " && " + tools::path("mipsel-linux-gnu-ld") + " -EL -Ttext=0xBFC00000 -e 0xBFC00000 -o " + e + " " +
                                           o + " && " + tools::path("mipsel-linux-gnu-objcopy") + " -O binary -j .text " + e + " " + b);
  if (r.status != 0) {
    if (why) *why = r.out + r.err;
    return {};
  }
  const std::string bytes = testutil::slurp(b);
  std::vector<std::uint32_t> words(bytes.size() / 4);
  for (std::size_t i = 0; i < words.size(); ++i)
    for (int k = 3; k >= 0; --k) words[i] = (words[i] << 8) | static_cast<unsigned char>(bytes[i * 4 + k]);
  return words;
}

#define SBST_REQUIRE_BINUTILS()                                                          \
  do {                                                                                   \
    SBST_REQUIRE_TOOL("mipsel-linux-gnu-as");                                          \
    SBST_REQUIRE_TOOL("mipsel-linux-gnu-ld");                                          \
    SBST_REQUIRE_TOOL("mipsel-linux-gnu-objcopy");                                     \
  } while (0)

// The frame every small program shares: the reset jump to main, the finish
// loop at 0xBFC00100 and the exception loop at 0xBFC00380, as in the image.
inline std::string program_frame(const std::string& main_body) {
  return "  .set noreorder\n  .set noat\n  .text\n  .globl _start\n_start:\n  j main\n  nop\n"
         "  .org 0x100\nfinish:\n  beq $zero, $zero, finish\n  nop\n"
         "  .org 0x380\nvector:\n  beq $zero, $zero, vector\n  nop\n"
         "  .org 0x400\nmain:\n" +
         main_body + "  j finish\n  nop\n";
}

}  // namespace sbst::hdltest
