#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine (run as root): installs what is
# missing, configures and builds, then does what the first argument asks.
#   run        start the launcher on the bundled sample settings and entry list
#   test       build and run every test: the native build in build/, then the
#              Windows cross build in build-win/ with its tests under Wine
#   windows    only the Windows cross build and its tests under Wine
#   windows-zip  the Windows programs cross-built in build-win/ and packed into
#              the portable zip build-win/package/dartlaunch-<version>-windows-x64.zip
#   sanitize   build the tests with AddressSanitizer and UBSan in build-asan/ and run them
#   bench      build in Release and run the benchmarks
#   package    build the programs in Release and make the Debian package in build-package/package/
set -euo pipefail
cd "$(dirname "$0")/.."

action=${1:-}
case "$action" in
  run|test|windows|windows-zip|sanitize|bench|package) ;;
  *) echo "usage: $0 run|test|windows|windows-zip|sanitize|bench|package" >&2; exit 2 ;;
esac

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk fonts-dejavu-core
  xvfb xauth openbox fluxbox xdotool x11-utils x11-xserver-utils wmctrl imagemagick python3
  suckless-tools rofi libxcb1-dev libxcb-xtest0-dev libxcb-damage0-dev
  libxkbcommon-dev xkb-data x11-xkb-utils
  fcitx5 fcitx5-anthy fcitx5-frontend-qt6 dbus weston xwayland qt6-wayland
  at-spi2-core python3-pyatspi
  xdg-utils dpkg-dev lintian desktop-file-utils man-db gzip
  g++-mingw-w64-x86-64-posix googletest wine wine64 locales
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi

# Wine takes its ANSI code page from the Unix locale: the Windows tests run
# under ja_JP.UTF-8 (code page 932) and en_US.UTF-8 (1252).
for locale in ja_JP.UTF-8 en_US.UTF-8; do
  if ! locale -a 2>/dev/null | grep -qix "${locale/UTF-8/utf8}"; then
    grep -qx "$locale UTF-8" /etc/locale.gen 2>/dev/null || echo "$locale UTF-8" >> /etc/locale.gen
    need_locale_gen=1
  fi
done
if [ -n "${need_locale_gen:-}" ]; then locale-gen >/dev/null; fi

jobs=$(nproc 2>/dev/null || echo 2)
build() {  # build <dir> [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

case "$action" in
  run)
    build build
    exec ./build/bin/dartlaunch
    ;;
  test|windows)
    if [ "$action" = test ]; then
      build build
      ctest --test-dir build --output-on-failure -j"$jobs"
    fi
    # The core and its tests cross-built for Windows (no Qt), run under Wine.
    build build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DDARTLAUNCH_GUI=OFF -DDARTLAUNCH_BUILD_BENCH=OFF
    ctest --test-dir build-win --output-on-failure -j"$jobs"
    ;;
  windows-zip)
    # Only what the zip holds is built: the programs and the sample files.
    cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DDARTLAUNCH_GUI=OFF -DDARTLAUNCH_BUILD_BENCH=OFF >/dev/null
    cmake --build build-win -j"$jobs" --target dartlaunch_windows_zip_files
    (cd build-win && cpack -G ZIP -B package)
    ls build-win/package/*.zip
    ;;
  sanitize)
    build build-asan -DCMAKE_BUILD_TYPE=Debug -DDARTLAUNCH_SANITIZE=address,undefined -DDARTLAUNCH_BUILD_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp \
      ctest --test-dir build-asan --output-on-failure -j"$jobs"
    ;;
  bench)
    build build-release -DCMAKE_BUILD_TYPE=Release
    for b in build-release/bench/*_bench; do [ -x "$b" ] && "$b"; done
    ;;
  package)
    # Only what the package holds is built: everything the install rules
    # take from the build tree (cmake/install.cmake), no tests.
    cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DDARTLAUNCH_BUILD_BENCH=OFF >/dev/null
    cmake --build build-package -j"$jobs" --target dartlaunch_install_files
    (cd build-package && cpack -G DEB -B package)
    ls build-package/package/*.deb
    ;;
esac
