#pragma once

#include <QString>

// The largest magnitude a mark may have. Far above any school's marks, and far enough below the
// largest double that sums of a grade's marks and their squares stay finite.
inline constexpr double kMaxMarkMagnitude = 1e9;

// Whether a cell's text is a mark, and its value. The students are created with QString's
// number reading, so the import's checks and statistics read marks the same way; texts that
// Qt reads as infinity or NaN (or that overflow, such as 1e400) are not marks, nor are numbers
// beyond ±kMaxMarkMagnitude: they would poison every sum and average.
bool TryParseMark(const QString& text, double& value);
inline bool IsMarkText(const QString& text)
{
    double v;
    return TryParseMark(text, v);
}
// A cell's text as a finding quotes it: cut to its first 40 characters and "…".
QString CellExcerpt(const QString& text);
// Why a cell's text is not a mark, as the end of a finding: "“88%”不是分数", or for a number
// beyond ±kMaxMarkMagnitude (infinity and overflowing texts such as 1e400 among them)
// "1e308超出范围（±1,000,000,000）". Empty when the text is a mark.
QString MarkTextProblem(const QString& text);

// Trims the blanks and control characters at both ends of an imported cell.
QString TrimCell(const QString& text);
// The text without its ASCII spaces (0x20), as worksheets are read.
QString RemoveAsciiSpaces(const QString& text);
