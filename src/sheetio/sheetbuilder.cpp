#include "sheetio/sheetbuilder.h"

#include "sheetio/readlimits.h"

#include <algorithm>
#include <utility>

namespace sheetio {

QString WithoutSpaces(const QString& text)
{
    if (!text.contains(QLatin1Char(' ')))
        return text; // keeps sharing the caller's text (shared strings referenced by many cells)
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out;
}

SheetBuilder::SheetBuilder(const QString& name, std::int64_t* usedSlots) : FSlots(usedSlots)
{
    FSheet.Name = name;
}

bool SheetBuilder::SetCell(std::int64_t row, std::int64_t col, const QString& text)
{
    if (row < 0 || col < 0 || row >= kMaxRows || col >= kMaxCols)
        return false;
    const QString cleaned = WithoutSpaces(text);
    if (cleaned.isEmpty()) {
        // A later empty cell clears an earlier one with the same reference; nothing else to do.
        if (row < FSheet.Rows.size() && col < FSheet.Rows[row].size())
            FSheet.Rows[row][col] = QString();
        return true;
    }
    // Rows count as slots too, so a file cannot allocate a million empty rows cheaply.
    std::int64_t grow = 0;
    if (row >= FSheet.Rows.size())
        grow += row + 1 - FSheet.Rows.size();
    const std::int64_t rowSize = row < FSheet.Rows.size() ? FSheet.Rows[row].size() : 0;
    if (col >= rowSize)
        grow += col + 1 - rowSize;
    if (*FSlots + grow > kMaxCellSlots)
        return false;
    *FSlots += grow;
    FSheet.SetCell(static_cast<int>(row), static_cast<int>(col), cleaned);
    return true;
}

bool SheetBuilder::AddIssue(std::int64_t row, std::int64_t col, CellIssueKind kind)
{
    if (row < 0 || col < -1 || row >= kMaxRows || col >= kMaxCols || *FSlots + 1 > kMaxCellSlots)
        return false;
    ++*FSlots;
    FSheet.Issues.append({static_cast<int>(row), static_cast<int>(col), kind});
    return true;
}

Sheet SheetBuilder::Take()
{
    // Cells cleared after being set leave empty tails; drop them so the last used row and
    // column are exact.
    QList<QStringList>& rows = FSheet.Rows;
    for (QStringList& r : rows) {
        while (!r.isEmpty() && r.constLast().isEmpty())
            r.removeLast();
    }
    while (!rows.isEmpty() && rows.constLast().isEmpty())
        rows.removeLast();
    // A later record of the same cell may have given it a value after all.
    QList<CellIssue>& issues = FSheet.Issues;
    issues.removeIf(
        [this](const CellIssue& i) { return i.Col >= 0 && !FSheet.Cell(i.Row, i.Col).isEmpty(); });
    std::stable_sort(issues.begin(), issues.end(), [](const CellIssue& a, const CellIssue& b) {
        return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
    });
    issues.erase(std::unique(issues.begin(), issues.end()), issues.end());
    Sheet out = std::move(FSheet);
    FSheet = Sheet();
    FSheet.Name = out.Name;
    return out;
}

} // namespace sheetio
