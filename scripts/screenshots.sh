#!/usr/bin/env bash
# Builds the desktop program's widgets and writes a picture of every window it has so far into
# docs/screenshots/, shown as real windows on a virtual X display (xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
if ! command -v xvfb-run >/dev/null; then
  sudo_cmd=()
  [[ $(id -u) == 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends xvfb xauth
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
shots=(gui_shell_shots gui_shell_startupshots gui_shell_mainshots gui_shell_firsthourshots gui_shell_insttabshots gui_shell_taskfileshots gui_pronunciation_shots gui_import_fnmruleshots gui_pronunciation_usualreadingsshots gui_import_importfieldsshots gui_import_bannamesshots gui_import_xmtableshots gui_results_exchangeshots gui_results_rostershots gui_results_chartshots gui_results_resultshots gui_results_reportshots gui_balancing_shots gui_sans_shots gui_shell_manyclassesshots)
cmake --build build -j "$(nproc)" --target "${shots[@]}"
out=docs/screenshots
mkdir -p "$out"
for program in "${shots[@]}"; do
  screen=1280x800x24
  # The main window at the school screen's 1366×768 and at 1920×1080 needs the larger screen.
  [[ $program == gui_shell_manyclassesshots ]] && screen=1920x1080x24
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 $screen" "build/tests/gui/$program" "$out"
done
ls "$out"
