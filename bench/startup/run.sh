#!/usr/bin/env bash
# Start-up speed and memory of dartlaunch against dmenu and rofi -dmenu -sync (and a minimal Qt
# window, qt_floor), in an Xvfb of its own, without and with a window manager (openbox), over
# generated entry lists; and of dartlaunch-show against a resident launcher, and of the Windows
# build (dartlaunch.exe) under Wine (see README.md there). Prints a Markdown table: medians with
# min–max of the time from exec to the first window being on screen and painted, of the peak
# memory, and of one keystroke's redraw on the largest list. startup_probe (beside this script's build output) does the timing of
# each run; this script only starts the display, generates the lists and repeats.
#
#   bench/startup/run.sh [options]
#     --launcher PATH   dartlaunch executable (default: newest build*/bin/dartlaunch)
#     --probe PATH      startup_probe executable (default: newest build*/bench/startup/startup_probe)
#     --qt-floor PATH   qt_floor executable (default: beside the probe)
#     --xcb-floor PATH  xcb_floor executable, a bare xcb window (default: beside the probe)
#     --show PATH       dartlaunch-show executable (default: beside the launcher)
#     --wine-exe PATH   dartlaunch.exe, the Windows build (default: newest build*/bin/dartlaunch.exe)
#     --programs LIST   which to run, of: dartlaunch qt_floor xcb_floor dmenu rofi resident
#                       resident-touched resident-at-once resident-cold wine (default: all found;
#                       wine when wine64 and the .exe are there). xcb_floor: a bare xcb window,
#                       the floor of any X program. wine: dartlaunch.exe under Wine's X11 driver in a prefix
#                       made for the run, with its wine server and desktop process kept
#                       running throughout (a warm Wine). resident: dartlaunch-show with the
#                       resident launcher running and nothing changed since its last window;
#                       resident-touched: the same with the entry list's modification time
#                       changed just before; resident-at-once: the request comes straight
#                       after the previous window closed, while the next one may still be
#                       built; resident-cold: no launcher running, so the client
#                       starts one detached (ended with dartlaunch-show --quit after each run)
#     --cycles N        show/hide cycles of the resident launcher before its steady memory is
#                       read, counting the measured ones (default 40)
#     --sizes LIST      entry list sizes (default: "100 100000 1000000")
#     --peer-sizes LIST sizes at which qt_floor, xcb_floor, dmenu, rofi and wine run (default: all)
#     --wm LIST         window manager modes, of: none openbox (default: "none openbox")
#     --runs N          measured runs per program and case (default 7)
#     --warmups N       unmeasured runs first (default 2)
#     --key CHARS       characters typed in the keystroke runs (default "m")
#     --key-sizes LIST  sizes at which the keystroke is timed (default: the largest size)
#     --key-at-once     type the keystroke as soon as the window is painted, not once start-up
#                       drawing has settled (what a user typing at once waits for)
#     --quiet-ms N      drawing counts as finished after N ms without damage (default 300)
#     --timeout-ms N    longest wait for one window or one redraw (default 30000)
#     --nice N          run the display, the window manager and the programs at this niceness
#     --out FILE        also write the table to FILE
#     --keep            keep the work directory (lists, raw results, program logs)
# Needs: Xvfb, openbox (for --wm openbox), xprop, dmenu, rofi, awk; wine64 for wine.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

launcher="" probe="" qt_floor="" xcb_floor="" show="" wine_exe="" peer_sizes="" key_at_once=0
programs="" sizes="100 100000 1000000" wm_modes="none openbox"
runs=7 warmups=2 key="m" key_sizes="" quiet_ms=300 timeout_ms=30000 niceness="" out="" keep=0
cycles=40

die() { echo "run.sh: $*" >&2; exit 1; }
while [ $# -gt 0 ]; do
  case "$1" in
    --launcher) launcher=$2; shift 2 ;;
    --probe) probe=$2; shift 2 ;;
    --qt-floor) qt_floor=$2; shift 2 ;;
    --xcb-floor) xcb_floor=$2; shift 2 ;;
    --peer-sizes) peer_sizes=$2; shift 2 ;;
    --key-at-once) key_at_once=1; shift ;;
    --show) show=$2; shift 2 ;;
    --wine-exe) wine_exe=$2; shift 2 ;;
    --cycles) cycles=$2; shift 2 ;;
    --programs) programs=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --wm) wm_modes=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --warmups) warmups=$2; shift 2 ;;
    --key) key=$2; shift 2 ;;
    --key-sizes) key_sizes=$2; shift 2 ;;
    --quiet-ms) quiet_ms=$2; shift 2 ;;
    --timeout-ms) timeout_ms=$2; shift 2 ;;
    --nice) niceness=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown option $1 (see --help)" ;;
  esac
done

# Newest existing file among the build directories of the work tree.
newest() {  # newest <path inside a build dir>
  ls -t "$repo"/build*/"$1" 2>/dev/null | head -n 1 || true
}
[ -n "$probe" ] || probe=$(newest bench/startup/startup_probe)
[ -n "$probe" ] && [ -x "$probe" ] || die "startup_probe not found: build the target startup_probe or pass --probe"
[ -n "$qt_floor" ] || qt_floor=$(dirname "$probe")/qt_floor
[ -n "$xcb_floor" ] || xcb_floor=$(dirname "$probe")/xcb_floor
[ -n "$peer_sizes" ] || peer_sizes=$sizes
[ -n "$launcher" ] || launcher=$(newest bin/dartlaunch)
[ -n "$show" ] || [ -z "$launcher" ] || show=$(dirname "$launcher")/dartlaunch-show
[ -n "$key_sizes" ] || key_sizes=$(printf '%s\n' $sizes | sort -n | tail -n 1)
[ -n "$wine_exe" ] || wine_exe=$(newest bin/dartlaunch.exe)
# Debian installs the 64-bit loader and server outside PATH.
wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver
[ -x "$wine" ] || wine=$(command -v wine64 || true)
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || true)

have() { command -v "$1" >/dev/null 2>&1; }
if [ -z "$programs" ]; then
  [ -n "$launcher" ] && [ -x "$launcher" ] && programs+=" dartlaunch"
  [ -x "$qt_floor" ] && programs+=" qt_floor"
  [ -x "$xcb_floor" ] && programs+=" xcb_floor"
  have dmenu && programs+=" dmenu"
  have rofi && programs+=" rofi"
  [ -n "$launcher" ] && [ -x "$launcher" ] && [ -x "$show" ] && programs+=" resident resident-touched resident-at-once resident-cold"
  [ -n "$wine_exe" ] && [ -f "$wine_exe" ] && [ -n "$wine" ] && [ -n "$wineserver" ] && programs+=" wine"
fi
for p in $programs; do
  case "$p" in
    dartlaunch) [ -n "$launcher" ] && [ -x "$launcher" ] || die "dartlaunch not found: pass --launcher" ;;
    qt_floor) [ -x "$qt_floor" ] || die "qt_floor not found: build the target qt_floor or pass --qt-floor" ;;
    xcb_floor) [ -x "$xcb_floor" ] || die "xcb_floor not found: build the target xcb_floor or pass --xcb-floor" ;;
    dmenu|rofi) have "$p" || die "$p is not installed" ;;
    resident|resident-touched|resident-at-once|resident-cold)
      [ -n "$launcher" ] && [ -x "$launcher" ] || die "dartlaunch not found: pass --launcher"
      [ -n "$show" ] && [ -x "$show" ] || die "dartlaunch-show not found: build it or pass --show" ;;
    wine)
      [ -n "$wine_exe" ] && [ -f "$wine_exe" ] || die "dartlaunch.exe not found: cross-build it or pass --wine-exe"
      [ -n "$wine" ] && [ -n "$wineserver" ] || die "wine64 and wineserver are needed for wine" ;;
    *) die "unknown program $p" ;;
  esac
done
[ -n "$programs" ] || die "nothing to run"
have Xvfb || die "Xvfb is not installed"
case " $wm_modes " in *" openbox "*) have openbox && have xprop || die "openbox and xprop are needed for --wm openbox" ;; esac

nice_cmd=()
[ -z "$niceness" ] || nice_cmd=(nice -n "$niceness")

work=$(mktemp -d /tmp/startup-bench.XXXXXX)
xvfb_pid="" wm_pid="" server_pid="" wineserver_pid="" wine_holder_pid="" wine_fifo_pid=""

# Ends a process we started, by its PID: TERM, then KILL after 3 s.
stop_pid() {  # stop_pid <pid>
  local pid=$1 i
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for i in $(seq 30); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
cleanup() {
  stop_pid "$server_pid"
  stop_wine
  stop_pid "$wm_pid"
  stop_pid "$xvfb_pid"
  if [ "$keep" = 1 ]; then echo "work directory kept: $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- the display --------------------------------------------------------------------------------
start_xvfb() {
  : > "$work/displayfd"
  "${nice_cmd[@]}" Xvfb -displayfd 3 -screen 0 1280x800x24 -dpi 96 -nolisten tcp -noreset \
    3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local i
  for i in $(seq 100); do
    if [ -s "$work/displayfd" ]; then
      export DISPLAY=":$(head -n 1 "$work/displayfd")"
      return 0
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$work/xvfb.log" >&2
  die "Xvfb did not start within 10 s"
}

start_wm() {
  "${nice_cmd[@]}" openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  local i
  for i in $(seq 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then return 0; fi
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$work/openbox.log" >&2
  die "openbox did not take the display within 10 s"
}

stop_wm() {
  stop_pid "$wm_pid"
  wm_pid=""
  # The manager's check window goes with it; wait until the root no longer names one.
  local i
  for i in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || return 0
    xprop -root -remove _NET_SUPPORTING_WM_CHECK 2>/dev/null || true
    sleep 0.1
  done
}

# --- entry lists --------------------------------------------------------------------------------
# Deterministic: names are two words out of 32 and the line number, values a path. About one
# name in 16 starts with "m", so the keystroke "m" leaves a long list of matches.
generate() {  # generate <lines>
  local n=$1
  awk -v n="$n" 'BEGIN {
    split("alpha bravo cedar delta ember falcon garnet harbor iris jasper kestrel lumen maple " \
          "mercury nectar onyx pepper quartz raven sierra tango umber violet walnut xenon yarrow " \
          "zephyr amber birch cobalt dune marble", w, " ");
    s = 12345;
    for (i = 1; i <= n; i++) {
      s = (s * 1103515245 + 12345) % 2147483648; a = int(s / 65536) % 32 + 1;
      s = (s * 1103515245 + 12345) % 2147483648; b = int(s / 65536) % 32 + 1;
      printf "%s-%s-%d=/srv/docs/%s/%s/file%d.txt\n", w[a], w[b], i, w[a], w[b], i;
    }
  }' > "$work/entries-$n.dat"
  cut -d= -f1 "$work/entries-$n.dat" > "$work/names-$n.txt"
}

# The launcher runs from a directory of its own with its settings file beside it; the copy (not
# a link) keeps /proc/self/exe, and so the settings file's place, inside that directory.
setup_launcher() {  # setup_launcher <lines>
  local dir="$work/dartlaunch-$1"
  mkdir -p "$dir"
  cp "$launcher" "$dir/dartlaunch"
  # dartlaunch-show starts the dartlaunch beside it.
  [ -z "$show" ] || [ ! -x "$show" ] || cp "$show" "$dir/dartlaunch-show"
}
write_launcher_settings() {  # write_launcher_settings <lines>
  cat > "$work/dartlaunch-$1/dartlaunch.ini" <<EOF
[Path]
app_path=true "%P"
dat_path=$work/entries-$1.dat
[Pos]
Width=400
Top=100
Left=100
[combo]
combo_down=1
downcount=8
EOF
}

# --- Wine -----------------------------------------------------------------------------------------
# dartlaunch.exe runs in a prefix of this run's own, under Wine's X11 driver on the display. The
# wine server is started persistent, and an idle cmd.exe (reading a FIFO that nothing writes)
# keeps the prefix's desktop process (explorer.exe) from ending about a second after the last
# program: every run finds Wine as it is in a session where a Wine program ran before, and pays
# for starting the program alone. The code page is Japanese (932), as for the Windows tests.
wine_vars=()
wine_env() {
  env "${wine_vars[@]}" "$@"
}

start_wine() {
  wine_vars=(WINEPREFIX="$work/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
             WINELOADER="$wine" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8)
  echo "making a Wine prefix (X11 driver) in $work/wine-prefix" >&2
  # The server runs in the prefix's directory, so that is made first; wineboot then fills it.
  mkdir -m 700 "$work/wine-prefix"
  # Started as plain commands (not through wine_env) so that $! is the server's and the holder's
  # PID: env, nice and Debian's wineserver script exec what they run.
  env "${wine_vars[@]}" "${nice_cmd[@]}" "$wineserver" --persistent --foreground >>"$work/wine.log" 2>&1 &
  wineserver_pid=$!
  wait_wineserver
  wine_env "${nice_cmd[@]}" "$wine" wineboot --init >>"$work/wine.log" 2>&1 \
    || die "wineboot --init failed (see $work/wine.log)"
  wine_env "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >>"$work/wine.log" 2>&1 \
    || die "reg add of the X11 driver failed (see $work/wine.log)"
  mkfifo "$work/wine-hold"
  sleep 1000000 > "$work/wine-hold" &
  wine_fifo_pid=$!
  env "${wine_vars[@]}" "${nice_cmd[@]}" "$wine" cmd.exe < "$work/wine-hold" >>"$work/wine.log" 2>&1 &
  wine_holder_pid=$!
  kill -0 "$wineserver_pid" 2>/dev/null || die "the wine server ended (see $work/wine.log)"
  # The prefix's first start keeps the server busy for a while after wineboot has returned.
  wait_idle "$wineserver_pid"
}

# The server names its directory under $TMPDIR (or /tmp) in the prefix's file "wineserver" and
# listens on a socket inside it. A Wine process started before the socket is there would start a
# server of its own, and the two would clash.
wine_server_dir() {
  local name
  name=$(cat "$work/wine-prefix/wineserver" 2>/dev/null) || return 0
  [ -z "$name" ] || echo "${TMPDIR:-/tmp}/$name"
}
wait_wineserver() {
  local i dir
  for i in $(seq 100); do
    dir=$(wine_server_dir)
    if [ -n "$dir" ] && compgen -G "$dir/server-*/socket" >/dev/null; then return 0; fi
    kill -0 "$wineserver_pid" 2>/dev/null || break
    sleep 0.1
  done
  die "the wine server did not start within 10 s (see $work/wine.log)"
}

# Ends the holder and the server by their PIDs; wineserver --kill then ends whatever else runs in
# this prefix (its desktop, services and device processes, a program the probe left behind).
stop_wine() {
  [ -n "$wineserver_pid" ] || return 0
  local dir
  dir=$(wine_server_dir)
  stop_pid "$wine_holder_pid"
  stop_pid "$wine_fifo_pid"
  wine_env "$wineserver" --kill >>"$work/wine.log" 2>&1 || true
  stop_pid "$wineserver_pid"
  [ -z "$dir" ] || rm -rf "$dir"
  wineserver_pid="" wine_holder_pid="" wine_fifo_pid=""
}

setup_wine() {  # setup_wine <lines>
  local dir="$work/wine-$1"
  mkdir -p "$dir"
  cp "$wine_exe" "$dir/dartlaunch.exe"
  # With dat_path empty the launcher reads dartlaunch.dat beside itself.
  ln -f "$work/entries-$1.dat" "$dir/dartlaunch.dat" 2>/dev/null || cp "$work/entries-$1.dat" "$dir/dartlaunch.dat"
}
write_wine_settings() {  # write_wine_settings <lines>
  printf '%s\r\n' '[Path]' 'app_path=cmd.exe /c exit "%P"' 'dat_path=' '[Pos]' 'Width=400' 'Top=100' \
    'Left=100' '[combo]' 'combo_down=1' 'downcount=8' > "$work/wine-$1/dartlaunch.ini"
}

# --- one run ------------------------------------------------------------------------------------
run_one() {  # run_one <wm> <lines> <program> <index>
  local wm=$1 n=$2 prog=$3 idx=$4 args=(--quiet-ms "$quiet_ms" --timeout-ms "$timeout_ms")
  local probe_env=()
  args+=(--log "$work/log-$prog-$n.txt")
  # The resident launcher's keystroke is timed on the window it had ready.
  case " $key_sizes " in
    *" $n "*) case "$prog" in resident-touched|resident-cold|xcb_floor) ;; *) args+=(--key "$key") ;; esac ;;
  esac
  [ "$key_at_once" = 0 ] || args+=(--key-at-once)
  local cmd=()
  case "$prog" in
    dartlaunch) write_launcher_settings "$n"; cmd=("$work/dartlaunch-$n/dartlaunch") ;;
    qt_floor) cmd=("$qt_floor" "$work/entries-$n.dat") ;;
    xcb_floor) cmd=("$xcb_floor") ;;
    # The probe's child becomes the Windows process (the loader execs Wine's preloader, which
    # loads the .exe), so the memory columns are that process's: the program with Wine's DLLs,
    # without the wine server and the desktop process. Its other top-level windows (the input
    # method's, the list popup made ahead) stay unmapped; --class passes over any other Wine
    # window all the same. The probe ends it by its PID: without a window manager Wine waits
    # up to two seconds for a closed window to be withdrawn. Wine's variables are the probe's
    # environment, so that the loader is the command the clock starts with.
    wine)
      write_wine_settings "$n"
      args+=(--class dartlaunch.exe)
      probe_env=(env "${wine_vars[@]}")
      cmd=("$wine" "$work/wine-$n/dartlaunch.exe") ;;
    dmenu) args+=(--stdin "$work/names-$n.txt"); cmd=(dmenu) ;;
    rofi) args+=(--stdin "$work/names-$n.txt"); cmd=(rofi -dmenu -sync) ;;
    resident|resident-touched|resident-at-once)
      # The client exits once the window is shown; the window and the memory are the
      # launcher's. Escape closes the window at the end, so that the next one is prepared; in
      # the resident rows the probe then times until the launcher's window thread has been
      # idle for the quiet period (ready_ms: the next window built). resident-at-once asks
      # right after the previous run's close (resident-touched's, which does not wait), while
      # the next window may still be under way.
      args+=(--client --close --memory-pid "$server_pid")
      [ "$prog" != resident ] || args+=(--ready-pid "$server_pid")
      [ "$prog" = resident-at-once ] || wait_idle "$server_pid"
      [ "$prog" != resident-touched ] || touch -m "$work/entries-$n.dat"
      cmd=("$work/dartlaunch-$n/dartlaunch-show") ;;
    resident-cold)
      # The client starts the launcher detached and exits once its window is up.
      write_launcher_settings "$n"
      args+=(--client)
      cmd=("$work/dartlaunch-$n/dartlaunch-show") ;;
  esac
  # The probe ends its program itself; the outer timeout is the last resort and sends the probe
  # alone a TERM, on which it kills the program by its PID.
  local limit=$(( (2 * timeout_ms + 10000) / 1000 )) line
  line=$(timeout --foreground -k 5 "$limit" "${probe_env[@]}" "${nice_cmd[@]}" "$probe" "${args[@]}" -- "${cmd[@]}" \
           2>>"$work/probe.log") || true
  [ -n "$line" ] || line="ok=0 why=probe_failed"
  [ "$prog" != resident-cold ] || end_cold_launcher "$line"
  printf '%s\t%s\t%s\t%s\t%s\n' "$wm" "$n" "$prog" "$idx" "$line" >> "$work/results.tsv"
  case "$line" in ok=1*) ;; *) echo "  $wm $n $prog run $idx failed: $line" >&2 ;; esac
}

# --- the resident launcher ----------------------------------------------------------------------
# Waits until a process has used no CPU time for 300 ms (its next window prepared), at most 60 s.
wait_idle() {  # wait_idle <pid>
  local pid=$1 last="" now still=0 i
  for i in $(seq 600); do
    now=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null) || return 0
    if [ "$now" = "$last" ]; then
      still=$((still + 1))
      [ "$still" -lt 3 ] || return 0
    else
      still=0
    fi
    last=$now
    sleep 0.1
  done
}

# A process this script did not start itself (the client's exec made it the launcher, the probe
# its parent): waits for it to end after --quit, then kills it by its PID.
wait_gone() {  # wait_gone <pid>
  local pid=$1 i
  for i in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

end_cold_launcher() {  # end_cold_launcher <probe line>
  # The launcher the client started detached (not the probe's child).
  local pid
  pid=$(pgrep -o -f -- "^$work/dartlaunch-$n/dartlaunch --resident" || true)
  "$work/dartlaunch-$n/dartlaunch-show" --quit >>"$work/probe.log" 2>&1 || true
  [ -z "$pid" ] || wait_gone "$pid"
}

start_server() {  # start_server <lines>
  local n=$1 i
  write_launcher_settings "$n"
  "${nice_cmd[@]}" "$work/dartlaunch-$n/dartlaunch" --resident --prepare >>"$work/log-server-$n.txt" 2>&1 &
  server_pid=$!
  for i in $(seq 100); do
    [ -S "$socket" ] && break
    kill -0 "$server_pid" 2>/dev/null || die "the resident launcher ended at start (see $work/log-server-$n.txt)"
    sleep 0.1
  done
  wait_idle "$server_pid"
}

stop_server() {
  [ -n "$server_pid" ] || return 0
  "$work/dartlaunch-$n/dartlaunch-show" --quit >>"$work/probe.log" 2>&1 || true
  local i
  for i in $(seq 50); do
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  stop_pid "$server_pid"
  server_pid=""
}

# After the measured runs, more show/hide cycles, then the launcher's memory as it stays.
steady_memory() {  # steady_memory <wm> <lines> <cycles done>
  local wm=$1 n=$2 done_cycles=$3 i
  for i in $(seq $((done_cycles + 1)) "$cycles"); do
    wait_idle "$server_pid"
    timeout --foreground -k 5 60 "${nice_cmd[@]}" "$probe" --quiet-ms 50 --timeout-ms "$timeout_ms" \
      --client --close --memory-pid "$server_pid" -- "$work/dartlaunch-$n/dartlaunch-show" \
      >/dev/null 2>>"$work/probe.log" || true
  done
  wait_idle "$server_pid"
  local rss hwm
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$server_pid/status")
  hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$server_pid/status")
  printf '%s\t%s\tresident-steady\t%s\tok=1 rss_kb=%s hwm_kb=%s\n' "$wm" "$n" "$cycles" "$rss" "$hwm" \
    >> "$work/results.tsv"
}

# --- the table ----------------------------------------------------------------------------------
table() {
  awk -F'\t' -v order="$programs" -v sizes="$sizes" -v wms="$wm_modes" -v warm="$warmups" -v cycles="$cycles" '
    function field(line, name,   re, m) {
      if (match(line, "(^| )" name "=[^ ]*")) { m = substr(line, RSTART, RLENGTH); sub(/^ /, "", m); sub(/^[^=]*=/, "", m); return m }
      return "-"
    }
    function add(key, v) { if (v != "-" && v != "") { cnt[key]++; val[key, cnt[key]] = v + 0 } }
    function stats(key,   n, i, j, t, a) {  # sets MED MIN MAX; returns count
      n = cnt[key] + 0; if (n == 0) return 0
      for (i = 1; i <= n; i++) a[i] = val[key, i]
      for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
      MIN = a[1]; MAX = a[n]; MED = (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
      return n
    }
    function cell(key, scale, fmt) {
      if (!stats(key)) return "–"
      return sprintf(fmt " (" fmt "–" fmt ")", MED / scale, MIN / scale, MAX / scale)
    }
    function med(key) { return stats(key) ? MED : -1 }
    # Wall-clock time until idle, then the CPU time of the window thread meanwhile (medians).
    function ready_cell(k) {
      if (!stats(k SUBSEP "ready")) return "–"
      return sprintf("%.1f (%.1f–%.1f), CPU %.1f, work %.1f", MED, MIN, MAX, med(k SUBSEP "readycpu"),
                     med(k SUBSEP "work"))
    }
    function ratio(a, b) { return (a > 0 && b > 0) ? sprintf("%.2f", a / b) : "–" }
    $3 == "resident-steady" {
      steady[$1 SUBSEP $2] = $5
      next
    }
    {
      if ($4 <= warm) next
      k = $1 SUBSEP $2 SUBSEP $3
      runs[k]++
      if (field($5, "ok") != "1") { fails[k]++ }
      add(k SUBSEP "paint", field($5, "paint_ms"))
      add(k SUBSEP "map", field($5, "map_ms"))
      add(k SUBSEP "mem", field($5, "hwm_kb"))
      add(k SUBSEP "key", field($5, "key_ms"))
      add(k SUBSEP "ready", field($5, "ready_ms"))
      add(k SUBSEP "readycpu", field($5, "ready_cpu_ms"))
      add(k SUBSEP "work", field($5, "work_ms"))
      if (field($5, "late_adopt") == "1") late[k]++
    }
    END {
      print "| WM | entries | program | on screen, ms | mapped, ms | peak memory, MB | keystroke, ms | next window ready, ms | ÷ dmenu: time / memory / key | failed |"
      print "|---|---:|---|---:|---:|---:|---:|---:|---:|---:|"
      nw = split(wms, W, " "); ns = split(sizes, S, " "); np = split(order, P, " ")
      for (wi = 1; wi <= nw; wi++) for (si = 1; si <= ns; si++) {
        d = W[wi] SUBSEP S[si] SUBSEP "dmenu"
        dp = med(d SUBSEP "paint"); dm = med(d SUBSEP "mem"); dk = med(d SUBSEP "key")
        for (pi = 1; pi <= np; pi++) {
          k = W[wi] SUBSEP S[si] SUBSEP P[pi]
          if (!(k in runs)) continue
          rel = "–"
          if (P[pi] != "dmenu" && dp > 0) {
            kp = med(k SUBSEP "key")
            rel = ratio(med(k SUBSEP "paint"), dp) " / " ratio(med(k SUBSEP "mem"), dm) " / " ratio(kp, dk)
          }
          printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %d/%d%s |\n", W[wi], S[si],
            P[pi] == "wine" ? "dartlaunch.exe (Wine)" : P[pi],
            cell(k SUBSEP "paint", 1, "%.1f"), cell(k SUBSEP "map", 1, "%.1f"),
            cell(k SUBSEP "mem", 1024, "%.0f"), cell(k SUBSEP "key", 1, "%.1f"),
            ready_cell(k), rel,
            fails[k] + 0, runs[k], late[k] ? sprintf(" (%d late)", late[k]) : ""
        }
      }
      header = 0
      for (wi = 1; wi <= nw; wi++) for (si = 1; si <= ns; si++) {
        k = W[wi] SUBSEP S[si]
        if (!(k in steady)) continue
        if (!header) {
          print ""
          print "| WM | entries | resident launcher after " cycles " show/hide cycles | VmRSS, MB | VmHWM, MB | ÷ dmenu peak: VmRSS / VmHWM |"
          print "|---|---:|---|---:|---:|---:|"
          header = 1
        }
        dm = med(k SUBSEP "dmenu" SUBSEP "mem")
        rss = field(steady[k], "rss_kb"); hwm = field(steady[k], "hwm_kb")
        printf "| %s | %s | dartlaunch --resident | %.0f | %.0f | %s / %s |\n", W[wi], S[si],
          rss / 1024, hwm / 1024, ratio(rss, dm), ratio(hwm, dm)
      }
    }' "$work/results.tsv"
}

# --- main ---------------------------------------------------------------------------------------
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=""  # the resident launcher's, once the display is known
: > "$work/results.tsv"

echo "generating entry lists: $sizes" >&2
for n in $sizes; do
  generate "$n"
  case " $programs " in *" dartlaunch "* | *" resident"*) setup_launcher "$n" ;; esac
  case " $programs " in *" wine "*) setup_wine "$n" ;; esac
done

start_xvfb
socket="$XDG_RUNTIME_DIR/dartlaunch-${DISPLAY//:/_}.socket"
case " $programs " in *" wine "*) start_wine ;; esac
echo "display $DISPLAY; programs:$programs; $runs runs after $warmups warm-ups" >&2
# The programs started afresh each time take turns first; then one resident launcher serves the
# runs of dartlaunch-show that find it running.
one_shot="" served=""
for prog in $programs; do
  case "$prog" in resident|resident-touched|resident-at-once) served+=" $prog" ;; *) one_shot+=" $prog" ;; esac
done
for wm in $wm_modes; do
  [ "$wm" = openbox ] && start_wm
  for n in $sizes; do
    echo "  wm=$wm entries=$n" >&2
    # Programs take turns within each repetition, so that drift in the machine's load falls on
    # all of them alike.
    for idx in $(seq $((warmups + runs))); do
      for prog in $one_shot; do
        case "$prog" in
          qt_floor|xcb_floor|dmenu|rofi|wine) case " $peer_sizes " in *" $n "*) ;; *) continue ;; esac ;;
        esac
        run_one "$wm" "$n" "$prog" "$idx"
      done
    done
    if [ -n "$served" ]; then
      start_server "$n"
      for idx in $(seq $((warmups + runs))); do
        for prog in $served; do run_one "$wm" "$n" "$prog" "$idx"; done
      done
      steady_memory "$wm" "$n" $(( (warmups + runs) * $(echo $served | wc -w) ))
      stop_server
    fi
  done
  [ "$wm" = openbox ] && stop_wm
done

{
  echo "Start-up benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo '?'),"
  echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), Xvfb 1280x800x24; $runs runs after $warmups warm-ups, medians (min–max)."
  echo "\"on screen\" runs from exec to the first drawing into the first top-level window; the keystroke (\"$key\") from the XTest key press to the last redraw$([ "$key_at_once" = 0 ] || echo ', typed as soon as the window was painted');"
  echo "\"next window ready\": from the resident window's close until the launcher's window thread was idle for ${quiet_ms} ms, and the CPU time that thread used meanwhile;"
  case " $programs " in *" wine "*)
    echo "dartlaunch.exe (Wine): $("$wine" --version), X11 driver, code page 932, wine server and desktop process kept running; its memory is the Windows process's (with Wine's DLLs)." ;;
  esac
  echo "\"late\": runs in which the window was mapped before the probe had adopted it, so that drawing before the adoption went unseen (see bench/startup/README.md)."
  echo
  table
} | tee ${out:+"$out"}
