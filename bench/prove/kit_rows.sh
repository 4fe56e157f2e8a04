#!/usr/bin/env bash
# Hand-made mutants of the kit's RTL core through a whole campaign with the
# formal stage (sbst mutate --mutations ... --prove), each with the class it
# must come out in:
#   exc-bit4  ex_exc's bit 4 read as 0 where EX_NONE is told apart: every
#             exception code the pipeline carries is below 16, so the bit is
#             0 in every reachable state: equivalent, and only a proof says so
#   lb-lane   the load shifter's byte-lane bit (shift amount bit 3) stuck at
#             0: an lb from byte 1 reads byte 0 (sw; lb): killed or survived
#   s0-read   rs == 0 with rs's bit 4 read as 0: $s0 read as rs is 0
#             (li; addu): killed or survived
#   pc-clock  pc_f's flip-flop on the falling edge: never equivalent
# Cell names are looked up by the source lines they come from, so the rows
# follow the RTL as it changes.
#
#   bench/prove/kit_rows.sh [JOBS [SECONDS]]     (4 120)
#
# Needs the tool and the lock-step library built (cmake --build build
# --target sbst sbst_cosim_lib), yosys and verilator. Prints each row's class
# and proof and exits 1 when a row is not in its class.
set -euo pipefail

src="$(cd "$(dirname "$0")/../.." && pwd)"
jobs="${1:-4}"
seconds="${2:-120}"
sbst="${SBST:-$src/build/sbst}"
core="$src/hdl/core/sbst_core.v"
[ -x "$sbst" ] || { echo "bench/prove/kit_rows.sh: $sbst not found (cmake --build build --target sbst sbst_cosim_lib)" >&2; exit 65; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

line() {  # the line of the first match of a fixed string in the core
  local n
  n="$(grep -n -F -m1 -- "$1" "$core" | cut -d: -f1)"
  [ -n "$n" ] || { echo "bench/prove/kit_rows.sh: no line '$1' in $core" >&2; exit 65; }
  echo "$n"
}
l_exc="$(line 'wire [4:0] ex_exc_now = ex_exc != EX_NONE')"
l_lane="$(line 'wire [31:0] ld_shift = d_rdata >>')"
l_rs="$(line 'wire [31:0] rs_val = (rs == 5'"'"'d0)')"

cat >"$work/cells.ys" <<YS
read_verilog "$core"
prep -flatten -top sbst_core
tee -q -o cells.txt select -list t:*
tee -q -o pc.txt select -list w:pc_f %ci1 t:\$dff %i
YS
(cd "$work" && yosys -q -s cells.ys >/dev/null)
cell() {  # the cell made for an operator at a line (its name keeps the operator as opt changes the type)
  local c
  c="$(grep -F -- "sbst_core/\$$1\$$core:$2\$" "$work/cells.txt" | head -1 | sed 's|^sbst_core/||')"
  [ -n "$c" ] || { echo "bench/prove/kit_rows.sh: no \$$1 cell at $core:$2" >&2; exit 65; }
  echo "$c"
}
c_exc="$(cell ne "$l_exc")"
c_lane="$(cell shr "$l_lane")"
c_rs="$(cell eq "$l_rs")"
c_pc="$(grep -E '^sbst_core/' "$work/pc.txt" | head -1 | sed 's|^sbst_core/||')"
[ -n "$c_pc" ] || { echo "bench/prove/kit_rows.sh: no flip-flop drives pc_f" >&2; exit 65; }

cat >"$work/mutations.txt" <<M
mutate -mode const0 -module sbst_core -cell $c_exc -port A -portbit 4
mutate -mode const0 -module sbst_core -cell $c_lane -port B -portbit 3
mutate -mode const0 -module sbst_core -cell $c_rs -port A -portbit 4
mutate -mode inv -module sbst_core -cell $c_pc -port CLK -portbit 0
M
names=(exc-bit4 lb-lane s0-read pc-clock)
want=("equivalent" "killed|survived" "killed|survived" "killed|survived|not-distinguished")

t0=$(date +%s.%N)
"$sbst" mutate "$core" --module sbst_core --mutations "$work/mutations.txt" --prove --prove-seconds "$seconds" \
  --programs 4 --program-isa full -j "$jobs" --cache "$work/cache" --json >"$work/report.json"
t1=$(date +%s.%N)

python3 - "$work/report.json" "${names[*]}" "${want[*]}" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
names, want = sys.argv[2].split(), sys.argv[3].split()
bad = 0
for i, m in enumerate(r["mutants"]):
    p = m.get("proof") or {}
    ok = m["status"] in want[i].split("|")
    bad += not ok
    print(f'{names[i]:9} {m["status"]:18} proof {p.get("verdict", "-"):8} {p.get("seconds", 0):6.1f} s  '
          f'{"ok" if ok else "WRONG, wants " + want[i]}\n          {p.get("detail", m.get("verdict_reason", ""))}')
s = r["summary"]
print("summary:", {k: s[k] for k in s if "score" in k or k in ("mutants", "killed", "survived", "equivalent", "not_distinguished", "proved")})
sys.exit(1 if bad else 0)
PY
status=$?
printf 'campaign %.1f s wall\n' "$(echo "$t1 - $t0" | bc)"
exit $status
