// Verilator builds made once for every test that needs the same one.
//
// A campaign's builds cost seconds each; its runs on them cost milliseconds.
// A shared cache under the build tree, one per campaign command and per state
// of everything its builds are made from, is filled once under a lock; a test
// copies the builds (never the results) into a cache of its own, so it still
// runs every mutant itself and nothing it changes reaches another test.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace sbst::testutil::mutate_fixture {

namespace fs = std::filesystem;

inline std::uint64_t fnv(std::uint64_t h, const std::string& s) {
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Every byte a build is made from that the command does not name itself: the
// kit, the checker's library and headers, and sbst (its build format).
inline std::uint64_t inputs_key(const fs::path& root, const std::string& args) {
  std::uint64_t h = fnv(14695981039346656037ull, args);
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(root / "hdl"))
    if (e.is_regular_file()) files.push_back(e.path());
  for (const char* f : {"cosim/dpi.h", "cosim/sbst_cosim.svh"}) files.push_back(root / f);
  files.push_back(fs::path(SBST_BINARY).parent_path() / "lib" / "libsbst_cosim.a");
  files.push_back(SBST_BINARY);
  std::sort(files.begin(), files.end());
  for (const auto& f : files) h = fnv(fnv(h, f.string()), slurp(f.string()));
  return h;
}

class Lock {
 public:
  explicit Lock(const fs::path& p) : fd_(::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~Lock() {
    if (fd_ >= 0) ::close(fd_);
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  int fd_;
};

// The builds and Verilator run-time objects of a cache, copied into another.
inline void copy_builds(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from)) {
    const std::string name = e.path().filename().string();
    if (!e.is_directory() || name == "results") continue;
    if (name.rfind("runtime-", 0) == 0) {
      fs::copy(e.path(), to / name, fs::copy_options::recursive | fs::copy_options::skip_existing);
      continue;
    }
    // A campaign's folder: its list and image stay its own; its builds are shared.
    for (const auto& b : fs::directory_iterator(e.path()))
      if (b.is_directory() && b.path().filename().string().rfind("build-", 0) == 0 && fs::exists(b.path() / "done")) {
        fs::create_directories(to / name / b.path().filename());
        fs::copy(b.path(), to / name / b.path().filename(), fs::copy_options::recursive | fs::copy_options::skip_existing);
      }
  }
}

// Runs `sbst mutate <args> --cache <shared>` once for these inputs (each
// command of `commands` with {cache} for the shared cache), then copies its
// builds into `cache`. Whether the command passes is the test's to say, on its
// own run: a build is kept even when the good run after it fails.
inline void builds_for(const fs::path& root, const std::vector<std::string>& commands, const std::string& cache) {
  std::string all;
  for (const auto& c : commands) all += c + "\n";
  const fs::path base = fs::path(SBST_BINARY).parent_path() / "test-fixtures" / "mutate";
  fs::create_directories(base);
  std::ostringstream name;
  name << std::hex << inputs_key(root, all);
  const fs::path shared = base / name.str();
  Lock lock(base / (name.str() + ".lock"));
  if (!fs::exists(shared / "made")) {
    fs::create_directories(shared);
    // Side by side, as the tests would run them.
    std::string script;
    for (std::string c : commands) {
      for (std::size_t at; (at = c.find("{cache}")) != std::string::npos;) c.replace(at, 7, (shared / "cache").string());
      script += "( " + c + " ) & ";
    }
    (void)run(script + "wait");
    std::ofstream(shared / "made") << all;
  }
  if (fs::exists(shared / "cache")) copy_builds(shared / "cache", cache);
}

}  // namespace sbst::testutil::mutate_fixture

namespace sbst::testutil::mutate_fixture {

// A test's own RTL or bench, at a path that stays from run to run (named by
// what the files hold), so that its builds can be shared like the kit's.
// The files are read, never changed, by the tests that name them.
inline fs::path fixed_files(const std::vector<std::pair<std::string, std::string>>& files) {
  std::uint64_t h = 14695981039346656037ull;
  for (const auto& [name, text] : files) h = fnv(fnv(h, name), text);
  std::ostringstream name;
  name << std::hex << h;
  const fs::path dir = fs::path(SBST_BINARY).parent_path() / "test-fixtures" / "mutate-src" / name.str();
  fs::create_directories(dir);
  for (const auto& [file, text] : files) {
    if (fs::exists(dir / file) && slurp((dir / file).string()) == text) continue;
    const fs::path tmp = dir / ("." + std::to_string(::getpid()) + ".tmp");
    std::ofstream(tmp, std::ios::binary) << text;
    fs::rename(tmp, dir / file);
  }
  return dir;
}

}  // namespace sbst::testutil::mutate_fixture
