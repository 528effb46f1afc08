#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace sheetio {
struct Sheet;
}

// The cells of the chosen worksheet as the import reads them: row 0 holds the column titles,
// and every ASCII space is removed from every cell.
struct TSheetData
{
    QList<QStringList> CellAArray; // rows × columns, every row ColCount long
    int RowCount = 0;              // last used row + 1
    int ColCount = 0;              // last used column + 1

    // Reads a worksheet of the workbook reader (whose cells may already be without spaces).
    static TSheetData FromSheet(const sheetio::Sheet& sheet);
    QString Cell(int row, int col) const;
    // The cells of row 0 from column 0 on, up to the first empty cell or ColCount.
    QStringList TitleRow() const;
};
