#!/usr/bin/env bash
# Configures, builds and tests one build folder, quietly:
#
#   scripts/test.sh BUILD_DIR JOBS [CMAKE_ARGUMENT...]
#
# The configure step runs every time (it is cheap, and it picks up a library
# installed since the last one). Only what needs reading is printed: compiler
# errors and warnings, one summary line per test binary, the skipped tests'
# reasons, the failing tests' output in full, and ctest's own summary line.
# The complete logs stay in BUILD_DIR (configure.log, build.log, test.log).
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: scripts/test.sh BUILD_DIR JOBS [CMAKE_ARGUMENT...]" >&2
  exit 64
fi
build=$1 jobs=$2
shift 2
src=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build"

if ! cmake -S "$src" -B "$build" "$@" >"$build/configure.log" 2>&1; then
  cat "$build/configure.log" >&2
  echo "test: configuring $build failed (log: $build/configure.log)" >&2
  exit 1
fi
# Warnings (GoogleTest missing, say) are worth showing; the rest is noise.
grep -q '^CMake Warning' "$build/configure.log" && sed -n '/^CMake Warning/,/^$/p' "$build/configure.log" >&2

# The build: everything but the progress and bookkeeping lines.
cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1
status=$?
grep -Ev '^\[ *[0-9]+%\] |^(g|)make(\[[0-9]+\])?: (Entering|Leaving) directory|^Consolidate compiler generated dependencies' \
  "$build/build.log"
if [ $status -ne 0 ]; then
  echo "test: building $build failed (log: $build/build.log)" >&2
  exit $status
fi

ctest --test-dir "$build" -j "$jobs" --output-on-failure --no-tests=error --timeout 900 >"$build/test.log" 2>&1
status=$?

# ctest's lines read "  3/218 Test  #12: image.Suite ....   Passed    0.02 sec": a
# ctest test is one GoogleTest suite (one test case for the RTL tests), and
# the word before the first dot of its name is the test binary's folder. The
# test cases are counted from GoogleTest's own lines in ctest's full log
# ("[       OK ] Suite.Case (3 ms)", SKIPPED, FAILED); a ctest test that
# crashed or timed out, or failed with no such line, counts as one failure
# more.
awk -v lastlog="$build/Testing/Temporary/LastTest.log" -v logname="$build/test.log" '
  # A failing test is shown with its first 400 lines (a link that fails can
  # print a hundred thousand); the whole output stays in the log.
  function flush() {
    if (keep) printf "%s", block
    if (keep && cut) printf "  ... %d more lines of its output in %s\n", cut, logname
    block = ""; keep = 0; lines = 0; cut = 0
  }
  function folder(name,   b) { b = name; sub(/\..*/, "", b); return b }
  BEGIN {
    # The test cases, from the full log: per folder, and which ctest tests
    # had a failing case.
    while ((getline line < lastlog) > 0) {
      if (line ~ /^[0-9]+\/[0-9]+ Test: /) { entry = line; sub(/^[0-9]+\/[0-9]+ Test: /, "", entry); bin = folder(entry); continue }
      if (line !~ / \([0-9]+ ms\)$/) continue
      if (line ~ /^\[       OK \] /) cases_passed[bin]++
      else if (line ~ /^\[  SKIPPED \] /) cases_skipped[bin]++
      else if (line ~ /^\[  FAILED  \] /) { cases_failed[bin]++; case_failed[entry] = 1 }
    }
    close(lastlog)
  }
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
    flush()
    name = $0; sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name); sub(/ .*/, "", name)
    bin = folder(name)
    if (!(bin in seen)) { seen[bin] = 1; order[++nbins] = bin }
    if ($0 ~ /   Passed +[0-9.]+ sec$/ || $0 ~ /\*\*\*Skipped +[0-9.]+ sec$/) ;
    else if ($0 ~ /\*\*\*Not Run \(Disabled\)/) disabled[bin]++
    else { keep = 1; if (!(name in case_failed) || $0 !~ /\*\*\*Failed +[0-9.]+ sec$/) broken[bin]++ }
    entries++
    status_line = $0; gsub(/ \.\.\.+/, " ... ", status_line)
    block = status_line "\n"
    next
  }
  /^ +Start +[0-9]+: / { flush(); next }
  /^[0-9]+% tests passed/ { flush(); verdict = $0; next }
  /^Total Test time/ { timing = $0; next }
  /^The following tests (did not run|FAILED):/ { flush(); tail = 1 }
  tail { if ($0 !~ /^(Errors while running CTest|Output from these tests are in|Use "--rerun-failed)/ && $0 != "") rest = rest $0 "\n"; next }
  { if (++lines <= 400) block = block $0 "\n"; else cut++ }
  END {
    flush()
    if (entries == 0) { while ((getline line < ARGV[1]) > 0) print line; exit }
    for (i = 2; i <= nbins; i++)  # the binaries in name order
      for (j = i; j > 1 && order[j - 1] > order[j]; j--) { t = order[j]; order[j] = order[j - 1]; order[j - 1] = t }
    for (i = 1; i <= nbins; i++) {
      b = order[i]
      p = cases_passed[b] + 0; s = cases_skipped[b] + disabled[b]; f = cases_failed[b] + broken[b]
      report(b, p, s, f)
      tp += p; ts += s; tf += f
    }
    report("total", tp, ts, tf)
    if (ts) {
      # Why they skipped: gtest prints "FILE:LINE: Skipped" and the message
      # on the next line; each distinct message once, with its count.
      after = 0; n = 0
      while ((getline line < lastlog) > 0) {
        if (after) {
          if (!(line in why)) reason[++n] = line
          why[line]++
        }
        after = line ~ /: Skipped$/
      }
      printf "%d test%s skipped%s\n", ts, ts == 1 ? "" : "s", n ? ":" : ""
      for (i = 1; i <= n; i++) printf "  %4d  %s\n", why[reason[i]], reason[i] == "" ? "(no reason given)" : reason[i]
    }
    if (tf) printf "%s", rest
    if (verdict != "") print verdict " (ctest tests: one per suite, one per case for the RTL tests)"
    if (timing != "") print timing
  }
  function report(name, p, s, f,   text) {
    text = sprintf("  %-10s %4d passed", name, p)
    if (s) text = text sprintf(", %d skipped", s)
    if (f) text = text sprintf(", %d FAILED", f)
    print text
  }
' "$build/test.log"

[ $status -ne 0 ] && echo "test: full log: $build/test.log" >&2
exit $status
