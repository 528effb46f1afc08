#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <compare>
#include <functional>
#include <variant>

namespace sheetio {

// A description of a workbook to write (WriteXls, WriteXlsx): cell values with their look,
// merged areas and sizes. Rows and columns count from 0.

enum class HAlign { General, Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
enum class BorderLine { None, Thin, Medium };

// The look of one cell. The defaults are the workbook's default cell (Arial 10, general
// alignment, bottom, no borders); the writers collect equal styles into shared fonts and formats.
struct CellStyle
{
    QString FontName = QStringLiteral("Arial");
    double FontSize = 10; // points
    bool Bold = false;
    HAlign Horizontal = HAlign::General;
    VAlign Vertical = VAlign::Bottom;
    bool Wrap = false;
    BorderLine Left = BorderLine::None;
    BorderLine Right = BorderLine::None;
    BorderLine Top = BorderLine::None;
    BorderLine Bottom = BorderLine::None;

    bool operator==(const CellStyle&) const = default;
};

// Empty, text or number. Empty text is written like an empty cell.
using CellValue = std::variant<std::monostate, QString, double>;

struct CellDoc
{
    CellValue Value;
    CellStyle Style;
};

struct CellPos
{
    int Row = 0;
    int Col = 0;
    auto operator<=>(const CellPos&) const = default;
};

// An inclusive rectangle: rows Row1..Row2, columns Col1..Col2.
struct CellRange
{
    int Row1 = 0;
    int Col1 = 0;
    int Row2 = 0;
    int Col2 = 0;
    bool operator==(const CellRange&) const = default;
    bool Contains(int row, int col) const { return row >= Row1 && row <= Row2 && col >= Col1 && col <= Col2; }
    bool Intersects(const CellRange& o) const
    {
        return Row1 <= o.Row2 && o.Row1 <= Row2 && Col1 <= o.Col2 && o.Col1 <= Col2;
    }
};

// Units: row heights are in points (Excel's row height; 1 point = 4/3 pixel on a 96 dpi screen).
// Column widths are in characters as Excel's column width box shows them: the number of '0'
// digits of the default font (7 pixels wide) that fit, not counting the 5 pixels of cell padding;
// Excel's default column is 8.43 characters (64 pixels). Use the *FromPixels helpers for pixels.
enum class PageOrientation { Portrait, Landscape };

// How a sheet prints, on A4 paper. Header and footer use Excel's codes: "&L", "&C", "&R" start
// the left, centre and right sections, "&P" is the page number, "&N" the number of pages and
// "&&" an ampersand (PageText quotes a text for them).
struct PageSetup
{
    bool Enabled = false; // false: nothing is written, the application's defaults hold
    PageOrientation Orientation = PageOrientation::Portrait;
    // Scaled to fit this many pages wide and tall; 0 tall: as many pages as the rows need.
    // FitWidth 0: printed at 100 %.
    int FitWidth = 0;
    int FitHeight = 0;
    // Rows repeated at the top of every page, -1 when none.
    int TitleRowFirst = -1;
    int TitleRowLast = -1;
    QString Header;
    QString Footer;
    bool CenterHorizontally = false;
    // Margins in inches.
    double MarginLeft = 0.5;
    double MarginRight = 0.5;
    double MarginTop = 0.75;
    double MarginBottom = 0.75;
    double MarginHeader = 0.3;
    double MarginFooter = 0.3;

    bool operator==(const PageSetup&) const = default;
};

// A text as it stands in a header or footer: every "&" doubled.
QString PageText(const QString& text);

struct SheetDoc
{
    QString Name;
    PageSetup Page;
    QMap<CellPos, CellDoc> Cells;
    // Ranges of one cell are no merge and are left out by the writers. The value and style of
    // each covered cell are written as given; Excel shows the top-left cell's value.
    QList<CellRange> Merges;
    QMap<int, double> RowHeights;   // row -> points; rows not listed keep the default height
    QMap<int, double> ColumnWidths; // column -> characters; columns not listed keep the default width

    // The cell at (row, col), made empty with the default style when missing.
    CellDoc& At(int row, int col) { return Cells[CellPos{row, col}]; }
    void SetText(int row, int col, const QString& text) { At(row, col).Value = text; }
    void SetNumber(int row, int col, double number) { At(row, col).Value = number; }
    // Calls change on the style of every cell of the range, making missing cells empty ones,
    // so that borders and fonts reach cells that hold no value.
    void StyleRange(const CellRange& range, const std::function<void(CellStyle&)>& change);
    void Merge(const CellRange& range) { Merges.append(range); }
};

struct BookDoc
{
    QList<SheetDoc> Sheets; // in tab order; the first one is active when the file opens
};

// Conversions for callers that measure in screen pixels (96 dpi).
double RowHeightFromPixels(int pixels);
double ColumnWidthFromPixels(int pixels);
// The pixel width Excel draws for a column width in characters, as both writers store it.
int ColumnPixels(double characters);
// The height in points Excel fits a one-line row to when its largest font has this size:
// about 1.3 times the font on a 0.75-point grid (Arial 10 -> 12.75, 12 -> 15.75, 18 -> 23.25).
// The writers store it for rows without a height of their own, as Excel does.
double FittedRowHeight(double fontPoints);
// "A1" style name of a cell, for messages and .xlsx references.
QString CellRefName(int row, int col);

} // namespace sheetio
