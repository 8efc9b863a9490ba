#!/bin/sh
# Runs a Windows program under Wine for the cross-built tests:
#   wine-run.sh program.exe [arguments...]
# The prefix is $WINEPREFIX (default: a folder of this user's in $TMPDIR or
# /tmp); it is made on first use, under a lock, so that tests started side by
# side share one. Two commands serve the test run's fixture:
#   wine-run.sh --new-prefix      remove the prefix and make a fresh one
#   wine-run.sh --remove-prefix   stop its wine server and remove it
# Wine's own diagnostics are off (WINEDEBUG=-all), and no .NET or HTML engine
# is installed into the prefix. The ANSI code page follows the Unix locale
# (LANG / LC_ALL): ja_JP.UTF-8 gives 932, en_US.UTF-8 gives 1252.
# Windows made in the prefix need no display: its graphics driver is Wine's
# null driver, so window tests run hidden without an X server.
set -eu

export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/dartlaunch-wine-$(id -u)}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# The 64-bit loader directly: the same whether or not 32-bit Wine is installed.
if [ -x /usr/lib/wine/wine64 ]; then
  wine=/usr/lib/wine/wine64
  export WINELOADER="$wine"
  wineserver=/usr/lib/wine/wineserver
else
  wine=wine
  wineserver=wineserver
fi
lock="$WINEPREFIX.lock"

make_prefix() {  # under the lock: made once, whoever comes first
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      rm -rf "$WINEPREFIX"
      mkdir -p "$WINEPREFIX"
      "$wine" wineboot --init >/dev/null 2>&1
      "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
      # Let the wine server write the registry out before anyone uses it.
      "$wineserver" --wait
    fi
  ) 9>"$lock"
}

case "${1:-}" in
  --new-prefix)
    "$wineserver" --kill 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    make_prefix
    echo "wine prefix ready: $WINEPREFIX"
    exit 0
    ;;
  --remove-prefix)
    "$wineserver" --kill 2>/dev/null || true
    rm -rf "$WINEPREFIX" "$lock"
    exit 0
    ;;
  "")
    echo "usage: $0 program.exe [arguments...] | --new-prefix | --remove-prefix" >&2
    exit 2
    ;;
esac

[ -f "$WINEPREFIX/system.reg" ] || make_prefix
exec "$wine" "$@"
