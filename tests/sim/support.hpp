// Helpers of the reference core's tests: small programs of a few words, and
// what the boot image's procedures execute on a working core, worked out from
// their templates (never from a run of the core).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image/include/frame.hpp"
#include "image/include/image.hpp"
#include "isa/isa.hpp"
#include "run/machine.hpp"
#include "support/image_run.hpp"

namespace simtest {

using namespace sbst;
using isa::Op;

inline constexpr std::uint32_t kBase = 0xBFC00000;
inline constexpr std::uint32_t kReturn = 0x9FC0F000;  // where a driven procedure returns to (never fetched otherwise)

// A program of a few words at the reset address; the run stops at the first
// fetch past them. The machine is built and its registers preset; call run().
struct Mini {
  run::Program program;
  std::unique_ptr<run::Machine> machine;
  run::RunResult result;

  run::Core& core() { return machine->core(); }
  run::RunResult& run() { return result = machine->run(); }
  std::uint32_t ram_word(std::uint32_t vaddr) {
    std::uint32_t v = 0;
    machine->bus().load(vaddr, 4, v, {});
    return v;
  }
  void set_ram_word(std::uint32_t vaddr, std::uint32_t v) { machine->bus().store(vaddr, 4, v, {}); }
};

inline std::unique_ptr<Mini> mini(std::vector<std::uint32_t> words,
                                  const std::vector<std::pair<unsigned, std::uint32_t>>& regs = {},
                                  run::RunOptions o = {}) {
  auto m = std::make_unique<Mini>();
  const auto end = kBase + static_cast<std::uint32_t>(words.size() * 4);
  m->program = run::Program::from_words(std::move(words), end);
  m->machine = std::make_unique<run::Machine>(m->program, std::move(o));
  for (const auto& [r, v] : regs) m->core().set_reg(r, v);
  return m;
}

// ---------------------------------------------------------------- executed counts of a working core

// Instructions one passing case executes, from the template tables: the
// straight-line templates run every word but their skipped blocks; the
// branch tests take the long path (57) when the branch condition holds and
// the short one (47) otherwise.
inline std::uint64_t case_path(const image::CaseRecord& c) {
  static const std::map<std::string, std::uint64_t> fixed = {
      {"case_lui", 10},   {"case_addu", 21},  {"case_or", 21},     {"case_slt", 21},    {"case_addiu", 16},
      {"case_slti", 16},  {"case_sltiu", 16}, {"case_sll", 16},    {"case_lw", 28},     {"case_sw", 28},
      {"case_j", 44},     {"case_jal", 58},   {"case_jr", 3},      {"case_jr_ds", 3},   {"case_beq_ds", 19},
      {"case_bne_ds", 19}, {"case_j_ds", 8},  {"case_jal_ds", 10},
  };
  if (c.tmpl == "case_beq" || c.tmpl == "case_bne") {
    std::uint32_t a = 0, b = 0;
    for (const auto& f : c.vector) {
      if (f.name == "A") a = f.value;
      if (f.name == "B") b = f.value;
    }
    const bool taken = c.tmpl == "case_beq" ? a == b : a != b;
    return taken ? 57 : 47;
  }
  return fixed.at(c.tmpl);
}

// A passing procedure: prologue 2, its cases, pass epilogue 6 and inst_error 7;
// test 1 adds its step word and one offset reset per group of sixteen.
inline std::uint64_t procedure_path(const image::Image& img, int test) {
  std::uint64_t n = 2 + 6 + 7;
  const auto cases = img.cases_of(test);
  if (test == 1) {
    n += 1;
    for (const auto* c : cases) {
      std::uint32_t v = 0, b = 1;
      for (const auto& f : c->vector) {
        if (f.name == "V") v = f.value;
        if (f.name == "B") b = f.value;
      }
      if (v == b) ++n;  // the first case of a group
    }
  }
  for (const auto* c : cases) n += case_path(*c);
  return n;
}

// The start-up code: reset 2, locate 40, inst_test's 80 calls and delay
// slots, the pass path of test_end 45; wait_1s 29 when it skips.
inline constexpr std::uint64_t kResetPath = 2, kLocatePath = 40, kInstTestPath = 80, kTestEndPass = 45,
                               kTestEndFail = 53, kWaitSkip = 29, kWaitPause = 12'582'942;

inline std::uint64_t run_path(const image::Image& img, std::uint64_t wait = kWaitSkip) {
  std::uint64_t n = kResetPath + kLocatePath + kInstTestPath + kTestEndPass + 20 * wait;
  for (int t = 1; t <= image::kTestCount; ++t) n += procedure_path(img, t);
  return n;
}

// Runs one procedure of the image through the core's own API, entered as the
// sequencer enters it, and returns what the run did.
inline run::RunResult drive(const run::Program& prog, std::uint32_t entry, std::uint32_t passes,
                            run::RunOptions o = {}) {
  run::Machine m(prog, std::move(o));
  testutil::enter_procedure(m, entry, passes, kReturn);
  return m.run();
}

using testutil::built_image;
using testutil::program;

}  // namespace simtest
