#pragma once

#include <QString>

namespace sheetio {

struct BookDoc;

// Writes the workbook as an Excel 2007+ file (.xlsx: SpreadsheetML parts in a zip package).
// The file at path is replaced only once the whole workbook is on disk; on failure nothing is
// left behind, false is returned and *error holds a Chinese message naming the file.
// As in WriteXls the default font is Arial 10, so widths and looks agree between the formats.
bool WriteXlsx(const BookDoc& doc, const QString& path, QString* error);

} // namespace sheetio
