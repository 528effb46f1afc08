#pragma once

#include "sheetio/workbook.h"

#include <QByteArray>

#include <optional>

namespace sheetio {

// Reads comma-separated text as a workbook of one sheet; the first line is row 0 (the titles).
// The separator is the comma, or the tab or semicolon when the title line holds more of those.
// Quoting follows RFC 4180 (quoted fields may hold separators, doubled quotes and line breaks);
// a quote still open at the end of the text is refused, naming the line where it opened.
// Lines end in CRLF, LF or CR. The text is UTF-8 (with or without byte-order mark), UTF-16 with
// or without a byte-order mark, or else GB18030/GBK as Chinese Excel saves it; anything else is
// refused, as is a text of blanks only.
// fileName names the file in error texts, and its base name ("名单" of "名单.csv") names the sheet.
// On failure returns nullopt and sets *error.
std::optional<Workbook> ReadCsv(const QByteArray& bytes, const QString& fileName, QString* error);

// Decodes CSV bytes by the rules above; nullopt, with the reason in Chinese, when they are no
// text in any of those encodings.
std::optional<QString> DecodeCsvText(const QByteArray& bytes, QString* reason = nullptr);

} // namespace sheetio
