#!/usr/bin/env bash
# The run command: installs what is missing, builds, and divides the sample grade in examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEB_BUILD_BENCH=OFF -DZEB_BUILD_TESTS=OFF >/dev/null
cmake --build build-run -j "$(nproc)" --target zeb
mkdir -p out
build-run/src/cli/zeb divide examples/grade.csv --classes 8 --seed 2026 --report out/report.json "$@"
echo "报告: out/report.json"
