#!/usr/bin/env bash
# The fault campaign's parallel efficiency: sbst_bench --campaign-only at 1
# job and at J jobs, back to back, RUNS times, with the machine's load before
# each pair; then the best and the median of the rates and of the efficiency
# (the rate at J jobs over J times the rate at 1, pair by pair). Run by hand:
#
#   bench/campaign_jobs.sh [SBST_BENCH] [RUNS] [J]    (default build/bench/sbst_bench, 5, 8)
#
# The machine is shared: a run beside other work says how loaded it was.
set -euo pipefail

bench=$(realpath "${1:-build/bench/sbst_bench}")
runs=${2:-5}
jobs=${3:-8}
[ -x "$bench" ] || { echo "campaign_jobs: $bench: not an executable (cmake --build build --target sbst_bench)" >&2; exit 66; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT
for ((i = 1; i <= runs; ++i)); do
  load=$(cut -d' ' -f1 /proc/loadavg)
  "$bench" --campaign-only --campaign-jobs "1,$jobs" |
    awk -v load="$load" '/fault campaign/ { for (k = 1; k <= NF; ++k) if ($k == "faults/s,") r = $(k - 1); cpu = $(NF - 6); rates[++n] = r; cpus[n] = cpu }
      END { printf "load %s: 1 job %s faults/s (%s per CPU second), %s jobs %s faults/s, efficiency %.3f\n",
                   load, rates[1], cpus[1], "'"$jobs"'", rates[2], rates[2] / ("'"$jobs"'" * rates[1]) }' | tee -a "$out"
done
awk '{ one[NR] = $5; cpu[NR] = substr($7, 2); many[NR] = $13; eff[NR] = $16 }
  function med(a, n,   b, i, j, t) { for (i = 1; i <= n; ++i) b[i] = a[i]
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (b[j] < b[i]) { t = b[i]; b[i] = b[j]; b[j] = t }
    return n % 2 ? b[(n + 1) / 2] : (b[n / 2] + b[n / 2 + 1]) / 2 }
  function best(a, n,   i, m) { m = a[1]; for (i = 2; i <= n; ++i) if (a[i] > m) m = a[i]; return m }
  END { printf "best:   1 job %.0f faults/s (%.0f per CPU second), many %.0f faults/s, efficiency %.3f\n", best(one, NR), best(cpu, NR), best(many, NR), best(eff, NR)
        printf "median: 1 job %.0f faults/s (%.0f per CPU second), many %.0f faults/s, efficiency %.3f\n", med(one, NR), med(cpu, NR), med(many, NR), med(eff, NR) }' "$out"
