#include "sheetio/xlsxreader.h"

#include "sheetio/readerror.h"
#include "sheetio/readlimits.h"
#include "sheetio/sheetbuilder.h"
#include "sheetio/xlsxpackage.h"
#include "sheetio/xlsxparts.h"

namespace sheetio {

namespace {

// Missing falls into the default branch: a required part that is absent makes the file corrupt. Ok
// would land there too, so callers test for it first.
ReadProblem ProblemOf(XlsxPackage::Status status)
{
    switch (status) {
    case XlsxPackage::Status::Encrypted:
        return ReadProblem::Encrypted;
    case XlsxPackage::Status::TooLarge:
        return ReadProblem::TooLarge;
    default:
        return ReadProblem::Corrupt;
    }
}

class XlsxReading
{
public:
    XlsxReading(const QByteArray& bytes, const QString& fileName, QString* error)
        : FPackage(bytes), FFileName(fileName), FError(error)
    {
    }

    std::optional<Workbook> Run()
    {
        XlsxPackage::Status status = FPackage.Open();
        if (status != XlsxPackage::Status::Ok)
            return Failed(ProblemOf(status));

        // The package's relationships name the workbook part; "xl/workbook.xml" by convention.
        QString workbookPart = QStringLiteral("xl/workbook.xml");
        QByteArray xml;
        status = FPackage.Read(QStringLiteral("_rels/.rels"), &xml);
        if (status == XlsxPackage::Status::Ok) {
            QHash<QString, XlsxRelationship> rels;
            if (!ParseRelationships(xml, QString(), &rels))
                return Failed(ReadProblem::Corrupt);
            for (const XlsxRelationship& rel : std::as_const(rels)) {
                if (IsRelationshipType(rel.Type, QLatin1String("officeDocument")))
                    workbookPart = rel.Target;
            }
        } else if (status != XlsxPackage::Status::Missing) {
            return Failed(ProblemOf(status));
        }

        QList<XlsxSheetEntry> entries;
        status = FPackage.Read(workbookPart, &xml);
        if (status != XlsxPackage::Status::Ok)
            return Failed(ProblemOf(status));
        if (!ParseWorkbookSheets(xml, &entries))
            return Failed(ReadProblem::Corrupt);
        const bool calculatesOnLoad = WorkbookCalculatesOnLoad(xml);

        QHash<QString, XlsxRelationship> rels;
        status = FPackage.Read(RelationshipsPartOf(workbookPart), &xml);
        if (status != XlsxPackage::Status::Ok)
            return Failed(ProblemOf(status));
        if (!ParseRelationships(xml, workbookPart, &rels))
            return Failed(ReadProblem::Corrupt);

        QStringList shared;
        for (const XlsxRelationship& rel : std::as_const(rels)) {
            if (!IsRelationshipType(rel.Type, QLatin1String("sharedStrings")))
                continue;
            status = FPackage.Read(rel.Target, &xml);
            if (status != XlsxPackage::Status::Ok)
                return Failed(ProblemOf(status));
            switch (ParseSharedStrings(xml, &shared)) {
            case XlsxSheetResult::Ok:
                break;
            case XlsxSheetResult::Corrupt:
                return Failed(ReadProblem::Corrupt);
            case XlsxSheetResult::TooLarge:
                return Failed(ReadProblem::TooLarge);
            }
            break;
        }

        // Worksheets in workbook order; their parts are read in one pass over the archive.
        QList<const XlsxSheetEntry*> sheets;
        QStringList parts;
        if (entries.size() > kMaxSheets)
            return Failed(ReadProblem::TooLarge);
        for (const XlsxSheetEntry& entry : std::as_const(entries)) {
            const auto rel = rels.constFind(entry.RelId);
            if (rel == rels.constEnd())
                return Failed(ReadProblem::Corrupt);
            if (!IsRelationshipType(rel->Type, QLatin1String("worksheet")))
                continue; // chart, dialog and macro sheets hold no cells of ours
            sheets.append(&entry);
            parts.append(rel->Target);
        }
        QHash<QString, QByteArray> partBytes;
        status = FPackage.ReadAll(parts, &partBytes);
        if (status != XlsxPackage::Status::Ok)
            return Failed(ProblemOf(status));

        Workbook book;
        std::int64_t usedSlots = 0;
        std::int64_t parsed = 0; // a part named by many sheets is parsed as often
        for (qsizetype i = 0; i < sheets.size(); ++i) {
            const QByteArray part = partBytes.value(parts[i].toLower());
            parsed += part.size();
            if (parsed > kMaxUnpackedBytes)
                return Failed(ReadProblem::TooLarge);
            SheetBuilder builder(sheets[i]->Name, &usedSlots);
            switch (ParseWorksheet(part, shared, &builder, calculatesOnLoad)) {
            case XlsxSheetResult::Ok:
                break;
            case XlsxSheetResult::Corrupt:
                return Failed(ReadProblem::Corrupt);
            case XlsxSheetResult::TooLarge:
                return Failed(ReadProblem::TooLarge);
            }
            book.Sheets.append(builder.Take());
        }
        if (book.Sheets.isEmpty())
            return Failed(ReadProblem::Corrupt); // a workbook always has a worksheet
        return book;
    }

private:
    std::optional<Workbook> Failed(ReadProblem problem)
    {
        Fail(FError, problem, FFileName);
        return std::nullopt;
    }

    XlsxPackage FPackage;
    QString FFileName;
    QString* FError;
};

} // namespace

std::optional<Workbook> ReadXlsx(const QByteArray& bytes, const QString& fileName, QString* error)
{
    return XlsxReading(bytes, fileName, error).Run();
}

} // namespace sheetio
