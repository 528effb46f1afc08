#!/usr/bin/env bash
# Checks that the C++ sources are in the form of .clang-format (the test command runs it).
# Usage: scripts/checkformat.sh [--fix] [BASE]   with a commit BASE, only the files changed since it;
#        with --fix, puts them in that form instead (cmake --build build --target format).
# The form is that of Debian 12's clang-format (14), which scripts/deps.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
if [[ ${1:-} == --fix ]]; then
  fix=1
  shift
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  if (($#)); then
    mapfile -t files < <(git diff --name-only --diff-filter=d "$1" -- '*.cpp' '*.h')
  else
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
  fi
else
  mapfile -t files < <(find src tests bench -name '*.cpp' -o -name '*.h')
fi
((${#files[@]})) || exit 0
if ((fix)); then
  exec clang-format -i "${files[@]}"
fi
if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "Sources not in the form of .clang-format: cmake --build build --target format" >&2
  exit 1
fi
