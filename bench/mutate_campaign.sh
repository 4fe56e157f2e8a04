#!/usr/bin/env bash
# The mutation campaign's speed on the kit's reference RTL core: MUTANTS
# mutants (1,000 by default) from the RTL to the report on JOBS jobs, with a
# fresh cache, then the same campaign again with nothing changed.
#
#   bench/mutate_campaign.sh [JOBS]          e.g. bench/mutate_campaign.sh 16
#   MUTANTS=200 bench/mutate_campaign.sh 6
#   MUTATE_ARGS='--suite seed --program-isa image --no-directed' bench/mutate_campaign.sh 6
#
# MUTATE_ARGS (split at blanks) go to both runs: the defaults (the full
# suite, the whole-table random programs, the directed programs) or less.
#
# Needs the tool and the lock-step library built (cmake --build build
# --target sbst sbst_cosim_lib), yosys and verilator. Prints the report's
# time line of each run (Yosys, the two Verilator builds, the good run, the
# mutants and the equivalence check apart) and the wall time of each; the
# reports and the cache go to a temporary folder, removed afterwards. Run it
# on a quiet machine: other work skews the figures.
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${1:-$(nproc)}"
case "$jobs" in ''|*[!0-9]*) echo "usage: bench/mutate_campaign.sh [JOBS]" >&2; exit 64 ;; esac
mutants="${MUTANTS:-1000}"
sbst="${SBST:-$src/build/sbst}"
[ -x "$sbst" ] || { echo "bench/mutate_campaign.sh: $sbst not found (cmake --build build --target sbst sbst_cosim_lib)" >&2; exit 65; }

extra=()
[ -z "${MUTATE_ARGS:-}" ] || read -r -a extra <<<"$MUTATE_ARGS"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT


t0=$(date +%s.%N)
"$sbst" mutate --mutants "$mutants" -j "$jobs" "${extra[@]}" --cache "$work/cache" >"$work/first.txt"
t1=$(date +%s.%N)
"$sbst" mutate --mutants "$mutants" -j "$jobs" "${extra[@]}" --cache "$work/cache" >"$work/again.txt"
t2=$(date +%s.%N)
echo "mutants $mutants, jobs $jobs, $(nproc) cores${MUTATE_ARGS:+, $MUTATE_ARGS}"
sed -n '1,/^  good run/p' "$work/first.txt"
echo "first run:  $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }') s wall"
grep '^time:' "$work/first.txt"
echo "rerun:      $(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.2f", b - a }') s wall"
grep '^time:' "$work/again.txt"
diff <(sed '/^time:/d' "$work/first.txt") <(sed '/^time:/d' "$work/again.txt") >/dev/null \
  && echo "the rerun's report is the first's" || { echo "the rerun's report differs" >&2; exit 1; }
