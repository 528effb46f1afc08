#include "sheetio/booksave.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <utility>

namespace sheetio {

QString FileErrorReason(const QFileDevice& file)
{
    // The system's causes as Qt words them (strerror), most specific first.
    static const std::pair<const char*, const char*> causes[] = {
        {"No space left on device", "磁盘空间不足"},
        {"Disk quota exceeded", "超出了磁盘配额"},
        {"Permission denied", "没有权限"},
        {"Operation not permitted", "不允许此操作"},
        {"Read-only file system", "所在的磁盘或文件系统是只读的"},
        {"No such file or directory", "文件或其所在的文件夹不存在"},
        {"Not a directory", "路径中有一部分不是文件夹"},
        {"Is a directory", "这是一个文件夹"},
        {"File name too long", "文件名过长"},
        {"Too many open files", "打开的文件过多"},
        {"File too large", "文件过大"},
        {"Text file busy", "文件正被其他程序使用"},
        {"Device or resource busy", "文件正被其他程序使用"},
        {"Input/output error", "磁盘读写出错"},
        {"Too many levels of symbolic links", "符号链接过多（可能形成了循环）"},
        {"Invalid cross-device link", "无法跨磁盘替换文件"},
    };
    const QString text = file.errorString();
    for (const auto& [english, chinese] : causes)
        if (text.contains(QLatin1StringView(english), Qt::CaseInsensitive))
            return QString::fromUtf8(chinese);
    switch (file.error()) {
    case QFileDevice::ReadError:
        return QStringLiteral("读取时出错");
    case QFileDevice::WriteError:
        return QStringLiteral("写入时出错");
    case QFileDevice::ResourceError:
        return QStringLiteral("系统资源不足（磁盘空间或打开的文件过多）");
    case QFileDevice::OpenError:
        return QStringLiteral("文件无法打开");
    case QFileDevice::PermissionsError:
        return QStringLiteral("没有权限");
    case QFileDevice::RenameError:
        return QStringLiteral("无法用新文件替换原文件");
    case QFileDevice::RemoveError:
        return QStringLiteral("无法删除文件");
    case QFileDevice::ResizeError:
        return QStringLiteral("无法改变文件大小");
    case QFileDevice::AbortError:
        return QStringLiteral("写入已被取消");
    default:
        return QStringLiteral("文件操作失败");
    }
}

QString WriteFailureReason(const QFileDevice& file, const QString& path, qint64 bytes)
{
    // The volume of the folder the file goes to (the file itself may not exist).
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    // A little room for the file system's own blocks.
    constexpr qint64 kSlack = 64 * 1024;
    if (volume.isValid() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < bytes + kSlack)
        return QStringLiteral("磁盘空间不足");
    return FileErrorReason(file);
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
