#!/bin/sh
# Runs a Windows program under Wine for ctest:
#   wine-run.sh PREFIX ARCH WINE PROGRAM [ARGS...]      (ARCH: win32 or win64)
# Without PROGRAM it only makes sure that the prefix is initialised.
# PREFIX is used unless WINEPREFIX is already set. A fresh prefix is initialised once, under
# a lock, since ctest starts many programs at the same time. No display is needed.
set -eu
prefix=$1
arch=$2
wine=$3
shift 3
export WINEPREFIX="${WINEPREFIX:-$prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No prompts to install the .NET and HTML runtimes: the tests are console programs.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      WINEARCH=$arch "$wine" wineboot -i >/dev/null 2>&1 </dev/null
      # Let the server finish writing the new registry before anyone else starts.
      wineserver -w
    fi
  ) 9>"$WINEPREFIX.lock"
fi
[ $# -gt 0 ] || exit 0
exec "$wine" "$@"
