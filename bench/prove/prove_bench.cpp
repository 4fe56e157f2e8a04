// The formal stage on the kit's RTL core: N mutations as Yosys lists them
// (mutate -list N -seed S, as the campaign does), each proved, refuted or
// left open under a budget per mutant, on J jobs. Prints one line per mutant
// (verdict, seconds by stage, the mutation, what was shown), the counts and
// the time of each stage. With "alone", every mutant the bounded search
// refuted is then given to the induction alone, which must prove none of
// them (exit 1 if it proves one).
//
//   build/bench/sbst_prove_bench [N [SEED [SECONDS [JOBS [alone]]]]]   (30 1 60 6)
//
// Needs yosys. Run it on a quiet machine: other work skews the figures.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "mutate/mutate.hpp"
#include "mutate/process.hpp"
#include "mutate/prove.hpp"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace sbst::mutate;
  const unsigned n = argc > 1 ? static_cast<unsigned>(std::stoul(argv[1])) : 30;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::stoul(argv[2])) : 1;
  const double seconds = argc > 3 ? std::stod(argv[3]) : 60;
  const unsigned jobs = argc > 4 ? static_cast<unsigned>(std::stoul(argv[4])) : 6;
  const bool alone = argc > 5 && std::string(argv[5]) == "alone";
  const std::string core = std::string(SBST_SOURCE_DIR) + "/hdl/core/sbst_core.v";
  std::string work = (fs::temp_directory_path() / "sbst-prove-bench-XXXXXX").string();
  if (!mkdtemp(work.data())) return 70;
  {
    std::ofstream(work + "/list.ys") << "read_verilog \"" << core << "\"\nprep -flatten -top sbst_core\nmutate -list "
                                     << n + 1 << " -seed " << seed << " -none -o " << work << "/list.txt\n";
  }
  if (run_process({"yosys", "-q", "-s", work + "/list.ys"}, "", Bounds{120, 0}).status != 0) {
    std::cerr << "sbst_prove_bench: yosys could not list the mutations\n";
    return 70;
  }
  std::vector<Mutation> ms;
  std::ifstream in(work + "/list.txt");
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l.find("-mode none") == std::string::npos) ms.push_back(parse_mutation(l));
  ProveOptions o;
  o.rtl = {core};
  o.module = "sbst_core";
  o.seconds = seconds;
  o.jobs = jobs;
  o.work_dir = work + "/prove";
  const auto t0 = std::chrono::steady_clock::now();
  const std::vector<Proof> ps = prove_all(o, ms);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  struct Sum {
    unsigned count = 0;
    double total = 0, search = 0, induct = 0, base = 0, most = 0;
  };
  std::map<std::string, Sum> by;
  std::vector<Mutation> refuted;
  for (std::size_t i = 0; i < ps.size(); ++i) {
    const Proof& p = ps[i];
    Sum& s = by[std::string(proof_verdict_name(p.verdict))];
    ++s.count;
    s.total += p.seconds;
    s.search += p.search_seconds;
    s.induct += p.induct_seconds;
    s.base += p.base_seconds;
    s.most = std::max(s.most, p.seconds);
    if (p.verdict == ProofVerdict::Refuted) refuted.push_back(ms[i]);
    std::printf("%3zu %-8s %6.1f s (search %.1f, induction %.1f, base %.1f)  %s\n      %s\n", i + 1,
                std::string(proof_verdict_name(p.verdict)).c_str(), p.seconds, p.search_seconds, p.induct_seconds,
                p.base_seconds, ms[i].command.substr(0, ms[i].command.find(" -src ")).c_str(), p.detail.c_str());
  }
  std::printf("\n%-8s %7s %9s %9s %9s %9s %8s\n", "verdict", "mutants", "total s", "search s", "induct s", "base s",
              "most s");
  for (const auto& [v, s] : by)
    std::printf("%-8s %7u %9.1f %9.1f %9.1f %9.1f %8.1f\n", v.c_str(), s.count, s.total, s.search, s.induct, s.base,
                s.most);
  std::printf("wall %.1f s for %zu mutants on %u jobs, %.0f s per mutant at most\n", wall, ms.size(), jobs, seconds);
  int status = 0;
  if (alone && !refuted.empty()) {
    o.search = false;
    o.work_dir = work + "/alone";
    const auto t1 = std::chrono::steady_clock::now();
    const std::vector<Proof> qs = prove_all(o, refuted);
    std::map<std::string, unsigned> count;
    for (std::size_t i = 0; i < qs.size(); ++i) {
      ++count[std::string(proof_verdict_name(qs[i].verdict))];
      if (qs[i].verdict == ProofVerdict::Proved) {
        std::printf("UNSOUND: the induction alone proves a refuted mutant: %s\n      %s\n",
                    refuted[i].command.substr(0, refuted[i].command.find(" -src ")).c_str(), qs[i].detail.c_str());
        status = 1;
      }
    }
    std::printf("the induction alone on the %zu refuted mutants (%.1f s wall):", refuted.size(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count());
    for (const auto& [v, c] : count) std::printf(" %s %u", v.c_str(), c);
    std::printf("\n");
  }
  fs::remove_all(work);
  return status;
}
