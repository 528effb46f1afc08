#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace sheetio {

struct BookDoc;

// Writes the workbook as an Excel 97-2003 file (.xls: BIFF8 in an OLE2 compound file). The
// file at path is replaced only once the whole workbook is on disk; on failure nothing is
// left behind, false is returned and *error holds a Chinese message naming the file.
// The default font is Arial 10; column widths count its 7-pixel digits (see SheetDoc).
bool WriteXls(const BookDoc& doc, const QString& path, QString* error);

// The BIFF8 "Workbook" stream WriteXls stores, for tests and diagnosis.
// nullopt with *reason (Chinese) when the description does not fit the format.
std::optional<QByteArray> BuildXlsWorkbookStream(const BookDoc& doc, QString* reason);

} // namespace sheetio
