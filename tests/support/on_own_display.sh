#!/bin/bash
# on_own_display.sh COMMAND [ARGUMENT...]: runs COMMAND on a virtual X display
# of its own, which Xvfb numbers itself (-displayfd), so that tests running at
# once never race for a display number; its exit status is the command's.
set -u
work=$(mktemp -d) || exit 1
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  [ -s "$work/displayfd" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/displayfd" ]; then
  echo "on_own_display.sh: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$(head -n 1 "$work/displayfd")" "$@"
