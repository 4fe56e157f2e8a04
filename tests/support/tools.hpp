// External programs the tests use as second opinions (the cross binutils,
// srec_cat, Icarus Verilog, ...), found on PATH when the test runs, so a tool
// installed after the build was configured is used without a reconfigure and a
// missing one makes its tests skip, naming it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sbst::tools {

// The first executable regular file called `name` in the directories of
// `path_list` (colon-separated, as PATH; an empty entry means the current
// directory). A name holding a '/' is taken as a path and only checked.
inline std::optional<std::string> find_in(std::string_view name, std::string_view path_list) {
  namespace fs = std::filesystem;
  auto runnable = [](const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
  };
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    if (runnable(fs::path(name))) return std::string(name);
    return std::nullopt;
  }
  for (std::size_t from = 0;;) {
    const std::size_t colon = path_list.find(':', from);
    const std::string_view dir =
        path_list.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from);
    const fs::path candidate = (dir.empty() ? fs::path(".") : fs::path(dir)) / fs::path(name);
    if (runnable(candidate)) return candidate.string();
    if (colon == std::string_view::npos) return std::nullopt;
    from = colon + 1;
  }
}

// `name` looked up on this process's PATH, now.
inline std::optional<std::string> find(std::string_view name) {
  const char* path = std::getenv("PATH");
  return find_in(name, path ? path : "");
}

// The full path of a tool the test has already required; the bare name when it
// is missing, so a command built from it fails loudly rather than silently.
inline std::string path(std::string_view name) { return find(name).value_or(std::string(name)); }

// What a skipped test prints: the tool and, when it is one the set-up script
// installs, the Debian package that brings it.
inline std::string needs(std::string_view name) {
  std::string text = "needs " + std::string(name);
  std::string_view package;
  if (name.starts_with("mipsel-linux-gnu-")) package = "binutils-mipsel-linux-gnu";
  else if (name == "srec_cat") package = "srecord";
  else if (name == "iverilog" || name == "vvp") package = "iverilog";
  else if (name == "verilator") package = "verilator";
  else if (name == "vcd2fst") package = "gtkwave";
  else if (name == "chromium") package = "chromium";
  else if (name == "bash" || name == "zsh" || name == "groff" || name == "cmake" || name == "bash-completion")
    package = name;
  else if (name == "man") package = "man-db";
  else if (name == "cc") package = "gcc";
  else if (name == "c++") package = "g++";
  else if (name == "sha256sum") package = "coreutils";
  else if (name == "setpriv") package = "util-linux";
  if (!package.empty()) text += " (Debian package " + std::string(package) + ")";
  return text;
}

}  // namespace sbst::tools

// Skips the current test, naming the tool, when `name` is not on PATH.
#define SBST_REQUIRE_TOOL(name)                                                       \
  do {                                                                                \
    if (!::sbst::tools::find(name)) GTEST_SKIP() << ::sbst::tools::needs(name); \
  } while (0)
