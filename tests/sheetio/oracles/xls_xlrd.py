#!/usr/bin/python3
# Independent reader for the workbook writer tests: prints what xlrd sees in an .xls file as
# JSON (values, fonts, alignment, borders, merges, row heights, column widths in pixels).
# Usage: xls_xlrd.py FILE
import json
import sys

import xlrd

LINES = {0: "none", 1: "thin", 2: "medium"}
HALIGN = {0: "general", 1: "left", 2: "center", 3: "right"}
VALIGN = {0: "top", 1: "center", 2: "bottom"}


def style(book, xf_index):
    xf = book.xf_list[xf_index]
    font = book.font_list[xf.font_index]
    b = xf.border
    return {
        "font": {"name": font.name, "size": font.height / 20.0,
                 "bold": bool(font.bold), "weight": font.weight},
        "h": HALIGN.get(xf.alignment.hor_align, str(xf.alignment.hor_align)),
        "v": VALIGN.get(xf.alignment.vert_align, str(xf.alignment.vert_align)),
        "wrap": bool(xf.alignment.text_wrapped),
        "borders": {"left": LINES.get(b.left_line_style, str(b.left_line_style)),
                    "right": LINES.get(b.right_line_style, str(b.right_line_style)),
                    "top": LINES.get(b.top_line_style, str(b.top_line_style)),
                    "bottom": LINES.get(b.bottom_line_style, str(b.bottom_line_style))},
    }


def main():
    # Ragged rows keep a sheet with one far cell from being padded to a full rectangle.
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True, ragged_rows=True, logfile=sys.stderr)
    sheets = []
    for sheet in book.sheets():
        cells = []
        for r in range(sheet.nrows):
            for c in range(sheet.row_len(r)):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                kind = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
                        xlrd.XL_CELL_BLANK: "blank"}.get(cell.ctype, "other%d" % cell.ctype)
                entry = {"r": r, "c": c, "type": kind, "value": cell.value}
                entry.update(style(book, cell.xf_index))
                cells.append(entry)
        rows = {str(r): {"points": info.height / 20.0, "custom": bool(info.height_mismatch)}
                for r, info in sheet.rowinfo_map.items()}
        # Excel draws a column round(raw * 7 / 256) pixels wide for a 7-pixel default digit.
        cols = {str(c): int(info.width * 7 / 256.0 + 0.5) for c, info in sheet.colinfo_map.items()}
        merges = [[rlo, clo, rhi - 1, chi - 1] for rlo, rhi, clo, chi in sheet.merged_cells]
        sheets.append({"name": sheet.name, "cells": cells, "rows": rows, "cols": cols, "merges": merges})
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=True)


main()
