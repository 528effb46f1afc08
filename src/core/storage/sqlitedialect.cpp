#include "core/storage/sqlitedialect.h"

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

// The table SQLite takes for name, which compares table names without regard to ASCII case:
// found is its name as it was made, or empty when there is none. With otherSpellingOnly, a table
// spelt exactly so is not reported.
bool FindTableOfName(QSqlDatabase& db, const QString& name, bool otherSpellingOnly, QString& found,
                     QString* error)
{
    found.clear();
    QSqlQuery q(db);
    if (!Run(
            db,
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
            {name}, error, &q))
        return false;
    while (q.next()) {
        const QString table = q.value(0).toString();
        if (!otherSpellingOnly || table != name) {
            found = table;
            break;
        }
    }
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
    // The next serial number of the user.
    auto nextId = [&](QString& id) {
        if (!Run(db,
                 QStringLiteral(
                     "UPDATE \"Users\" SET \"InstSerial\" = \"InstSerial\" + 1 WHERE \"UserCode\" = ?"),
                 {params.UserCode}, error, &q))
            return false;
        if (q.numRowsAffected() != 1) {
            SetError(error, QStringLiteral("登记任务失败：没有用户“%1”").arg(params.UserCode));
            return false;
        }
        if (!Run(db, QStringLiteral("SELECT \"InstSerial\" FROM \"Users\" WHERE \"UserCode\" = ?"),
                 {params.UserCode}, error, &q) ||
            !q.next())
            return false;
        id = QString::number(q.value(0).toLongLong());
        return true;
    };
    QString id;
    if (!nextId(id))
        return fail();

    // SQLite takes table names without regard to the case of ASCII letters. Codes that differ
    // only so are refused when users are added, but a database of an older program may hold
    // such a pair, sharing one task list: the user who made it keeps it, the other one is
    // refused here rather than writing into it.
    QString sameName;
    if (!FindTableOfName(db, UserInstsTableName(params.UserCode), true, sameName, error))
        return fail();
    if (!sameName.isEmpty()) {
        const QString other = sameName.mid(5, sameName.size() - 5 - 7); // "User(" … ").Insts"
        SetError(error,
                 QStringLiteral("登记任务失败：用户代码“%1”与已有的“%2”只有大小写不同，两者的任务表无法分开，"
                                "请改用其他用户代码")
                     .arg(params.UserCode, other));
        return fail();
    }

    QString insts, students;
    if (!TryQuoteIdentifier(UserInstsTableName(params.UserCode), insts, error))
        return fail();
    if (!Run(db,
             QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                            "\"ID\" varchar(14) NOT NULL PRIMARY KEY, "
                            "\"TaskBrief\" varchar(255) NOT NULL DEFAULT '', "
                            "\"TrackCount\" smallint NOT NULL, "
                            "\"PBStyle\" varchar(4) NOT NULL, "
                            "\"PVStyle\" varchar(4) NOT NULL, "
                            "\"XingmingYinEnabled\" boolean NOT NULL, "
                            "\"CreatedAt\" timestamp NOT NULL DEFAULT CURRENT_TIMESTAMP)")
                 .arg(insts),
             {}, error))
        return fail();
    // Such a pair may also have made task tables under the other's numbers, and rows in the
    // shared list: a number already taken either way is passed over.
    constexpr int kMaxNumbersPassed = 100000;
    for (int passed = 0;; ++passed) {
        QString table;
        if (!FindTableOfName(db, InstStudentsTableName(params.UserCode, id), false, table, error) ||
            !Run(db, QStringLiteral("SELECT 1 FROM %1 WHERE \"ID\" = ?").arg(insts), {id}, error, &q))
            return fail();
        if (table.isEmpty() && !q.next())
            break;
        if (passed >= kMaxNumbersPassed) {
            SetError(error, QStringLiteral("登记任务失败：找不到未被占用的任务编号"));
            return fail();
        }
        if (!nextId(id))
            return fail();
    }
    if (!TryQuoteIdentifier(InstStudentsTableName(params.UserCode, id), students, error))
        return fail();
    const bool ok =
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
    instId = id;
    return true;
}
