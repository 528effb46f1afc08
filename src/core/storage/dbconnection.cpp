#include "core/storage/dbconnection.h"

#include "core/common/messagesink.h"
#include "core/storage/sqldialect.h"
#include "core/storage/storagecontext.h"

#include <QDir>
#include <QFile>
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

bool CheckEmbeddedDatabaseFile(const QString& file, QString* error)
{
    const QFileInfo info(file);
    bool ok = info.isFile();
    if (ok && info.size() > 0) {
        QFile f(file);
        static const QByteArray header("SQLite format 3\0", 16);
        ok = f.open(QIODevice::ReadOnly) && f.read(header.size()) == header;
    }
    if (!ok)
        SetError(error, QStringLiteral("“%1”不是数据库文件").arg(QDir::toNativeSeparators(file)));
    return ok;
}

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
    bool notADatabase = false;
    FDialect = SqlDialectForDriver(driver);
    FName = NextConnectionName();
    FDb = QSqlDatabase::addDatabase(driver, FName);
    if (!FDb.isValid()) {
        reason = QStringLiteral("数据库驱动%1不可用").arg(driver);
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
        if (!TDBSettings::MakeFolder(folder)) {
            reason = QStringLiteral("无法创建文件夹“%1”").arg(QDir::toNativeSeparators(folder));
        } else if (QFileInfo::exists(file) && !CheckEmbeddedDatabaseFile(file, &reason)) {
            notADatabase = true;
        }
        FDb.setDatabaseName(file);
        // Another program (or connection) writing at the same moment makes us wait, not fail.
        FDb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (reason.isEmpty() && !FDb.open())
        reason = QStringLiteral("无法连接数据库：") + FDb.lastError().text();
    if (reason.isEmpty() && !CheckedSchemas().contains(FSettings.Key())) {
        QString upgradeError;
        if (FDialect->UpgradeSchema(FDb, &upgradeError))
            CheckedSchemas().insert(FSettings.Key());
        else
            reason = QStringLiteral("无法建立或升级数据库结构：") + upgradeError;
    }
    if (!reason.isEmpty()) {
        Close();
        SetError(error, reason);
        if (showError)
            ShowError(notADatabase ? reason : OpenFailedText());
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
        SetError(error, QStringLiteral("数据库连接未打开"));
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
        SetError(error, QStringLiteral("数据库语句出错：") + q.lastError().text());
    return ok;
}

} // namespace

bool TDBConnection::Exec(const QString& sql, const QVariantList& values, QString* error, int* rowsAffected)
{
    if (!IsOpen()) {
        SetError(error, QStringLiteral("数据库连接未打开"));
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
        SetError(error, QStringLiteral("数据库连接未打开"));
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
        SetError(error, QStringLiteral("数据库连接未打开"));
        return false;
    }
    if (!FDb.transaction()) {
        SetError(error, QStringLiteral("无法开始事务：") + FDb.lastError().text());
        return false;
    }
    FInTransaction = true;
    return true;
}

bool TDBConnection::Commit(QString* error)
{
    if (!FInTransaction) {
        SetError(error, QStringLiteral("没有打开的事务"));
        return false;
    }
    if (!FDb.commit()) {
        SetError(error, QStringLiteral("无法提交事务：") + FDb.lastError().text());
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
