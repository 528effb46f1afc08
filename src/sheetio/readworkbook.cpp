#include "workbookreader.h"

#include "csvreader.h"
#include "xlsreader.h"
#include "xlsxreader.h"
#include "readerror.h"
#include "readlimits.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace sheetio {

namespace {

std::optional<QByteArray> ReadFileBytes(const QString& path, const QString& fileName, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(error, ReadProblem::CannotOpen, fileName);
        return std::nullopt;
    }
    if (file.size() > kMaxFileBytes) {
        Fail(error, ReadProblem::TooLarge, fileName);
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        Fail(error, ReadProblem::CannotOpen, fileName);
        return std::nullopt;
    }
    return bytes;
}

bool IsKnownSuffix(const QString& suffix)
{
    return suffix == QLatin1String("csv") || suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx");
}

} // namespace

std::optional<Workbook> ReadWorkbookData(const QByteArray& bytes, const QString& fileName, QString* error)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (!IsKnownSuffix(suffix)) {
        Fail(error, ReadProblem::UnknownType, fileName);
        return std::nullopt;
    }
    if (suffix == QLatin1String("csv"))
        return ReadCsv(bytes, fileName, error);
    if (bytes.startsWith("PK\x03\x04"))
        return ReadXlsx(bytes, fileName, error);
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        // Excel 97-2003, or an .xlsx protected by a password (kept in the same container).
        return ReadXls(bytes, fileName, error);
    }
    Fail(error, ReadProblem::Corrupt, fileName);
    return std::nullopt;
}

std::optional<Workbook> ReadWorkbook(const QString& path, QString* error)
{
    const QString fileName = QFileInfo(path).fileName();
    if (!IsKnownSuffix(QFileInfo(path).suffix().toLower())) {
        Fail(error, ReadProblem::UnknownType, fileName);
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = ReadFileBytes(path, fileName, error);
    if (!bytes)
        return std::nullopt;
    std::optional<Workbook> book = ReadWorkbookData(*bytes, fileName, error);
    if (book)
        book->SourceSha256 = QString::fromLatin1(QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256).toHex());
    return book;
}

} // namespace sheetio
