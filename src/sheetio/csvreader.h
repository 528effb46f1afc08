#pragma once

#include "workbook.h"

#include <QByteArray>

#include <optional>

namespace sheetio {

// Reads comma-separated text as a workbook of one sheet; the first line is row 0 (the titles).
// Quoting follows RFC 4180 (quoted fields may hold commas, doubled quotes and line breaks);
// lines end in CRLF, LF or CR. The text is UTF-8 (with or without byte-order mark), UTF-16 with a
// byte-order mark, or else GB18030/GBK as Chinese Excel saves it.
// fileName names the file in error texts, and its base name ("名单" of "名单.csv") names the sheet.
// On failure returns nullopt and sets *error.
std::optional<Workbook> ReadCsv(const QByteArray& bytes, const QString& fileName, QString* error);

// Decodes CSV bytes by the rules above.
QString DecodeCsvText(const QByteArray& bytes);

} // namespace sheetio
