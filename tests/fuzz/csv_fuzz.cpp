// Feeds arbitrary bytes to ReadCsv: it must return a workbook or an error, within the reading limits.
#include "sheetio/csvreader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<sheetio::Workbook> book = sheetio::ReadCsv(bytes, QStringLiteral("x.csv"), &error);
    if (!book && error.isEmpty())
        __builtin_trap(); // a failure must always be explained
    return 0;
}
