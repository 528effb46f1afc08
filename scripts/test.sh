#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs the whole suite under CTest,
# then builds everything again under AddressSanitizer + UBSan and runs the tests (widget tests included).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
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

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEB_SANITIZE=ON -DZEB_BUILD_BENCH=OFF -DZEB_BUILD_GUI=ON >/dev/null
cmake --build build-asan -j "$jobs"
# The widget tests run on the offscreen platform, which leaves no leak of Qt's or fontconfig's to
# suppress.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
