// sbst_cosim_bench: the traced reference core and the lock-step API.
//
//   sbst_cosim_bench [--repeat N] [--skip V] [--commits N] [--only PART]
//
// 1. The fast path as sbst run takes it, for comparison (the trace hook must
//    leave it as it is).
// 2. The traced path: retired instructions per second through a commit sink
//    that only counts, on the image with pauses (skip_delay_reg 0).
// 3. The lock-step API (sbst_cosim_write/_store): commits per second checked
//    against the reference core, over the first 24 M commits of the image
//    with pauses (most of them in the pause loop), made by a second
//    reference core in untimed chunks. Target: at least 20 M commits per second.
//
// Every figure is the best of --repeat runs (default 3). --commits sets the
// commits the lock-step part checks (default 24 M); --only fast, traced or
// lockstep runs that part alone (for a profiler or an instruction count).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commits/reference.hpp"
#include "image/include/image.hpp"
#include "lockstep/sbst_cosim.h"
#include "run/machine.hpp"

namespace {

using namespace sbst;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

class Counter : public core::CommitSink {
 public:
  std::uint64_t n = 0, writes = 0;
  bool commit(const core::Commit& c) override {
    ++n;
    writes += c.rd != 0;
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  int repeat = 3;
  std::uint32_t skip = 0;
  std::uint64_t want = 24'000'000;  // commits checked per repetition
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--commits") && i + 1 < argc) want = std::strtoull(argv[++i], nullptr, 0);
    else if (!std::strcmp(argv[i], "--only") && i + 1 < argc && (!std::strcmp(argv[i + 1], "fast") || !std::strcmp(argv[i + 1], "traced") || !std::strcmp(argv[i + 1], "lockstep"))) only = argv[++i];
    else if (!std::strcmp(argv[i], "--skip") && i + 1 < argc) skip = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 0));
    else {
      std::fprintf(stderr, "usage: sbst_cosim_bench [--repeat N] [--skip V] [--commits N] [--only fast|traced|lockstep]\n");
      return 64;
    }
  }
  const run::Program prog = run::Program::from_image(image::build_image());
  run::RunOptions o;
  o.skip_delay = skip;
  std::printf("sbst_cosim_bench: image seed 1, skip_delay_reg %u, best of %d runs\n", skip, repeat);

  double best = 0;
  std::uint64_t n = 0;
  for (int i = 0; i < repeat && (only.empty() || only == "fast"); ++i) {
    run::Machine m(prog, o);
    const auto t0 = Clock::now();
    const run::RunResult r = m.run();
    const double s = seconds_since(t0);
    n = r.instructions;
    if (i == 0 || s < best) best = s;
  }
  if (only.empty() || only == "fast")
  std::printf("  fast path (sbst run)        %11llu instructions  %7.3f s  %8.0f M instructions/s\n",
              static_cast<unsigned long long>(n), best, n / best / 1e6);

  for (int i = 0; i < repeat && (only.empty() || only == "traced"); ++i) {
    run::Machine m(prog, o);
    Counter c;
    const auto t0 = Clock::now();
    m.core().run_traced(c);
    const double s = seconds_since(t0);
    n = c.n;
    if (i == 0 || s < best) best = s;
  }
  if (only.empty() || only == "traced")
  std::printf("  traced path (sbst trace)    %11llu retired       %7.3f s  %8.1f M retired/s\n",
              static_cast<unsigned long long>(n), best, n / best / 1e6);

  // The log of the run with pauses, as a testbench reports it: made in
  // chunks by a second reference core, untimed; only the checking is timed.
  struct C {
    std::uint32_t pc, a, v;
    std::uint8_t rd;
    bool store;
  };
  for (int i = 0; i < repeat && (only.empty() || only == "lockstep"); ++i) {
    char err[256];
    sbst_cosim* c = sbst_cosim_open(nullptr, 1, skip, err, sizeof err);
    if (!c) {
      std::fprintf(stderr, "sbst_cosim_open: %s\n", err);
      return 70;
    }
    cosim::ReferenceStream gen(prog, o, false);
    std::vector<C> chunk;
    chunk.reserve(1 << 20);
    double s = 0;
    std::uint64_t done = 0;
    int bad = 0;
    cosim::Retired r;
    while (done < want) {
      chunk.clear();
      while (chunk.size() < (1u << 20) && gen.next(r)) {
        if (r.mem == core::Commit::Mem::Store) chunk.push_back({r.pc, r.addr, r.data, 0, true});
        if (r.rd) chunk.push_back({r.pc, 0, r.value, r.rd, false});
      }
      if (chunk.empty()) break;
      const auto t0 = Clock::now();
      for (const C& x : chunk)
        bad |= x.store ? sbst_cosim_store(c, x.pc, x.a, x.v) : sbst_cosim_write(c, x.pc, x.rd, x.v);
      s += seconds_since(t0);
      done += chunk.size();
    }
    sbst_cosim_close(c);
    if (bad) {
      std::fprintf(stderr, "the reference's own log did not agree\n");
      return 70;
    }
    n = done;
    if (i == 0 || s < best) best = s;
  }
  if (only.empty() || only == "lockstep")
  std::printf("  lock-step API               %11llu commits       %7.3f s  %8.1f M commits/s (target 20)\n",
              static_cast<unsigned long long>(n), best, n / best / 1e6);
  return 0;
}
