// A batch of mutants built into one netlist behind a select input, and that
// netlist with the kit and the bench into two Verilator simulations: with
// the lock-step checker and without.
#include <filesystem>
#include <thread>
#include <tuple>

#include "mutate/campaign_parts.hpp"

namespace sbst::mutate::detail {

namespace fs = std::filesystem;

// A batch's netlist, wrapper and two Verilator builds, in a folder named by
// everything they are made from; a build is used again only when both
// binaries still have the digests they were built with.
Build make_build(const Plan& p, const std::vector<Mutation>& muts, unsigned make_jobs, const std::function<void(const std::string&)>& note) {
  const Options& o = p.o;
  const unsigned width = width_for(muts.size());
  std::string script = yosys_reads(p.rtl);
  script += yosys_params(p);
  script += "prep -flatten -top " + o.module + "\n";
  // The design before its mutations, for its clock (a mutation may drive a flip-flop's).
  script += "write_verilog -noattr good.v\n";
  for (std::size_t i = 0; i < muts.size(); ++i)
    script += "mutate -ctrl mutsel " + std::to_string(width) + " " + std::to_string(i + 1) + muts[i].command.substr(6) + "\n";
  script += "rename " + o.module + " " + o.module + "__mutants\n";
  script += "write_verilog -noattr netlist.v\n";
  const std::string stamp = sha(p.build_base + script);

  Build b;
  b.dir = p.work + "/build-" + stamp.substr(0, 20);
  b.check = b.dir + "/check/V" + p.top;
  b.plain = b.dir + "/plain/V" + p.top;
  fs::create_directories(b.dir);
  FileLock lock(b.dir + "/lock");
  std::string done;
  try {
    done = read_text(b.dir + "/done");
  } catch (const util::InputError&) {
  }
  if (!done.empty() && done == binary_digest(b.check) + "\n" + binary_digest(b.plain) + "\n") return b;

  if (note) note("building " + std::to_string(muts.size()) + " mutants of " + o.module);
  fs::remove(b.dir + "/done");
  Plan q = p;
  q.work = b.dir;
  run_yosys(q, "apply", script, false);
  std::string netlist = read_text(b.dir + "/netlist.v");
  const std::string mod = o.module + "__mutants";
  const auto raw_ports = netlist_ports(netlist, mod);
  if (raw_ports.empty()) throw MutateError(kStatusSoftware, "yosys wrote no ports for " + o.module + " in " + b.dir + "/netlist.v");
  const std::string clock = clock_of(read_text(b.dir + "/good.v"), o.module, netlist_ports(read_text(b.dir + "/good.v"), o.module));
  if (clock.empty())
    throw MutateError(kStatusBadInput, o.module + " has no clock: no flip-flop of it is clocked by one of its inputs "
                                                  "(sbst mutate runs a clocked module in lock-step; give --module of the one that holds this)");
  std::size_t watched = 0;
  netlist = add_changed_output(netlist, mod, clock, watched);
  if (watched != muts.size() && note)
    note("the netlist shows " + std::to_string(watched) + " of " + std::to_string(muts.size()) +
         " mutations' selects: the others are classed by their ports alone");
  util::write_file_atomic(b.dir + "/netlist.v", netlist);
  const auto ports = netlist_ports(netlist, mod);
  const auto taps = taps_for(p.bench_text, netlist, mod);
  util::write_file_atomic(b.dir + "/wrapper.sv", wrapper(o.module, ports, width, clock, taps, p.params));

  auto one = [&](const std::string& name, bool lockstep, ProcessResult& res, std::string& log) {
    const std::string obj = b.dir + "/" + name;
    fs::remove_all(obj);
    fs::create_directories(obj);
    std::vector<std::string> v = {"verilator"};
    v.insert(v.end(), p.verilator_flags.begin(), p.verilator_flags.end());
    // The mutated netlist is Yosys's: its style is not the designer's to fix.
    v.insert(v.end(), {"-Wno-fatal", "-Wno-lint", "-Wno-style", "-Wno-UNOPTFLAT", "-Wno-MULTIDRIVEN", "--top-module", p.top,
                       "-Mdir", obj,
                       // the verdict is read from the bench's lines; its exit status would end
                       // the run before the wrapper's final block prints the end line
                       "+define+SBST_EXIT_ZERO"});
    if (o.exception_handler) v.push_back("+define+SBST_TB_EXC_HANDLER");
    if (lockstep) {
      v.insert(v.end(), {"+define+SBST_LOCKSTEP", "+incdir+" + o.cosim_include, "-CFLAGS",
                         "-include " + o.cosim_include + "/dpi.h"});
    }
    for (const std::string& d : p.bench_dirs) v.push_back("+incdir+" + d);
    for (const std::string& f : p.kit_files) v.push_back(f);
    for (const std::string& f : p.bench) v.push_back(f);
    v.push_back(b.dir + "/wrapper.sv");
    v.push_back(b.dir + "/netlist.v");
    if (lockstep) {
      v.push_back(p.checker);
      v.push_back(o.cosim_lib);
      if (!o.ldflags.empty()) v.insert(v.end(), {"-LDFLAGS", o.ldflags});
    }
    log = obj + "/verilator.log";
    res = run_process(v, "", p.tool, {}, log);
    if (res.status != 0 || !res.failure().empty()) return;
    // Verilator's run-time objects are the same for every batch: compiled
    // once for its version and flags, and copied into each build (newer
    // than their sources, so make takes them as they are).
    const std::string runtime =
        p.work + "/../runtime-" + sha(p.build_base.substr(p.build_base.find("\nverilator ")) + (lockstep ? "check" : "plain")).substr(0, 20);
    static const char* const kRuntime[] = {"verilated.o", "verilated_dpi.o", "verilated_threads.o", "verilated_timing.o"};
    bool have_runtime = true;
    for (const char* f : kRuntime) have_runtime = have_runtime && fs::is_regular_file(runtime + "/" + f);
    if (have_runtime) {
      std::error_code ec;
      for (const char* f : kRuntime) fs::copy_file(runtime + "/" + f, obj + "/" + f, fs::copy_options::overwrite_existing, ec);
    }
    log = obj + "/make.log";
    std::vector<std::string> m = {"make", "-C", obj, "-f", "V" + p.top + ".mk", "-j", std::to_string(make_jobs)};
    m.insert(m.end(), p.make_flags.begin(), p.make_flags.end());
    res = run_process(m, "", p.tool, {}, log);
    if (res.status == 0 && res.failure().empty() && !have_runtime) {
      std::error_code ec;
      fs::create_directories(runtime, ec);
      for (const char* f : kRuntime) {
        const std::string tmp = runtime + "/." + f + "." + std::to_string(getpid()) + "." + name;
        if (fs::copy_file(obj + "/" + f, tmp, fs::copy_options::overwrite_existing, ec)) fs::rename(tmp, runtime + "/" + f, ec);
      }
    }
  };
  ProcessResult rc, rp;
  std::string lc, lp;
  std::thread th([&] { one("check", true, rc, lc); });
  one("plain", false, rp, lp);
  th.join();
  for (auto [res, log, what] : {std::tuple<ProcessResult*, std::string*, const char*>{&rc, &lc, "with the checker "},
                                {&rp, &lp, ""}}) {
    if (res->failure().empty() && res->status == 0) continue;
    std::string text;
    try {
      text = read_text(*log);
    } catch (const util::InputError&) {
    }
    std::string e = first_error(text, {"%Error", "error:", "undefined reference", "Error "});
    if (e.empty()) e = res->failure().empty() ? "exit status " + std::to_string(res->status) : res->failure();
    std::string hint;
    if (text.find("PINNOTFOUND") != std::string::npos)
      hint = "; the bench connects a port or sets a parameter of " + o.module +
             " that the mutated netlist does not have (a port of another name, or a parameter the module does not declare)";
    else if (text.find("in dotted scope") != std::string::npos)
      hint = "; the bench reaches into " + o.module +
             " by a hierarchical name that the flattened netlist does not hold: bring that signal out as a port of " +
             o.module + " (or tap a wire of it that Yosys keeps)";
    throw MutateError(kStatusSoftware, std::string("the Verilator build ") + what + "failed: " + e + hint + " (the log: " + *log + ")");
  }
  b.built = true;
  util::write_file_atomic(b.dir + "/done", binary_digest(b.check) + "\n" + binary_digest(b.plain) + "\n");
  return b;
}

}  // namespace sbst::mutate::detail
