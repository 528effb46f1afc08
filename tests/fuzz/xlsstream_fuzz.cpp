// Feeds arbitrary bytes to ReadXlsStream: it must return a workbook or an error, within the reading limits.
#include "sheetio/xlsreader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<sheetio::Workbook> book =
        sheetio::ReadXlsStream(bytes, QStringLiteral("x.xls"), &error);
    if (!book && error.isEmpty())
        __builtin_trap(); // a failure must always be explained
    return 0;
}
