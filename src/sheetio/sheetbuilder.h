#pragma once

#include "sheetio/workbook.h"

#include <cstdint>

namespace sheetio {

// Collects the cells of one worksheet as a reader finds them, in any order, and keeps the
// result within the reading limits. Every ASCII space is removed from each text, and empty
// cells are not stored, so LastRow/LastCol of the finished sheet are the last used ones.
class SheetBuilder
{
public:
    // usedSlots counts the cells of the whole workbook, shared by the builders of its sheets.
    SheetBuilder(const QString& name, std::int64_t* usedSlots);

    // False when the cell lies beyond the row/column limits or the sheet would hold more
    // cells than allowed; the reader then refuses the workbook as too large.
    bool SetCell(std::int64_t row, std::int64_t col, const QString& text);
    // Records a cell without a value (col −1: somewhere in the row). Each costs a cell slot, so a
    // file cannot list issues without bound; false as SetCell is.
    bool AddIssue(std::int64_t row, std::int64_t col, CellIssueKind kind);

    // Hands over the sheet; the builder is empty afterwards.
    Sheet Take();

private:
    Sheet FSheet;
    std::int64_t* FSlots; // not owned
};

// The text with every ASCII space (0x20) removed; other blanks are kept.
QString WithoutSpaces(const QString& text);

} // namespace sheetio
