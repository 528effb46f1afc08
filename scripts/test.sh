#!/usr/bin/env bash
# The test command: installs what is missing, checks the form of the sources, builds, and runs the
# whole suite under CTest, then builds the tests again under AddressSanitizer + UBSan and runs them
# (widget tests included).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
scripts/checkformat.sh

jobs=$(nproc)
# configure DIR OPTION...: makes the build folder once and reuses it on later runs (the build itself
# re-runs CMake when a CMakeLists.txt changes); it is made again only when the options differ.
configure() {
  local dir=$1
  shift
  if [[ -f $dir/build.ninja && $(cat "$dir/zeb-options" 2>/dev/null) == "$*" ]]; then
    return
  fi
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  echo "$*" >"$dir/zeb-options"
}

configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

# A throwaway PostgreSQL on loopback for the storage tests; stopped again on every exit path.
source scripts/pg.sh
pg_start
trap pg_stop EXIT

export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$jobs"

# The Debian package, made from the build above (no further build) and checked unpacked in a
# temporary folder: validators, a division with its zeb, its ZebClient to the first window, lintian.
scripts/package_check.sh "$(scripts/package.sh build)"

configure build-asan -DCMAKE_BUILD_TYPE=Debug -DZEB_SANITIZE=ON -DZEB_BUILD_BENCH=OFF -DZEB_BUILD_GUI=ON
cmake --build build-asan -j "$jobs"
# The widget tests run on the offscreen platform, which leaves no leak of Qt's or fontconfig's to
# suppress.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
