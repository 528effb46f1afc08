/*
 * Hashes a file's bytes with SHA-256 and returns 64 lowercase hex digits.
 */
#include "exportoptions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

QString FileSha256Hex(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取文件“%1”：%2")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        return QString();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reading can still fail after a successful open; the partial hash is then dropped and the
    // empty result marks the failure.
    if (!hash.addData(&file)) {
        if (error)
            *error = QStringLiteral("无法读取文件“%1”：%2")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        return QString();
    }
    return QString::fromLatin1(hash.result().toHex());
}
