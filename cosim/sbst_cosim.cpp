// The lock-step C API: a thin layer over the diff engine.
#include "cosim/sbst_cosim.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "cosim/diff.hpp"
#include "cosim/load.hpp"
#include "core/core.hpp"

struct sbst_cosim {
  // What the header promises, kept here rather than trusted to the engine:
  // once a call has said MISMATCH, every call says it; once finish() has
  // said MATCH, a commit is a misuse.
  enum class State : std::uint8_t { Running, Mismatched, Finished };
  sbst::run::Program program;
  std::unique_ptr<sbst::cosim::DiffEngine> engine;
  std::uint64_t commits = 0;
  std::string report;
  State state = State::Running;
  // The spin loops that end a run: [begin, end) at test_finish and at the
  // exception vector.
  std::pair<std::uint32_t, std::uint32_t> finish_loop{}, exception_loop{};
};

namespace {

using State = sbst_cosim::State;

std::pair<std::uint32_t, std::uint32_t> loop_at(const sbst::run::Program& p, std::uint32_t pc) {
  if (const auto l = p.spin_loop_at(pc)) return *l;
  return {pc, pc + 8};  // a transfer to itself and its delay slot
}

bool inside(std::pair<std::uint32_t, std::uint32_t> loop, std::uint32_t pc) {
  pc = sbst::core::canonical(pc);
  return pc >= sbst::core::canonical(loop.first) && pc < sbst::core::canonical(loop.first) + (loop.second - loop.first);
}

int judged(sbst_cosim* c, sbst::cosim::DiffEngine::Verdict v) {
  if (v == sbst::cosim::DiffEngine::Verdict::Match) return SBST_COSIM_MATCH;
  c->state = State::Mismatched;
  return SBST_COSIM_MISMATCH;
}

// The answer to a commit before it is compared, or -2 to compare it.
int settled(const sbst_cosim* c) {
  if (c->state == State::Mismatched) return SBST_COSIM_MISMATCH;
  if (c->state == State::Finished) return SBST_COSIM_ERROR;
  return -2;
}

// Cuts the message to fit n bytes with its terminator; does nothing without a buffer.
void say(char* err, std::size_t n, const std::string& what) {
  if (err && n) std::snprintf(err, n, "%s", what.c_str());
}

}  // namespace

extern "C" {

sbst_cosim* sbst_cosim_open(const char* image, uint64_t seed, uint32_t skip_delay, char* err, size_t err_size) {
  try {
    auto c = std::make_unique<sbst_cosim>();
    c->program = sbst::cosim::load_program(image ? std::optional<std::string>(image) : std::nullopt, seed);
    sbst::cosim::DiffOptions o;
    o.run.skip_delay = skip_delay;
    o.testbench = true;
    c->engine = std::make_unique<sbst::cosim::DiffEngine>(c->program, o);
    c->finish_loop = loop_at(c->program, c->program.test_finish);
    // The full suite's handler resumes what its cases expect: only its own
    // spin loop ends a run there.
    c->exception_loop = loop_at(c->program, c->program.exception_spin ? c->program.exception_spin
                                                                        : sbst::core::kExceptionVector);
    return c.release();
  } catch (const std::exception& e) {
    say(err, err_size, e.what());
  }
  return nullptr;
}

void sbst_cosim_close(sbst_cosim* c) { delete c; }

int sbst_cosim_write(sbst_cosim* c, uint32_t pc, unsigned rd, uint32_t value) {
  if (!c) return SBST_COSIM_ERROR;
  if (const int s = settled(c); s != -2) return s;
  if (rd > 31) return SBST_COSIM_ERROR;
  if (rd == 0) return SBST_COSIM_MATCH;  // $zero keeps nothing
  sbst::cosim::Observed o;
  o.line = ++c->commits;
  o.pc = pc;
  o.reg = rd;
  o.value = value;
  return judged(c, c->engine->feed(o));
}

int sbst_cosim_store(sbst_cosim* c, uint32_t pc, uint32_t addr, uint32_t value) {
  return sbst_cosim_store_lanes(c, pc, addr, value, 0);
}

int sbst_cosim_store_lanes(sbst_cosim* c, uint32_t pc, uint32_t addr, uint32_t value, unsigned lanes) {
  if (!c) return SBST_COSIM_ERROR;
  if (const int s = settled(c); s != -2) return s;
  if (lanes > 15) return SBST_COSIM_ERROR;
  sbst::cosim::Observed o;
  o.line = ++c->commits;
  o.pc = pc;
  o.store = true;
  o.addr = addr;
  o.value = value;
  o.lanes = static_cast<std::uint8_t>(lanes);
  return judged(c, c->engine->feed(o));
}

int sbst_cosim_finish(sbst_cosim* c) {
  if (!c) return SBST_COSIM_ERROR;
  if (c->state == State::Mismatched) return SBST_COSIM_MISMATCH;
  if (c->state == State::Finished) return SBST_COSIM_MATCH;
  const int v = judged(c, c->engine->finish());
  if (v == SBST_COSIM_MATCH) c->state = State::Finished;
  return v;
}

int sbst_cosim_expected(sbst_cosim* c, uint32_t* pc, unsigned* rd, uint32_t* value, int* store, uint32_t* addr) {
  if (!c) return SBST_COSIM_ERROR;
  if (c->state != State::Running) return 0;
  const sbst::cosim::Observed* e = c->engine->expected();
  // The spin loops go on for ever: the run has ended once they are reached.
  if (!e || inside(c->finish_loop, e->pc) || inside(c->exception_loop, e->pc)) return 0;
  if (pc) *pc = e->pc;
  if (rd) *rd = e->store ? 0 : e->reg;
  if (value) *value = e->value;
  if (store) *store = e->store ? 1 : 0;
  if (addr) *addr = e->store ? e->addr : 0;
  return 1;
}

uint64_t sbst_cosim_agreed(const sbst_cosim* c) { return c ? c->engine->agreed() : 0; }

const char* sbst_cosim_report(sbst_cosim* c) {
  if (!c) return "";
  // Kept in the handle so that the returned pointer outlives this call; the next report replaces
  // it.
  c->report = c->engine->report_text();
  return c->report.c_str();
}

}  // extern "C"
