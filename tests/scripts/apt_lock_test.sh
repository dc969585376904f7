#!/usr/bin/env bash
# scripts/apt-get.sh waits for a package-list lock that another process holds, where plain
# apt-get fails at once. Runs `apt-get update` on private, empty package lists (no network,
# no change to the system's), while a second process holds their lock for a few seconds.
# Needs root (apt-get.sh would ask sudo for a password otherwise) and apt-get: exit 77,
# ctest's skip, without them.
set -euo pipefail
wrapper=$1
held_seconds=3
if [ "$(id -u)" != 0 ] || ! command -v apt-get > /dev/null; then
  echo "skipped: needs root and apt-get"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/lists/partial" "$scratch/cache/archives/partial" "$scratch/parts"
: > "$scratch/sources.list"
private=(-o Dir::State::Lists="$scratch/lists" -o Dir::Cache="$scratch/cache"
  -o Dir::Etc::SourceList="$scratch/sources.list" -o Dir::Etc::SourceParts="$scratch/parts")

# apt takes its locks with fcntl, so the holder must too.
python3 - "$scratch/lists/lock" "$held_seconds" <<'PY' &
import fcntl, sys, time
with open(sys.argv[1], "w") as lock:
    fcntl.lockf(lock, fcntl.LOCK_EX)
    open(sys.argv[1] + ".held", "w").close()
    time.sleep(float(sys.argv[2]))
PY
holder=$!
while [ ! -e "$scratch/lists/lock.held" ]; do sleep 0.1; done

if apt-get "${private[@]}" update -q > "$scratch/plain.log" 2>&1; then
  echo "FAIL: plain apt-get did not meet the lock; the test holds nothing"
  exit 1
fi
grep -q 'Could not get lock' "$scratch/plain.log" || { cat "$scratch/plain.log"; exit 1; }
start=$SECONDS
if ! "$wrapper" "${private[@]}" update -q > "$scratch/wrapped.log" 2>&1; then
  cat "$scratch/wrapped.log"
  echo "FAIL: apt-get.sh gave up while the lock was held"
  exit 1
fi
wait "$holder"
grep -q 'waiting for the lock' "$scratch/wrapped.log" || { cat "$scratch/wrapped.log"; exit 1; }
echo "apt-get.sh waited $((SECONDS - start)) s for the lock, then updated"
