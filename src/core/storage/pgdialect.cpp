/*
 * Supplies the PostgreSQL side of the dialect: the identifier length limit, the locked upgrade
 * transaction, the catalogue lookup and the call that registers a task. TSqlDialect::UpgradeSchema
 * drives the two upgrade methods and ends the transaction begun here with COMMIT or ROLLBACK.
 */
#include "core/storage/pgdialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// A fixed key of the advisory lock that serialises schema upgrades between clients.
constexpr qint64 kUpgradeLockKey = 0x5A4542534348454DLL; // "ZEBSCHEM"

} // namespace

bool TPgDialect::TryQuoteIdentifier(const QString& name, QString& quoted, QString* error) const
{
    // The limit is on UTF-8 bytes before quoting: 21 Chinese characters of three bytes each make
    // 63 and pass, 22 make 66 and are refused.
    if (name.toUtf8().size() > kMaxIdentifierBytes) {
        SetError(error, QStringLiteral("名称“%2”超过%1字节").arg(kMaxIdentifierBytes).arg(name));
        return false;
    }
    return TSqlDialect::TryQuoteIdentifier(name, quoted, error);
}

bool TPgDialect::BeginUpgradeTransaction(QSqlDatabase& db, QString* error) const
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN"))) {
        SetError(error, q.lastError().text());
        return false;
    }
    // This waits until no other client holds the lock, which lasts until the transaction ends. It
    // must follow BEGIN: in a transaction of its own the SELECT would give the lock up at once.
    if (!q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kUpgradeLockKey))) {
        SetError(error, q.lastError().text());
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

bool TPgDialect::SchemaVersionTableExists(QSqlDatabase& db, bool& exists, QString* error) const
{
    QSqlQuery q(db);
    // to_regclass yields NULL for a missing table instead of an error, which would abort the
    // surrounding upgrade transaction. The inner double quotes keep the capitals of the name.
    if (!q.exec(QStringLiteral("SELECT to_regclass('\"SchemaVersion\"') IS NOT NULL")) || !q.next()) {
        SetError(error, q.lastError().text());
        return false;
    }
    exists = q.value(0).toBool();
    return true;
}

bool TPgDialect::RegisterNewInst(QSqlDatabase& db, const TNewInstParams& params, QString& instId,
                                 QString* error) const
{
    QSqlQuery q(db);
    // PostgreSQL chooses a function by its argument types and does not narrow an integer to
    // smallint by itself, hence the casts. The values below are bound by position, in this order.
    q.prepare(
        QStringLiteral("SELECT \"NewInst\"(CAST(? AS varchar), CAST(? AS varchar), CAST(? AS smallint), "
                       "CAST(? AS varchar), CAST(? AS varchar), CAST(? AS boolean))"));
    q.addBindValue(SqlBindValue(params.UserCode));
    q.addBindValue(SqlBindValue(params.RegisteredTaskBrief()));
    q.addBindValue(params.TrackCount);
    q.addBindValue(PBStyleToString(params.PBStyle));
    q.addBindValue(PVStyleToString(params.PVStyle));
    q.addBindValue(params.XingmingYinEnabled);
    if (!q.exec() || !q.next()) {
        SetError(error, q.lastError().text());
        return false;
    }
    instId = q.value(0).toString();
    if (instId.isEmpty()) {
        SetError(error, QStringLiteral("登记任务时未得到任务编号"));
        return false;
    }
    return true;
}
