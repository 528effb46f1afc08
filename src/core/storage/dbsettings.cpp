#include "core/storage/dbsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

TDBSettings TDBSettings::Embedded(const QString& file)
{
    // Host stays empty, which is what selects SQLite.
    TDBSettings s;
    s.Database = file;
    return s;
}

TDBSettings TDBSettings::Server(const QString& host, int port, const QString& login, const QString& database,
                                const QString& password)
{
    TDBSettings s;
    s.Host = host;
    s.Port = port;
    s.Login = login;
    s.Database = database;
    s.Password = password;
    return s;
}

QString TDBSettings::UserDataFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

QString TDBSettings::DefaultEmbeddedFile()
{
    return QDir(UserDataFolder()).filePath(QStringLiteral("zebclient.sqlite"));
}

bool TDBSettings::MakeFolder(const QString& folder)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(path).isDir())
        return true;
    if (!QDir().mkpath(path))
        return false;
    if (path == QDir::cleanPath(UserDataFolder()))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

QString TDBSettings::EmbeddedFile() const
{
    return Database.isEmpty() ? DefaultEmbeddedFile() : Database;
}

QString TDBSettings::ServerText() const
{
    if (Host.isEmpty())
        return QString();
    return Host + QLatin1Char(',') + QString::number(Port);
}

// "db1,5433" gives host db1 and port 5433, and "db1" alone gives port 5432. On false, as for
// "db1,70000", Host and Port keep their old values.
bool TDBSettings::SetServerText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        Host.clear();
        Port = 5432;
        return true;
    }
    const qsizetype comma = t.lastIndexOf(QLatin1Char(','));
    if (comma < 0) {
        Host = t;
        Port = 5432;
        return true;
    }
    bool ok = false;
    const int port = t.mid(comma + 1).trimmed().toInt(&ok);
    const QString host = t.left(comma).trimmed();
    if (!ok || port <= 0 || port > 65535 || host.isEmpty())
        return false;
    Host = host;
    Port = port;
    return true;
}

QString TDBSettings::Key() const
{
    if (IsServer())
        return QStringLiteral("pg:%1:%2/%3").arg(Host).arg(Port).arg(Database);
    // The path is made absolute and cleaned, so "a/../b.sqlite" and "b.sqlite" give the same key.
    return QStringLiteral("sqlite:") + QDir::cleanPath(QDir(EmbeddedFile()).absolutePath());
}
