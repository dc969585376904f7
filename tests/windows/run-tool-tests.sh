#!/usr/bin/env bash
# Runs the tool's test suite against bizcard.exe under Wine: the Linux build's
# bizcard_tool_tests, with the tool it starts replaced by the Windows one.
#   run-tool-tests.sh TESTS EXE WINE PREFIX [JOBS]
# TESTS is the test program, EXE bizcard.exe, WINE the loader for its architecture, PREFIX
# the Wine prefix (initialised already). The tests are split into JOBS shards that run side
# by side; the cases only POSIX systems can make skip themselves, saying why.
set -euo pipefail
tests=$(realpath "$1")
exe=$(realpath "$2")
wine=$3
prefix=$(realpath "$4")
jobs=${5:-$(nproc 2>/dev/null || echo 2)}

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export BIZCARD_TOOL_EXE=$exe BIZCARD_TOOL_WINE=$wine
# Wine turns the command line into UTF-16 by the locale: UTF-8, as the tests write names.
export LC_ALL=C.UTF-8
# A server started by the first program would hold that program's pipes open after it
# ends, and every run would wait for it to leave: one server, started here, serves them all.
# The first program also starts Wine's services, which keep its standard streams: it is
# this one, with none worth keeping.
wineserver -p </dev/null >/dev/null 2>&1 || true  # or one is running already
"$wine" "$exe" --version </dev/null >/dev/null 2>&1

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
pids=()
for ((shard = 0; shard < jobs; ++shard)); do
  GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard "$tests" --gtest_brief=1 \
    >"$logs/$shard.log" 2>&1 &
  pids+=($!)
done
failed=0
for ((shard = 0; shard < jobs; ++shard)); do
  if ! wait "${pids[$shard]}"; then
    failed=1
    echo "--- shard $shard of $jobs failed:"
    cat "$logs/$shard.log"
  fi
done
passed=$(cat "$logs"/*.log | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\./\1/p' |
  awk '{ n += $1 } END { print n + 0 }')
skipped=$(cat "$logs"/*.log | sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?\./\1/p' |
  awk '{ n += $1 } END { print n + 0 }')
wineserver -k 2>/dev/null || true
echo "tool tests against $(basename "$exe") under $(basename "$wine"): $passed passed," \
  "$skipped skipped (POSIX only)"
exit "$failed"
