#!/usr/bin/env bash
# The run command: installs what is missing and builds. With a display (X11 or Wayland) it starts the
# desktop program ZebClient on the embedded database (the first start on an empty database asks for
# the first account). Without a display, or with --cli, it creates the embedded database when needed,
# divides the sample grade workbook in examples/ on the command line and writes the result workbook.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake --preset run >/dev/null # build-run/: Release, no tests, no benchmarks

cli=0
if [[ ${1:-} == --cli ]]; then
  cli=1
  shift
elif [[ -z ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
  cli=1
  echo "没有可用的图形显示（DISPLAY/WAYLAND_DISPLAY 未设置），改为用命令行程序 zeb 对示例名单分班。"
fi

if ((cli == 0)); then
  cmake --build build-run -j "$(nproc)" --target ZebClient
  echo "启动 ZebClient（示例名单：examples/grade.xls）"
  exec build-run/src/app/ZebClient "$@"
fi

cmake --build build-run -j "$(nproc)" --target zeb
zeb=build-run/src/cli/zeb
mkdir -p out
"$zeb" db init
"$zeb" divide examples/grade.xls --classes 8 --seed 2026 --report out/report.json --output out/分班结果.xls "$@"
echo "报告: out/report.json  结果工作簿: out/分班结果.xls"
