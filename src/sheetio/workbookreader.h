#pragma once

#include "sheetio/workbook.h"

#include <QByteArray>

#include <optional>

namespace sheetio {

// ReadWorkbook on bytes already in memory. fileName gives the kind by its extension (.csv, .xls,
// .xlsx, .xlsm, any letter case) and names the file in error texts. A binary workbook is recognised
// by its content, so an .xlsx saved under the name .xls (or the reverse) still reads; so is a bare
// BIFF stream without a compound file: BIFF8 is read, the older ones of Excel 2.x–5.0 are refused
// as an old format (ReadProblem::OldFormat).
std::optional<Workbook> ReadWorkbookData(const QByteArray& bytes, const QString& fileName, QString* error);

} // namespace sheetio
