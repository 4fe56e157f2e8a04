#!/usr/bin/env bash
# The include graph by folder, and a check that every arrow points down:
#
#   scripts/layers.sh [ROOT]   prints "FOLDER -> FOLDERS IT INCLUDES", one line
#                              each, for the tree at ROOT (default: this one),
#                              and exits 1 naming any include a folder may not
#                              make
#   scripts/layers.sh --rules  prints "FOLDER: FOLDERS IT MAY INCLUDE", one line
#                              each, bottom first: the layer graph
#
# The table below is the one statement of the layer graph: README.md's
# "Source tree" shows what --rules prints, and CMakeLists.txt links each
# folder's library to the folders it includes and no others (a test checks
# both). A folder the table does not know is neither listed nor checked.
set -euo pipefail
rules=false
if [ "${1:-}" = --rules ]; then
  rules=true
  shift
fi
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
  [commits]="run faults core rom image elf isa util"
  [diff]="commits run faults core rom image elf isa util"
  [lockstep]="diff commits run faults core rom image elf isa util"
  [campaign]="run faults core rom image elf isa util"
  [mutate]="lockstep diff commits run faults core rom image elf isa util"
  [cli]="mutate campaign lockstep diff commits run faults core rom image elf isa util"
)
order=(util isa elf core image faults rom run commits diff lockstep campaign mutate cli)

if $rules; then
  for d in "${order[@]}"; do echo "$d:${may[$d]:+ ${may[$d]}}"; done
  exit 0
fi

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
