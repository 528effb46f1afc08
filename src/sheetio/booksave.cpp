#include "booksave.h"

#include <QDir>
#include <QSaveFile>

namespace sheetio {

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
            *error = BookWriteError(path, file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = BookWriteError(path, file.errorString());
        return false; // the destructor discards the temporary file
    }
    return true;
}

} // namespace sheetio
