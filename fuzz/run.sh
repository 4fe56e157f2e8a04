#!/usr/bin/env bash
# fuzz/run.sh SECONDS: builds the fuzz targets in build-fuzz/ with clang
# (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer), makes the seed
# corpora with the sbst built there, and runs every target for SECONDS, all at
# once (FUZZ_JOBS=N runs at most N at a time). Fails if any target finds a
# crash, a leak, a timeout or runs out of memory; what it found is kept in
# build-fuzz/artifacts/TARGET/ and its log in build-fuzz/logs/TARGET.log.
# The corpora grow in build-fuzz/corpus/TARGET/ from one run to the next.
#
# One input again:  build-fuzz/fuzz_hex build-fuzz/artifacts/fuzz_hex/crash-...
set -euo pipefail

seconds=${1:-60}
case $seconds in '' | *[!0-9]*) echo "usage: fuzz/run.sh SECONDS" >&2; exit 64 ;; esac
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
build_jobs=${BUILD_JOBS:-8}

for tool in clang clang++; do
  command -v $tool >/dev/null || { echo "fuzz: $tool is missing (apt-get install clang)" >&2; exit 69; }
done

CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" >/dev/null
# The build's own output goes to a log; a failed build shows its errors.
if ! cmake --build "$build" -j "$build_jobs" >"$build/build.log" 2>&1; then
  grep -E 'error|Error' "$build/build.log" | head -n 40 >&2
  echo "fuzz: the build failed (the whole log: $build/build.log)" >&2
  exit 70
fi

# ---- seed corpora, from what sbst build writes
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds"
made=$seeds/made
"$build/sbst" build -q -o "$made/plain/" --format elf,bin,hex,coe,mif,cases
"$build/sbst" build -q -o "$made/padded/" --format bin,hex,coe,mif --rom-words 131072 --endian big
"$build/sbst" build -q --seed 2 -o "$made/seed2.elf"

seed() {  # seed TARGET NAME < bytes
  mkdir -p "$seeds/$1"
  cat >"$seeds/$1/$2"
}
"$build/make_seeds" "$made"
for t in fuzz_elf fuzz_elf_run; do
  seed $t boot.elf <"$made/plain/boot.elf"
  seed $t seed2.elf <"$made/seed2.elf"
  seed $t first64.elf <"$made/first64.elf"
  seed $t first256.elf <"$made/first256.elf"
done
# The bin target's first byte picks the byte order (bit 0 set: big).
{ printf '\0'; cat "$made/plain/boot.bin"; } | seed fuzz_bin little.bin
{ printf '\1'; cat "$made/padded/boot.bin"; } | seed fuzz_bin big-padded.bin
{ printf '\0'; head -c 1024 "$made/plain/boot.bin"; } | seed fuzz_bin little-head.bin
# Whole files, and small ones cut from them (so that most runs are quick).
seed fuzz_hex boot.hex <"$made/plain/boot.hex"
seed fuzz_hex padded.hex <"$made/padded/boot.hex"
{ echo "// sbst"; head -n 64 "$made/plain/boot.hex"; echo "@40"; echo "/* a */ 00000021"; } | seed fuzz_hex head.hex
seed fuzz_coe boot.coe <"$made/plain/boot.coe"
seed fuzz_coe padded.coe <"$made/padded/boot.coe"
head -n 68 "$made/plain/boot.coe" | sed '$ s/,$/;/' | seed fuzz_coe head.coe
seed fuzz_mif boot.mif <"$made/plain/boot.mif"
seed fuzz_mif padded.mif <"$made/padded/boot.mif"
{ sed -n '/^CONTENT BEGIN/q;p' "$made/plain/boot.mif" | sed 's/^DEPTH=.*/DEPTH=128;/'
  echo "CONTENT BEGIN"; sed -n '/^CONTENT BEGIN/,$p' "$made/plain/boot.mif" | sed -n '2,65p'
  echo "	[40..7F] : 0;"; echo "END;"; } | seed fuzz_mif head.mif
seed fuzz_cases cases.tsv <"$made/plain/cases.tsv"
head -n 40 "$made/plain/cases.tsv" | seed fuzz_cases head.tsv
printf -- '--seed\0%s\0-o\0out.elf' 7 | seed fuzz_options build
printf -- '--fault\0slt-unsigned@iut:n8_slt\0--fault=jal-link-off=8@unit:14\0--json' | seed fuzz_options faults
printf -- '--skip-delay-after\0%s\0--pipeline=ideal\0--\0-q' 5=0x1 | seed fuzz_options skip
printf -- '-q\0-o\0dir/\0--rom-words=0x20000\0image.elf' | seed fuzz_options short
# The diff log target's first byte picks the store rule (bits 0-1) and a layout
# to force (bits 2-7; past the table: detected): 0xFF and 0xFC detect it.
"$build/sbst" trace --writes-only --to 3000 -o "$made/writes.log"
{ printf '\377'; cat "$made/writes.log"; } | seed fuzz_diff_log full.log
{ printf '\374'; grep -v ' M ' "$made/writes.log"; } | seed fuzz_diff_log registers.log
{ printf '\004'; awk '{print NR * 3, $0}' "$made/writes.log"; } | seed fuzz_diff_log cycle.log
# Unknown digits: a register number, a value and a PC of x.
{ printf '\377'; head -n 20 "$made/writes.log"; echo "bfc00060 x 00000000"; echo "bfc00064 2 xxxxxxxx"; echo "xxxxxxxx 3 00000001"; } |
  seed fuzz_diff_log unknown.log
# The lock-step API: run to the end and finish; a wrong value, then more calls; $zero and a bad register.
printf '\5\4\0\4' | seed fuzz_cosim_api to-the-end
printf '\0\0\1\1\0\0\0\2\0\0\0\0\0\5\0\0\0\4\6' | seed fuzz_cosim_api wrong-value
printf '\2\0\0\300\277\44\1\0\0\0\5\4\2\0\0\300\277\1\1\0\0\0' | seed fuzz_cosim_api after-finish
# What it expects with unknown bits: in the value after three good commits, in everything at once.
printf '\0\0\0\7\10\1\0\0\0\6' | seed fuzz_cosim_api unknown-value
printf '\7\37\377\377\377\377\6\4' | seed fuzz_cosim_api unknown-all
# The commands with a log: the first byte picks diff, explain or trace (0, 1, 2);
# then the log, "\0\0" and the arguments ("@LOG" the log, "@ELF" a small image).
"$build/sbst" build -q --tests 3 -o "$made/small.elf"
"$build/sbst" trace --writes-only "$made/small.elf" -o "$made/small.log"
{ printf '\0'; cat "$made/small.log"; printf '\0\0@LOG\0@ELF'; } | seed fuzz_cli_log diff-small
{ printf '\0'; head -n 200 "$made/small.log"; printf '\0\0@LOG\0@ELF\0--json\0--context\0003'; } | seed fuzz_cli_log diff-cut
{ printf '\0'; sed '50s/ [0-9a-f]*$/ 00000bad/' "$made/small.log"; printf '\0\0--json\0@LOG\0@ELF'; } | seed fuzz_cli_log diff-wrong
{ printf '\1'; printf '\0\0''0x03000002\0@ELF'; } | seed fuzz_cli_log explain-progress
{ printf '\1'; printf '\0\0''0xbfc00100'; } | seed fuzz_cli_log explain-address
{ printf '\1'; printf '\0\0''0xbfc00102\0''0xfffff010\0''0x80000008\0''0xa0100000\0@ELF'; } | seed fuzz_cli_log explain-other
{ printf '\2'; printf '\0\0@ELF\0--from\00010\0--to\00040\0-o\0t.txt\0--vcd\0t.vcd'; } | seed fuzz_cli_log trace-range
{ printf '\2'; printf '\0\0--writes-only\0--fault\0slt-unsigned\0--tests\08'; } | seed fuzz_cli_log trace-fault
rm -rf "$made"

# ---- the runs
# Inputs stay small enough for thousands of runs a second; the whole files
# among the seeds are cut to this (FUZZ_MAX_LEN overrides it for every target).
max_len_of() {
  case $1 in
    fuzz_options | fuzz_cosim_api) echo 4096 ;;
    *) echo 65536 ;;
  esac
}
dict_of() {
  case $1 in
    fuzz_elf | fuzz_elf_run) echo elf ;;
    fuzz_hex) echo hex ;; fuzz_coe) echo coe ;; fuzz_mif) echo mif ;;
    fuzz_cases) echo cases ;; fuzz_options) echo options ;;
    *) echo "" ;;
  esac
}
targets=()
for exe in "$build"/fuzz_*; do [ -x "$exe" ] && targets+=("$(basename "$exe")"); done
jobs=${FUZZ_JOBS:-${#targets[@]}}
mkdir -p "$build/logs"
pids=()
running=0
for t in "${targets[@]}"; do
  rm -rf "$build/artifacts/$t"
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
  args=(-max_total_time="$seconds" -max_len="${FUZZ_MAX_LEN:-$(max_len_of "$t")}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$build/artifacts/$t/")
  d=$(dict_of "$t")
  [ -n "$d" ] && args+=(-dict="$root/fuzz/dict/$d.dict")
  "$build/$t" "${args[@]}" "$build/corpus/$t" "$seeds/$t" >"$build/logs/$t.log" 2>&1 &
  pids+=("$t:$!")
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
done

failed=0
for entry in "${pids[@]}"; do
  t=${entry%%:*}
  pid=${entry#*:}
  status=0
  wait "$pid" || status=$?
  found=$(find "$build/artifacts/$t" -type f | head -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$build/logs/$t.log" | tail -n 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log" | tail -n 1)
  if [ "$status" -ne 0 ] || [ -n "$found" ]; then
    echo "fuzz: $t FOUND A PROBLEM (exit $status): ${found:-see the log} -- $build/logs/$t.log" >&2
    grep -m 3 -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|fuzz: )' "$build/logs/$t.log" >&2 || true
    failed=1
  else
    printf 'fuzz: %-14s ok   %10s runs  %6s exec/s\n' "$t" "${runs:-?}" "${rate:-?}"
  fi
done
exit $failed
