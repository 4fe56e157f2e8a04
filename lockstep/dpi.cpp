// The DPI-C adapter: the lock-step C API under the names and argument types
// that lockstep/sbst_cosim.svh imports. Nothing here knows the engine; each call
// passes straight through to sbst_cosim.h.
#include "lockstep/dpi.h"

#include <string>

#include "lockstep/sbst_cosim.h"

namespace {

// The last open failure, for sbst_cosim_dpi_error(). A testbench opens its
// checker from an initial block, one at a time.
std::string& last_error() {
  // One string serves every handle, and each open replaces it.
  static std::string e;
  return e;
}

sbst_cosim* handle(void* h) { return static_cast<sbst_cosim*>(h); }

}  // namespace

extern "C" {

void* sbst_cosim_dpi_open(const char* image, long long seed, int skip_delay) {
  char err[512] = "";
  // A null or empty name becomes nullptr, which sbst_cosim_open() takes as the request for the
  // seed's built-in image.
  const bool built_in = image == nullptr || *image == '\0';
  sbst_cosim* c = sbst_cosim_open(built_in ? nullptr : image, static_cast<uint64_t>(seed),
                                  static_cast<uint32_t>(skip_delay), err, sizeof err);
  // A successful open clears the text, so an old failure never outlives it.
  last_error() = c ? std::string() : std::string(err);
  return c;
}

void sbst_cosim_dpi_close(void* h) { sbst_cosim_close(handle(h)); }

int sbst_cosim_dpi_write(void* h, int pc, int rd, int value) {
  // Refused before the cast to unsigned, so no commit is counted.
  if (rd < 0) return SBST_COSIM_ERROR;
  return sbst_cosim_write(handle(h), static_cast<uint32_t>(pc), static_cast<unsigned>(rd), static_cast<uint32_t>(value));
}

int sbst_cosim_dpi_store(void* h, int pc, int addr, int value) {
  return sbst_cosim_store(handle(h), static_cast<uint32_t>(pc), static_cast<uint32_t>(addr), static_cast<uint32_t>(value));
}

// A negative rd needs no test here: -1 becomes 0xFFFFFFFF, which the callee rejects as above 31.
int sbst_cosim_dpi_write_x(void* h, int pc, int rd, int value, int pc_x, int rd_x, int value_x, int enable_x) {
  // The initializer is positional (pc, rd, addr, value, enable); a register write has no address,
  // hence the 0.
  const sbst_cosim_unknown x{static_cast<uint32_t>(pc_x), static_cast<uint32_t>(rd_x), 0, static_cast<uint32_t>(value_x),
                             enable_x != 0};
  return sbst_cosim_write_x(handle(h), static_cast<uint32_t>(pc), static_cast<unsigned>(rd), static_cast<uint32_t>(value), &x);
}

int sbst_cosim_dpi_store_x(void* h, int pc, int addr, int value, int pc_x, int addr_x, int value_x, int enable_x) {
  // Here the 0 fills the rd slot, since a store names no register.
  const sbst_cosim_unknown x{static_cast<uint32_t>(pc_x), 0, static_cast<uint32_t>(addr_x), static_cast<uint32_t>(value_x),
                             enable_x != 0};
  return sbst_cosim_store_x(handle(h), static_cast<uint32_t>(pc), static_cast<uint32_t>(addr), static_cast<uint32_t>(value), &x);
}

// Bit k of lanes stands for byte k of the aligned word: a full word is 15, a byte stored at offset
// 2 is 4.
int sbst_cosim_dpi_store_lanes(void* h, int pc, int addr, int value, int lanes) {
  if (lanes < 0) return SBST_COSIM_ERROR;
  return sbst_cosim_store_lanes(handle(h), static_cast<uint32_t>(pc), static_cast<uint32_t>(addr), static_cast<uint32_t>(value),
                                static_cast<unsigned>(lanes));
}

int sbst_cosim_dpi_finish(void* h) { return sbst_cosim_finish(handle(h)); }

long long sbst_cosim_dpi_agreed(void* h) { return static_cast<long long>(sbst_cosim_agreed(handle(h))); }

// The text belongs to the handle: the next report call rewrites it and close frees it, so copy it
// to keep it.
const char* sbst_cosim_dpi_report(void* h) { return sbst_cosim_report(handle(h)); }

const char* sbst_cosim_dpi_result(void* h) { return sbst_cosim_result(handle(h)); }

// The pointer holds only until the next open assigns the string.
const char* sbst_cosim_dpi_error(void) { return last_error().c_str(); }

}  // extern "C"
