#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QString>

#include <cstdint>
#include <memory>

class QuaZip;

namespace sheetio {

// The zip container of an .xlsx workbook, read from memory. Every part read counts against one
// budget of unpacked bytes, and each part against its own cap, whatever sizes the zip directory
// claims: a zip bomb stops at the cap instead of filling memory.
class XlsxPackage
{
public:
    enum class Status { Ok, Missing, Corrupt, Encrypted, TooLarge };

    explicit XlsxPackage(const QByteArray& bytes);
    ~XlsxPackage();
    XlsxPackage(const XlsxPackage&) = delete;
    XlsxPackage& operator=(const XlsxPackage&) = delete;

    // Ok, or Corrupt when the bytes are no zip archive, TooLarge when it claims too many parts.
    Status Open();

    // Reads the part of that name (names compare without letter case, as in the package format).
    Status Read(const QString& partName, QByteArray* out);

    // Reads several parts in one pass over the archive; *out maps each name, in lower case, to its
    // bytes. Missing when one of them is not in the archive.
    Status ReadAll(const QStringList& partNames, QHash<QString, QByteArray>* out);

private:
    Status ReadCurrent(QByteArray* out);

    QBuffer FBuffer;
    std::unique_ptr<QuaZip> FZip;
    std::int64_t FUnpacked = 0;
};

} // namespace sheetio
