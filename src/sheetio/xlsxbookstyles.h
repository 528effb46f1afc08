#pragma once

#include "sheetio/bookdoc.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace sheetio {

// The styles part (xl/styles.xml) of a written .xlsx: fonts, borders and cell formats, each
// distinct one stored once. Format 0 is the default cell (Arial 10, as in the .xls files).
class XlsxBookStyles
{
public:
    XlsxBookStyles();

    // The cellXfs index of a style, added on first use.
    int Xf(const CellStyle& style);
    QByteArray Xml() const;

private:
    struct XfEntry
    {
        int Font;
        int Border;
        CellStyle Style;
    };
    int FontId(const CellStyle& s);
    int BorderId(const CellStyle& s);

    QList<CellStyle> FFonts; // only name, size and bold matter
    QHash<QString, int> FFontIds;
    QList<CellStyle> FBorders; // only the four lines matter
    QHash<QString, int> FBorderIds;
    QList<XfEntry> FXfs;
    QHash<QString, int> FXfIds;
};

} // namespace sheetio
