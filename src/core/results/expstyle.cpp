/*
 * Small formatting steps over rectangular cell areas. All but SetInsideBorders pass StyleRange a
 * function that assigns only the attributes concerned, so different steps add up, and where two
 * set the same attribute the later one wins.
 */
#include "core/results/expstyle.h"

namespace expstyle {

using sheetio::CellRange;
using sheetio::CellStyle;
using sheetio::SheetDoc;

void SetFont(SheetDoc& sheet, const CellRange& area, const QString& name, double size)
{
    sheet.StyleRange(area, [&](CellStyle& s) {
        s.FontName = name;
        s.FontSize = size;
    });
}

void SetFontSize(SheetDoc& sheet, const CellRange& area, double size)
{
    sheet.StyleRange(area, [&](CellStyle& s) { s.FontSize = size; });
}

void SetBold(SheetDoc& sheet, const CellRange& area)
{
    sheet.StyleRange(area, [](CellStyle& s) { s.Bold = true; });
}

void SetHorizontal(SheetDoc& sheet, const CellRange& area, sheetio::HAlign align)
{
    sheet.StyleRange(area, [&](CellStyle& s) { s.Horizontal = align; });
}

// Overwrites an alignment set earlier by SetHorizontal, whereas SetHorizontal called afterwards
// leaves the vertical centering in place.
void SetCentered(SheetDoc& sheet, const CellRange& area)
{
    sheet.StyleRange(area, [](CellStyle& s) {
        s.Horizontal = sheetio::HAlign::Center;
        s.Vertical = sheetio::VAlign::Center;
    });
}

void SetWrap(SheetDoc& sheet, const CellRange& area)
{
    sheet.StyleRange(area, [](CellStyle& s) { s.Wrap = true; });
}

// Inner cells get the line too, so framing a block takes one call per edge, each with an area of a
// single row or column.
void SetBorder(SheetDoc& sheet, const CellRange& area, Side side, sheetio::BorderLine line)
{
    sheet.StyleRange(area, [&](CellStyle& s) {
        switch (side) {
        case Side::Left:
            s.Left = line;
            break;
        case Side::Right:
            s.Right = line;
            break;
        case Side::Top:
            s.Top = line;
            break;
        case Side::Bottom:
            s.Bottom = line;
            break;
        }
    });
}

// Which sides a cell gets depends on its position, so the cells are visited by index. In a 2 by 2
// area the top left cell gets Bottom and Right, the bottom right one Top and Left. The outer edges
// are never touched, so a frame drawn before or after survives, and a single cell gets no line.
void SetInsideBorders(SheetDoc& sheet, const CellRange& area, sheetio::BorderLine line)
{
    for (int r = area.Row1; r <= area.Row2; ++r) {
        for (int c = area.Col1; c <= area.Col2; ++c) {
            CellStyle& s = sheet.At(r, c).Style;
            if (r > area.Row1)
                s.Top = line;
            if (r < area.Row2)
                s.Bottom = line;
            if (c > area.Col1)
                s.Left = line;
            if (c < area.Col2)
                s.Right = line;
        }
    }
}

} // namespace expstyle
