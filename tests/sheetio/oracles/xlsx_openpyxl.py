#!/usr/bin/python3
# Independent reader for the workbook writer tests: prints what openpyxl sees in an .xlsx file
# as JSON, in the same shape as xls_xlrd.py.
# Usage: xlsx_openpyxl.py FILE
import json
import re
import sys

import openpyxl
import openpyxl.reader.excel
from openpyxl.cell.text import Text
from openpyxl.utils import column_index_from_string
from openpyxl.xml.constants import SHEET_MAIN_NS
from openpyxl.xml.functions import iterparse

ESCAPE = re.compile("_x([0-9A-Fa-f]{4})_")


def read_string_table(xml_source):
    """Shared strings with every _xHHHH_ escape decoded, as Excel reads them (openpyxl 3.0
    decodes only _x005F_)."""
    strings = []
    for _, node in iterparse(xml_source):
        if node.tag == "{%s}si" % SHEET_MAIN_NS:
            strings.append(ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), Text.from_tree(node).content))
            node.clear()
    return strings


openpyxl.reader.excel.read_string_table = read_string_table


def line(side):
    return side.style if side is not None and side.style else "none"


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    sheets = []
    for ws in book.worksheets:
        cells = []
        # Only the cells the file holds, not the whole used rectangle.
        for _, cell in sorted(ws._cells.items()):
            if cell.value is None and not cell.has_style:
                continue
            if cell.value is None:
                kind, value = "blank", ""
            elif isinstance(cell.value, str):
                kind, value = "text", cell.value
            elif isinstance(cell.value, (int, float)) and not isinstance(cell.value, bool):
                kind, value = "number", cell.value
            else:
                kind, value = "other", str(cell.value)
            a = cell.alignment
            b = cell.border
            cells.append({
                "r": cell.row - 1, "c": cell.column - 1, "type": kind, "value": value,
                "font": {"name": cell.font.name, "size": float(cell.font.sz), "bold": bool(cell.font.b)},
                "h": a.horizontal or "general", "v": a.vertical or "bottom", "wrap": bool(a.wrap_text),
                "borders": {"left": line(b.left), "right": line(b.right), "top": line(b.top),
                            "bottom": line(b.bottom)},
            })
        rows = {str(r - 1): {"points": float(d.height), "custom": bool(d.customHeight)}
                for r, d in ws.row_dimensions.items() if d.height is not None}
        # The stored width counts 7-pixel digits with the 5-pixel padding included.
        cols = {}
        for key, d in ws.column_dimensions.items():
            if d.width is None or not d.customWidth:
                continue
            first = d.min or column_index_from_string(key)
            last = d.max or first
            for c in range(first, last + 1):
                cols[str(c - 1)] = int(d.width * 7 + 0.5)
        merges = [[m.min_row - 1, m.min_col - 1, m.max_row - 1, m.max_col - 1] for m in ws.merged_cells.ranges]
        sheets.append({"name": ws.title, "cells": cells, "rows": rows, "cols": cols, "merges": merges})
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=True)


main()
