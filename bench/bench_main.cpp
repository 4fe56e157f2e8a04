// sbst_bench: how fast the reference core runs the boot image with the pauses
// enabled (skip_delay_reg reading 0, 251,755,049 instructions for the complete
// image), in both pipeline models with the hazard monitor on, and the same
// image under unicorn without hooks and with a per-instruction hook.
//
//   sbst_bench [--seed N] [--repeat N] [--skip V] [--no-unicorn] [--paths]
//
// --campaign-jobs J,J runs the fault campaign over the default catalogue with
// each job count (default 16,1) and prints the faults per second, of wall
// time and of CPU time (bench/campaign_rate.cpp); --campaign-only does only that.
//
// --paths also measures the core without its loop kernels (every pass of the
// pause loop dispatched as a block) and on the exact path alone.
//
// Every figure is the best of --repeat runs (default 3): the machines this
// runs on are shared, and the best run is the one least disturbed. Only the
// run itself is timed, not building the image or the machine.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/include/image.hpp"
#include "campaign/campaign.hpp"
#include "run/machine.hpp"

#ifdef SBST_HAVE_UNICORN
#include <unicorn/unicorn.h>
#endif

namespace {

using namespace sbst;
using Clock = std::chrono::steady_clock;

struct Figure {
  double seconds = 0;
  std::uint64_t instructions = 0;
  double mips() const { return seconds > 0 ? instructions / seconds / 1e6 : 0; }
};

struct Variant {
  bool kernels = true;
  bool exact = false;
};

Figure run_ours(const run::Program& prog, run::Pipeline p, std::uint32_t skip, int repeat, std::uint64_t& hazards,
                bool& finished, Variant v = {}) {
  Figure best;
  for (int i = 0; i < repeat; ++i) {
    run::RunOptions o;
    o.pipeline = p;
    o.skip_delay = skip;
    o.loop_kernels = v.kernels;
    o.exact_only = v.exact;
    run::Machine m(prog, o);
    const auto t0 = Clock::now();
    const run::RunResult r = m.run();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    hazards = r.hazard_count;
    finished = r.end == run::End::Finished;
    if (i == 0 || s < best.seconds) best = {s, r.instructions};
  }
  return best;
}

#ifdef SBST_HAVE_UNICORN

struct UcRun {
  std::uint64_t count = 0;
  std::uint64_t finish = 0;
};

void on_finish(uc_engine* uc, std::uint64_t, std::uint32_t, void*) { uc_emu_stop(uc); }
// Counts every instruction before the first fetch of test_finish, as the reference core does.
void on_code(uc_engine*, std::uint64_t addr, std::uint32_t, void* user) {
  auto* r = static_cast<UcRun*>(user);
  if (addr != r->finish) ++r->count;
}

// One unicorn run to test_finish; false if unicorn refused.
bool run_unicorn(const image::Image& img, std::uint32_t skip, bool per_instruction, double& seconds,
                 std::uint64_t& counted) {
  uc_engine* uc = nullptr;
  if (uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_LITTLE_ENDIAN), &uc) != UC_ERR_OK) return false;
  // This model reaches 0xFFFFF000 without a TLB; unicorn maps kseg0/kseg1 onto physical memory itself.
  uc_ctl_set_cpu_model(uc, UC_CPU_MIPS32_4KM);
  const std::uint32_t rom_size = (static_cast<std::uint32_t>(img.text.size() * 4) + 0xFFF) & ~0xFFFu;
  std::vector<std::uint8_t> rom(rom_size, 0);
  std::memcpy(rom.data(), img.text.data(), img.text.size() * 4);
  bool ok = uc_mem_map(uc, 0x1FC00000, rom_size, UC_PROT_READ | UC_PROT_EXEC) == UC_ERR_OK &&
            uc_mem_write(uc, 0x1FC00000, rom.data(), rom.size()) == UC_ERR_OK &&
            uc_mem_map(uc, 0x00000000, 1u << 20, UC_PROT_ALL) == UC_ERR_OK &&
            uc_mem_map(uc, 0xFFFFF000, 0x1000, UC_PROT_ALL) == UC_ERR_OK &&
            uc_mem_write(uc, 0xFFFFFFF4, &skip, 4) == UC_ERR_OK;
  UcRun run;
  uc_hook stop_hook, code_hook;
  const std::uint32_t finish = img.symbol("test_finish");
  run.finish = finish;
  ok = ok && uc_hook_add(uc, &stop_hook, UC_HOOK_CODE, reinterpret_cast<void*>(on_finish), nullptr, finish, finish) ==
                 UC_ERR_OK;
  if (ok && per_instruction)
    ok = uc_hook_add(uc, &code_hook, UC_HOOK_CODE, reinterpret_cast<void*>(on_code), &run, 1, 0) == UC_ERR_OK;
  if (ok) {
    const auto t0 = Clock::now();
    ok = uc_emu_start(uc, 0xBFC00000, 0xFFFFFFFFu, 0, 0) == UC_ERR_OK;
    seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  }
  counted = run.count;
  uc_close(uc);
  return ok;
}

#endif

void print(const char* what, const Figure& f) {
  std::printf("  %-40s %13llu instructions %8.3f s %9.0f M instructions/s\n", what,
              static_cast<unsigned long long>(f.instructions), f.seconds, f.mips());
}

}  // namespace

// bench/campaign_rate.cpp
void campaign_rates(const run::Program& prog, const std::vector<unsigned>& jobs);

int main(int argc, char** argv) {
  std::uint64_t seed = image::kDefaultSeed;
  int repeat = 3;
  std::uint32_t skip = 0;
  bool unicorn = true, paths = false, campaign_only = false;
  std::vector<unsigned> campaign_jobs = {16, 1};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 0);
    else if (a == "--repeat" && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
    else if (a == "--skip" && i + 1 < argc) skip = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 0));
    else if (a == "--no-unicorn") unicorn = false;
    else if (a == "--campaign-only") campaign_only = true;
    else if (a == "--paths") paths = true;
    else if (a == "--campaign-jobs" && i + 1 < argc) {
      campaign_jobs.clear();
      for (const char* p = argv[++i]; *p;) {
        char* end = nullptr;
        const unsigned long j = std::strtoul(p, &end, 10);
        if (end == p) break;
        if (j) campaign_jobs.push_back(static_cast<unsigned>(j));
        p = *end == ',' ? end + 1 : end;
      }
    } else {
      std::fprintf(stderr,
                   "usage: sbst_bench [--seed N] [--repeat N] [--skip V] [--no-unicorn] [--paths] [--campaign-jobs J,J] "
                   "[--campaign-only]\n");
      return 64;
    }
  }
  const image::Image img = image::build_image(seed);
  const run::Program prog = run::Program::from_image(img);
  if (campaign_only) {
    campaign_rates(prog, campaign_jobs);
    return 0;
  }
  std::printf("sbst_bench: image seed %llu, skip_delay_reg %u, best of %d runs\n",
              static_cast<unsigned long long>(seed), skip, repeat);

  std::uint64_t hz = 0;
  bool fin = false;
  const Figure nf = run_ours(prog, run::Pipeline::NoForwarding, skip, repeat, hz, fin);
  print("reference core, no-forwarding, monitor on", nf);
  std::printf("    %s, %llu hazards\n", fin ? "reached test_finish" : "did NOT reach test_finish",
              static_cast<unsigned long long>(hz));
  const Figure id = run_ours(prog, run::Pipeline::Ideal, skip, repeat, hz, fin);
  print("reference core, ideal, monitor on", id);
  if (paths) {
    print("  no-forwarding without loop kernels",
          run_ours(prog, run::Pipeline::NoForwarding, skip, repeat, hz, fin, {false, false}));
    print("  no-forwarding, exact path only", run_ours(prog, run::Pipeline::NoForwarding, skip, 1, hz, fin, {true, true}));
  }

#ifdef SBST_HAVE_UNICORN
  if (unicorn) {
    Figure plain, hooked;
    std::uint64_t counted = 0;
    bool ok = true;
    for (int i = 0; i < repeat && ok; ++i) {
      double s = 0;
      std::uint64_t c = 0;
      ok = run_unicorn(img, skip, false, s, c);
      if (i == 0 || s < plain.seconds) plain = {s, nf.instructions};
    }
    for (int i = 0; i < repeat && ok; ++i) {
      double s = 0;
      ok = run_unicorn(img, skip, true, s, counted);
      if (i == 0 || s < hooked.seconds) hooked = {s, counted};
    }
    if (!ok) {
      std::printf("  unicorn: could not run the image\n");
    } else {
      print("unicorn, no hooks", plain);
      print("unicorn, per-instruction hook", hooked);
      std::printf("    the hook counted %llu instructions, the reference core %llu\n",
                  static_cast<unsigned long long>(counted), static_cast<unsigned long long>(nf.instructions));
      std::printf("  ratio no-forwarding / unicorn without hooks:   %6.2f\n", nf.mips() / plain.mips());
      std::printf("  ratio no-forwarding / unicorn with hook:       %6.2f\n", nf.mips() / hooked.mips());
      std::printf("  ratio ideal / unicorn without hooks:           %6.2f\n", id.mips() / plain.mips());
      std::printf("  ratio ideal / unicorn with hook:               %6.2f\n", id.mips() / hooked.mips());
    }
  }
#else
  (void)unicorn;
  std::printf("  unicorn: not found when this was built\n");
#endif

  campaign_rates(prog, campaign_jobs);
  return 0;
}
