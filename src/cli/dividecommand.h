#pragma once

#include <QTextStream>

struct TDivideOptions;

namespace sheetio {
struct Sheet;
struct Workbook;
} // namespace sheetio

// Runs `zeb divide` with checked options: every output path is checked before anything is
// read, the random source is seeded before the task is built (from the clock when no seed was
// given), the input's warnings are printed (refused with --strict), the task is divided, and
// the result workbook and the report are written; a failed workbook still leaves the report.
// Returns 0, 2 (bad input: nothing written) or 1 (other failure).
int RunDivide(const TDivideOptions& options, QTextStream& out, QTextStream& err, QTextStream* in);

// The worksheet `--sheet` names: by name, else by its number from 1; empty: the first one.
// False with *error (Chinese) when there is no such sheet.
bool SelectSheet(const sheetio::Workbook& book, const QString& wanted, sheetio::Sheet& sheet, QString* error);
