// Running a command from a test: its standard output, standard error and exit status.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>
#include <sstream>
#include <string>

namespace sbst::testutil {

struct Result {
  int status = -1;  // exit status, or -1 when the command did not exit normally
  std::string out, err;
};

// A fresh directory under the system temp dir, removed when the object dies.
class TempDir {
 public:
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "sbst-test-XXXXXX").string();
    if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
    path_ = t;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs `cmd` through the shell; stdout and stderr are captured separately.
inline Result run(const std::string& cmd) {
  TempDir tmp;
  const std::string o = tmp.file("out"), e = tmp.file("err");
  const int raw = std::system((cmd + " >" + o + " 2>" + e + " </dev/null").c_str());
  Result r;
  if (raw != -1 && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
  r.out = slurp(o);
  r.err = slurp(e);
  return r;
}

}  // namespace sbst::testutil
