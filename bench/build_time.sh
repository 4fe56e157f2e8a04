#!/usr/bin/env bash
# How long a clean build plus the whole test suite takes, on all the
# machine's cores or on a few of them:
#
#   bench/build_time.sh [CORES]      e.g. bench/build_time.sh 2
#   CPUS=2,3 bench/build_time.sh 2   the same on cores 2 and 3
#
# A fresh clone of the work tree's HEAD is configured, built and tested, as
# `make test` does, in a temporary folder, pinned to the
# first CORES cores with taskset when CORES is given. Prints the wall and CPU
# time of the whole run and of its build and test halves; the clone is
# removed afterwards. Run it on a quiet machine: other work skews the figures.
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
cores="${1:-$(nproc)}"
case "$cores" in ''|*[!0-9]*) echo "usage: bench/build_time.sh [CORES]" >&2; exit 64 ;; esac
[ "$cores" -ge 1 ] || { echo "bench/build_time.sh: CORES must be at least 1" >&2; exit 64; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
git clone -q "$src" "$work/sbst"
# CPUS=LIST (taskset's syntax, e.g. CPUS=2,3) picks the cores instead of the
# first CORES, so that two trees can be timed side by side.
pin=()
if [ -n "${CPUS:-}" ]; then pin=(taskset -c "$CPUS")
elif [ "$cores" != "$(nproc)" ]; then pin=(taskset -c "0-$((cores - 1))")
fi

cd "$work/sbst"
# The tools the tests need are installed first, so that only the build and
# the tests are timed.
scripts/install-deps.sh >/dev/null

# The machine's load beside the run skews it: printed with the figures.
load_before="$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)"
"${pin[@]+"${pin[@]}"}" /usr/bin/time -f '%e %U %S' -o "$work/build.time" \
  sh -c "cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build -j $cores >/dev/null"
# A failing test does not hide the figures: they are printed, the failures
# after them, and the status says so.
status=0
"${pin[@]+"${pin[@]}"}" /usr/bin/time -f '%e %U %S' -o "$work/test.time" \
  ctest --test-dir build -j "$cores" --timeout 900 >"$work/test.log" 2>&1 || status=$?

read -r bw bu bs <"$work/build.time"
read -r tw tu ts <"$work/test.time"
add() { awk 'BEGIN { s = 0; for (i = 1; i < ARGC; i++) s += ARGV[i]; print s }' "$@"; }
summary=$(grep -E 'tests passed' "$work/test.log" || echo 'ctest printed no summary')
# ctest counts suites (and the RTL tests' cases); the test cases are counted
# from GoogleTest's lines in ctest's full log.
cases=$(grep -cE '^\[ +(OK|SKIPPED|FAILED) +\] .* \([0-9]+ ms\)$' "$work/sbst/build/Testing/Temporary/LastTest.log" || true)
summary="$summary; $cases test cases"
load_after="$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)"
printf 'cores %s (load average %s before, %s after, on %s cores)\n' "$cores" "$load_before" "$load_after" "$(nproc)"
printf '  build   %7.1f s wall  %7.1f s CPU\n' "$bw" "$(add "$bu" "$bs")"
printf '  tests   %7.1f s wall  %7.1f s CPU  (%s)\n' "$tw" "$(add "$tu" "$ts")" "$summary"
printf '  total   %7.1f s wall  %7.1f s CPU\n' "$(add "$bw" "$tw")" "$(add "$bu" "$bs" "$tu" "$ts")"
if [ "$status" -ne 0 ]; then
  echo "bench/build_time.sh: ctest exited with status $status:" >&2
  sed -n '/tests failed out of/,$p' "$work/test.log" >&2
  exit 1
fi
