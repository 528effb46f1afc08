// Feeds arbitrary bytes to ReadXlsx: it must return a workbook or an error, within the reading limits.
#include "sheetio/xlsxreader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<sheetio::Workbook> book = sheetio::ReadXlsx(bytes, QStringLiteral("x.xlsx"), &error);
    if (!book && error.isEmpty())
        __builtin_trap(); // a failure must always be explained
    return 0;
}
