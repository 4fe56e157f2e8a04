// The VPI module for Icarus Verilog (sbst_cosim.vpi, loaded with
// `vvp -M DIR -m sbst_cosim`): the lock-step C API as system tasks and
// functions, for hdl/sbst_lockstep.v. Like the DPI-C adapter it knows
// nothing of the engine; each call passes straight through to sbst_cosim.h.
//
//   $sbst_cosim_open(image, seed, skip_delay)   handle (1, 2, ...) or 0; image "" is the built-in image
//   $sbst_cosim_error                           prints why the last open or refused call failed (no line end)
//   $sbst_cosim_write(h, pc, rd, value [, we])  0 agrees, 1 differs (and every call after), -1 bad handle or register
//   $sbst_cosim_store(h, pc, addr, value [, we [, lanes]]) the same for a store; lanes its byte lanes (0, or
//                                               any x or z bit in them: not compared)
//
// Every argument but the image is a vector (a reg, a net, an integer, a
// constant or an expression of them); a call given a real, an event or a
// string there returns -1 (open: 0) and $sbst_cosim_error says which
// argument. x or z bits in pc, rd, addr, value, or in we (whose known value
// is not looked at: give it for a commit the enable may have made), make the
// commit a mismatch diagnosed unknown-value, as sbst diff has a log line of
// it; x or z in a handle, seed or skip_delay is refused.
//   $sbst_cosim_finish(h)                       0 when the reference's run had ended too, 1 when it goes on
//   $sbst_cosim_agreed(h)                       commits that agreed (64 bits)
//   $sbst_cosim_report(h)                       prints the report, as sbst diff prints it
//   $sbst_cosim_close(h)                        ends a checker; the rest end with the simulation
//   $sbst_exit(code)                            ends the run as $finish does, and vvp exits with code
//                                               (0-255; anything else: a line saying so, and 2)
// vvp by itself exits 0 after $finish and 1 after $fatal: $sbst_exit is how
// a bench that loads this module gives the three verdicts (0, 1, 2).
#include <sv_vpi_user.h>
#include <vpi_user.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lockstep/sbst_cosim.h"

namespace {

std::vector<sbst_cosim*>& checkers() {
  static std::vector<sbst_cosim*> v;
  return v;
}

std::string& last_error() {
  static std::string e;
  return e;
}

// The call's arguments, in order.
std::vector<vpiHandle> arguments() {
  std::vector<vpiHandle> out;
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  vpiHandle it = call ? vpi_iterate(vpiArgument, call) : nullptr;
  if (!it) return out;
  while (vpiHandle a = vpi_scan(it)) out.push_back(a);  // vpi_scan frees the iterator at its end
  return out;
}

// An argument read as a vector: its bits (up to 64), those that were x or z,
// or why it cannot be read as one (a real, an event, a string).
struct Word {
  std::uint64_t bits = 0, unknown = 0;
  const char* bad = nullptr;  // "a real", ...; null when it read
};

Word vector_of(vpiHandle h) {
  Word w;
  const PLI_INT32 type = vpi_get(vpiType, h);
  if (type == vpiRealVar) return w.bad = "a real", w;
  if (type == vpiNamedEvent) return w.bad = "an event", w;
  if (type == vpiConstant) {
    const PLI_INT32 kind = vpi_get(vpiConstType, h);
    if (kind == vpiRealConst) return w.bad = "a real", w;
    if (kind == vpiStringConst) return w.bad = "a string", w;
  }
  if (type == vpiStringVar) return w.bad = "a string", w;
  // (vvp stops on a property or a format an object does not have: only a
  // system function's call has a function type, and $time gives no vector.)
  if (type == vpiSysFuncCall) {
    const PLI_INT32 kind = vpi_get(vpiFuncType, h);
    if (kind == vpiRealFunc) return w.bad = "a real", w;
    if (kind == vpiStringFunc) return w.bad = "a string", w;
    if (kind == vpiTimeFunc) {
      s_vpi_time t{};
      t.type = vpiSimTime;
      s_vpi_value v;
      v.format = vpiTimeVal;
      v.value.time = &t;
      vpi_get_value(h, &v);
      w.bits = static_cast<std::uint64_t>(static_cast<std::uint32_t>(t.high)) << 32 | static_cast<std::uint32_t>(t.low);
      return w;
    }
  }
  const PLI_INT32 bits = vpi_get(vpiSize, h);
  if (bits < 1) return w.bad = "of another kind", w;
  s_vpi_value v;
  v.format = vpiVectorVal;
  v.value.vector = nullptr;
  vpi_get_value(h, &v);
  if (v.format != vpiVectorVal || !v.value.vector) return w.bad = "of another kind", w;
  const auto low = [](std::int32_t a) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)); };
  w.bits = low(v.value.vector[0].aval);
  w.unknown = low(v.value.vector[0].bval);
  if (bits > 32) {
    w.bits |= low(v.value.vector[1].aval) << 32;
    w.unknown |= low(v.value.vector[1].bval) << 32;
  }
  if (bits < 64) {
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    w.bits &= mask;
    w.unknown &= mask;
  }
  w.bits &= ~w.unknown;  // as a log line of it reads: x and z as 0
  return w;
}

// The call's arguments read as vectors, or false with last_error() saying
// which one could not be read and why, or that there are too few or many.
bool read_all(const char* call, const std::vector<vpiHandle>& a, std::size_t least, std::size_t most, std::vector<Word>& out) {
  if (a.size() < least || a.size() > most) {
    last_error() = std::string(call) + " takes " + std::to_string(least) +
                   (most > least ? " or " + std::to_string(most) : std::string()) + " arguments, not " +
                   std::to_string(a.size());
    return false;
  }
  out.clear();
  for (std::size_t i = 0; i < a.size(); ++i) {
    out.push_back(vector_of(a[i]));
    if (out.back().bad) {
      last_error() = std::string(call) + ": argument " + std::to_string(i + 1) + " is " + out.back().bad +
                     ", not a vector";
      return false;
    }
  }
  return true;
}

// A string argument: a literal, a string parameter or a reg holding one
// (the leading zero bytes of a wide reg are no part of it). false for what
// holds none (a real, an event).
bool text(vpiHandle h, std::string& out) {
  const PLI_INT32 type = vpi_get(vpiType, h);
  if (type == vpiRealVar || type == vpiNamedEvent) return false;
  if (type == vpiSysFuncCall && vpi_get(vpiFuncType, h) == vpiRealFunc) return false;
  if (type == vpiConstant && vpi_get(vpiConstType, h) == vpiRealConst) return false;
  s_vpi_value v;
  v.format = vpiStringVal;
  v.value.str = nullptr;
  vpi_get_value(h, &v);
  if (v.format != vpiStringVal) return false;
  std::string s = v.value.str ? v.value.str : "";
  s.erase(0, s.find_first_not_of('\0') == std::string::npos ? s.size() : s.find_first_not_of('\0'));
  out = s;
  return true;
}

void give(std::int64_t r) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  s_vpi_value v;
  s_vpi_vecval words[2];
  const auto u = static_cast<std::uint64_t>(r);
  words[0].aval = static_cast<PLI_INT32>(static_cast<std::uint32_t>(u));
  words[0].bval = 0;
  words[1].aval = static_cast<PLI_INT32>(static_cast<std::uint32_t>(u >> 32));
  words[1].bval = 0;
  v.format = vpiVectorVal;
  v.value.vector = words;
  vpi_put_value(call, &v, nullptr, vpiNoDelay);
}

// The checker a handle names, or null (last_error() says why).
sbst_cosim* checker(const char* call, const Word& h) {
  if (h.unknown || h.bits == 0 || h.bits > checkers().size() || !checkers()[h.bits - 1]) {
    last_error() = std::string(call) + ": not an open checker's handle";
    return nullptr;
  }
  return checkers()[h.bits - 1];
}

PLI_INT32 open_call(PLI_BYTE8*) {
  const std::vector<vpiHandle> a = arguments();
  std::string image;
  const char* usage = "$sbst_cosim_open takes (image, seed, skip_delay): a string and two vectors";
  if (a.size() != 3 || !text(a[0], image)) {
    last_error() = usage;
    give(0);
    return 0;
  }
  const Word seed = vector_of(a[1]), skip = vector_of(a[2]);
  const bool seed_bad = seed.bad || seed.unknown;
  if (seed_bad || skip.bad || skip.unknown) {
    const Word& w = seed_bad ? seed : skip;
    last_error() = std::string(usage) + "; the " + (seed_bad ? "seed" : "skip_delay") + " is " + (w.bad ? w.bad : "x or z");
    give(0);
    return 0;
  }
  char err[512] = "";
  sbst_cosim* c = sbst_cosim_open(image.empty() ? nullptr : image.c_str(), seed.bits,
                                  static_cast<std::uint32_t>(skip.bits), err, sizeof err);
  if (!c) {
    last_error() = err;
    give(0);
    return 0;
  }
  last_error().clear();
  checkers().push_back(c);
  give(static_cast<std::int64_t>(checkers().size()));
  return 0;
}

PLI_INT32 error_call(PLI_BYTE8*) {
  vpi_printf(const_cast<PLI_BYTE8*>("%s"), last_error().c_str());
  return 0;
}

std::uint32_t low32(std::uint64_t v) { return static_cast<std::uint32_t>(v); }

// A write or a store: (h, pc, rd or addr, value [, enable]); the enable's
// x or z bits make the commit unknown, its known value is not looked at.
PLI_INT32 commit_call(PLI_BYTE8* name) {
  const bool store = std::strcmp(name, "$sbst_cosim_store") == 0;
  const std::vector<vpiHandle> a = arguments();
  std::vector<Word> w;
  sbst_cosim* c = read_all(name, a, 4, store ? 6 : 5, w) ? checker(name, w[0]) : nullptr;
  if (!c) {
    give(SBST_COSIM_ERROR);
    return 0;
  }
  sbst_cosim_unknown x{};
  x.pc = low32(w[1].unknown);
  (store ? x.addr : x.rd) = low32(w[2].unknown);
  x.value = low32(w[3].unknown);
  x.enable = w.size() > 4 && w[4].unknown != 0;
  const std::uint64_t pc = w[1].bits, target = w[2].bits, value = w[3].bits;
  if (!store && (target | w[2].unknown) > 31) {  // wider than a register number
    last_error() = std::string(name) + ": register " + std::to_string(target) + " out of range";
    give(SBST_COSIM_ERROR);
    return 0;
  }
  const unsigned lanes = w.size() > 5 && !w[5].unknown ? static_cast<unsigned>(w[5].bits & 0xFu) : 0u;
  give(store ? sbst_cosim_store_lanes_x(c, low32(pc), low32(target), low32(value), lanes, &x)
             : sbst_cosim_write_x(c, low32(pc), static_cast<unsigned>(target), low32(value), &x));
  return 0;
}

// The calls on a handle alone.
sbst_cosim* handle_call(const char* name) {
  std::vector<Word> w;
  return read_all(name, arguments(), 1, 1, w) ? checker(name, w[0]) : nullptr;
}

PLI_INT32 finish_call(PLI_BYTE8*) {
  sbst_cosim* c = handle_call("$sbst_cosim_finish");
  give(c ? sbst_cosim_finish(c) : SBST_COSIM_ERROR);
  return 0;
}

PLI_INT32 agreed_call(PLI_BYTE8*) {
  sbst_cosim* c = handle_call("$sbst_cosim_agreed");
  give(static_cast<std::int64_t>(c ? sbst_cosim_agreed(c) : 0));
  return 0;
}

PLI_INT32 report_call(PLI_BYTE8*) {
  if (sbst_cosim* c = handle_call("$sbst_cosim_report")) vpi_printf(const_cast<PLI_BYTE8*>("%s"), sbst_cosim_report(c));
  return 0;
}

PLI_INT32 close_call(PLI_BYTE8*) {
  if (sbst_cosim* c = handle_call("$sbst_cosim_close")) {
    for (sbst_cosim*& k : checkers())
      if (k == c) k = nullptr;
    sbst_cosim_close(c);
  }
  return 0;
}

PLI_INT32 exit_call(PLI_BYTE8*) {
  std::vector<Word> w;
  int code = 2;
  if (!read_all("$sbst_exit", arguments(), 1, 1, w))
    vpi_printf(const_cast<PLI_BYTE8*>("%s; exit status 2\n"), last_error().c_str());
  else if (w[0].unknown || w[0].bits > 255)
    vpi_printf(const_cast<PLI_BYTE8*>("$sbst_exit: the exit status is %s, not 0-255; exit status 2\n"),
               w[0].unknown ? "x or z" : std::to_string(w[0].bits).c_str());
  else
    code = static_cast<int>(w[0].bits);
  // vvp's own: the status its process ends with, which its $finish leaves as it is.
  vpip_set_return_value(code);
  vpi_control(vpiFinish, 1);
  return 0;
}

PLI_INT32 size_32(PLI_BYTE8*) { return 32; }
PLI_INT32 size_64(PLI_BYTE8*) { return 64; }

PLI_INT32 at_end(p_cb_data) {
  for (sbst_cosim*& c : checkers()) {
    sbst_cosim_close(c);
    c = nullptr;
  }
  return 0;
}

void define(const char* name, PLI_INT32 (*call)(PLI_BYTE8*), PLI_INT32 (*size)(PLI_BYTE8*)) {
  // vvp passes the name back as user_data: one function serves the write and the store.
  s_vpi_systf_data d;
  std::memset(&d, 0, sizeof d);
  d.type = size ? vpiSysFunc : vpiSysTask;
  d.sysfunctype = vpiSizedFunc;
  d.tfname = const_cast<PLI_BYTE8*>(name);
  d.calltf = call;
  d.sizetf = size;
  d.user_data = const_cast<PLI_BYTE8*>(name);
  vpi_register_systf(&d);
}

void register_all() {
  define("$sbst_cosim_open", open_call, size_32);
  define("$sbst_cosim_error", error_call, nullptr);
  define("$sbst_cosim_write", commit_call, size_32);
  define("$sbst_cosim_store", commit_call, size_32);
  define("$sbst_cosim_finish", finish_call, size_32);
  define("$sbst_cosim_agreed", agreed_call, size_64);
  define("$sbst_cosim_report", report_call, nullptr);
  define("$sbst_cosim_close", close_call, nullptr);
  define("$sbst_exit", exit_call, nullptr);
  s_cb_data cb;
  std::memset(&cb, 0, sizeof cb);
  cb.reason = cbEndOfSimulation;
  cb.cb_rtn = at_end;
  vpi_register_cb(&cb);
}

}  // namespace

extern "C" {
// What vvp calls when it loads the module.
void (*vlog_startup_routines[])() = {register_all, nullptr};
}
