#include "dbconnection.h"

#include "common/messagesink.h"
#include "storage/sqldialect.h"
#include "storage/storagecontext.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>

#include <atomic>

namespace {

// Databases whose schema this process has already brought to its version.
QSet<QString>& CheckedSchemas()
{
    static QSet<QString> checked;
    return checked;
}

QString NextConnectionName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("zeb-db-%1").arg(++counter);
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

TDBConnection::TDBConnection() : FSettings(StorageContext().DBSettings()) {}

TDBConnection::TDBConnection(const TDBSettings& settings) : FSettings(settings) {}

TDBConnection::~TDBConnection()
{
    Close();
}

QString TDBConnection::OpenFailedText()
{
    return QStringLiteral("获取COSVR服务失败!请重新尝试！");
}

void TDBConnection::ForgetCheckedSchemas()
{
    CheckedSchemas().clear();
}

bool TDBConnection::Open(bool showError, QString* error)
{
    Close();
    const QString driver = FSettings.IsServer() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    QString reason;
    FDialect = SqlDialectForDriver(driver);
    FName = NextConnectionName();
    FDb = QSqlDatabase::addDatabase(driver, FName);
    if (!FDb.isValid()) {
        reason = QStringLiteral("Qt SQL driver %1 is not available").arg(driver);
    } else if (FSettings.IsServer()) {
        FDb.setHostName(FSettings.Host);
        FDb.setPort(FSettings.Port);
        FDb.setUserName(FSettings.Login);
        FDb.setPassword(FSettings.Password);
        FDb.setDatabaseName(FSettings.Database);
        FDb.setConnectOptions(QStringLiteral("connect_timeout=10"));
    } else {
        const QString file = FSettings.EmbeddedFile();
        const QString folder = QFileInfo(file).absolutePath();
        if (!QDir().mkpath(folder))
            reason = QStringLiteral("cannot create the folder %1").arg(folder);
        FDb.setDatabaseName(file);
        // Another program (or connection) writing at the same moment makes us wait, not fail.
        FDb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (reason.isEmpty() && !FDb.open())
        reason = FDb.lastError().text();
    if (reason.isEmpty() && !CheckedSchemas().contains(FSettings.Key())) {
        QString upgradeError;
        if (FDialect->UpgradeSchema(FDb, &upgradeError))
            CheckedSchemas().insert(FSettings.Key());
        else
            reason = upgradeError;
    }
    if (!reason.isEmpty()) {
        Close();
        SetError(error, reason);
        if (showError)
            ShowError(OpenFailedText());
        return false;
    }
    return true;
}

void TDBConnection::Close()
{
    if (FName.isEmpty())
        return;
    if (FInTransaction)
        Rollback();
    if (FDb.isOpen())
        FDb.close();
    FDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(FName);
    FName.clear();
    FDialect = nullptr;
}

bool TDBConnection::IsOpen() const
{
    return !FName.isEmpty() && FDb.isOpen();
}

bool TDBConnection::TryQuoteIdentifier(const QString& name, QString& quoted, QString* error) const
{
    if (!FDialect) {
        SetError(error, QStringLiteral("the connection is not open"));
        return false;
    }
    return FDialect->TryQuoteIdentifier(name, quoted, error);
}

namespace {

bool RunQuery(QSqlQuery& q, const QString& sql, const QVariantList& values, QString* error)
{
    // Statements without values run unprepared: PostgreSQL cannot prepare DDL.
    bool ok;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (const QVariant& v : values)
                q.addBindValue(SqlBindValue(v));
            ok = q.exec();
        }
    }
    if (!ok)
        SetError(error, q.lastError().text());
    return ok;
}

} // namespace

bool TDBConnection::Exec(const QString& sql, const QVariantList& values, QString* error, int* rowsAffected)
{
    if (!IsOpen()) {
        SetError(error, QStringLiteral("the connection is not open"));
        return false;
    }
    QSqlQuery q(FDb);
    if (!RunQuery(q, sql, values, error))
        return false;
    if (rowsAffected)
        *rowsAffected = q.numRowsAffected();
    return true;
}

std::optional<QSqlQuery> TDBConnection::Select(const QString& sql, const QVariantList& values, QString* error)
{
    if (!IsOpen()) {
        SetError(error, QStringLiteral("the connection is not open"));
        return std::nullopt;
    }
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    if (!RunQuery(q, sql, values, error))
        return std::nullopt;
    return q;
}

bool TDBConnection::BeginTransaction(QString* error)
{
    if (!IsOpen()) {
        SetError(error, QStringLiteral("the connection is not open"));
        return false;
    }
    if (!FDb.transaction()) {
        SetError(error, FDb.lastError().text());
        return false;
    }
    FInTransaction = true;
    return true;
}

bool TDBConnection::Commit(QString* error)
{
    if (!FInTransaction) {
        SetError(error, QStringLiteral("no transaction is open"));
        return false;
    }
    if (!FDb.commit()) {
        SetError(error, FDb.lastError().text());
        return false;
    }
    FInTransaction = false;
    return true;
}

void TDBConnection::Rollback()
{
    if (!FInTransaction)
        return;
    FInTransaction = false;
    if (FDb.isOpen())
        FDb.rollback();
}
