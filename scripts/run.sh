#!/usr/bin/env bash
# The run command: installs what is missing, builds, creates the embedded database when needed,
# divides the sample grade workbook in examples/ and writes the result workbook.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEB_BUILD_BENCH=OFF -DZEB_BUILD_TESTS=OFF >/dev/null
cmake --build build-run -j "$(nproc)" --target zeb
zeb=build-run/src/cli/zeb
mkdir -p out
"$zeb" db init
"$zeb" divide examples/grade.xls --classes 8 --seed 2026 --report out/report.json --output out/分班结果.xls "$@"
echo "报告: out/report.json  结果工作簿: out/分班结果.xls"
