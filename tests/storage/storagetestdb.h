#pragma once

// Fresh databases for the storage tests, on both backends: an SQLite file in a temporary
// folder, or a database with a unique name on the throwaway PostgreSQL server that
// scripts/pg.sh starts (ZEB_TEST_PG_HOST, ZEB_TEST_PG_PORT, ZEB_TEST_PG_USER). Server cases
// skip when those variables are absent.

#include "core/storage/dbconnection.h"
#include "core/storage/dbsettings.h"
#include "core/storage/storagecontext.h"
#include "core/storage/theckbook.h"
#include "core/storage/useradmin.h"
#include "core/storage/userinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace storagetest {

enum class TBackend { SQLite, PostgreSQL };

inline std::string BackendName(const testing::TestParamInfo<TBackend>& info)
{
    return info.param == TBackend::SQLite ? "SQLite" : "PostgreSQL";
}

inline bool ServerConfigured()
{
    return std::getenv("ZEB_TEST_PG_HOST") != nullptr;
}

inline TDBSettings ServerSettings(const QString& database)
{
    return TDBSettings::Server(QString::fromLocal8Bit(std::getenv("ZEB_TEST_PG_HOST")),
                               QString::fromLocal8Bit(std::getenv("ZEB_TEST_PG_PORT")).toInt(),
                               QString::fromLocal8Bit(std::getenv("ZEB_TEST_PG_USER")), database, QString());
}

// Runs statements on a raw connection (no schema check) to the given database of the test
// server, or to the SQLite file; for setting up and inspecting what the code under test does.
class TRawConnection
{
public:
    explicit TRawConnection(const TDBSettings& settings)
    {
        static std::atomic<int> counter{0};
        FName = QStringLiteral("zeb-test-raw-%1").arg(++counter);
        QSqlDatabase db = QSqlDatabase::addDatabase(
            settings.IsServer() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), FName);
        if (settings.IsServer()) {
            db.setHostName(settings.Host);
            db.setPort(settings.Port);
            db.setUserName(settings.Login);
            db.setDatabaseName(settings.Database);
        } else {
            db.setDatabaseName(settings.EmbeddedFile());
        }
        FOpen = db.open();
        if (!FOpen)
            ADD_FAILURE() << db.lastError().text().toStdString();
    }
    ~TRawConnection()
    {
        QSqlDatabase::database(FName, false).close();
        QSqlDatabase::removeDatabase(FName);
    }
    TRawConnection(const TRawConnection&) = delete;
    TRawConnection& operator=(const TRawConnection&) = delete;

    bool Exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(QSqlDatabase::database(FName, false));
        bool ok;
        if (values.isEmpty()) {
            ok = q.exec(sql);
        } else {
            ok = q.prepare(sql);
            for (const QVariant& v : values)
                q.addBindValue(v);
            ok = ok && q.exec();
        }
        if (!ok)
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return ok;
    }
    // The first column of every row.
    QVariantList Column(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(QSqlDatabase::database(FName, false));
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        QVariantList out;
        if (!q.exec()) {
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
            return out;
        }
        while (q.next())
            out << q.value(0);
        return out;
    }
    QVariant Value(const QString& sql, const QVariantList& values = {})
    {
        const QVariantList c = Column(sql, values);
        return c.isEmpty() ? QVariant() : c.first();
    }
    bool IsOpen() const { return FOpen; }

private:
    QString FName;
    bool FOpen = false;
};

// Names of the connections the code under test has left behind.
inline QStringList OpenStorageConnections()
{
    QStringList names;
    for (const QString& n : QSqlDatabase::connectionNames())
        if (n.startsWith(QStringLiteral("zeb-db-")) || n.startsWith(QStringLiteral("zeb-admin-")))
            names << n;
    return names;
}

// A fresh, empty database (no schema yet) for one test; dropped at the end.
class TTestDatabase
{
public:
    explicit TTestDatabase(TBackend backend) : FBackend(backend)
    {
        if (backend == TBackend::SQLite) {
            FSettings = TDBSettings::Embedded(FDir.filePath(QStringLiteral("zeb.sqlite")));
            return;
        }
        if (!ServerConfigured())
            return;
        static std::atomic<int> counter{0};
        const QString name = QStringLiteral("zebtest_%1_%2_%3")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(++counter)
                                 .arg(QString::number(quintptr(this), 36));
        FSettings = ServerSettings(name);
        TDBSettings admin = ServerSettings(QStringLiteral("postgres"));
        TRawConnection raw(admin);
        FCreated =
            raw.Exec(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0 ENCODING 'UTF8'").arg(name));
    }
    ~TTestDatabase()
    {
        if (FBackend == TBackend::PostgreSQL && FCreated) {
            TRawConnection raw(ServerSettings(QStringLiteral("postgres")));
            raw.Exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(FSettings.Database));
        }
    }
    TTestDatabase(const TTestDatabase&) = delete;
    TTestDatabase& operator=(const TTestDatabase&) = delete;

    // Null when the backend is not available (the caller skips).
    bool Available() const { return FBackend == TBackend::SQLite || FCreated; }
    const TDBSettings& Settings() const { return FSettings; }
    TBackend Backend() const { return FBackend; }

private:
    TBackend FBackend;
    QTemporaryDir FDir;
    TDBSettings FSettings;
    bool FCreated = false;
};

// Base of the parameterised storage tests: a fresh database with its schema, made the
// process-wide database, no user signed in, a fresh check book.
class StorageTest : public testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "storage_test";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        qputenv("ZEB_PWHASH_FAST", "1");
        Db = std::make_unique<TTestDatabase>(GetParam());
        if (!Db->Available())
            GTEST_SKIP() << "no test PostgreSQL server (source scripts/pg.sh; pg_start)";
        QString error;
        ASSERT_TRUE(TryCreateDatabase(Db->Settings(), &error)) << error.toStdString();
        StorageContext().SetDBSettings(Db->Settings());
        StorageContext().SetCurrentUser(nullptr);
        ResetTheCKBook();
    }
    void TearDown() override
    {
        EXPECT_TRUE(OpenStorageConnections().isEmpty()) << OpenStorageConnections().join(u' ').toStdString();
        StorageContext().SetCurrentUser(nullptr);
        StorageContext().SetDBSettings(TDBSettings());
        ResetTheCKBook();
        Db.reset();
    }

    const TDBSettings& Settings() const { return Db->Settings(); }
    bool IsServer() const { return GetParam() == TBackend::PostgreSQL; }

    std::unique_ptr<TTestDatabase> Db;
};

#define ZEB_STORAGE_BACKENDS(Suite)                                                                          \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        Backends, Suite, testing::Values(storagetest::TBackend::SQLite, storagetest::TBackend::PostgreSQL),  \
        storagetest::BackendName)

} // namespace storagetest
