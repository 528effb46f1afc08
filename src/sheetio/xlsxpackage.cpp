/*
 * Unpacks named parts of a zip archive held in memory. Open has to succeed first; Read then looks
 * up one part and ReadAll collects several in one walk, and both leave the unpacking to
 * ReadCurrent, which works on the entry the archive is positioned at. FUnpacked grows over the
 * life of the object and is never reset, so reading a part twice counts twice.
 */
#include "sheetio/xlsxpackage.h"

#include "sheetio/readlimits.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <QSet>

namespace sheetio {

// FZip keeps a pointer to FBuffer, which therefore has to outlive it; the member order in the
// class sees to that.
XlsxPackage::XlsxPackage(const QByteArray& bytes)
{
    FBuffer.setData(bytes);
    FZip = std::make_unique<QuaZip>(&FBuffer);
}

// Defined here because the header only forward-declares QuaZip, and unique_ptr needs the complete
// type to delete it.
XlsxPackage::~XlsxPackage() = default;

XlsxPackage::Status XlsxPackage::Open()
{
    if (!FZip->open(QuaZip::mdUnzip))
        return Status::Corrupt;
    // Every look-up walks the zip directory, so its length bounds the time a file can take.
    if (FZip->getEntriesCount() > kMaxZipEntries)
        return Status::TooLarge;
    return Status::Ok;
}

XlsxPackage::Status XlsxPackage::Read(const QString& partName, QByteArray* out)
{
    out->clear();
    // A failed look-up without a zip error means the name is not there; with one, the directory
    // itself could not be read.
    if (!FZip->setCurrentFile(partName, QuaZip::csInsensitive))
        return FZip->getZipError() == UNZ_OK ? Status::Missing : Status::Corrupt;
    return ReadCurrent(out);
}

// Names repeated in partNames collapse in the set. *out is not cleared, and after a failure it
// keeps the parts read up to then.
XlsxPackage::Status XlsxPackage::ReadAll(const QStringList& partNames, QHash<QString, QByteArray>* out)
{
    QSet<QString> wanted;
    for (const QString& name : partNames)
        wanted.insert(name.toLower());
    for (bool more = FZip->goToFirstFile(); more && !wanted.isEmpty(); more = FZip->goToNextFile()) {
        const QString name = FZip->getCurrentFileName().toLower();
        if (!wanted.contains(name))
            continue;
        QByteArray bytes;
        const Status status = ReadCurrent(&bytes);
        if (status != Status::Ok)
            return status;
        // The first entry wins if the archive has the name again, and the walk ends once nothing
        // is wanted.
        wanted.remove(name);
        out->insert(name, bytes);
    }
    if (FZip->getZipError() != UNZ_OK)
        return Status::Corrupt;
    return wanted.isEmpty() ? Status::Ok : Status::Missing;
}

// Appends to *out, so callers pass it empty. After a failed read it is cleared, but the bytes
// already unpacked stay counted.
XlsxPackage::Status XlsxPackage::ReadCurrent(QByteArray* out)
{
    QuaZipFileInfo64 info;
    if (!FZip->getCurrentFileInfo(&info))
        return Status::Corrupt;
    if (info.flags & 1) // traditional zip encryption of the part
        return Status::Encrypted;

    QuaZipFile file(FZip.get());
    if (!file.open(QIODevice::ReadOnly))
        return Status::Corrupt;
    // Never trust the sizes of the directory: read in chunks and count what really comes out.
    constexpr qint64 kChunk = 64 * 1024;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    Status status = Status::Ok;
    for (;;) {
        const qint64 got = file.read(chunk.data(), kChunk);
        if (got < 0) {
            status = Status::Corrupt;
            break;
        }
        if (got == 0)
            break;
        // Checked before appending, so neither limit is passed even by one chunk; a part of
        // exactly kMaxPartBytes is still accepted.
        if (out->size() + got > kMaxPartBytes || FUnpacked + got > kMaxUnpackedBytes) {
            status = Status::TooLarge;
            break;
        }
        out->append(chunk.constData(), got);
        FUnpacked += got;
    }
    file.close();
    if (status == Status::Ok && file.getZipError() != UNZ_OK)
        status = Status::Corrupt; // CRC mismatch or truncated data
    if (status != Status::Ok)
        out->clear();
    return status;
}

} // namespace sheetio
