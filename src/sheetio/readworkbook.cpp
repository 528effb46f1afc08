#include "sheetio/workbookreader.h"

#include "sheetio/csvreader.h"
#include "sheetio/xlsreader.h"
#include "sheetio/xlsxreader.h"
#include "sheetio/readerror.h"
#include "sheetio/readlimits.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace sheetio {

namespace {

// Reads the whole file, never more than kMaxFileBytes: the size a file claims is not trusted
// (it may grow while being read), so the bytes are read in pieces and counted.
// Links are followed; what they lead to must exist and be a plain file. Opening a pipe would
// wait for a writer, and a device such as /dev/zero never ends.
bool IsPlainFile(const QString& path, const QString& fileName, QString* error)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Fail(error, ReadProblem::Missing, fileName);
    if (!info.isFile())
        return Fail(error, ReadProblem::NotAFile, fileName);
    return true;
}

// For a path that IsPlainFile accepted; a file swapped for a pipe since is still refused below.
std::optional<QByteArray> ReadFileBytes(const QString& path, const QString& fileName, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        Fail(error, ReadProblem::CannotOpen, fileName);
        return std::nullopt;
    }
    if (file.isSequential()) {
        Fail(error, ReadProblem::NotAFile, fileName);
        return std::nullopt;
    }
    if (file.size() > kMaxFileBytes) {
        Fail(error, ReadProblem::TooLarge, fileName);
        return std::nullopt;
    }
    constexpr qint64 kChunk = 1024 * 1024;
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(std::min<qint64>(file.size(), kMaxFileBytes) + 1));
    for (;;) {
        const qint64 room = kMaxFileBytes + 1 - bytes.size(); // one byte more tells "too large"
        if (room <= 0) {
            Fail(error, ReadProblem::TooLarge, fileName);
            return std::nullopt;
        }
        const qsizetype old = bytes.size();
        const qint64 want = std::min(kChunk, room);
        bytes.resize(old + static_cast<qsizetype>(want));
        const qint64 got = file.read(bytes.data() + old, want);
        if (got < 0) {
            Fail(error, ReadProblem::CannotOpen, fileName);
            return std::nullopt;
        }
        bytes.resize(old + static_cast<qsizetype>(got));
        if (got == 0)
            break;
    }
    return bytes;
}

bool IsKnownSuffix(const QString& suffix)
{
    return suffix == QLatin1String("csv") || suffix == QLatin1String("xls") ||
           suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm");
}

enum class BareBiff { None, Biff8, Older };

// Excel 2.x to 4.0 saved a worksheet as a bare BIFF stream, not in a compound file; some writers
// still save BIFF8 that way. The stream starts with a BOF record: type 0x0009 (Excel 2), 0x0209
// (3), 0x0409 (4) or 0x0809 (5 and later, whose version follows: 0x0600 for BIFF8).
BareBiff BareBiffKind(const QByteArray& bytes)
{
    if (bytes.size() < 8)
        return BareBiff::None;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const int type = p[0] | (p[1] << 8);
    const int length = p[2] | (p[3] << 8);
    const int version = p[4] | (p[5] << 8);
    if (length < 4 || length > 32)
        return BareBiff::None;
    if (type == 0x0009 || type == 0x0209 || type == 0x0409)
        return BareBiff::Older;
    if (type != 0x0809)
        return BareBiff::None;
    return version == 0x0600 ? BareBiff::Biff8 : BareBiff::Older;
}

} // namespace

std::optional<Workbook> ReadWorkbookData(const QByteArray& bytes, const QString& fileName, QString* error)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (!IsKnownSuffix(suffix)) {
        Fail(error, ReadProblem::UnknownType, fileName);
        return std::nullopt;
    }
    if (bytes.isEmpty()) {
        Fail(error, ReadProblem::Empty, fileName);
        return std::nullopt;
    }
    const bool zip = bytes.startsWith("PK\x03\x04");
    const bool ole = bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    // A workbook saved under the name .csv is read as what it is; text never starts this way.
    if (suffix == QLatin1String("csv") && !zip && !ole)
        return ReadCsv(bytes, fileName, error);
    if (zip)
        return ReadXlsx(bytes, fileName, error);
    if (ole) {
        // Excel 97-2003, or an .xlsx protected by a password (kept in the same container).
        return ReadXls(bytes, fileName, error);
    }
    switch (BareBiffKind(bytes)) {
    case BareBiff::Biff8:
        return ReadXlsStream(bytes, fileName, error);
    case BareBiff::Older:
        Fail(error, ReadProblem::OldFormat, fileName);
        return std::nullopt;
    case BareBiff::None:
        break;
    }
    Fail(error, ReadProblem::Corrupt, fileName);
    return std::nullopt;
}

std::optional<Workbook> ReadWorkbook(const QString& path, QString* error)
{
    const QString fileName = QFileInfo(path).fileName();
    // What the name is comes first: a folder is not "an unknown type".
    if (!IsPlainFile(path, fileName, error))
        return std::nullopt;
    if (!IsKnownSuffix(QFileInfo(path).suffix().toLower())) {
        Fail(error, ReadProblem::UnknownType, fileName);
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = ReadFileBytes(path, fileName, error);
    if (!bytes)
        return std::nullopt;
    std::optional<Workbook> book = ReadWorkbookData(*bytes, fileName, error);
    if (book)
        book->SourceSha256 =
            QString::fromLatin1(QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256).toHex());
    return book;
}

} // namespace sheetio
