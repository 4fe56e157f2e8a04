// Temporaries a signal removes: a fixed table of the names of the temporary
// files that exist, and a handler for the termination signals that removes
// them, installed while any write is in progress.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "util/write_parts.hpp"

namespace sbst::util::write_impl {

// The handler may only read plain memory: a fixed table of names, each slot
// free (0), claimed by a writer (1) or naming a temporary that exists (2).
constexpr int kSlots = 64;
constexpr std::size_t kSlotName = 4096;  // PATH_MAX: a longer name cannot be created anyway
std::atomic<int> g_slot_state[kSlots];
char g_slot_name[kSlots][kSlotName];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

extern "C" void remove_temporaries(int sig) {
  for (int i = 0; i < kSlots; ++i)
    if (g_slot_state[i].load(std::memory_order_acquire) == 2) ::unlink(g_slot_name[i]);
  // SA_RESETHAND has put the default action back: the signal raised again ends
  // the process as soon as this handler returns.
  ::raise(sig);
}

sigset_t termination_signals() {
  sigset_t s;
  sigemptyset(&s);
  for (int sig : kSignals) sigaddset(&s, sig);
  return s;
}

// The handler is installed while any write is in progress, and only for
// signals whose action is the default: a caller's own handler, or a signal
// the caller ignores, is left alone.
std::mutex g_install_mutex;
int g_writers = 0;
bool g_installed[kSignalCount];

CleanupOnSignal::CleanupOnSignal() {
  const std::lock_guard<std::mutex> lock(g_install_mutex);
  if (g_writers++ > 0) return;
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction old {};
    g_installed[i] = false;
    if (sigaction(kSignals[i], nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
      continue;
    struct sigaction act {};
    act.sa_handler = remove_temporaries;
    act.sa_mask = termination_signals();
    act.sa_flags = SA_RESETHAND | SA_RESTART;
    g_installed[i] = sigaction(kSignals[i], &act, nullptr) == 0;
  }
}

CleanupOnSignal::~CleanupOnSignal() {
  const std::lock_guard<std::mutex> lock(g_install_mutex);
  if (--g_writers > 0) return;
  for (int i = 0; i < kSignalCount; ++i) {
    if (!g_installed[i]) continue;
    struct sigaction cur {};
    if (sigaction(kSignals[i], nullptr, &cur) == 0 && !(cur.sa_flags & SA_SIGINFO) &&
        cur.sa_handler == remove_temporaries) {
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      sigaction(kSignals[i], &dfl, nullptr);
    }
    g_installed[i] = false;
  }
}

int Temporary::create(const std::string& dir) {
  static std::atomic<unsigned> counter{0};
  constexpr char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Uniqueness comes from O_EXCL; the mix only makes a clash unlikely.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::uint64_t x = static_cast<std::uint64_t>(ts.tv_nsec) ^ (static_cast<std::uint64_t>(::getpid()) << 20) ^
                      (static_cast<std::uint64_t>(counter.fetch_add(1)) * 0x9E3779B97F4A7C15ull);
    std::string name = dir + "/.sbst";
    for (int i = 0; i < 6; ++i, x /= 36) name += kChars[x % 36];
    slot_ = claim(name);
    int fd;
    {
      // The name is marked live only together with the file's creation, so
      // the handler never removes a file that is not ours.
      const SignalsHeld held;
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd >= 0 && slot_ >= 0) g_slot_state[slot_].store(2, std::memory_order_release);
    }
    if (fd >= 0) {
      path_ = std::move(name);
      exists_ = true;
      return fd;
    }
    const int e = errno;
    release();
    if (e != EEXIST) {
      errno = e;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

void Temporary::renamed_away() {
  exists_ = false;
  release();
}

void Temporary::discard() {
  if (exists_) ::unlink(path_.c_str());
  exists_ = false;
  release();
}

int Temporary::claim(const std::string& name) {
  if (name.size() >= kSlotName) return -1;  // cannot be created either
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (g_slot_state[i].compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
      std::memcpy(g_slot_name[i], name.c_str(), name.size() + 1);
      return i;
    }
  }
  return -1;  // more files at once than slots: these are simply not removed on a signal
}

void Temporary::release() {
  if (slot_ >= 0) g_slot_state[slot_].store(0, std::memory_order_release);
  slot_ = -1;
}

}  // namespace sbst::util::write_impl
