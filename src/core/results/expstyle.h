#pragma once

#include "sheetio/bookdoc.h"

#include <QString>

// Formatting steps of the result workbook. Each step changes only the attributes it names,
// so steps applied one after another combine as the layouts describe them.
namespace expstyle {

// The rectangle from cell (c1, r1) to cell (c2, r2), given as column then row.
inline sheetio::CellRange Area(int c1, int r1, int c2, int r2)
{
    return sheetio::CellRange{r1, c1, r2, c2};
}

// Font name and size; the bold style is left as it is.
void SetFont(sheetio::SheetDoc& sheet, const sheetio::CellRange& area, const QString& name, double size);
void SetFontSize(sheetio::SheetDoc& sheet, const sheetio::CellRange& area, double size);
void SetBold(sheetio::SheetDoc& sheet, const sheetio::CellRange& area);
void SetHorizontal(sheetio::SheetDoc& sheet, const sheetio::CellRange& area, sheetio::HAlign align);
// Centered horizontally and vertically.
void SetCentered(sheetio::SheetDoc& sheet, const sheetio::CellRange& area);
void SetWrap(sheetio::SheetDoc& sheet, const sheetio::CellRange& area);

enum class Side { Left, Right, Top, Bottom };
// One side of every cell of the area.
void SetBorder(sheetio::SheetDoc& sheet, const sheetio::CellRange& area, Side side, sheetio::BorderLine line);
// The lines between the area's rows (inside horizontal) and between its columns (inside
// vertical), drawn on both cells beside each line, as a spreadsheet program stores them.
void SetInsideBorders(sheetio::SheetDoc& sheet, const sheetio::CellRange& area, sheetio::BorderLine line);

} // namespace expstyle
