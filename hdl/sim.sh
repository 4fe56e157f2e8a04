#!/usr/bin/env bash
# Builds the kit's test bench (hdl/core/sbst_tb.v) around the reference RTL
# core, or around a core of one's own, under Icarus Verilog or Verilator and
# runs a boot ROM file on it.
#
#   hdl/sim.sh [options] ROM.hex
#     --sim icarus|verilator   simulator (default icarus)
#     --define NAME[=VALUE]    a +define+ for the build (repeatable), e.g. SBST_BUG_SLT_UNSIGNED
#     --bus direct|ack|ready|mem-stores
#                              the reference core's memory interface (default direct): on the
#                              kit's ports, or behind an ack bus, a valid/ready bus, or with its
#                              stores taken at MEM (hdl/core/attach_*.vh)
#   A core of one's own (README, "Attaching your core"), in place of --bus:
#     --attach FILE            the glue between the core and the kit, in the shape of
#                              hdl/core/attach_*.vh
#     --rtl FILE               one of the core's Verilog files (repeatable)
#     --incdir DIR             a folder the core's `include lines read from (repeatable)
#     --top MODULE             the core's top module: the attach file must instantiate it
#     --first-retire N         a run that retires nothing in its first N cycles stops with
#                              no verdict, naming the likely causes (default 2000)
#   The run:
#     --build DIR              where the simulator's build goes (default build-hdl/<sim>[-bus][-defines],
#                              build-hdl/<sim>-core-<attach file's name>[-defines] for a core of one's
#                              own); an existing build with the same sources is reused
#     --skip HEX               what skip_delay_reg reads, 1 to 8 hex digits (default 1)
#     --log FILE               the commit log (default commit.log in the build folder), written
#                              whole when the run ends; one run at a time per log: a second run
#                              given the log a run is writing is refused (exit 75)
#     --max-cycles N           stop after N cycles, 1 or more (default 2000000)
#     --test-names FILE        the tests' names for the verdict line (default the build's
#                              hdl/sbst_test_names.hex, or the installed core/sbst_test_names.hex;
#                              without one the verdict numbers the tests alone)
#     --lockstep ELF           check every commit against the reference core running ELF as it
#                              retires; the first wrong commit ends the run with the report
#                              sbst diff gives (Verilator: DPI-C and libsbst_cosim.a; Icarus:
#                              the VPI module sbst_cosim.vpi)
#     --cosim-lib FILE         libsbst_cosim.a for --lockstep under Verilator
#                              (default build/lib/libsbst_cosim.a, or the installed one)
#     --vpi FILE               sbst_cosim.vpi for --lockstep under Icarus
#                              (default build/lib/sbst_cosim.vpi, or the installed one)
#     --ldflags FLAGS          extra link flags for --lockstep under Verilator (a library built
#                              with sanitizers needs -fsanitize=address,undefined)
#     --preload LIBS           LD_PRELOAD for vvp with --lockstep (a VPI module built with
#                              sanitizers needs their run-time libraries loaded first)
#
# The board accesses, any exception and the end of the run are printed on
# standard output (lines starting "sbst_board:" and "sbst_tb:"; the checker's
# "sbst_lockstep:" and its report), and the bench's verdict:
#   sbst_tb: PASSED: 20 of 20 tests
#   sbst_tb: FAILED: test 8 (slt): 19 of 20 tests passed
#   sbst_tb: NO VERDICT: exception code 7 at pc 0xbfc006ac before the first test
# The simulator's own exit status is that verdict (Verilator: 0, 1, 2; Icarus:
# 0, or 1 for both other verdicts); this script exits with the verdict line's.
# Exit status: 0 passed, 1 failed (or the lock-step checker found a wrong
# commit), 2 no verdict (an exception, the cycle limit, nothing retired, an
# adapter that stopped the run, a ROM that did not load, a simulation that
# ended without a verdict line), 64 bad usage, 65 the ROM file (or the
# --test-names file, the --lockstep image, library or module, or a file of the core) cannot be read,
# 69 the simulator is missing, 70 the build failed, 73 the commit log cannot be
# written, 75 another run is writing the same commit log.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
sim=icarus
defines=()
bus=""
build=""
skip=1
log=""
max_cycles=2000000
first_retire=2000
rom=""
lockstep=""
ldflags=""
preload=""
test_names=""
attach=""
top=""
rtl=()
incdirs=()
# The checker's parts: from the source tree beside a build, or from an install
# (PREFIX/share/sbst/hdl/sim.sh, PREFIX/lib, PREFIX/include/sbst).
if [ -d "$here/../lockstep" ]; then
  cosim_inc="$here/../lockstep"
  cosim_lib="$here/../build/lib/libsbst_cosim.a"
  vpi="$here/../build/lib/sbst_cosim.vpi"
  default_names="$here/../build/hdl/sbst_test_names.hex"
else
  default_names="$here/core/sbst_test_names.hex"
  prefix="$(cd "$here/../../.." && pwd)"
  cosim_inc="$prefix/include/sbst"
  cosim_lib="$prefix/lib/libsbst_cosim.a"
  vpi="$prefix/lib/sbst/sbst_cosim.vpi"
fi

usage_line="usage: hdl/sim.sh [--sim icarus|verilator] [--define NAME]... [--bus direct|ack|ready|mem-stores | --attach FILE --rtl FILE... [--incdir DIR]... [--top MODULE] [--first-retire N]] [--build DIR] [--skip HEX] [--log FILE] [--max-cycles N] [--test-names FILE] [--lockstep ELF [--cosim-lib FILE] [--vpi FILE] [--ldflags FLAGS] [--preload LIBS]] ROM.hex"
usage() { echo "$usage_line" >&2; exit 64; }
bad() { echo "hdl/sim.sh: $1 (hdl/sim.sh --help)" >&2; exit 64; }

while [ $# -gt 0 ]; do
  case "$1" in
    --sim|--define|--bus|--build|--skip|--log|--max-cycles|--lockstep|--cosim-lib|--vpi|--ldflags|--preload|\
    --attach|--rtl|--incdir|--top|--first-retire|--test-names)
      [ $# -ge 2 ] || bad "$1 needs a value"
      case "$1" in
        --sim) sim="$2" ;;
        --define) defines+=("$2") ;;
        --bus) bus="$2" ;;
        --build) build="$2" ;;
        --skip) skip="$2" ;;
        --log) log="$2" ;;
        --max-cycles) max_cycles="$2" ;;
        --lockstep) lockstep="$2" ;;
        --cosim-lib) cosim_lib="$2" ;;
        --vpi) vpi="$2" ;;
        --ldflags) ldflags="$2" ;;
        --preload) preload="$2" ;;
        --attach) attach="$2" ;;
        --rtl) rtl+=("$2") ;;
        --incdir) incdirs+=("$2") ;;
        --top) top="$2" ;;
        --first-retire) first_retire="$2" ;;
        --test-names) test_names="$2" ;;
      esac
      shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) bad "unknown option $1" ;;
    *) [ -z "$rom" ] || bad "more than one ROM file"; rom="$1"; shift ;;
  esac
done
case "$sim" in icarus|verilator) ;; *) bad "unknown simulator $sim" ;; esac
# A count the bench reads with %d: decimal digits alone, no sign, no blanks,
# at least 1 and below 2^63 (19 digits at most; a 64-bit register holds it).
count() {
  case "$2" in
    ''|*[!0-9]*) bad "$1 wants a whole number of cycles, 1 or more (decimal digits), not '$2'" ;;
  esac
  local n="${2#"${2%%[!0]*}"}"
  [ -n "$n" ] || bad "$1 wants a whole number of cycles, 1 or more, not '$2'"
  { [ "${#n}" -lt 19 ] || { [ "${#n}" -eq 19 ] && [[ "$n" < "9223372036854775808" ]]; }; } ||
    bad "$1 $2 is too large (at most 9223372036854775807)"
}
count --max-cycles "$max_cycles"
count --first-retire "$first_retire"
case "$skip" in
  ''|*[!0-9a-fA-F]*) bad "--skip wants 1 to 8 hex digits, not '$skip'" ;;
esac
[ "${#skip}" -le 8 ] || bad "--skip wants 1 to 8 hex digits, not '$skip'"
bus_define=""
if [ -n "$attach" ]; then
  [ -z "$bus" ] || bad "--bus is for the reference core; --attach gives a core of one's own"
  [ "${#rtl[@]}" -gt 0 ] || bad "--attach needs the core's files (--rtl FILE)"
else
  [ "${#rtl[@]}" -eq 0 ] && [ "${#incdirs[@]}" -eq 0 ] && [ -z "$top" ] || bad "--rtl, --incdir and --top go with --attach FILE"
  case "${bus:-direct}" in
    direct) ;;
    ack) bus_define=SBST_TB_BUS_ACK ;;
    ready) bus_define=SBST_TB_BUS_READY ;;
    mem-stores) bus_define=SBST_TB_STORES_AT_MEM ;;
    *) bad "unknown bus $bus (direct, ack, ready, mem-stores)" ;;
  esac
fi
[ -n "$rom" ] || usage
# The bench reads its paths into 1,024-byte registers: a longer one would be cut.
too_long() { [ "${#2}" -le 1024 ] || bad "$1 is ${#2} bytes long; the bench takes paths of at most 1,024 bytes"; }
too_long "the ROM path" "$rom"
[ -r "$rom" ] && [ -f "$rom" ] || { echo "hdl/sim.sh: $rom: cannot read the ROM file" >&2; exit 65; }
# The names are the verdict's words, not the run's: a default file that is
# not there (a tree not built yet) leaves the tests numbered; one given by
# name must be there.
if [ -n "$test_names" ]; then
  [ -r "$test_names" ] && [ -f "$test_names" ] || { echo "hdl/sim.sh: $test_names: cannot read the test names" >&2; exit 65; }
elif [ -r "$default_names" ] && [ -f "$default_names" ]; then
  test_names="$default_names"
fi
[ -z "$test_names" ] || too_long "the --test-names path" "$test_names"
if [ -n "$attach" ]; then
  for f in "$attach" "${rtl[@]}"; do
    [ -r "$f" ] && [ -f "$f" ] || { echo "hdl/sim.sh: $f: cannot read the core's file" >&2; exit 65; }
  done
  for d in "${incdirs[@]+"${incdirs[@]}"}"; do
    [ -d "$d" ] || { echo "hdl/sim.sh: $d: no such folder (--incdir)" >&2; exit 65; }
  done
  if [ -n "$top" ] && ! grep -Eq "(^|[^A-Za-z0-9_\$])$top([[:space:]]|#|$)" "$attach"; then
    echo "hdl/sim.sh: $attach: does not instantiate the core's top module $top" >&2; exit 65
  fi
fi
if [ -n "$lockstep" ]; then
  too_long "the --lockstep path" "$lockstep"
  [ -r "$lockstep" ] || { echo "hdl/sim.sh: $lockstep: cannot read the image" >&2; exit 65; }
  if [ "$sim" = verilator ]; then
    [ -r "$cosim_lib" ] || { echo "hdl/sim.sh: $cosim_lib: no lock-step library (build it: make kit, or give --cosim-lib)" >&2; exit 65; }
    case "$cosim_lib" in /*) ;; *) cosim_lib="$(pwd)/$cosim_lib" ;; esac  # make runs in the build folder
  else
    [ -r "$vpi" ] || { echo "hdl/sim.sh: $vpi: no lock-step VPI module (build it: make kit, or give --vpi)" >&2; exit 65; }
    case "$vpi" in *.vpi) ;; *) bad "--vpi wants a file named NAME.vpi, as vvp loads it" ;; esac
  fi
fi

abs() { case "$1" in /*) echo "$1" ;; *) echo "$(pwd)/$1" ;; esac; }
# The kit's files and flags: hdl/kit.txt names them all.
kit_sources=(); kit_bench=(); kit_attach=(); kit_core=(); kit_checker_sv=(); kit_checker_v=(); kit_vflags=(); kit_mflags=()
while read -r kind rest; do
  case "$kind" in
    module) kit_sources+=("$here/$rest") ;;
    bench) kit_bench+=("$here/$rest") ;;
    attach) kit_attach+=("$here/$rest") ;;
    core) kit_core+=("$here/$rest") ;;
    checker-sv) kit_checker_sv+=("$here/$rest") ;;
    checker-v) kit_checker_v+=("$here/$rest") ;;
    verilator) read -ra kit_vflags <<<"$rest" ;;
    make) read -ra kit_mflags <<<"$rest" ;;
  esac
done < <(sed 's/#.*//' "$here/kit.txt")
[ ${#kit_sources[@]} -gt 0 ] && [ ${#kit_bench[@]} -eq 1 ] || { echo "hdl/sim.sh: $here/kit.txt names no kit" >&2; exit 65; }
incflags=()
stamped=()
tag="$sim"
if [ -n "$attach" ]; then
  # The core's files go first, so that a `timescale of theirs stays theirs
  # (the bench and the kit have none and take the build's default).
  sources=()
  for f in "${rtl[@]}"; do sources+=("$(abs "$f")"); done
  sources+=("${kit_sources[@]}" "${kit_bench[@]}")
  incflags=("$(cd "$(dirname "$attach")" && pwd)")
  for d in "${incdirs[@]+"${incdirs[@]}"}"; do incflags+=("$(cd "$d" && pwd)"); done
  defines+=("SBST_ATTACH=\"$(basename "$attach")\"")
  stamped=("$attach" "$here/kit.txt")
  for d in "${incdirs[@]+"${incdirs[@]}"}"; do
    while IFS= read -r f; do stamped+=("$f"); done < <(find "$d" -maxdepth 1 -type f \( -name '*.v' -o -name '*.vh' -o -name '*.sv' -o -name '*.svh' \) | sort)
  done
  a="$(basename "$attach")"
  tag="$tag-core-$(echo "${a%.*}" | tr -c 'A-Za-z0-9_\n-' '-')"
else
  sources=("${kit_sources[@]}" "${kit_core[@]}" "${kit_bench[@]}")
  incflags=("$(dirname "${kit_attach[0]}")")
  stamped=("${kit_attach[@]}" "$here/kit.txt")
  [ -z "$bus_define" ] || defines+=("$bus_define")
fi
for d in "${defines[@]+"${defines[@]}"}"; do
  case "$d" in SBST_ATTACH=*) continue ;; esac
  tag="$tag-$(echo "${d#SBST_TB_}" | tr 'A-Z_' 'a-z-' | tr -c 'a-z0-9\n=-' '-')"
done
lockstep_sources=()
if [ -n "$lockstep" ]; then
  tag="$tag-lockstep"
  if [ "$sim" = verilator ]; then
    lockstep_sources=("${kit_checker_sv[@]}" "$cosim_inc/sbst_cosim.svh" "$cosim_inc/dpi.h" "$cosim_lib")
  else
    lockstep_sources=("${kit_checker_v[@]}")
  fi
fi
[ -n "$build" ] || build="build-hdl/$tag"
[ -n "$log" ] || log="$build/commit.log"
too_long "the --log path" "$log"
too_long "the --log path" "$log.sim-$$.tmp"
if [ "$log" != "$build/commit.log" ]; then
  [ ! -d "$log" ] || { echo "hdl/sim.sh: $log: is a folder; --log wants a file" >&2; exit 73; }
  [ -d "$(dirname "$log")" ] || { echo "hdl/sim.sh: $log: cannot write the commit log: no folder $(dirname "$log")" >&2; exit 73; }
fi
log_dir="$(dirname "$log")"
mkdir -p "$build" || { echo "hdl/sim.sh: $build: cannot make the build folder" >&2; exit 73; }

# The commit log: one run at a time writes it (a second run given the same
# log, say two runs on one build folder with its default log, is refused),
# into a file of its own beside it that is renamed over it when the run ends,
# so that a log is either whole or as it was. A log that is not a regular
# file (/dev/stdout, a pipe) is written in place.
log_key="$(abs "$log" | cksum | cut -d' ' -f1)"
exec 7>"$build/run-$log_key.lock"
if ! flock -n 7; then
  echo "hdl/sim.sh: $log: another run is writing this commit log; give this run a log of its own (--log FILE)" >&2
  exit 75
fi
if [ -e "$log" ] && [ ! -f "$log" ]; then
  run_log="$log"
  { printf '' >>"$run_log"; } 2>/dev/null || { echo "hdl/sim.sh: $log: cannot write the commit log" >&2; exit 73; }
  # A device that takes nothing (/dev/full) says so on the first write.
  if [ -c "$log" ]; then { printf '#\n' >>"$run_log"; } 2>/dev/null || { echo "hdl/sim.sh: $log: cannot write the commit log" >&2; exit 73; }; fi
else
  [ ! -e "$log" ] || [ -w "$log" ] || { echo "hdl/sim.sh: $log: cannot write the commit log (permission denied)" >&2; exit 73; }
  run_log="$log.sim-$$.tmp"
  { printf '#\n' >"$run_log"; } 2>/dev/null || { echo "hdl/sim.sh: $log: cannot write the commit log in $log_dir" >&2; exit 73; }
  trap 'rm -f "$run_log"' EXIT
fi

# Runs that share a build wait for each other while it is made.
exec 9>"$build/lock"
flock 9

# A stamp of the sources and the options decides whether the build is current.
stamp="$(cat "${sources[@]}" "${stamped[@]+"${stamped[@]}"}" "${lockstep_sources[@]+"${lockstep_sources[@]}"}" | cksum | cut -d' ' -f1)-${defines[*]+"${defines[*]}"}-$ldflags-${incflags[*]}"

plusargs=("+rom=$rom" "+skip_delay=$skip" "+commit_log=$run_log" "+max_cycles=$max_cycles" "+first_retire_cycles=$first_retire")
[ -z "$lockstep" ] || plusargs+=("+sbst_image=$lockstep")
[ -z "$test_names" ] || plusargs+=("+test_names=$test_names")

case "$sim" in
  icarus)
    command -v iverilog >/dev/null && command -v vvp >/dev/null || { echo "hdl/sim.sh: iverilog not found" >&2; exit 69; }
    if [ ! -f "$build/sbst_tb.vvp" ] || [ "$(cat "$build/stamp" 2>/dev/null)" != "$stamp" ]; then
      dflags=()
      for d in "${defines[@]+"${defines[@]}"}"; do dflags+=("-D$d"); done
      [ -z "$lockstep" ] || dflags+=(-DSBST_LOCKSTEP)
      iflags=()
      for d in "${incflags[@]}"; do iflags+=(-I "$d"); done
      iverilog -g2001 -Wall -Wno-timescale "${iflags[@]}" -o "$build/sbst_tb.vvp.tmp" -s sbst_tb "${dflags[@]+"${dflags[@]}"}" \
        "${sources[@]}" "${lockstep_sources[@]+"${lockstep_sources[@]}"}" \
        || { echo "hdl/sim.sh: iverilog failed" >&2; exit 70; }
      mv "$build/sbst_tb.vvp.tmp" "$build/sbst_tb.vvp"
      echo "$stamp" >"$build/stamp"
    fi
    flock -u 9
    run=(vvp -n)
    if [ -n "$lockstep" ]; then
      run=(env ${preload:+LD_PRELOAD="$preload"} vvp -n -M "$(cd "$(dirname "$vpi")" && pwd)" -m "$(basename "$vpi" .vpi)")
    fi
    run+=("$build/sbst_tb.vvp")
    ;;
  verilator)
    command -v verilator >/dev/null || { echo "hdl/sim.sh: verilator not found" >&2; exit 69; }
    if [ ! -x "$build/obj/Vsbst_tb" ] || [ "$(cat "$build/stamp" 2>/dev/null)" != "$stamp" ]; then
      dflags=()
      for d in "${defines[@]+"${defines[@]}"}"; do dflags+=("+define+$d"); done
      # The checker: its module, the DPI imports, the library. lockstep/dpi.h goes
      # before the generated code, so a C type that differs from what the
      # imports declare stops the build.
      lflags=()
      [ -z "$lockstep" ] || lflags=("+define+SBST_LOCKSTEP" "+incdir+$cosim_inc" "${kit_checker_sv[@]}" "$cosim_lib"
                                    -CFLAGS "-include $cosim_inc/dpi.h")
      [ -z "$lockstep" ] || [ -z "$ldflags" ] || lflags+=(-LDFLAGS "$ldflags")
      # -O1 C++ and fast X assignment keep the build short; no tracing. The
      # make steps are run here rather than by verilator --build, so that the
      # model compiles alongside the run-time library below.
      # Empty pins (.m_we()) are how the glue says a port is not used.
      vflags=("${kit_vflags[@]}" -Wall -Wno-PINCONNECTEMPTY)
      mflags=(-j 2 "${kit_mflags[@]}")
      # Verilator's run-time library (verilated.cpp and its kin) compiles the
      # same for every model and costs more than the model itself: it is
      # compiled once per simulator version, beside the builds, and every
      # build links a copy (make takes the copies as they are). It is shared
      # beside the build only in a folder of ours that nobody else may write
      # into (never in /tmp, say); elsewhere each build keeps its own. The DPI
      # support is part of it: the lock-step builds link it (their -include of
      # lockstep/dpi.h only matters to the generated code, which checks the
      # imports with it).
      parent="$(dirname "$build")"
      runtime="$build"
      if [ -O "$parent" ] && [ -z "$(find "$parent" -maxdepth 0 -perm -0002)" ]; then runtime="$parent"; fi
      runtime="$runtime/verilator-runtime-$(verilator --version | cksum | cut -d' ' -f1)"
      # The model's object files are reused across builds, and make's
      # dependency files name every header by its path: once a file moves (a
      # newer kit, another --cosim-lib folder) they name one that is gone and
      # make stops. A build from other paths starts from an empty folder.
      paths="$(printf '%s\n' "${sources[@]}" "${lockstep_sources[@]+"${lockstep_sources[@]}"}" "$cosim_inc" "${incflags[@]+"${incflags[@]}"}")"
      [ "$(cat "$build/paths" 2>/dev/null)" = "$paths" ] || rm -rf "$build/obj"
      mkdir -p "$runtime" "$build/obj"
      printf '%s\n' "$paths" >"$build/paths"
      make_runtime() {
        exec 8>"$runtime/lock"
        flock 8
        [ -f "$runtime/done" ] && return 0
        rm -rf "$runtime/obj"
        mkdir -p "$runtime/obj"
        printf 'module sbst_runtime;\n  initial begin #1; $finish; end\nendmodule\n' >"$runtime/sbst_runtime.v"
        { verilator "${vflags[@]}" --top-module sbst_runtime -Mdir "$runtime/obj" "$runtime/sbst_runtime.v" &&
          make -C "$runtime/obj" -f Vsbst_runtime.mk "${mflags[@]}" \
            verilated.o verilated_threads.o verilated_timing.o verilated_dpi.o; } >"$runtime/verilator.log" 2>&1 \
          || { cat "$runtime/verilator.log" >&2; echo "hdl/sim.sh: verilator failed on its run-time library" >&2; return 70; }
        touch "$runtime/done"
      }
      # The model's own code needs nothing of the run-time library until the
      # link, so the two compile side by side (the library perhaps in another
      # run that got there first).
      make_runtime &
      runtime_job=$!
      # A core of one's own need not be lint-clean: its warnings are kept in
      # the build's verilator.log and counted, not fatal (the kit's own
      # files are clean under -Wall).
      oflags=()
      for d in "${incflags[@]}"; do oflags+=("+incdir+$d"); done
      [ -z "$attach" ] || oflags+=(-Wno-fatal)
      # Verilator skips its work when its inputs are those of the last build
      # (a new checker library alone changed the stamp): it then says nothing,
      # and the last build's log and its count of warnings still hold.
      made_before="$(stat -c %y "$build/obj/Vsbst_tb.mk" 2>/dev/null || true)"
      { verilator "${vflags[@]}" "${oflags[@]}" --top-module sbst_tb -Mdir "$build/obj" \
          "${dflags[@]+"${dflags[@]}"}" "${sources[@]}" "${lflags[@]+"${lflags[@]}"}" &&
        make -C "$build/obj" -f Vsbst_tb.mk "${mflags[@]}" Vsbst_tb__ALL.a; } >"$build/verilator.run.log" 2>&1 \
        || { wait "$runtime_job"; cat "$build/verilator.run.log" >&2; echo "hdl/sim.sh: verilator failed" >&2; exit 70; }
      verilated=1
      [ -n "$made_before" ] && [ "$made_before" = "$(stat -c %y "$build/obj/Vsbst_tb.mk" 2>/dev/null)" ] &&
        [ -f "$build/verilator.log" ] && verilated=0
      if [ "$verilated" = 1 ]; then mv -f "$build/verilator.run.log" "$build/verilator.log"
      else cat "$build/verilator.run.log" >>"$build/verilator.log"; rm -f "$build/verilator.run.log"; fi
      wait "$runtime_job" || exit 70
      old=()
      for o in "$runtime"/obj/verilated*.o; do
        cp -p "$o" "$build/obj/"
        old+=("--old-file=$(basename "$o")")
      done
      # The generated makefile does not list the lock-step library among the
      # link's prerequisites: a build whose stamp changed always links again.
      rm -f "$build/obj/Vsbst_tb"
      make -C "$build/obj" -f Vsbst_tb.mk "${mflags[@]}" "${old[@]}" >>"$build/verilator.log" 2>&1 \
        || { cat "$build/verilator.log" >&2; echo "hdl/sim.sh: verilator failed" >&2; exit 70; }
      [ "$verilated" = 0 ] && [ -f "$build/lint" ] || grep -c '^%Warning' "$build/verilator.log" >"$build/lint" || true
      echo "$stamp" >"$build/stamp"
    fi
    flock -u 9
    warnings="$(cat "$build/lint" 2>/dev/null || echo 0)"
    [ "$warnings" = 0 ] || echo "hdl/sim.sh: verilator warned $warnings times on this build, passed with -Wno-fatal: $build/verilator.log" >&2
    run=("$build/obj/Vsbst_tb")
    ;;
esac

# The run, its output passed on line by line, and its verdict line read on
# the way (an adapter that stops the run says NO VERDICT in its own name).
set +e
"${run[@]}" "${plusargs[@]}" | awk 'BEGIN { v = 3 }
  { print; fflush() }
  /^sbst_tb: PASSED: / { v = 0 } /^sbst_tb: FAILED: / { v = 1 } /^sbst_[a-z_]*: NO VERDICT: / { v = 2 }
  END { exit v }'
statuses=("${PIPESTATUS[@]}")
set -e
verdict=${statuses[1]}
if [ "$verdict" = 3 ]; then
  echo "hdl/sim.sh: the simulation ended without a verdict (its exit status ${statuses[0]})" >&2
  exit 2
fi
# The simulator's own status says the same (vvp without the VPI module: 0,
# or 1 for either other verdict; with it, for --lockstep, the three); one
# that does not, a crash after the verdict say, is no verdict.
# Not under --preload: the sanitizers loaded into vvp find vvp's own leaks
# and make its status theirs.
case "$sim-$verdict" in
  icarus-0|verilator-*) want=$verdict ;;
  icarus-*) if [ -n "$lockstep" ]; then want=$verdict; else want=1; fi ;;
  *) want=1 ;;
esac
if [ "${statuses[0]}" != "$want" ] && { [ "$sim" = verilator ] || [ -z "$preload" ]; }; then
  echo "hdl/sim.sh: the simulator exited with ${statuses[0]} after the verdict line (status $verdict)" >&2
  verdict=2
fi
if [ "$run_log" != "$log" ]; then
  # A log the bench closed ends with its count; one that does not was cut
  # short (a full disk): it is not put in place of the log, unless the run
  # was stopped with no verdict before the bench could close it (the log up
  # to there is what there is to diff).
  if [ "$(tail -n 1 "$run_log" 2>/dev/null | cut -c1-10)" = "# retired " ]; then
    mv -f "$run_log" "$log" || { echo "hdl/sim.sh: $log: cannot write the commit log" >&2; exit 73; }
  elif [ "$verdict" = 2 ]; then
    mv -f "$run_log" "$log" || { echo "hdl/sim.sh: $log: cannot write the commit log" >&2; exit 73; }
  else
    echo "hdl/sim.sh: $log: the commit log was not written whole; it is left as it was" >&2
    exit 73
  fi
fi
exit "$verdict"
