#include "core/common/samefile.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {
// More links in a row than any sound set-up holds: a loop.
constexpr int kMaxLinks = 40;

Qt::CaseSensitivity FileNameCase()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

std::filesystem::path NativePath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}
} // namespace

QString WriteTargetPath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    QString p = QFileInfo(path).absoluteFilePath();
    for (int i = 0; i < kMaxLinks; ++i) {
        const QFileInfo info(p);
        if (info.exists()) {
            // A file without a name in any folder (the pipe behind /dev/stdout) has no canonical
            // path: it is the link that leads to it.
            const QString canonical = info.canonicalFilePath();
            return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
        }
        // A link to nothing yet: the write creates the file it points to.
        if (!info.isSymLink())
            break;
        p = info.symLinkTarget();
    }
    const QFileInfo info(p);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                            : QDir(folder).filePath(info.fileName());
}

bool SameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString ta = WriteTargetPath(a);
    const QString tb = WriteTargetPath(b);
    if (ta.compare(tb, FileNameCase()) == 0)
        return true;
    if (!QFileInfo::exists(ta) || !QFileInfo::exists(tb))
        return false;
    std::error_code error;
    return std::filesystem::equivalent(NativePath(ta), NativePath(tb), error) && !error;
}
