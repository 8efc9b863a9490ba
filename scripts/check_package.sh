#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it the way a fresh
# machine would meet it: its file list and dependencies, the desktop entries
# (desktop-file-validate), the manual pages (man -l, without warnings), the
# installed programs' --version, and lintian without errors.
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
./usr/share/doc/dartlaunch/changelog.gz
./usr/share/doc/dartlaunch/copyright
./usr/share/icons/hicolor/scalable/apps/dartlaunch.svg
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

for page in "$root"/usr/share/man/man1/*.1.gz; do
  name=$(basename "$page" .1.gz)
  if ! text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$work/man.err"); then
    fail "man -l $name: $(cat "$work/man.err")"
  elif [ -s "$work/man.err" ]; then
    fail "man -l $name warns: $(cat "$work/man.err")"
  fi
  for section in NAME SYNOPSIS DESCRIPTION FILES ENVIRONMENT SETTINGS EXAMPLES; do
    grep -q "^$section" <<<"$text" || fail "$name(1) has no $section section"
  done
  grep -q 'DARTLAUNCH_CODEPAGE' <<<"$text" || fail "$name(1) does not name DARTLAUNCH_CODEPAGE"
  grep -q "$version" <<<"$text" || fail "$name(1) does not carry version $version"
done

for program in dartlaunch dartlaunchopt; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --version 2>&1) || fail "$program --version failed: $out"
  [ "$out" = "$program $version" ] || fail "$program --version printed '$out'"
done

lintian --no-cfg --fail-on error "$deb" >"$work/lintian.txt" 2>&1 || fail "lintian reports errors"
grep -v 'running with root privileges' "$work/lintian.txt" || true

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package checks passed"
