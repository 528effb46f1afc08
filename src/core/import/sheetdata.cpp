#include "sheetdata.h"

#include "import/marktext.h"
#include "sheetio/workbook.h"

TSheetData TSheetData::FromSheet(const sheetio::Sheet& sheet)
{
    TSheetData data;
    data.RowCount = sheet.LastRow() + 1;
    data.ColCount = sheet.LastCol() + 1;
    data.CellAArray.reserve(data.RowCount);
    for (int r = 0; r < data.RowCount; ++r) {
        QStringList row;
        row.reserve(data.ColCount);
        for (int c = 0; c < data.ColCount; ++c)
            row.append(RemoveAsciiSpaces(sheet.Cell(r, c)));
        data.CellAArray.append(row);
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
