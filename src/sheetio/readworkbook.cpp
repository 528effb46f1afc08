#include "workbook.h"

#include "csvreader.h"
#include "readerror.h"
#include "readlimits.h"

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

} // namespace

std::optional<Workbook> ReadWorkbook(const QString& path, QString* error)
{
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    const QString suffix = info.suffix().toLower();
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("xls") && suffix != QLatin1String("xlsx")) {
        Fail(error, ReadProblem::UnknownType, fileName);
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = ReadFileBytes(path, fileName, error);
    if (!bytes)
        return std::nullopt;
    if (suffix == QLatin1String("csv"))
        return ReadCsv(*bytes, fileName, error);
    // The binary readers follow.
    Fail(error, ReadProblem::UnknownType, fileName);
    return std::nullopt;
}

} // namespace sheetio
