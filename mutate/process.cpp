/*
 * Starts a program without a shell in a process group of its own, passes its joined output to the
 * caller line by line, and reports how it ended. Two pipes link parent and child: one carries the
 * output, the other only the error of a failed start. Each child's group is entered in a shared
 * table while it runs, and the signal handler kills every group found there. The handler's message
 * is prepared when it is installed, so that little is left to do inside it.
 */
#include "mutate/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>

extern char** environ;

namespace sbst::mutate {

namespace {

// The process groups of the children alive now, for the signal handler: a
// fixed table, as a handler can take no lock.
constexpr int kGroupSlots = 4096;
// 0 marks a free slot, which is also what static storage starts with.
std::atomic<pid_t> g_groups[kGroupSlots];
// The handler's 4400-byte buffer has to hold this note after a 26-character head and up to 20
// digits: 4246 at most. Raise one size and the other must follow.
char g_note[4200];
std::size_t g_note_len = 0;
const std::atomic<std::uint64_t>* g_kept = nullptr;

// The exchange claims a slot in one step, so two threads can't take the same one. A failed
// exchange overwrites free, hence a fresh 0 each round. With the table full it gives -1: the child
// still runs, but the handler won't find it.
int hold_slot(pid_t pid) {
  for (int i = 0; i < kGroupSlots; ++i) {
    pid_t free = 0;
    if (g_groups[i].compare_exchange_strong(free, pid)) return i;
  }
  return -1;
}

// Formats by hand because snprintf isn't async-signal-safe. The digits come out last first and are
// then reversed; the do loop makes 0 print as one digit.
void put_number(char*& p, std::uint64_t v) {
  char d[24];
  int n = 0;
  do {
    d[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (n) *p++ = d[--n];
}

// Limited to calls a handler may make. A negative pid addresses the whole group, and _exit skips
// destructors and exit handlers, which could deadlock on a lock the interrupted thread holds.
extern "C" void end_on_signal(int sig) {
  for (int i = 0; i < kGroupSlots; ++i)
    if (const pid_t g = g_groups[i].load(); g > 0) ::kill(-g, SIGKILL);
  char buf[4400];
  char* p = buf;
  const char head[] = "sbst mutate: interrupted: ";
  std::memcpy(p, head, sizeof head - 1);
  p += sizeof head - 1;
  put_number(p, g_kept ? g_kept->load() : 0);
  std::memcpy(p, g_note, g_note_len);
  p += g_note_len;
  [[maybe_unused]] const ssize_t w = ::write(STDERR_FILENO, buf, static_cast<std::size_t>(p - buf));
  ::_exit(128 + sig);
}

// Finds the program in the parent, since a PATH search isn't allowed in the child after the fork.
// A name with a slash is returned unchecked; "" means not found.
std::string resolve(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  if (!path) return "";
  const std::string p = path;
  std::size_t start = 0;
  while (start <= p.size()) {
    const std::size_t end = p.find(':', start);
    const std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty PATH entry, also one after a trailing colon, stands for the current directory.
    const std::string f = (dir.empty() ? "." : dir) + "/" + program;
    struct stat st {};
    // Directories usually have the execute bit too, so a regular file is asked for.
    if (stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(f.c_str(), X_OK) == 0) return f;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

}  // namespace

bool on_path(const std::string& program) { return !resolve(program).empty(); }

// The order matters: a child that never started has no other field worth reading. An exit with a
// nonzero status counts as normal here and gives "", so callers must check status themselves.
std::string ProcessResult::failure() const {
  if (!spawned) return "could not be started: " + error;
  if (timed_out) return "ran past its time bound and was ended";
  if (signal) return std::string("died on signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")";
  return "";
}

void interrupt_on_signals(const std::string& cache, const std::atomic<std::uint64_t>* kept) {
  const std::string note = " results kept in " + cache + "; the same command resumes from them\n";
  g_note_len = std::min(note.size(), sizeof g_note);
  std::memcpy(g_note, note.data(), g_note_len);
  // Note and counter are in place before the handler is installed, so it can't see them half set.
  // The counter is read through this pointer at signal time and must outlive the handler.
  g_kept = kept;
  struct sigaction act {};
  act.sa_handler = end_on_signal;
  // Blocks other signals while the handler runs, so a second one can't cut into its message.
  sigfillset(&act.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &act, nullptr);
}

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& dir, const Bounds& bounds,
                          const std::function<void(const std::string&)>& on_line, const std::string& log) {
  ProcessResult r;
  auto not_started = [&](const std::string& why) {
    r.spawned = false;
    r.error = why;
    return r;
  };
  const std::string exe = resolve(argv.at(0));
  if (exe.empty()) return not_started(argv[0] + " is not on PATH");
  // Everything the child needs is made before the fork: after it, in a
  // process with threads, only async-signal-safe calls are allowed.
  std::vector<char*> args;
  // These point into argv's own strings, which must stay unchanged until the exec.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int out[2], err[2];
  // Close-on-exec is set as the pipe is made, so a child started by another thread at that moment
  // can't carry off a write end and hold back the end of output.
  if (pipe2(out, O_CLOEXEC) != 0) return not_started(std::string("pipe: ") + std::strerror(errno));
  if (pipe2(err, O_CLOEXEC) != 0) {
    const int e = errno;
    close(out[0]);
    close(out[1]);
    return not_started(std::string("pipe: ") + std::strerror(e));
  }
  const int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (devnull < 0) {
    const int e = errno;
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    return not_started(std::string("/dev/null: ") + std::strerror(e));
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Parent and child both set the group, so it exists whichever runs first.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before the prctl call, no death signal would come; a changed parent pid
    // shows that.
    if (getppid() != parent) _exit(127);
    sigset_t none;
    sigemptyset(&none);
    // A signal mask and ignored signals survive execve, so both are reset for the tool.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
    // The copies made by dup2 lose close-on-exec and so stay open in the program.
    dup2(devnull, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    int e = 0;
    if (!dir.empty() && chdir(dir.c_str()) != 0) e = errno;
    if (!e && bounds.memory_mb) {
      rlimit lim{};
      // Megabytes to bytes: 2048 << 20 is 2147483648.
      lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(bounds.memory_mb) << 20;
      setrlimit(RLIMIT_AS, &lim);
    }
    if (!e) {
      execve(exe.c_str(), args.data(), environ);
      e = errno;
    }
    // Reached only when chdir or execve failed; the error number goes to the parent.
    [[maybe_unused]] const ssize_t w = write(err[1], &e, sizeof e);
    _exit(127);
  }
  const int fork_errno = errno;
  // The parent has to close its write ends, or its reads would never see the end of either pipe.
  close(out[1]);
  close(err[1]);
  close(devnull);
  if (pid < 0) {
    close(out[0]);
    close(err[0]);
    return not_started(std::string("fork: ") + std::strerror(fork_errno));
  }
  setpgid(pid, pid);
  const int slot = hold_slot(pid);
  int exec_errno = 0;
  // Waits until the exec is decided: success closes the pipe and reads 0 bytes, failure delivers a
  // whole int.
  const bool exec_failed = read(err[0], &exec_errno, sizeof exec_errno) == static_cast<ssize_t>(sizeof exec_errno);
  close(err[0]);

  std::ofstream log_file;
  if (!log.empty()) log_file.open(log, std::ios::trunc);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(bounds.seconds > 0 ? bounds.seconds : 1e9);
  std::string pending;
  std::deque<std::string> tail;
  auto take = [&](const std::string& line) {
    if (on_line) on_line(line);
    if (log_file) log_file << line << "\n";
    tail.push_back(line);
    if (tail.size() > 30) tail.pop_front();
  };
  char buf[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Checked every round, so a child that prints without pause is bounded too.
    if (left.count() <= 0) {
      kill(-pid, SIGKILL);
      r.timed_out = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) continue;
    const ssize_t got = read(out[0], buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(buf, static_cast<std::size_t>(got));
    std::size_t start = 0;
    // With "ab\ncd" pending, "ab" is taken and "cd" waits for the next read.
    for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1)
      take(pending.substr(start, nl - start));
    pending.erase(0, start);
  }
  // A last line may lack its newline. After a timeout the fragment is dropped, as it was cut off
  // midway.
  if (!pending.empty() && !r.timed_out) take(pending);
  close(out[0]);
  // Waited for but not reaped, the child keeps its group's id reserved, so
  // what the group may have left behind (a compiler under make) goes with it.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  kill(-pid, SIGKILL);
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  if (slot >= 0) g_groups[slot].store(0);
  for (const std::string& l : tail) r.tail += l + "\n";
  if (exec_failed) {
    r.spawned = false;
    r.error = exe + ": " + std::strerror(exec_errno);
    return r;
  }
  // A timed-out run keeps status -1 and signal 0, so the kill sent here isn't reported as the
  // program's own death.
  if (!r.timed_out && WIFEXITED(st)) r.status = WEXITSTATUS(st);
  else if (WIFSIGNALED(st) && !r.timed_out) r.signal = WTERMSIG(st);
  return r;
}

}  // namespace sbst::mutate
