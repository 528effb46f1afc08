#pragma once

#include <QString>

namespace sheetio {

// The text of a number as a worksheet shows it in general format: at most 15 significant digits
// (what Excel displays, so a formula total of 85.5 + 90.3 reads "175.8", not
// "175.79999999999998"), then the shortest decimal that gives that value back: 98 → "98",
// 98.5 → "98.5", -0 → "0". Plain decimals for ordinary magnitudes; the exponent form only below
// 1e-9 or from 1e21 on. Infinities and NaN (possible only in damaged files) read "#NUM!".
QString NumberText(double value);

// Parses the decimal text of a stored number ("98", "-1.5E-3"); false when it is not one.
bool ParseStoredNumber(QStringView text, double* value);

} // namespace sheetio
