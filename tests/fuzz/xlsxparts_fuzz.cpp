// Feeds arbitrary bytes to the .xlsx part parsers directly: zip checksums would otherwise stop
// most mutations before they reach the XML.
#include "sheetio/sheetbuilder.h"
#include "sheetio/xlsxparts.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray xml =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList shared;
    sheetio::ParseSharedStrings(xml, &shared);
    shared.append(QStringLiteral("x"));
    std::int64_t usedSlots = 0;
    sheetio::SheetBuilder builder(QStringLiteral("a"), &usedSlots);
    sheetio::ParseWorksheet(xml, shared, &builder);
    builder.Take();
    QList<sheetio::XlsxSheetEntry> sheets;
    sheetio::ParseWorkbookSheets(xml, &sheets);
    QHash<QString, sheetio::XlsxRelationship> rels;
    sheetio::ParseRelationships(xml, QStringLiteral("xl/workbook.xml"), &rels);
    return 0;
}
