#!/usr/bin/env bash
# Records the outputs that tests/run/pinned_output_test.cpp holds sbst to:
# runs the commands of tests/data/pinned/roms.tsv and reports.tsv with the
# given sbst, each in an empty temporary folder, and writes into OUT_DIR the
# sums of the files the builds write (roms.sha256) and each report (the
# command's standard output, under the name its row gives). Then the test
# itself, run with SBST_RECORD_PINNED, records what it computes: the words of
# each file of words in blocks (roms.words), by which a file that no longer
# hashes to its sum names the first word that differs, and the sums of the
# ELF written without its records section (elf_without_records.sha256).
#
#   scripts/record-pinned.sh SBST OUT_DIR [TEST_RUN]
#
# TEST_RUN is the test binary of tests/run (default: tests/test_run beside
# SBST, as the build folder has it).
#
# To re-record after a change that alters what users see on purpose:
#   scripts/record-pinned.sh build/sbst tests/data/pinned && git diff tests/data/pinned
# and say in the commit why each file changed. A command whose exit status
# is not the one its row of reports.tsv gives stops the recording (exit 1)
# with nothing written; so does any command that fails.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: scripts/record-pinned.sh SBST OUT_DIR [TEST_RUN]" >&2
  exit 64
fi
sbst=$(realpath "$1")
out=$2
test_run=${3:-$(dirname "$sbst")/tests/test_run}
[ -x "$test_run" ] || { echo "record-pinned: $test_run: not an executable (give the tests/run test binary)" >&2; exit 66; }
test_run=$(realpath "$test_run")
tables=$(cd "$(dirname "$0")/.." && pwd)/tests/data/pinned
[ -x "$sbst" ] || { echo "record-pinned: $1: not an executable" >&2; exit 66; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/out"

# The rows of a table: comments and blank lines aside.
rows() { grep -v -e '^#' -e '^$' "$1"; }

n=0
while IFS=$'\t' read -r prefix args; do
  n=$((n + 1))
  dir=$work/build$n
  mkdir "$dir"
  # shellcheck disable=SC2086 # the arguments are words
  if ! (cd "$dir" && "$sbst" $args >/dev/null); then
    echo "record-pinned: sbst $args failed" >&2
    exit 1
  fi
  (cd "$dir" && find "$prefix" -type f | LC_ALL=C sort | xargs sha256sum) >>"$work/out/roms.sha256"
done < <(rows "$tables/roms.tsv")

while IFS=$'\t' read -r file status args; do
  n=$((n + 1))
  dir=$work/run$n
  mkdir "$dir"
  case " $args " in
    *" seed1/"*) (cd "$dir" && "$sbst" build --seed 1 -o seed1/ >/dev/null) ;;
  esac
  got=0
  # shellcheck disable=SC2086
  (cd "$dir" && "$sbst" $args >"$work/out/$file") || got=$?
  if [ "$got" != "$status" ]; then
    echo "record-pinned: sbst $args exits with $got, not $status as reports.tsv says" >&2
    exit 1
  fi
done < <(rows "$tables/reports.tsv")

# What the test computes itself, with the sbst it was built with.
if ! SBST_RECORD_PINNED=$work/out "$test_run" --gtest_filter='*PinnedRoms*:*PinnedElf*' >"$work/test.log" 2>&1; then
  cat "$work/test.log" >&2
  echo "record-pinned: $test_run failed to record" >&2
  exit 1
fi

mkdir -p "$out"
cp "$work"/out/* "$out"/
echo "record-pinned: $n commands recorded into $out"
