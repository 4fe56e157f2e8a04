// The fault campaign's rate over the default catalogue, once per job count:
// faults per second of wall time, and per second of the process's CPU time
// (the rate per core, whatever else the machine runs meanwhile).
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "campaign/campaign.hpp"
#include "run/program.hpp"

namespace {
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
}  // namespace

void campaign_rates(const sbst::run::Program& prog, const std::vector<unsigned>& jobs_list) {
  for (const unsigned jobs : jobs_list) {
    sbst::campaign::Options o;
    o.jobs = jobs;
    const double c0 = cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    const sbst::campaign::Campaign c = sbst::campaign::run(prog, o);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = cpu_seconds() - c0;
    const double n = static_cast<double>(c.faults.size());
    std::printf("  fault campaign, %2u jobs: %zu faults in %.3f s (%.3f s of CPU), %.0f faults/s, %.0f per CPU second "
                "(detection %.1f %%)\n",
                jobs, c.faults.size(), s, cpu, n / s, n / cpu, 100.0 * c.summary.rate());
  }
}
