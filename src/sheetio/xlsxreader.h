#pragma once

#include "sheetio/workbook.h"

#include <QByteArray>

#include <optional>

namespace sheetio {

// Reads an Excel 2007+ workbook (.xlsx or the macro-enabled .xlsm, a zip package of XML parts) from memory:
// the worksheets in workbook order (chart sheets are left out) with their cells as texts — shared and inline
// strings, numbers in their shortest text, TRUE/FALSE, error values such as "#DIV/0!", and the
// cached values of formulas (formulas without one are listed in Sheet::Issues). Macros and other
// parts are never looked at. fileName names the file in error texts.
// On failure returns nullopt and sets *error.
std::optional<Workbook> ReadXlsx(const QByteArray& bytes, const QString& fileName, QString* error);

} // namespace sheetio
