#pragma once

#include <QByteArray>

namespace sheetio {

enum class OleStreamResult {
    Ok,
    Corrupt,   // no compound file, or no workbook stream in it
    Encrypted, // an .xlsx protected by a password (its package sits encrypted in a compound file)
    OldFormat, // only an Excel 5.0/95 "Book" stream
    TooLarge,
};

// Takes the BIFF8 "Workbook" stream out of an OLE2 compound file held in memory (through libgsf).
OleStreamResult ReadWorkbookStream(const QByteArray& file, QByteArray* stream);

} // namespace sheetio
