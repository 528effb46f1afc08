#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;

namespace sheetio {

// Why writing `bytes` bytes to `path` through `file` failed, in words for the user: "磁盘空间不足"
// when the folder's volume has no room left for them (the device's own text then is often
// "Unknown error"), else the device's text.
QString WriteFailureReason(const QFileDevice& file, const QString& path, qint64 bytes);

// The error text of a writer: "无法写入文件“<path>”：<reason>".
QString BookWriteError(const QString& path, const QString& reason);

// Writes bytes to a temporary file in the target's folder and renames it over the target only
// when everything is on disk, so a failure leaves any earlier file as it was and no partial file.
// On failure returns false and sets *error to a Chinese message naming the file.
bool SaveBookBytes(const QString& path, const QByteArray& bytes, QString* error);

} // namespace sheetio
