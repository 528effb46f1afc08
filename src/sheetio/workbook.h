#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace sheetio {

// A cell whose value a reader could not give.
enum class CellIssueKind {
    FormulaWithoutResult, // a formula saved without its calculated value (openpyxl, xlsxwriter and
                          // Spreadsheet::WriteExcel write formulas so unless told the result)
    Unreadable,           // a cell record that could not be read
};

struct CellIssue
{
    int Row = 0;
    int Col = 0; // -1: a cell somewhere in the row
    CellIssueKind Kind = CellIssueKind::Unreadable;

    friend bool operator==(const CellIssue&, const CellIssue&) = default;
};

// One worksheet as the core sees it: cells as texts, rows and columns from 0.
// Numbers are already formatted to their shortest decimal text; formula cells hold their
// cached value; missing cells read as empty text. A formula without a cached value, or a cell
// that could not be read, reads as empty text and is listed in Issues, so that the caller can
// say so instead of taking it for a blank.
struct Sheet
{
    QString Name;
    QList<QStringList> Rows; // Rows[r][c]; rows may be shorter than LastCol + 1
    QList<CellIssue> Issues; // by row, then column

    int LastRow() const { return static_cast<int>(Rows.size()) - 1; } // -1 when empty
    int LastCol() const;                                              // -1 when empty
    QString Cell(int row, int col) const;
    void SetCell(int row, int col, const QString& text);
};

struct Workbook
{
    QList<Sheet> Sheets; // in the workbook's order
    // Lowercase hexadecimal SHA-256 of the exact bytes that were parsed (set by ReadWorkbook;
    // empty when the workbook was not read from a file), so a result can vouch for its input
    // even when the file is edited later.
    QString SourceSha256;
    QStringList SheetNames() const;
};

// Reads a workbook by its extension (.xls, .xlsx, .xlsm, .csv; letter case ignored). A
// macro-enabled workbook (.xlsm) is read as .xlsx is: its cells only; its macros are never run
// and not kept.
// On failure returns nullopt and sets *error to a Chinese message that names the file.
std::optional<Workbook> ReadWorkbook(const QString& path, QString* error);

} // namespace sheetio
