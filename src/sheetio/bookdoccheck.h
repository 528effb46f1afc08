#pragma once

#include <QString>

namespace sheetio {

struct BookDoc;

// What a file format can hold.
struct BookLimits
{
    int MaxRows;
    int MaxCols;
};

inline constexpr BookLimits XlsLimits{65536, 256};
inline constexpr BookLimits XlsxLimits{1048576, 16384};

// Checks a description against what Excel accepts (sheet names, cell ranges, text lengths,
// finite numbers, sizes, fonts, merges that do not overlap), so that a writer never produces a
// file Excel would refuse or "repair". On a fault returns false and sets *reason (Chinese,
// without the file name).
bool CheckBookDoc(const BookDoc& doc, const BookLimits& limits, QString* reason);

} // namespace sheetio
