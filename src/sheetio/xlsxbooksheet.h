#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace sheetio {

struct SheetDoc;
class XlsxBookStyles;

// The shared strings part (xl/sharedStrings.xml) of a written .xlsx.
class XlsxSharedStrings
{
public:
    int Add(const QString& text); // index of text, added on first use; counts every use
    QByteArray Xml() const;

private:
    QHash<QString, int> FIndex;
    QStringList FStrings;
    int FUses = 0;
};

// The part xl/worksheets/sheetN.xml of one sheet; the active sheet is shown when the file opens.
QByteArray XlsxSheetXml(const SheetDoc& sheet, bool active, XlsxBookStyles& styles,
                        XlsxSharedStrings& strings);

// Text as SpreadsheetML stores it: characters XML cannot carry (controls other than tab and
// line feed, and carriage return, which XML would turn into a line feed) become _xHHHH_, and an
// underscore that would start such an escape in the text itself is escaped as _x005F_.
QString XlsxEscapedText(const QString& text);

} // namespace sheetio
