#pragma once

#include <QByteArray>
#include <QString>

namespace sheetio {

struct SheetDoc;
class BiffStyleTable;
class BiffSharedStrings;

// Builds the BIFF8 substream of one worksheet (BOF to EOF), taking XF and string indexes from
// the workbook's shared tables. The active sheet is the one shown when the file opens.
// Returns false with *reason when the styles outgrow what the format holds.
bool BuildBiffWorksheet(const SheetDoc& sheet, bool active, BiffStyleTable& styles,
                        BiffSharedStrings& strings, QByteArray* out, QString* reason);

} // namespace sheetio
