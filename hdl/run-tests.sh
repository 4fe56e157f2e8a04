#!/usr/bin/env bash
# The HDL kit's tests: the boot image on the reference RTL core under Icarus
# Verilog and Verilator, its commit log through sbst diff, the compile-time
# bugs against the reference core's faults, the lock-step checker under
# both simulators, the adapters, the verdict, the installed kit, the no-forwarding probe and the bus-error programs. Tests whose
# simulator is not installed skip, naming it.
#   BUILD (default build) and JOBS (default nproc) as for make.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${BUILD:-build}"
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD" -j "$JOBS" --target sbst_kit test_hdl
ctest --test-dir "$BUILD" -R '^hdl\.' --output-on-failure -j "$JOBS"
