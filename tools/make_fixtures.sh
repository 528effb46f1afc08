#!/usr/bin/env bash
# Generates the workbook reader fixtures in tests/data with writers independent of ours, once;
# the results are committed so that the build and CI need none of these writers.
#   LibreOffice (apt-get install -y --no-install-recommends libreoffice-calc-nogui; not a build
#   dependency), Perl's Spreadsheet::WriteExcel and OLE::Storage_Lite (libspreadsheet-writeexcel-perl),
#   /usr/bin/python3 for the zip bomb, with python3-openpyxl for the formula fixtures.
set -euo pipefail
cd "$(dirname "$0")/.."
src=tools/fixtures
out=tests/data/sheetio
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# LibreOffice wants a writable profile folder.
export HOME="$work/home"
mkdir -p "$HOME"
lo() { soffice --headless --norestore --convert-to "$1" --outdir "$work" "$2" >/dev/null 2>&1; }

lo 'xls:MS Excel 97' "$src/students.fods"
lo 'xlsx:Calc MS Excel 2007 XML' "$src/students.fods"
cp "$work/students.xls" "$out/libreoffice.xls"
cp "$work/students.xlsx" "$out/libreoffice.xlsx"

# From CSV (UTF-8, column types guessed by LibreOffice).
infilter='--infilter=CSV:44,34,76,1'
soffice --headless --norestore "$infilter" --convert-to 'xls:MS Excel 97' --outdir "$work" "$src/students.csv" >/dev/null 2>&1
soffice --headless --norestore "$infilter" --convert-to 'xlsx:Calc MS Excel 2007 XML' --outdir "$work" "$src/students.csv" >/dev/null 2>&1
cp "$work/students.xls" "$out/libreoffice-csv.xls"
cp "$work/students.xlsx" "$out/libreoffice-csv.xlsx"

perl "$src/writeexcel_fixture.pl" "$out"

# Formulas saved without their results (openpyxl, python3-openpyxl), also as .xlsm.
/usr/bin/python3 "$src/formula_fixtures.py" "$out"

# A zip bomb: one worksheet part of 129 MiB of spaces inside a cell, some 130 KB packed.
/usr/bin/python3 - "$out/zipbomb.xlsx" <<'PY'
import sys, zipfile
ns = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    z.writestr('_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               f'<Relationship Id="rId1" Type="{rel}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    z.writestr('xl/workbook.xml', f'<workbook xmlns="{ns}" xmlns:r="{rel}"><sheets>'
               '<sheet name="a" sheetId="1" r:id="rId1"/></sheets></workbook>')
    z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               f'<Relationship Id="rId1" Type="{rel}/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
    with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:
        f.write(f'<worksheet xmlns="{ns}"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>'.encode())
        block = b' ' * (1 << 20)
        for _ in range(129):
            f.write(block)
        f.write(b'</t></is></c></row></sheetData></worksheet>')
PY
ls -l "$out"
