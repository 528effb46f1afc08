#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace sheetio {

// Wraps a BIFF8 Workbook stream in an OLE2 compound file (the .xls container) in memory.
// On failure returns nullopt and sets *reason.
std::optional<QByteArray> PackXlsCompoundFile(const QByteArray& workbookStream, QString* reason);

} // namespace sheetio
