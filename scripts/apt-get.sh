#!/usr/bin/env bash
# apt-get as root (through sudo when not root), without questions, waiting for another
# package manager (unattended upgrades, a second install running) to let go of its lock
# instead of failing at once:
#   scripts/apt-get.sh ARGS...        (the arguments of apt-get: update -q, install -y ...)
set -euo pipefail
# How long another apt or dpkg may hold a lock before this gives up.
lock_wait_seconds=600
# How often to try again for the lock that apt itself does not wait for.
retry_seconds=5

sudo=()
if [ "$(id -u)" != 0 ]; then sudo=(sudo); fi
# DPkg::Lock::Timeout makes apt wait for dpkg's lock (install, remove); the package lists'
# lock that `update` takes is not covered by it, so a run that fails on a lock is tried again
# until the same time is up.
deadline=$((SECONDS + lock_wait_seconds))
log=$(mktemp)
trap 'rm -f "$log"' EXIT
while :; do
  rc=0
  { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout="$lock_wait_seconds" "$@" 2>&1 1>&3 3>&- |
    tee "$log" >&2; } 3>&1 || rc=$?
  if ((rc == 0)) || ! grep -q '^E: Could not get lock' "$log" || ((SECONDS >= deadline)); then
    exit "$rc"
  fi
  echo "apt-get: waiting for the lock ($((deadline - SECONDS)) s left)" >&2
  sleep "$retry_seconds"
done
