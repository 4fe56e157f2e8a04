#!/usr/bin/env bash
# The mutation campaign's cost against its size on the kit's reference RTL
# core: for each count (100, 300, 1,000 and 3,000 by default) a campaign from
# the RTL to the report with a fresh cache, on JOBS jobs; prints per count
# the wall time, the CPU time of sbst and everything it ran, the netlists
# built, and the CPU per mutant, which batching keeps flat.
#
#   bench/mutate_scale.sh [JOBS] [COUNT...]     e.g. bench/mutate_scale.sh 16
#   BATCH=50 bench/mutate_scale.sh 6 100 300    (mutants per netlist)
#   PROVE=60 bench/mutate_scale.sh 16 1000      (then the formal stage apart)
#   MUTATE_ARGS='--suite seed --no-directed' bench/mutate_scale.sh 6 100
#
# MUTATE_ARGS (split at blanks) go to every campaign; without them the
# defaults run (the full suite, the whole-table random programs, the
# directed programs).
#
# With PROVE=S, the campaigns of the counts in PROVE_AT (default 1000) are
# run again on their caches with
# --prove --prove-seconds S: the image and program results are kept, so
# that run's time is the formal stage's alone (PROVE_JOBS jobs, default
# JOBS: each Yosys may take a few GB).
#
# Needs the tool and the lock-step library built (cmake --build build
# --target sbst sbst_cosim_lib), yosys and verilator. The caches go to a
# temporary folder, removed afterwards. Run it on a quiet machine.
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${1:-$(nproc)}"
case "$jobs" in ''|*[!0-9]*) echo "usage: bench/mutate_scale.sh [JOBS] [COUNT...]" >&2; exit 64 ;; esac
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100 300 1000 3000)
sbst="${SBST:-$src/build/sbst}"
[ -x "$sbst" ] || { echo "bench/mutate_scale.sh: $sbst not found (cmake --build build --target sbst sbst_cosim_lib)" >&2; exit 65; }
batch=()
[ -z "${BATCH:-}" ] || batch=(--batch "$BATCH")
extra=()
[ -z "${MUTATE_ARGS:-}" ] || read -r -a extra <<<"$MUTATE_ARGS"
batch+=("${extra[@]}")

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "jobs $jobs, $(nproc) cores, batch ${BATCH:-default}${MUTATE_ARGS:+, $MUTATE_ARGS}"
printf '%8s %9s %9s %9s %8s  %s\n' mutants "wall s" "cpu s" "ms/mutant" netlists "time line"
for n in "${counts[@]}"; do
  # The CPU of the whole process tree: GNU time's user + system of sbst and its children.
  /usr/bin/env time -f '%U %S' -o "$work/time-$n" \
    "$sbst" mutate --mutants "$n" -j "$jobs" "${batch[@]}" --cache "$work/cache-$n" >"$work/report-$n.txt" 2>/dev/null ||
    { t0=$(date +%s.%N); bash -c "TIMEFORMAT='%U %S'; time '$sbst' mutate --mutants $n -j $jobs ${batch[*]} --cache '$work/cache-$n' >'$work/report-$n.txt'" 2>"$work/time-$n"; }
  read -r user sys <"$work/time-$n"
  wall=$(sed -n 's/.* total \([0-9.]*\) s.*/\1/p' "$work/report-$n.txt")
  nets=$(sed -n 's/.*; \([0-9,]*\) netlists built.*/\1/p' "$work/report-$n.txt")
  awk -v n="$n" -v w="$wall" -v u="$user" -v s="$sys" -v b="$nets" -v line="$(grep '^time:' "$work/report-$n.txt")" \
    'BEGIN { printf "%8d %9.1f %9.1f %9.0f %8s  %s\n", n, w, u + s, 1000 * (u + s) / n, b, line }'
  grep -E '^  (not distinguished|mutation score|distinguished score) ' "$work/report-$n.txt" | sed 's/^/        /' || true
  if [ -n "${PROVE:-}" ] && [[ " ${PROVE_AT:-1000} " == *" $n "* ]]; then
    /usr/bin/env time -f '%U %S' -o "$work/ptime-$n" \
      "$sbst" mutate --mutants "$n" -j "${PROVE_JOBS:-$jobs}" "${batch[@]}" --prove --prove-seconds "$PROVE" \
      --cache "$work/cache-$n" >"$work/prove-$n.txt" 2>/dev/null || { echo "the formal stage failed at $n" >&2; exit 70; }
    read -r user sys <"$work/ptime-$n"
    wall=$(sed -n 's/.* total \([0-9.]*\) s.*/\1/p' "$work/prove-$n.txt")
    awk -v n="$n" -v w="$wall" -v u="$user" -v s="$sys" -v line="$(grep '^time:' "$work/prove-$n.txt")" \
      'BEGIN { printf "%8d %9.1f %9.1f %9s %8s  formal stage apart, %s\n", n, w, u + s, "-", "-", line }'
    grep -E '^  (equivalent|mutation score|distinguished score) ' "$work/prove-$n.txt" | sed 's/^/        /' || true
  fi
done
