#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it the way a fresh
# machine would meet it: its file list and dependencies, the desktop entries
# (desktop-file-validate), the manual pages (man -l, without warnings, one for
# each program), the sample entry list, the installed programs' --help and
# --version, and lintian without a single tag, informational and pedantic ones
# included (hardening, stripping, manual pages, documentation).
#   scripts/check_package.sh <build-dir>
set -euo pipefail
build=${1:?usage: $0 <build-dir>}
build=$(cd "$build" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/dartlaunch-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate man lintian; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/dev.sh installs it)" >&2; exit 1; }
done

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack" >&2
  exit 1
fi
debs=("$work"/package/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one .deb, found: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
echo "package: $(basename "$deb") (version $version)"

# What a user gets, and nothing else (no tests, no benchmarks).
expected="./usr/bin/dartlaunch
./usr/bin/dartlaunch-show
./usr/bin/dartlaunchopt
./usr/share/applications/dartlaunch.desktop
./usr/share/applications/dartlaunchopt.desktop
./usr/share/dartlaunch/dartlaunch-resident.desktop
./usr/share/dartlaunch/dartlaunch.dat
./usr/share/dartlaunch/dartlaunch.ini
./usr/share/doc/dartlaunch/README.md.gz
./usr/share/doc/dartlaunch/changelog.gz
./usr/share/doc/dartlaunch/copyright
./usr/share/icons/hicolor/scalable/apps/dartlaunch.svg
./usr/share/man/man1/dartlaunch-show.1.gz
./usr/share/man/man1/dartlaunch.1.gz
./usr/share/man/man1/dartlaunchopt.1.gz"
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
if [ "$actual" != "$expected" ]; then
  fail "file list differs (- expected, + in the package):"
  diff <(echo "$expected") <(echo "$actual") >&2 || true
fi

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version $(dpkg-deb -f "$deb" Version), project $version"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in xdg-utils libqt6widgets6 libc6; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
for entry in "$root"/usr/share/applications/*.desktop; do
  report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate $(basename "$entry"): $report"
  [ -z "$report" ] || echo "desktop-file-validate $(basename "$entry"): $report"
  program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$root/usr/bin/$program" ] || fail "$(basename "$entry") starts $program, which the package lacks"
done
grep -q '^Keywords=' "$root/usr/share/applications/dartlaunch.desktop" || fail "the launcher's entry has no Keywords"

# Every program has its page; the two that read the settings file describe it.
for program in "$root"/usr/bin/*; do
  name=$(basename "$program")
  page="$root/usr/share/man/man1/$name.1.gz"
  [ -f "$page" ] || { fail "$name has no manual page"; continue; }
  if ! text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$work/man.err"); then
    fail "man -l $name: $(cat "$work/man.err")"
  elif [ -s "$work/man.err" ]; then
    fail "man -l $name warns: $(cat "$work/man.err")"
  fi
  sections=(NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES "SEE ALSO")
  [ "$name" = dartlaunch-show ] || sections+=(SETTINGS)
  for section in "${sections[@]}"; do
    grep -q "^$section\$" <<<"$text" || fail "$name(1) has no $section section"
  done
  [ "$name" = dartlaunch-show ] || grep -q 'DARTLAUNCH_CODEPAGE' <<<"$text" || fail "$name(1) does not name DARTLAUNCH_CODEPAGE"
  grep -q "$version" <<<"$text" || fail "$name(1) does not carry version $version"
  # A program that fails to open a display ends with status 1: said so in
  # the EXIT STATUS section of the two windowed programs.
  exit_status=$(sed -n '/^EXIT STATUS$/,/^[A-Z]/p' <<<"$text")
  [ "$name" = dartlaunch-show ] || grep -qE '^ +1 +No display' <<<"$exit_status" \
    || fail "$name(1) has no exit status for no display: $exit_status"
  for see in $(grep -o '[a-z-]*([0-9])' <<<"$(sed -n '/^SEE ALSO$/,$p' <<<"$text")" | sed 's/(1)$//'); do
    [[ $see != dartlaunch* ]] || [ -f "$root/usr/share/man/man1/$see.1.gz" ] || fail "$name(1) refers to $see(1), which the package lacks"
  done
done
launcher_page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$root/usr/share/man/man1/dartlaunch.1.gz" 2>/dev/null)
for said in '--resident' '--prepare' '/usr/share/dartlaunch/dartlaunch-resident.desktop' 'dartlaunch-show(1)'; do
  grep -qF -- "$said" <<<"$launcher_page" || fail "dartlaunch(1) does not mention $said"
done

# The sample entry list holds what is true on every machine: absolute paths
# that exist, none in a user's home (that of the build machine's user least).
while IFS= read -r line; do
  value=${line#*=}
  case "$value" in
    /root|/root/*|/home/?*|"$HOME"|"$HOME"/*) fail "sample entry '$line' lies in a user's home" ;;
    /*) [ -e "$value" ] || fail "sample entry '$line' names nothing on this machine" ;;
    *) fail "sample entry '$line' is not an absolute path" ;;
  esac
done <"$root/usr/share/dartlaunch/dartlaunch.dat"

# --help and --version answer without a display, and nothing else: without a
# resident launcher, dartlaunch-show would otherwise start one.
runtime="$work/runtime"
mkdir -m 0700 "$runtime"
for program in "$root"/usr/bin/*; do
  name=$(basename "$program")
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" HOME="$work" "$program" --version 2>&1) \
    || fail "$name --version failed: $out"
  [ "$out" = "$name $version" ] || fail "$name --version printed '$out'"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" HOME="$work" "$program" --help 2>&1) \
    || fail "$name --help failed: $out"
  [[ $out == "Usage: $name "* && $out == *"See $name(1)." ]] || fail "$name --help printed '$out'"
done

# Not a single tag, informational, pedantic and experimental ones included
# (--info: each with its explanation).
lintian --no-cfg --display-info --pedantic --display-experimental --info \
  --fail-on error,warning,info,pedantic "$deb" >"$work/lintian.txt" 2>&1 \
  || fail "lintian exits with status $?"
grep -v 'running with root privileges' "$work/lintian.txt" >"$work/lintian-tags.txt" || true
if [ -s "$work/lintian-tags.txt" ]; then
  fail "lintian --pedantic --info reports:"
  cat "$work/lintian-tags.txt" >&2
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package checks passed"
