// The lock-step C API: a thin layer over the diff engine.
#include "lockstep/sbst_cosim.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "diff/engine.hpp"
#include "run/load.hpp"
#include "core/core.hpp"
#include "run/json.hpp"

struct sbst_cosim {
  // What the header promises, kept here rather than trusted to the engine:
  // once a call has said MISMATCH, every call says it; once finish() has
  // said MATCH, a commit is a misuse.
  enum class State : std::uint8_t { Running, Mismatched, Finished };
  sbst::run::Program program;
  std::unique_ptr<sbst::cosim::DiffEngine> engine;
  std::uint64_t commits = 0;
  std::string report, result;
  State state = State::Running;
  // The spin loops that end a run, as the diff finds them.
  sbst::run::EndLoops end_loops;
};

namespace {

using State = sbst_cosim::State;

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

// The hex digits of a word that hold an unknown bit (bit k: the k-th from
// the right), as a 4-state %h prints them.
std::uint32_t unknown_digits(std::uint32_t bits) {
  std::uint32_t d = 0;
  for (unsigned k = 0; k < 8; ++k) d |= ((bits >> (4 * k)) & 0xFu) ? 1u << k : 0u;
  return d;
}

// What a log line of the word reads as: its unknown digits as 0.
std::uint32_t known_digits(std::uint32_t word, std::uint32_t bits) {
  for (unsigned k = 0; k < 8; ++k)
    if ((bits >> (4 * k)) & 0xFu) word &= ~(0xFu << (4 * k));
  return word;
}

// The commit as the engine would have it from a log line of it.
void mark_unknown(sbst::cosim::Observed& o, const sbst_cosim_unknown* x) {
  if (!x) return;
  if (x->pc) {
    o.unknown |= sbst::cosim::kUnknownPc;
    o.pc = known_digits(o.pc, x->pc);
  }
  if (x->enable) o.unknown |= sbst::cosim::kUnknownEnable;
  if (!o.store && x->rd) {
    o.unknown |= sbst::cosim::kUnknownReg;
    o.reg = 0;
  }
  if (o.store && x->addr) {
    o.unknown |= sbst::cosim::kUnknownAddr;
    o.addr = known_digits(o.addr, x->addr);
  }
  if (x->value) {
    o.unknown |= sbst::cosim::kUnknownValue;
    o.unknown_digits = unknown_digits(x->value);
    o.value = known_digits(o.value, x->value);
  }
}

void say(char* err, std::size_t n, const std::string& what) {
  if (err && n) std::snprintf(err, n, "%s", what.c_str());
}

}  // namespace

extern "C" {

sbst_cosim* sbst_cosim_open(const char* image, uint64_t seed, uint32_t skip_delay, char* err, size_t err_size) {
  try {
    auto c = std::make_unique<sbst_cosim>();
    sbst::run::LoadRequest load;
    if (image) load.path = image;
    load.seed = seed;
    load.whole_records = true;  // the engine's map of the image reads the cases at once
    c->program = sbst::run::load(load);
    sbst::cosim::DiffOptions o;
    o.run.skip_delay = skip_delay;
    o.testbench = true;
    c->engine = std::make_unique<sbst::cosim::DiffEngine>(c->program, o);
    c->end_loops = c->program.end_loops();
    return c.release();
  } catch (const std::exception& e) {
    say(err, err_size, e.what());
  }
  return nullptr;
}

void sbst_cosim_close(sbst_cosim* c) { delete c; }

int sbst_cosim_write_x(sbst_cosim* c, uint32_t pc, unsigned rd, uint32_t value, const sbst_cosim_unknown* x) {
  if (!c) return SBST_COSIM_ERROR;
  if (const int s = settled(c); s != -2) return s;
  const std::uint32_t rd_x = x ? x->rd : 0;
  if ((rd | rd_x) > 31) return SBST_COSIM_ERROR;  // known or not, a register number has five bits
  if (rd == 0 && rd_x == 0) return SBST_COSIM_MATCH;  // $zero keeps nothing
  sbst::cosim::Observed o;
  o.line = ++c->commits;
  o.pc = pc;
  o.reg = rd;
  o.value = value;
  mark_unknown(o, x);
  return judged(c, c->engine->feed(o));
}

// A store as the three entry points give it: lanes 0 and x null are not compared.
static int store_commit(sbst_cosim* c, uint32_t pc, uint32_t addr, uint32_t value, unsigned lanes, const sbst_cosim_unknown* x) {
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
  mark_unknown(o, x);
  return judged(c, c->engine->feed(o));
}

int sbst_cosim_store_x(sbst_cosim* c, uint32_t pc, uint32_t addr, uint32_t value, const sbst_cosim_unknown* x) {
  return store_commit(c, pc, addr, value, 0, x);
}

int sbst_cosim_store_lanes(sbst_cosim* c, uint32_t pc, uint32_t addr, uint32_t value, unsigned lanes) {
  return store_commit(c, pc, addr, value, lanes, nullptr);
}

int sbst_cosim_store_lanes_x(sbst_cosim* c, uint32_t pc, uint32_t addr, uint32_t value, unsigned lanes,
                             const sbst_cosim_unknown* x) {
  return store_commit(c, pc, addr, value, lanes, x);
}

int sbst_cosim_write(sbst_cosim* c, uint32_t pc, unsigned rd, uint32_t value) {
  return sbst_cosim_write_x(c, pc, rd, value, nullptr);
}

int sbst_cosim_store(sbst_cosim* c, uint32_t pc, uint32_t addr, uint32_t value) {
  return sbst_cosim_store_x(c, pc, addr, value, nullptr);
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
  if (!e || c->end_loops.at(e->pc) != sbst::run::EndLoops::Which::None) return 0;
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
  c->report = c->engine->report_text();
  return c->report.c_str();
}

const char* sbst_cosim_result(sbst_cosim* c) {
  if (!c) return "";
  const sbst::cosim::Divergence* d = c->engine->divergence();
  sbst::run::Json j;
  j.open('{');
  j.kv("state", c->state == State::Finished ? "agree"
                : c->state == State::Running ? "running"
                : d && d->rtl                ? "mismatch"
                                             : "ended-early");
  j.kn("agreed", c->engine->agreed());
  j.kn("commit", d && d->rtl ? d->rtl_commit : 0);
  j.key("test");
  j.value_int(d ? d->place.test : 0);
  j.key("case");
  j.value_int(d && d->place.kase ? d->place.kase->index : 0);
  j.kv("where", d ? c->engine->map().where(d->ref ? d->ref->pc : d->rtl ? d->rtl->pc : 0) : std::string());
  j.kv("diagnosis", d ? std::string(d->name) : std::string());
  j.kv("text", d ? d->diagnosis : std::string());
  j.close('}');
  c->result = j.out;
  return c->result.c_str();
}

}  // extern "C"
