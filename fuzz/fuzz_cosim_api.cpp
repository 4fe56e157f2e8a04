// The lock-step C API driven by sequences of calls, each checked against what
// sbst_cosim.h promises: every answer is MATCH, MISMATCH or ERROR; once a call
// has said MISMATCH every write, store and finish says it, expected() gives
// nothing and the report and the agreed count stay as they were; once
// finish() has said MATCH a commit is an ERROR and finish() says MATCH
// again; ERROR otherwise only for a register number out of range; expected()
// ends (feeding what it names reaches its end within the run's commits); what
// it names with any bit unknown (sbst_cosim_write_x, _store_x) is a MISMATCH
// diagnosed unknown-value, and with none agrees.
//
// Each input byte picks a call; the calls that take operands read them from
// the bytes that follow. The checker runs a small image (test 8 alone), so a
// sequence reaches the end of the run in a few hundred commits.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/include/image.hpp"
#include "lockstep/sbst_cosim.h"
#include "rom/rom.hpp"
#include "util/file.hpp"

namespace {

const char* image_path() {
  static const std::string path = [] {
    std::string p = "/tmp/sbst-fuzz-cosim-" + std::to_string(::getpid()) + ".elf";
    sbst::image::Selection s;
    s.tests = {8};
    sbst::util::write_file_atomic(p, sbst::rom::elf_bytes(sbst::image::build_image(1, s)));
    std::atexit([] { std::remove(image_path()); });
    return p;
  }();
  return path.c_str();
}

[[noreturn]] void broken(const char* promise, int got) {
  std::fprintf(stderr, "sbst_cosim broke a promise: %s (the call returned %d)\n", promise, got);
  std::abort();
}

struct Bytes {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t u8() { return n ? (--n, *p++) : 0; }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(u8()) << (8 * i);
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  char err[256] = "";
  sbst_cosim* c = sbst_cosim_open(image_path(), 1, 1, err, sizeof err);
  if (!c) broken(err, 0);
  bool mismatched = false, finished = false;
  std::string frozen_report;
  std::uint64_t frozen_agreed = 0, agreed = 0;
  Bytes in{data, size};
  for (int calls = 0; in.n && calls < 2048; ++calls) {
    std::uint32_t pc = 0, value = 0, addr = 0;
    unsigned rd = 0;
    int store = 0;
    const int have = sbst_cosim_expected(c, &pc, &rd, &value, &store, &addr);
    if (have != 0 && have != 1) broken("expected() returns 0 or 1 for a handle", have);
    if (have && (mismatched || finished)) broken("expected() gives nothing after a mismatch or a finish", have);
    if (have && (store ? rd != 0 : (rd < 1 || rd > 31))) broken("expected() names a register write to $1-$31", have);
    const std::uint8_t op = in.u8() % 9;
    int r = 0;
    bool commit = true, bad_reg = false;
    switch (op) {
      case 0:  // what the reference expects
        if (!have) continue;
        r = store ? sbst_cosim_store(c, pc, addr, value) : sbst_cosim_write(c, pc, rd, value);
        break;
      case 1: {  // what it expects, a little off
        if (!have) continue;
        const std::uint32_t x = in.u32();
        r = store ? sbst_cosim_store(c, pc, addr ^ (x & 0xC), value ^ x) : sbst_cosim_write(c, pc ^ (x & 4), rd, value ^ x);
        break;
      }
      case 2: {  // any register write, $zero and numbers out of range included
        const std::uint32_t p = in.u32();
        const unsigned reg = in.u8() % 40;
        bad_reg = reg > 31;
        r = sbst_cosim_write(c, p, reg, in.u32());
        break;
      }
      case 3: {  // any store
        const std::uint32_t p = in.u32(), a = in.u32();
        r = sbst_cosim_store(c, p, a, in.u32());
        break;
      }
      case 4:
        commit = false;
        r = sbst_cosim_finish(c);
        if (mismatched && r != SBST_COSIM_MISMATCH) broken("finish() after a mismatch says MISMATCH", r);
        if (finished && r != SBST_COSIM_MATCH) broken("finish() after a matching finish says MATCH", r);
        if (r == SBST_COSIM_MATCH) finished = true;
        break;
      case 5: {  // the whole expected run: it ends
        commit = false;
        int n = 0;
        for (; n < 200000 && sbst_cosim_expected(c, &pc, &rd, &value, &store, &addr) == 1; ++n) {
          r = store ? sbst_cosim_store(c, pc, addr, value) : sbst_cosim_write(c, pc, rd, value);
          if (r != SBST_COSIM_MATCH) broken("a commit expected() names agrees", r);
        }
        if (n == 200000) broken("feeding what expected() names comes to an end", n);
        r = SBST_COSIM_MATCH;
        break;
      }
      case 6:
        commit = false;
        (void)sbst_cosim_report(c);
        break;
      case 7: {  // what it expects, with bits unknown: any of them is a MISMATCH
        if (!have) continue;
        sbst_cosim_unknown x{};
        const std::uint8_t which = in.u8();
        const std::uint32_t bits = in.u32();
        x.pc = which & 1 ? bits : 0;
        x.rd = which & 2 ? bits & 0x1F : 0;
        x.addr = which & 4 ? bits : 0;
        x.value = which & 8 ? bits : 0;
        x.enable = which & 16 ? 1 : 0;
        r = store ? sbst_cosim_store_x(c, pc, addr, value, &x) : sbst_cosim_write_x(c, pc, rd, value, &x);
        const bool unknown = x.pc || x.value || x.enable || (store ? x.addr : x.rd);
        if (!mismatched && !finished && unknown && r != SBST_COSIM_MISMATCH) broken("an unknown bit is a MISMATCH", r);
        if (!mismatched && !finished && !unknown && r != SBST_COSIM_MATCH) broken("no unknown bit: what it expects agrees", r);
        if (r == SBST_COSIM_MISMATCH && sbst_cosim_report(c) == std::string()) broken("a mismatch has a report", r);
        if (r == SBST_COSIM_MISMATCH && !mismatched &&
            std::string(sbst_cosim_report(c)).find("diagnosis  unknown-value: ") == std::string::npos)
          broken("an unknown bit is diagnosed unknown-value", r);
        break;
      }
      default:
        commit = false;
        break;
    }
    if (r != SBST_COSIM_MATCH && r != SBST_COSIM_MISMATCH && r != SBST_COSIM_ERROR)
      broken("every answer is MATCH, MISMATCH or ERROR", r);
    if (commit) {
      if (mismatched && r != SBST_COSIM_MISMATCH) broken("once MISMATCH, always MISMATCH", r);
      if (!mismatched && finished && r != SBST_COSIM_ERROR) broken("a commit after a matching finish is an ERROR", r);
      if (!mismatched && !finished && r == SBST_COSIM_ERROR && !bad_reg)
        broken("ERROR only for a register out of range", r);
      if (!mismatched && !finished && bad_reg && r != SBST_COSIM_ERROR) broken("a register out of range is an ERROR", r);
    }
    if (r == SBST_COSIM_MISMATCH && !mismatched) {
      mismatched = true;
      frozen_report = sbst_cosim_report(c);
      frozen_agreed = sbst_cosim_agreed(c);
    }
    const std::uint64_t now = sbst_cosim_agreed(c);
    if (now < agreed) broken("the agreed count never falls", static_cast<int>(now));
    agreed = now;
    if (mismatched && (now != frozen_agreed || frozen_report != sbst_cosim_report(c)))
      broken("after a mismatch the report and the agreed count stay", 0);
  }
  sbst_cosim_close(c);
  return 0;
}
