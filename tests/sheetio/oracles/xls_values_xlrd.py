#!/usr/bin/python3
# Independent reader for the .xls reader tests: prints the cell values xlrd reads from a file
# (a compound file or a bare BIFF stream) as JSON, one list per row: text as text, numbers as
# numbers, TRUE/FALSE and error values as the texts Excel shows, empty cells as null.
# Usage: xls_values_xlrd.py FILE
import json
import sys

import xlrd


def value(cell):
    if cell.ctype == xlrd.XL_CELL_BOOLEAN:
        return "TRUE" if cell.value else "FALSE"
    if cell.ctype == xlrd.XL_CELL_ERROR:
        return xlrd.error_text_from_code.get(cell.value, "#N/A")
    if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
        return None
    return cell.value


book = xlrd.open_workbook(sys.argv[1], ragged_rows=True, logfile=sys.stderr)
json.dump({"sheets": [{"name": s.name, "rows": [[value(s.cell(r, c)) for c in range(s.row_len(r))]
                                                  for r in range(s.nrows)]} for s in book.sheets()]},
          sys.stdout, ensure_ascii=True)
