#pragma once

#include <QtGlobal>

#include <cstdint>

namespace sheetio {

// Limits that keep a damaged or hostile file from taking unbounded memory or time.
// Rows and columns are Excel's own maxima; the rest lie far above any school workbook
// (a grade of a few thousand students with some dozens of columns).
inline constexpr int kMaxRows = 1'048'576;
inline constexpr int kMaxCols = 16'384;
inline constexpr std::int64_t kMaxCellSlots = 4'000'000;               // cells held, empty gaps included
inline constexpr std::int64_t kMaxFileBytes = 256LL * 1024 * 1024;     // size of a file read into memory
inline constexpr std::int64_t kMaxUnpackedBytes = 256LL * 1024 * 1024; // all parts of one .xlsx together
inline constexpr std::int64_t kMaxPartBytes = 128LL * 1024 * 1024;     // one part of an .xlsx
inline constexpr int kMaxZipEntries = 100'000;                         // parts of one .xlsx
inline constexpr int kMaxSheets = 10'000;
inline constexpr qsizetype kMaxSharedStrings = 4'000'000; // entries of a shared string table

} // namespace sheetio
