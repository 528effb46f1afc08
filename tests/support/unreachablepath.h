#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A path that cannot be created or opened on any system: a file below a regular file (no folder
// can be made there, not even by the superuser). Lives as long as the object.
class TUnreachablePath
{
public:
    explicit TUnreachablePath(const QString& name = QStringLiteral("zeb.sqlite"))
    {
        QFile file(FDir.filePath(QStringLiteral("普通文件")));
        if (file.open(QIODevice::WriteOnly))
            file.write("not a folder");
        FPath = FDir.filePath(QStringLiteral("普通文件/") + name);
    }
    const QString& Path() const { return FPath; }

private:
    QTemporaryDir FDir;
    QString FPath;
};
