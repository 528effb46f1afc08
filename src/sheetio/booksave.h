#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;

namespace sheetio {

// Why writing `bytes` bytes to `path` through `file` failed, in words for the user: "磁盘空间不足"
// when the folder's volume has no room left for them (the device's own text then is often
// "Unknown error"), else FileErrorReason.
QString WriteFailureReason(const QFileDevice& file, const QString& path, qint64 bytes);

// Why `file` could not be opened, read or written, in Chinese: the system's cause when Qt names
// one ("Permission denied" is "没有权限"), else the kind of failure. Qt's own texts are English.
QString FileErrorReason(const QFileDevice& file);

// The error text of a writer: "无法写入文件“<path>”：<reason>".
QString BookWriteError(const QString& path, const QString& reason);

// Writes bytes to a temporary file in the target's folder and renames it over the target only
// when everything is on disk, so a failure leaves any earlier file as it was and no partial file.
// On failure returns false and sets *error to a Chinese message naming the file.
bool SaveBookBytes(const QString& path, const QByteArray& bytes, QString* error);

} // namespace sheetio
