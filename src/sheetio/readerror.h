#pragma once

#include <QString>

namespace sheetio {

// Why a workbook could not be read. Every reader reports one of these; the text shown to the
// user always names the file, so that a wizard can pass it on unchanged.
enum class ReadProblem {
    Missing,     // no file of that name
    CannotOpen,  // the file cannot be opened or read at all
    UnknownType, // the extension is none of .xls, .xlsx, .xlsm, .csv
    Corrupt,     // damaged, truncated, or not a workbook of the claimed kind
    Encrypted,   // protected by a password
    OldFormat,   // Excel 5.0/95 (BIFF5) or older: Excel 2.x–4.0 (BIFF2–BIFF4) as well
    TooLarge,    // beyond the reader's size limits (also guards against zip bombs)
    NotAFile,    // a device, pipe, socket or folder: nothing that can be read to its end
    Empty,       // no bytes at all
};

// "无法读取文件“<fileName>”：<reason>". fileName is shown as given (callers pass the name, not the path).
QString ReadProblemText(ReadProblem problem, const QString& fileName);

// Sets *error (when error is not null) to ReadProblemText and returns false, for one-line failures.
bool Fail(QString* error, ReadProblem problem, const QString& fileName);

// "无法读取文件“<fileName>”：<reason>", for reasons that need details (a line number, an encoding).
QString ReadErrorText(const QString& fileName, const QString& reason);
bool FailWith(QString* error, const QString& fileName, const QString& reason);

} // namespace sheetio
