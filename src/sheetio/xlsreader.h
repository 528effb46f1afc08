#pragma once

#include "sheetio/workbook.h"

#include <QByteArray>

#include <optional>

namespace sheetio {

// Reads an Excel 97-2003 workbook (.xls: BIFF8 records in an OLE2 compound file) from memory:
// the worksheets in workbook order (chart and macro sheets left out) with their cells as texts —
// shared and inline strings, numbers in their shortest text, TRUE/FALSE, error values such as
// "#DIV/0!", and the cached results of formulas (formulas stored without one, and cells that cannot
// be read, are listed in Sheet::Issues). Encrypted and Excel 5.0/95 workbooks are refused.
// fileName names the file in error texts. On failure returns nullopt and sets *error.
std::optional<Workbook> ReadXls(const QByteArray& bytes, const QString& fileName, QString* error);

// The same from the BIFF8 "Workbook" stream already taken out of its compound file.
std::optional<Workbook> ReadXlsStream(const QByteArray& stream, const QString& fileName, QString* error);

} // namespace sheetio
