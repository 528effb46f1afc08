#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run command need, only those missing.
# Usage: scripts/deps.sh [build|package|test]   (package adds what builds the Debian package; test adds
# that, the servers and independent readers the tests use, and the package's validators)
set -euo pipefail
mode=${1:-build}

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl1-mesa-dev libqt6sql6-sqlite libqt6sql6-psql
  qt6-charts-dev libqt6opengl6-dev # the chart view (Debian's charts package misses its OpenGL dependency)
  libgsf-1-dev libquazip1-qt6-dev libsodium-dev
  fonts-wqy-microhei # Chinese text of the desktop program and its offscreen tests
  qt6-translations-l10n # Qt's own dialog texts (file dialog, edit menus) in Chinese
)
if [[ $mode == package || $mode == test ]]; then
  packages+=(dpkg-dev) # dpkg-shlibdeps: the package's Depends from the libraries it links
fi
if [[ $mode == test ]]; then
  packages+=(
    desktop-file-utils appstream lintian shared-mime-info # the package's files and the package itself
    libgtest-dev libgmock-dev libbenchmark-dev
    clang-format # the form of the sources, checked by the test command
    postgresql
    python3-xlrd python3-openpyxl libspreadsheet-parseexcel-perl
    libreoffice-calc-nogui poppler-utils # print layout of the workbooks (PDF conversion), the report's pages and text
  )
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) == 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
