#!/usr/bin/env bash
# The include graph by folder, and a check that every arrow points down:
#
#   scripts/layers.sh [ROOT]   prints "FOLDER -> FOLDERS IT INCLUDES", one line
#                              each, for the tree at ROOT (default: this one),
#                              and exits 1 naming any include a folder may not
#                              make
#
# A folder may include only the folders below it (README.md, "Source tree").
# A folder the table below does not know is neither listed nor checked.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# Each layer and what it may include.
declare -A may=(
  [util]=""
  [isa]=""
  [elf]="util"
  [core]="isa"
  [image]="isa util"
  [faults]="core isa util"
  [rom]="image elf isa util"
  [run]="faults core rom image elf isa util"
  [cosim]="run faults core rom image elf isa util"
  [campaign]="run faults core rom image elf isa util"
  [mutate]="cosim run faults core rom image elf isa util"
  [cli]="mutate campaign cosim run faults core rom image elf isa util"
)
order=(util isa elf core image faults rom run cosim campaign mutate cli)

status=0
for d in "${order[@]}"; do
  [ -d "$d" ] || continue
  deps=$(grep -rhoE '^#include "[a-z_]+/' "$d" --include='*.cpp' --include='*.hpp' --include='*.h' |
         sed -E 's/^#include "([a-z_]+)\//\1/' | sort -u | grep -vx "$d" || true)
  echo "$d -> $(echo $deps)"
  for x in $deps; do
    [ -n "${may[$x]+known}" ] || continue
    case " ${may[$d]} " in
      *" $x "*) ;;
      *) echo "layers: $d/ includes $x/, which is not below it:" >&2
         grep -rnE "^#include \"$x/" "$d" --include='*.cpp' --include='*.hpp' --include='*.h' >&2
         status=1 ;;
    esac
  done
done
exit $status
