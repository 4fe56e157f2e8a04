// The VPI module for Icarus Verilog (sbst_cosim.vpi, loaded with
// `vvp -M DIR -m sbst_cosim`): the lock-step C API as system tasks and
// functions, for hdl/sbst_lockstep.v. Like the DPI-C adapter it knows
// nothing of the engine; each call passes straight through to sbst_cosim.h.
//
//   $sbst_cosim_open(image, seed, skip_delay)   handle (1, 2, ...) or 0; image "" is the built-in image
//   $sbst_cosim_error                           prints why the last open failed (no line end)
//   $sbst_cosim_write(h, pc, rd, value)         0 agrees, 1 differs (and every call after), -1 bad handle or register
//   $sbst_cosim_store(h, pc, addr, value)       the same for a store
//   $sbst_cosim_store(h, pc, addr, value, lanes) with its byte lanes (0: not given; x and z bits read 0)
//   $sbst_cosim_finish(h)                       0 when the reference's run had ended too, 1 when it goes on
//   $sbst_cosim_agreed(h)                       commits that agreed (64 bits)
//   $sbst_cosim_report(h)                       prints the report, as sbst diff prints it
//   $sbst_cosim_close(h)                        ends a checker; the rest end with the simulation
#include <vpi_user.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cosim/sbst_cosim.h"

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

std::uint64_t number(vpiHandle h) {
  s_vpi_value v;
  v.format = vpiVectorVal;
  vpi_get_value(h, &v);
  const int bits = vpi_get(vpiSize, h);
  std::uint64_t n = static_cast<std::uint32_t>(v.value.vector[0].aval & ~v.value.vector[0].bval);
  if (bits > 32) n |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(v.value.vector[1].aval & ~v.value.vector[1].bval)) << 32;
  if (bits < 32) n &= (std::uint64_t{1} << bits) - 1;
  return n;
}

// A string argument: a literal, a string parameter or a reg holding one
// (the leading zero bytes of a wide reg are no part of it).
std::string text(vpiHandle h) {
  s_vpi_value v;
  v.format = vpiStringVal;
  vpi_get_value(h, &v);
  std::string s = v.value.str ? v.value.str : "";
  s.erase(0, s.find_first_not_of('\0') == std::string::npos ? s.size() : s.find_first_not_of('\0'));
  return s;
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

// The checker a handle argument names, or null.
sbst_cosim* checker(const std::vector<vpiHandle>& a) {
  if (a.empty()) return nullptr;
  const std::uint64_t h = number(a[0]);
  if (h == 0 || h > checkers().size()) return nullptr;
  return checkers()[h - 1];
}

PLI_INT32 open_call(PLI_BYTE8*) {
  const std::vector<vpiHandle> a = arguments();
  if (a.size() != 3) {
    last_error() = "$sbst_cosim_open takes (image, seed, skip_delay)";
    give(0);
    return 0;
  }
  const std::string image = text(a[0]);
  char err[512] = "";
  sbst_cosim* c = sbst_cosim_open(image.empty() ? nullptr : image.c_str(), number(a[1]),
                                  static_cast<std::uint32_t>(number(a[2])), err, sizeof err);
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

PLI_INT32 write_call(PLI_BYTE8*) {
  const std::vector<vpiHandle> a = arguments();
  sbst_cosim* c = checker(a);
  if (!c || a.size() != 4) {
    give(SBST_COSIM_ERROR);
    return 0;
  }
  give(sbst_cosim_write(c, static_cast<std::uint32_t>(number(a[1])), static_cast<unsigned>(number(a[2])),
                        static_cast<std::uint32_t>(number(a[3]))));
  return 0;
}

PLI_INT32 store_call(PLI_BYTE8*) {
  const std::vector<vpiHandle> a = arguments();
  sbst_cosim* c = checker(a);
  if (!c || a.size() < 4 || a.size() > 5) {
    give(SBST_COSIM_ERROR);
    return 0;
  }
  give(sbst_cosim_store_lanes(c, static_cast<std::uint32_t>(number(a[1])), static_cast<std::uint32_t>(number(a[2])),
                              static_cast<std::uint32_t>(number(a[3])),
                              a.size() == 5 ? static_cast<unsigned>(number(a[4]) & 0xFu) : 0u));
  return 0;
}

PLI_INT32 finish_call(PLI_BYTE8*) {
  sbst_cosim* c = checker(arguments());
  give(c ? sbst_cosim_finish(c) : SBST_COSIM_ERROR);
  return 0;
}

PLI_INT32 agreed_call(PLI_BYTE8*) {
  sbst_cosim* c = checker(arguments());
  give(static_cast<std::int64_t>(c ? sbst_cosim_agreed(c) : 0));
  return 0;
}

PLI_INT32 report_call(PLI_BYTE8*) {
  sbst_cosim* c = checker(arguments());
  if (c) vpi_printf(const_cast<PLI_BYTE8*>("%s"), sbst_cosim_report(c));
  return 0;
}

PLI_INT32 close_call(PLI_BYTE8*) {
  const std::vector<vpiHandle> a = arguments();
  if (sbst_cosim* c = checker(a)) {
    sbst_cosim_close(c);
    checkers()[number(a[0]) - 1] = nullptr;
  }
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
  s_vpi_systf_data d;
  std::memset(&d, 0, sizeof d);
  d.type = size ? vpiSysFunc : vpiSysTask;
  d.sysfunctype = vpiSizedFunc;
  d.tfname = const_cast<PLI_BYTE8*>(name);
  d.calltf = call;
  d.sizetf = size;
  vpi_register_systf(&d);
}

void register_all() {
  define("$sbst_cosim_open", open_call, size_32);
  define("$sbst_cosim_error", error_call, nullptr);
  define("$sbst_cosim_write", write_call, size_32);
  define("$sbst_cosim_store", store_call, size_32);
  define("$sbst_cosim_finish", finish_call, size_32);
  define("$sbst_cosim_agreed", agreed_call, size_64);
  define("$sbst_cosim_report", report_call, nullptr);
  define("$sbst_cosim_close", close_call, nullptr);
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
