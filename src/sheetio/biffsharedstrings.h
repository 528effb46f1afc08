#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace sheetio {

class BiffStream;

// The shared string table of a BIFF8 workbook: every text cell refers to its string by index.
class BiffSharedStrings
{
public:
    // The index of text, added on first use; every call counts as one cell that uses it.
    quint32 Add(const QString& text);

    // Appends SST, its CONTINUE records and EXTSST. Offsets in EXTSST are taken from the
    // stream's size, so the stream must start at the beginning of the Workbook stream.
    void AppendTo(BiffStream& stream) const;

private:
    QHash<QString, quint32> FIndex;
    QStringList FStrings;
    quint32 FUses = 0;
};

} // namespace sheetio
