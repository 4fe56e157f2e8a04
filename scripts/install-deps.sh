#!/usr/bin/env bash
# Installs the Debian packages the build and the tests lean on, when it can.
#
#   scripts/install-deps.sh [--require] [build|test]
#
# `build` is what the sbst tool needs (cmake, g++, make); `test`, the default,
# adds GoogleTest, the benchmark library and the programs the tests use as
# second opinions. Nothing missing: nothing is done (the check is one
# dpkg-query). Something missing and we are root with apt-get: apt-get update
# once and install, retrying. Otherwise the missing packages are listed and the
# script goes on: the tests that need a missing program skip, naming it.
# --require makes a package still missing at the end an error (exit 69), as CI
# wants.
set -uo pipefail

require=0
group=test
for arg in "$@"; do
  case "$arg" in
    --require) require=1 ;;
    build|test) group=$arg ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install-deps: unknown argument '$arg' (use --require, build or test)" >&2; exit 64 ;;
  esac
done

packages=(cmake g++ make)
if [ "$group" = test ]; then
  packages+=(libgtest-dev libbenchmark-dev binutils-mipsel-linux-gnu libunicorn-dev srecord iverilog
             verilator clang chromium gtkwave groff bash-completion zsh yosys parallel)
fi

# The packages of the list that are not installed, one per line.
missing_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    printf '%s\n' "${packages[@]}"
    return
  fi
  local installed
  installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null |
              awk '$2 == "installed" { print $1 }')
  local p
  for p in "${packages[@]}"; do
    grep -qxF "$p" <<<"$installed" || echo "$p"
  done
}

mapfile -t missing < <(missing_packages)
[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install-deps: not a Debian system (no dpkg-query); make sure these are installed: ${missing[*]}" >&2
  [ $require = 1 ] && exit 69
  exit 0
fi

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "install-deps: missing ${missing[*]}; install them as root with: apt-get install ${missing[*]}" >&2
  [ $require = 1 ] && exit 69
  echo "install-deps: going on; the tests that need them will skip" >&2
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
retry() {
  local attempt
  for attempt in 1 2 3; do
    "$@" && return 0
    [ $attempt -lt 3 ] && { echo "install-deps: '$*' failed, retrying" >&2; sleep $((attempt * 10)); }
  done
  return 1
}
if retry apt-get update -qq; then
  retry apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
    echo "install-deps: apt-get install failed" >&2
else
  echo "install-deps: apt-get update failed" >&2
fi

mapfile -t missing < <(missing_packages)
[ ${#missing[@]} -eq 0 ] && exit 0
echo "install-deps: still missing ${missing[*]}; the tests that need them will skip" >&2
[ $require = 1 ] && exit 69
exit 0
