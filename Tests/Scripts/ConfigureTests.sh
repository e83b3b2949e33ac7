#!/usr/bin/env bash
# Option values the build does not know stop the configure with a line that names the option and the values
# it takes, rather than being read as OFF. Usage: ConfigureTests.sh <source folder>
set -uo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
# check <setting> <line the configure must print>
check() {
  local output status
  output="$(cmake -S "$source_dir" -B "$work/$1" -G Ninja -D"$1" 2>&1)"
  status=$?
  if [ "$status" -ne 0 ] && grep -qF -- "$2" <<<"$output"; then
    echo "ok   $1"
  else
    echo "FAIL $1: exit status $status; expected it to stop saying: $2"
    printf '%s\n' "$output" | tail -n 20 | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}
check MOSAICORE_GTK_WEB_ENGINE=maybe 'MOSAICORE_GTK_WEB_ENGINE is "maybe": give it AUTO, ON or OFF'
check MOSAICORE_BUILD_BENCHMARKS=perhaps 'MOSAICORE_BUILD_BENCHMARKS is "perhaps": give it AUTO, ON or OFF'
check MOSAICORE_SANITIZE=memory 'MOSAICORE_SANITIZE is "memory": give it empty, address or thread'
[ "$failures" -eq 0 ]
