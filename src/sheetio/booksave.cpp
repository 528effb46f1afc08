#include "sheetio/booksave.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

namespace sheetio {

QString WriteFailureReason(const QFileDevice& file, const QString& path, qint64 bytes)
{
    // The volume of the folder the file goes to (the file itself may not exist).
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    // A little room for the file system's own blocks.
    constexpr qint64 kSlack = 64 * 1024;
    if (volume.isValid() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < bytes + kSlack)
        return QStringLiteral("磁盘空间不足");
    return file.errorString();
}

QString BookWriteError(const QString& path, const QString& reason)
{
    return QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), reason);
}

bool SaveBookBytes(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // A temporary file beside the target is the only way to replace it atomically; never fall
    // back to writing the target in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = BookWriteError(path, WriteFailureReason(file, path, bytes.size()));
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = BookWriteError(path, WriteFailureReason(file, path, bytes.size()));
        return false; // the destructor discards the temporary file
    }
    return true;
}

} // namespace sheetio
