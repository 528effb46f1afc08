#include "sheetio/bookdoc.h"

#include <cmath>

namespace sheetio {

namespace {
// Width of a '0' of the default font (Arial 10 in .xls, Calibri 11 in .xlsx) and the padding
// Excel adds to every column, in pixels; Excel's column-width arithmetic rests on these.
constexpr double DigitPixels = 7;
constexpr double PaddingPixels = 5;
} // namespace

void SheetDoc::StyleRange(const CellRange& range, const std::function<void(CellStyle&)>& change)
{
    for (int r = range.Row1; r <= range.Row2; ++r)
        for (int c = range.Col1; c <= range.Col2; ++c)
            change(At(r, c).Style);
}

double RowHeightFromPixels(int pixels)
{
    return pixels * 0.75;
}

double ColumnWidthFromPixels(int pixels)
{
    // Narrow columns (up to one character) scale over the padded width instead.
    if (pixels <= DigitPixels + PaddingPixels)
        return pixels / (DigitPixels + PaddingPixels);
    return (pixels - PaddingPixels) / DigitPixels;
}

int ColumnPixels(double characters)
{
    if (characters < 1)
        return static_cast<int>(std::lround(characters * (DigitPixels + PaddingPixels)));
    return static_cast<int>(std::lround(characters * DigitPixels) + PaddingPixels);
}

double FittedRowHeight(double fontPoints)
{
    return std::round(fontPoints * 1.3 / 0.75) * 0.75;
}

QString PageText(const QString& text)
{
    QString out = text;
    return out.replace(u'&', QStringLiteral("&&"));
}

QString CellRefName(int row, int col)
{
    QString letters;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

} // namespace sheetio
