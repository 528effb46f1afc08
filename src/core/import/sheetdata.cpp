/*
 * Copies a worksheet into rows the import can read, with ASCII spaces stripped, and decides where
 * the student list ends. FromSheet fills the cells and the index of issue columns; IsRowEmpty
 * consults both, and RowsLeftOut applies it row by row from below the titles.
 */
#include "core/import/sheetdata.h"

#include "core/import/marktext.h"

#include <algorithm>

TSheetData TSheetData::FromSheet(const sheetio::Sheet& sheet)
{
    TSheetData data;
    data.CellAArray = sheet.Rows; // shared until a row with spaces is cleaned below
    data.RowCount = sheet.LastRow() + 1;
    data.ColCount = sheet.LastCol() + 1;
    data.Issues = sheet.Issues;
    for (const sheetio::CellIssue& issue : sheet.Issues) {
        data.FIssueColumns[issue.Row].append(issue.Col);
        // A row holding only an issue may lie below the last used one: with LastRow() 4 and an
        // issue at row index 6, RowCount becomes 7.
        data.RowCount = std::max(data.RowCount, issue.Row + 1);
    }
    for (qsizetype r = 0; r < data.CellAArray.size(); ++r) {
        // Reading through as_const keeps the rows shared. The reference survives the detach that
        // the write below causes, because sheet.Rows still holds the original list.
        const QStringList& row = std::as_const(data.CellAArray)[r];
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (row[c].contains(QLatin1Char(' ')))
                data.CellAArray[r][c] = RemoveAsciiSpaces(row[c]);
        }
    }
    return data;
}

QString TSheetData::Cell(int row, int col) const
{
    if (row < 0 || row >= CellAArray.size())
        return QString();
    return CellAArray[row].value(col);
}

QStringList TSheetData::TitleRow() const
{
    QStringList titles;
    for (int c = 0; c < ColCount; ++c) {
        const QString t = Cell(0, c);
        if (t.isEmpty())
            break;
        titles.append(t);
    }
    return titles;
}

bool TSheetData::IsRowEmpty(int row, int columnCount) const
{
    // Issues are looked up first because their row may lie past the end of CellAArray. Column −1
    // is below any columnCount from 0 up, so it counts for each width.
    if (const auto it = FIssueColumns.constFind(row); it != FIssueColumns.cend()) {
        for (int c : *it)
            if (c < columnCount)
                return false;
    }
    if (row < 0 || row >= CellAArray.size())
        return true;
    const QStringList& cells = CellAArray[row];
    const qsizetype n = std::min<qsizetype>(columnCount, cells.size());
    for (qsizetype c = 0; c < n; ++c)
        if (!TrimCell(cells[c]).isEmpty())
            return false;
    return true;
}

TRowsLeftOut TSheetData::RowsLeftOut(int columnCount) const
{
    TRowsLeftOut left;
    int r = 1;
    while (r < RowCount && !IsRowEmpty(r, columnCount))
        ++r;
    if (r >= RowCount)
        return left;
    // r counts from 0 and sheet rows from 1: index 241 is reported as row 242.
    left.BlankRow = r + 1;
    for (++r; r < RowCount; ++r)
        if (!IsRowEmpty(r, columnCount))
            ++left.Count;
    return left;
}

QString RowsLeftOutWarning(const TRowsLeftOut& left)
{
    if (left.Count == 0)
        return QString();
    return QStringLiteral("第%1行为空行，其后的%2行未导入").arg(left.BlankRow).arg(left.Count);
}
