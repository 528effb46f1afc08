#pragma once

#include <QString>

// Where the database lives. An empty Host selects the embedded SQLite file (Database names the
// file; empty means the default file in the user's data folder). A Host selects a PostgreSQL
// server, reached with Port, Login, Password and the database named by Database.
struct TDBSettings
{
    QString Host;
    int Port = 5432;
    QString Login;
    QString Database;
    QString Password;

    bool IsServer() const { return !Host.isEmpty(); }

    static TDBSettings Embedded(const QString& file = QString());
    static TDBSettings Server(const QString& host, int port, const QString& login, const QString& database,
                              const QString& password);

    // <AppDataLocation>/zebclient.sqlite; the folder is created when the file is first opened.
    static QString DefaultEmbeddedFile();
    // The user's data folder (<AppDataLocation>, else the home folder).
    static QString UserDataFolder();
    // Creates folder (with its parents) when missing. The user's data folder, when made here, is
    // readable by its owner only: it holds the account's database, key and autosaves, which other
    // accounts of the computer must not read.
    static bool MakeFolder(const QString& folder);
    // The SQLite file these settings open: Database, or the default file when it is empty.
    QString EmbeddedFile() const;

    // "host,port" as the local settings file keeps the server address; parsing accepts a missing
    // port (5432). An empty text gives an empty host (embedded database).
    QString ServerText() const;
    bool SetServerText(const QString& text);

    // Identifies the database (not the credentials), e.g. for caching "schema already checked".
    QString Key() const;

    friend bool operator==(const TDBSettings&, const TDBSettings&) = default;
};
