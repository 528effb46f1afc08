#!/usr/bin/env bash
# Fails when a file of src/ other than the platform files (src/cli/console.cpp for the console,
# src/core/common/systemmemory.cpp for the memory a run may have) includes a header of one system
# only (POSIX: unistd.h, termios.h, fcntl.h, sys/…, …; Windows: windows.h, io.h, …), so that the
# program keeps building on Linux and Windows alike.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd|termios|fcntl|pwd|grp|dirent|dlfcn|poll|pthread|spawn|sys/[^>]*|arpa/[^>]*|netinet/[^>]*|windows|winsock2|io|direct|conio)\.h>'
found=$(grep -rnE "$pattern" src --include='*.cpp' --include='*.h' | grep -vE '^src/(cli/console|core/common/systemmemory)\.cpp:' || true)
if [[ -n $found ]]; then
  echo "System-specific headers outside the platform files (use Qt or the console functions):" >&2
  echo "$found" >&2
  exit 1
fi
echo "no system-specific header outside the platform files"
