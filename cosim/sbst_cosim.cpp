// The lock-step C API: a thin layer over the diff engine.
#include "cosim/sbst_cosim.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "cosim/diff.hpp"
#include "cosim/load.hpp"

// What a C handle points to. Members are destroyed in reverse order, so the engine goes before the
// program it was built from. report owns the text whose pointer sbst_cosim_report hands out.
struct sbst_cosim {
  sbst::run::Program program;
  std::unique_ptr<sbst::cosim::DiffEngine> engine;
  std::uint64_t commits = 0;
  std::string report;
};

namespace {

// Cuts the message to fit n bytes with its terminator; does nothing without a buffer.
void say(char* err, std::size_t n, const std::string& what) {
  if (err && n) std::snprintf(err, n, "%s", what.c_str());
}

int verdict(sbst::cosim::DiffEngine::Verdict v) {
  return v == sbst::cosim::DiffEngine::Verdict::Match ? SBST_COSIM_MATCH : SBST_COSIM_MISMATCH;
}

}  // namespace

extern "C" {

sbst_cosim* sbst_cosim_open(const char* image, uint64_t seed, uint32_t skip_delay, char* err, size_t err_size) {
  try {
    // The program gets its final heap address before the engine is built from it, and the
    // unique_ptr frees both if a later step throws.
    auto c = std::make_unique<sbst_cosim>();
    c->program = sbst::cosim::load_program(image ? std::optional<std::string>(image) : std::nullopt, seed);
    sbst::cosim::DiffOptions o;
    o.run.skip_delay = skip_delay;
    c->engine = std::make_unique<sbst::cosim::DiffEngine>(c->program, o);
    return c.release();
  } catch (const std::exception& e) {
    say(err, err_size, e.what());
  }
  return nullptr;
}

void sbst_cosim_close(sbst_cosim* c) { delete c; }

// The range check comes first, so a bad rd is an error and never reaches the engine. A write to
// $zero returns before the counter moves, so it takes no number in the commit sequence.
int sbst_cosim_write(sbst_cosim* c, uint32_t pc, unsigned rd, uint32_t value) {
  if (!c || rd > 31) return SBST_COSIM_ERROR;
  if (rd == 0) return SBST_COSIM_MATCH;  // $zero keeps nothing
  sbst::cosim::Observed o;
  o.line = ++c->commits;
  o.pc = pc;
  o.reg = rd;
  o.value = value;
  return verdict(c->engine->feed(o));
}

int sbst_cosim_store(sbst_cosim* c, uint32_t pc, uint32_t addr, uint32_t value) {
  if (!c) return SBST_COSIM_ERROR;
  sbst::cosim::Observed o;
  // Writes and stores share one counter, which stands in for the log line: the first counted
  // commit is 1.
  o.line = ++c->commits;
  o.pc = pc;
  o.store = true;
  o.addr = addr;
  o.value = value;
  return verdict(c->engine->feed(o));
}

int sbst_cosim_finish(sbst_cosim* c) {
  if (!c) return SBST_COSIM_ERROR;
  return verdict(c->engine->finish());
}

// Any out pointer may be null. Fields that do not apply are set to 0: rd for a store, addr for a
// register write. The result 1 means filled here, not SBST_COSIM_MISMATCH.
int sbst_cosim_expected(sbst_cosim* c, uint32_t* pc, unsigned* rd, uint32_t* value, int* store, uint32_t* addr) {
  if (!c) return SBST_COSIM_ERROR;
  const sbst::cosim::Observed* e = c->engine->expected();
  if (!e) return 0;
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
