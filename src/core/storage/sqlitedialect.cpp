/*
 * Registers tasks in the embedded SQLite database and supplies its steps for the schema upgrade.
 * Both take the write lock with BEGIN IMMEDIATE before they read anything they later rely on, and
 * run their statements through one helper. A registration raises the user's serial, takes the new
 * number as the task's identifier and creates the student table named after it; a failed step
 * rolls the whole registration back.
 */
#include "sqlitedialect.h"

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

// Statements without values go straight to exec, as BEGIN and CREATE TABLE do; the others are
// prepared and bound in list order. On success the finished query moves into result, where the
// caller can fetch rows or the affected count.
bool Run(QSqlDatabase& db, const QString& sql, const QVariantList& values, QString* error,
         QSqlQuery* result = nullptr)
{
    QSqlQuery q(db);
    bool ok;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(SqlBindValue(v));
        ok = ok && q.exec();
    }
    if (!ok) {
        SetError(error, q.lastError().text());
        return false;
    }
    if (result)
        *result = std::move(q);
    return true;
}

} // namespace

bool TSqliteDialect::BeginUpgradeTransaction(QSqlDatabase& db, QString* error) const
{
    return Run(db, QStringLiteral("BEGIN IMMEDIATE"), {}, error);
}

bool TSqliteDialect::SchemaVersionTableExists(QSqlDatabase& db, bool& exists, QString* error) const
{
    QSqlQuery q(db);
    if (!Run(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
             {QStringLiteral("SchemaVersion")}, error, &q))
        return false;
    // A missing table is an answer, not a failure: the method returns true with exists set to
    // false.
    exists = q.next();
    return true;
}

bool TSqliteDialect::RegisterNewInst(QSqlDatabase& db, const TNewInstParams& params, QString& instId,
                                     QString* error) const
{
    // The steps of the server's NewInst function, in one transaction.
    if (!Run(db, QStringLiteral("BEGIN IMMEDIATE"), {}, error))
        return false;
    auto fail = [&] {
        Run(db, QStringLiteral("ROLLBACK"), {}, nullptr);
        return false;
    };

    QSqlQuery q(db);
    if (!Run(db,
             QStringLiteral("UPDATE \"Users\" SET \"InstSerial\" = \"InstSerial\" + 1 WHERE \"UserCode\" = ?"),
             {params.UserCode}, error, &q))
        return fail();
    // An UPDATE that matches no row still succeeds, so the row count is what reveals an unknown
    // user.
    if (q.numRowsAffected() != 1) {
        SetError(error, QStringLiteral("登记任务失败：没有用户“%1”").arg(params.UserCode));
        return fail();
    }
    if (!Run(db, QStringLiteral("SELECT \"InstSerial\" FROM \"Users\" WHERE \"UserCode\" = ?"), {params.UserCode},
             error, &q) ||
        !q.next()) {
        return fail();
    }
    // The write lock keeps other connections from raising the serial between the update and this
    // read. If "InstSerial" was 11, it is now 12, so user A01 gets identifier "12" and the table
    // "User(A01).Inst(12).Students".
    const QString id = QString::number(q.value(0).toLongLong());

    QString insts, students;
    if (!TryQuoteIdentifier(UserInstsTableName(params.UserCode), insts, error) ||
        !TryQuoteIdentifier(InstStudentsTableName(params.UserCode, id), students, error))
        return fail();
    // The && chain stops at the first failing step, so COMMIT runs only when everything before it
    // worked. The task list is shared by the user's tasks and may exist already; the student table
    // must be new, so a table of that name makes the registration fail.
    const bool ok =
        Run(db,
            QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                           "\"ID\" varchar(14) NOT NULL PRIMARY KEY, "
                           "\"TaskBrief\" varchar(255) NOT NULL DEFAULT '', "
                           "\"TrackCount\" smallint NOT NULL, "
                           "\"PBStyle\" varchar(4) NOT NULL, "
                           "\"PVStyle\" varchar(4) NOT NULL, "
                           "\"XingmingYinEnabled\" boolean NOT NULL, "
                           "\"CreatedAt\" timestamp NOT NULL DEFAULT CURRENT_TIMESTAMP)")
                .arg(insts),
            {}, error) &&
        Run(db,
            QStringLiteral("INSERT INTO %1 (\"ID\", \"TaskBrief\", \"TrackCount\", \"PBStyle\", \"PVStyle\", "
                           "\"XingmingYinEnabled\") VALUES (?, ?, ?, ?, ?, ?)")
                .arg(insts),
            {id, params.RegisteredTaskBrief(), params.TrackCount, PBStyleToString(params.PBStyle),
             PVStyleToString(params.PVStyle), params.XingmingYinEnabled},
            error) &&
        Run(db,
            QStringLiteral("CREATE TABLE %1 ("
                           "\"SN1\" integer PRIMARY KEY AUTOINCREMENT, "
                           "\"Xingming\" text NOT NULL DEFAULT '', "
                           "\"Mark\" double precision)")
                .arg(students),
            {}, error) &&
        Run(db, QStringLiteral("COMMIT"), {}, error);
    if (!ok)
        return fail();
    // Set only after the commit, so a failed registration leaves the caller's instId as it was.
    instId = id;
    return true;
}
