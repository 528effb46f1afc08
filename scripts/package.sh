#!/usr/bin/env bash
# The package command: builds the Debian package zebclient_<version>_amd64.deb.
# Usage: scripts/package.sh [BUILD_DIR]
#   without BUILD_DIR: a release build of the two programs in build-package/ (the preset "package":
#   no tests, no benchmarks);
#   with it: packages that existing build as it is configured (the test command passes its own build).
# Prints the path of the package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package
dir=${1:-}
if [[ -z $dir ]]; then
  dir=build-package
  cmake --preset package >/dev/null
fi
cmake --build "$dir" -j "$(nproc)" >/dev/null
# Only the programs and their files go into the package, whatever else the build holds.
(cd "$dir" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
deb="$dir/zebclient_${version}_$(dpkg --print-architecture).deb"
[[ -f $deb ]] || { echo "no package $deb" >&2; exit 1; }
echo "$deb"
