#!/usr/bin/env bash
# Builds the libFuzzer targets of the workbook readers, the import, task files and published results
# (what zeb verify reads) with clang and runs each for a while.
# Usage: tools/fuzz.sh [seconds per target, default 180] [target…]
# Not part of CI. Findings (crash-*, leak-*, timeout-*, oom-*) land in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-180}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(csv_fuzz xlsx_fuzz xlsxparts_fuzz xls_fuzz xlsstream_fuzz import_fuzz taskfile_fuzz verify_fuzz)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEB_FUZZ=ON \
  -DZEB_BUILD_TESTS=OFF -DZEB_BUILD_BENCH=OFF -DZEB_BUILD_GUI=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]}"

data=tests/data/sheetio
mkdir -p build-fuzz/findings
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  mkdir -p "$corpus"
  seeds=()
  case $t in
    csv_fuzz) seeds=(tools/fixtures/students.csv) ;;
    xlsx_fuzz) seeds=("$data/libreoffice.xlsx" "$data/libreoffice-csv.xlsx" "$data/openpyxl-formulas.xlsm" "$data/zero-formulas.xlsx") ;;
    xlsxparts_fuzz)
      tmp=$(mktemp -d)
      (cd "$tmp" && unzip -q -o "$OLDPWD/$data/libreoffice.xlsx")
      find "$tmp" -name '*.xml' -o -name '*.rels' | while read -r f; do cp "$f" "$corpus/$(basename "$f").seed"; done
      rm -rf "$tmp" ;;
    xls_fuzz) seeds=("$data/libreoffice.xls" "$data/libreoffice-csv.xls" "$data/biff5-book.xls") ;;
    import_fuzz) seeds=(tools/fixtures/students.csv "$data/libreoffice.xlsx" "$data/libreoffice.xls" "$data/openpyxl-formulas.xlsx") ;;
    taskfile_fuzz) seeds=(tests/data/taskfile/small-format1.zebtask tests/data/taskfile/small-format2.zebtask) ;;
    # A report, a settings line and the two sheets' text, each after the byte that picks the reader.
    verify_fuzz) seeds=(tests/data/verify/*.seed) ;;
    xlsstream_fuzz)
      # The bare workbook streams, taken out of their compound files.
      for f in libreoffice.xls libreoffice-csv.xls; do
        /usr/bin/perl -MOLE::Storage_Lite -e '
          my $r = OLE::Storage_Lite->new($ARGV[0])->getPpsTree(1);
          for (@{$r->{Child}}) { print $_->{Data} if OLE::Storage_Lite::Ucs2Asc($_->{Name}) eq "Workbook" }' \
          "$data/$f" > "$corpus/$f.stream"
      done ;;
  esac
  for s in "${seeds[@]}"; do cp "$s" "$corpus/"; done
  echo "== $t for ${seconds}s"
  (cd build-fuzz/findings && LSAN_OPTIONS="suppressions=$PWD/../../tests/fuzz/lsan.supp" \
     ASAN_OPTIONS=fast_unwind_on_malloc=0 QT_LOGGING_RULES='*.warning=false' "../tests/fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=2048 \
     -timeout=10 -max_len=65536 -print_final_stats=1 "../corpus/$t" 2>&1 | tail -25) || true
done
ls -l build-fuzz/findings
