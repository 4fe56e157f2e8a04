/* libsbst_cosim: the reference core in lock-step with a testbench.
 *
 * The testbench reports every commit of its core as it retires: a register
 * write (pc, rd, value; writes to $zero are ignored) or a store (pc, addr,
 * value). Each call runs the reference core to its own next commit and
 * compares. The first difference is a mismatch; sbst_cosim_report() then
 * gives the same explanation text as `sbst diff` (where the commit stands in
 * the image, the case and its vector, the last agreeing commits, a diagnosis).
 *
 *   sbst_cosim* c = sbst_cosim_open("boot.elf", 1, 1, err, sizeof err);
 *   ... at writeback:  if (sbst_cosim_write(c, pc, rd, value) == SBST_COSIM_MISMATCH) {
 *                        fputs(sbst_cosim_report(c), stderr); $finish; }
 *   ... at the end:    sbst_cosim_finish(c); sbst_cosim_close(c);
 *
 * The library is C++ inside: a C testbench links it with the C++ and maths
 * run-time libraries, as in  cc tb.c -lsbst_cosim -lstdc++ -lm.
 *
 * Once a call has returned SBST_COSIM_MISMATCH, every later write, store and
 * finish returns it too and changes nothing (a write to $zero included), and
 * the report stays that of the first divergence. Once sbst_cosim_finish() has
 * returned SBST_COSIM_MATCH the run is over: a later write or store returns
 * SBST_COSIM_ERROR, and finish() returns MATCH again.
 */
#ifndef SBST_COSIM_H
#define SBST_COSIM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sbst_cosim sbst_cosim;

enum {
  SBST_COSIM_MATCH = 0,     /* the commit agrees with the reference core's */
  SBST_COSIM_MISMATCH = 1,  /* the first divergence (and every call after it) */
  SBST_COSIM_ERROR = -1     /* a null handle or an argument out of range */
};

/* image: an ELF file, or NULL for the built-in image of the seed.
 * skip_delay: what skip_delay_reg reads on the testbench's board (0 pauses).
 * NULL on failure, with one line in err (when err is not NULL). */
sbst_cosim* sbst_cosim_open(const char* image, uint64_t seed, uint32_t skip_delay, char* err, size_t err_size);
void sbst_cosim_close(sbst_cosim* c);

/* One commit of the core under test. A write to $zero is ignored (MATCH)
 * unless the checker has already returned MISMATCH. */
int sbst_cosim_write(sbst_cosim* c, uint32_t pc, unsigned rd, uint32_t value);
int sbst_cosim_store(sbst_cosim* c, uint32_t pc, uint32_t addr, uint32_t value);
/* A commit from a 4-state simulation: the bits of each field it held as x or
 * z (1: unknown), and whether its write enable was x or z (non-zero). A bit
 * that nothing drove compares with no value: a commit with any unknown bit is
 * a MISMATCH, diagnosed unknown-value, with the report `sbst diff` gives on a
 * log that holds the commit as a 4-state %h prints it (an unknown digit where
 * a bit is unknown, x for a register number with any bit unknown, x in the
 * write-enable column). A write of which rd is known to be 0 keeps nothing,
 * whatever else is unknown; rd or its unknown bits above the five of a
 * register number are an ERROR. x NULL, or all zero, is sbst_cosim_write() and
 * sbst_cosim_store(). */
typedef struct sbst_cosim_unknown {
  uint32_t pc, rd, addr, value;
  int enable;
} sbst_cosim_unknown;
int sbst_cosim_write_x(sbst_cosim* c, uint32_t pc, unsigned rd, uint32_t value, const sbst_cosim_unknown* x);
int sbst_cosim_store_x(sbst_cosim* c, uint32_t pc, uint32_t addr, uint32_t value, const sbst_cosim_unknown* x);

/* A store with its byte lanes: bit k of lanes set when the store writes bits
 * 8k+7..8k of the aligned word at addr. value holds the bytes stored, the
 * lowest-addressed in bits 7..0 (sb: the byte; sh: the halfword; swl at byte
 * b of its word: the register's high b + 1 bytes; swr: its low 4 - b). Lanes
 * that differ from the reference's are a mismatch of their own; lanes 0 are
 * not compared (sbst_cosim_store); above 15, SBST_COSIM_ERROR. */
int sbst_cosim_store_lanes(sbst_cosim* c, uint32_t pc, uint32_t addr, uint32_t value, unsigned lanes);
/* Both: a store with its lanes from a 4-state simulation. */
int sbst_cosim_store_lanes_x(sbst_cosim* c, uint32_t pc, uint32_t addr, uint32_t value, unsigned lanes,
                             const sbst_cosim_unknown* x);
/* The testbench has stopped: MATCH when the reference's run had ended by then
 * (test_finish or the exception spin loop), MISMATCH when it ends early. */
int sbst_cosim_finish(sbst_cosim* c);

/* The reference core's next commit, without taking it: 1 and the fields
 * filled, or 0 when there is none to expect: its run has ended (the next
 * commit would lie in the spin loop at test_finish or at the exception
 * vector, which go on for ever; commits of a core spinning there are still
 * checked), a mismatch has been found, or finish() has returned MATCH. A loop
 * that feeds what this returns therefore ends. store is 1 for a store (addr
 * set); SBST_COSIM_ERROR for a null handle. */
int sbst_cosim_expected(sbst_cosim* c, uint32_t* pc, unsigned* rd, uint32_t* value, int* store, uint32_t* addr);

/* Commits that agreed so far. */
uint64_t sbst_cosim_agreed(const sbst_cosim* c);
/* The report, as `sbst diff` prints it; valid until the next call on c. */
const char* sbst_cosim_report(sbst_cosim* c);
/* Where the check stands, as one line of JSON for a program to read:
 *   {"state": "running"|"agree"|"mismatch"|"ended-early", "agreed": N,
 *    "commit": N, "test": N, "case": N, "where": "...", "diagnosis": "...", "text": "..."}
 * commit is the 1-based RTL commit that differed (0: none, or the log ended
 * early); test and case are 0 outside them. Valid until the next call on c. */
const char* sbst_cosim_result(sbst_cosim* c);

#ifdef __cplusplus
}
#endif

#endif
