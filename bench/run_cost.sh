#!/usr/bin/env bash
# What a plain `sbst run FILE` of the default image costs beyond starting the
# process: perf stat's task-clock and page faults over RUNS runs of the run,
# of the run stopped after one instruction (loading alone), of
# `sbst --version` (the process start), of the run with every pause
# (251,755,049 instructions; sbst_bench --skip 0 puts it beside unicorn) and
# of the run's trace; and callgrind's instruction counts of the first three
# when valgrind is installed. Run by hand:
#
#   bench/run_cost.sh [SBST] [RUNS]      (default build/sbst, 40)
#
# The image is built into a temporary folder, which is removed afterwards.
set -euo pipefail

sbst=$(realpath "${1:-build/sbst}")
runs=${2:-40}
[ -x "$sbst" ] || { echo "run_cost: $sbst: not an executable" >&2; exit 66; }
command -v perf >/dev/null || { echo "run_cost: needs perf (Debian package linux-perf)" >&2; exit 69; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$sbst" build -o "$work/boot.elf" >/dev/null

measure() {
  local label=$1
  shift
  # The run stopped after one instruction ends without a verdict (status 2).
  { perf stat -r "$runs" -e task-clock,page-faults "$sbst" "$@" 2>&1 >/dev/null || true; } |
    awk -v l="$label" '/task-clock/ { t = $1 } /page-faults/ { f = $1 } END { printf "  %-40s %8s ms task-clock %8s page faults\n", l, t, f }'
}

echo "perf stat, $runs runs each:"
measure "run" run "$work/boot.elf"
measure "run, one instruction" run "$work/boot.elf" --max-instructions 1
measure "process start (--version)" --version
measure "run with pauses (skip_delay_reg 0)" run "$work/boot.elf" --skip-delay 0
measure "trace of the run, to a file" trace "$work/boot.elf" -o "$work/trace.txt"

if command -v valgrind >/dev/null; then
  echo "callgrind, instructions:"
  for args in "run $work/boot.elf" "run $work/boot.elf --max-instructions 1" "--version"; do
    # shellcheck disable=SC2086 # the arguments split as written
    n=$({ valgrind --tool=callgrind --callgrind-out-file=/dev/null "$sbst" $args 2>&1 >/dev/null || true; } |
      awk '/refs:/ { print $NF }')
    printf "  %-40s %12s\n" "$(echo "$args" | sed "s|$work/||")" "$n"
  done
fi
