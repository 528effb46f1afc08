/*
 * Lets a sheet's rows of unequal length be used as a grid: reading outside the stored cells gives
 * empty text, and writing grows the rows.
 */
#include "sheetio/workbook.h"

namespace sheetio {

int Sheet::LastCol() const
{
    qsizetype last = -1;
    for (const QStringList& row : Rows)
        last = std::max(last, row.size() - 1);
    return static_cast<int>(last);
}

QString Sheet::Cell(int row, int col) const
{
    if (row < 0 || col < 0 || row >= Rows.size() || col >= Rows[row].size())
        return {};
    return Rows[row][col];
}

void Sheet::SetCell(int row, int col, const QString& text)
{
    // Row 3, column 2 in an empty sheet appends four rows, then three cells to the last.
    while (Rows.size() <= row)
        Rows.append(QStringList());
    QStringList& r = Rows[row];
    while (r.size() <= col)
        r.append(QString());
    r[col] = text;
}

QStringList Workbook::SheetNames() const
{
    QStringList names;
    for (const Sheet& s : Sheets)
        names.append(s.Name);
    return names;
}

} // namespace sheetio
