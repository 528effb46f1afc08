#pragma once

#include "sheetio/workbook.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The rows the import leaves out after the empty row that ends it (rows as numbered in the sheet,
// the title row being row 1).
struct TRowsLeftOut
{
    int BlankRow = 0; // the first empty row below the titles; 0 when the import reaches the end
    int Count = 0;    // non-empty rows below it
};

// The cells of the chosen worksheet as the import reads them: row 0 holds the column titles,
// and every ASCII space is removed from every cell.
struct TSheetData
{
    // The rows as the worksheet stores them: a row is only as long as its last used cell, and
    // missing cells read as empty. A worksheet's cells are bounded by the reader's limits; a
    // stray cell far below or to the right of the list costs one short row, not a dense grid.
    QList<QStringList> CellAArray;
    int RowCount = 0; // last used row + 1 (a row with issues only counts as used)
    int ColCount = 0; // last used column + 1
    // The cells the reader could give no value for (formulas without a result, unreadable
    // records), by row and column: they read as empty, but their row is not an empty one.
    QList<sheetio::CellIssue> Issues;

    // Reads a worksheet of the workbook reader (whose cells may already be without spaces).
    static TSheetData FromSheet(const sheetio::Sheet& sheet);
    QString Cell(int row, int col) const;
    // The cells of row 0 from column 0 on, up to the first empty cell or ColCount.
    QStringList TitleRow() const;

    // Whether the cells of columns 0..columnCount−1 of a row are all empty once trimmed and
    // none of them is an issue, as the import judges the row that ends it.
    bool IsRowEmpty(int row, int columnCount) const;
    // The import stops at the first empty row below the titles, so that notes under a list do
    // not become students; this says where, and how many non-empty rows follow (judged on the
    // first columnCount columns, the mapped ones).
    TRowsLeftOut RowsLeftOut(int columnCount) const;

private:
    QHash<int, QList<int>> FIssueColumns; // row → columns of its issues (−1: somewhere in the row)
};

// "第242行为空行，其后的240行未导入", or empty when no non-empty row follows the empty one.
QString RowsLeftOutWarning(const TRowsLeftOut& left);
