// The formal stage on the kit's RTL core: N mutations as Yosys lists them
// (mutate -list N -seed S, as the campaign does), each proved, refuted or
// left open under a budget per mutant, on J jobs. Prints one line per mutant
// (verdict, seconds, the mutation, what was shown) and the counts.
//
//   build/bench/sbst_prove_bench [N [SEED [SECONDS [JOBS]]]]   (30 1 60 6)
//
// Needs yosys. Run it on a quiet machine: other work skews the figures.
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
  const std::string core = std::string(SBST_SOURCE_DIR) + "/hdl/core/sbst_core.v";
  std::string work = (fs::temp_directory_path() / "sbst-prove-bench-XXXXXX").string();
  if (!mkdtemp(work.data())) return 70;
  {
    std::ofstream(work + "/list.ys") << "read_verilog \"" << core << "\"\nprep -flatten -top sbst_core\nmutate -list "
                                     << n + 1 << " -seed " << seed << " -none -o " << work << "/list.txt\n";
  }
  if (run_process({"yosys", "-q", "-s", work + "/list.ys"}, "", 120).status != 0) {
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
  std::map<std::string, std::pair<unsigned, double>> by;
  for (std::size_t i = 0; i < ps.size(); ++i) {
    auto& [count, total] = by[std::string(proof_verdict_name(ps[i].verdict))];
    ++count;
    total += ps[i].seconds;
    std::printf("%3zu %-8s %6.1f s  %s\n      %s\n", i + 1, std::string(proof_verdict_name(ps[i].verdict)).c_str(),
                ps[i].seconds, ms[i].command.substr(0, ms[i].command.find(" -src ")).c_str(), ps[i].detail.c_str());
  }
  for (const auto& [v, ct] : by) std::printf("%-8s %3u mutants, %7.1f s of Yosys wall clock\n", v.c_str(), ct.first, ct.second);
  std::printf("wall %.1f s on %u jobs, %.0f s per mutant at most\n", wall, jobs, seconds);
  fs::remove_all(work);
  return 0;
}
