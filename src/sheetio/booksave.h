#pragma once

#include <QByteArray>
#include <QString>

namespace sheetio {

// The error text of a writer: "无法写入文件“<path>”：<reason>".
QString BookWriteError(const QString& path, const QString& reason);

// Writes bytes to a temporary file in the target's folder and renames it over the target only
// when everything is on disk, so a failure leaves any earlier file as it was and no partial file.
// On failure returns false and sets *error to a Chinese message naming the file.
bool SaveBookBytes(const QString& path, const QByteArray& bytes, QString* error);

} // namespace sheetio
