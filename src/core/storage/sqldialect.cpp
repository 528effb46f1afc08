/*
 * Holds what the SQL dialects share: binding and quoting rules, the names of the per-user tables
 * and the schema upgrade. UpgradeSchema walks the migration scripts and leaves locking and the
 * catalogue lookup to the virtual methods of the dialect. The "SchemaVersion" table carries the
 * progress between runs and between clients, so it is read again inside each transaction.
 */
#include "core/storage/sqldialect.h"

#include "core/common/zeberror.h"
#include "core/storage/pgdialect.h"
#include "core/storage/sqlitedialect.h"
#include "core/storage/sqlscript.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

bool RunRaw(QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    SetError(error, q.lastError().text());
    return false;
}

bool ReadVersion(QSqlDatabase& db, int& version, QString* error)
{
    QSqlQuery q(db);
    // MAX over an empty table is NULL, which COALESCE turns into 0, the version below which no
    // script counts as applied. The table itself must exist.
    if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(\"Version\"), 0) FROM \"SchemaVersion\"")) || !q.next()) {
        SetError(error, q.lastError().text());
        return false;
    }
    version = q.value(0).toInt();
    return true;
}

const QString kCreateVersionTable =
    QStringLiteral("CREATE TABLE \"SchemaVersion\" (\"Version\" integer NOT NULL PRIMARY KEY)");

} // namespace

QVariant SqlBindValue(const QVariant& value)
{
    // An invalid QVariant has no QString type, so it passes through unchanged and still binds as
    // NULL.
    if (value.metaType() == QMetaType::fromType<QString>() && value.toString().isNull())
        return QVariant(QString::fromLatin1(""));
    return value;
}

QString TNewInstParams::RegisteredTaskBrief() const
{
    constexpr int kMax = 255;
    QString out;
    int count = 0;
    // count goes up once per code point, i by one or two code units. With 254 letters, an emoji
    // and "x", the emoji is the 255th character and "x" is dropped: 256 code units remain. A high
    // surrogate at the very end is taken alone.
    for (qsizetype i = 0; i < TaskBrief.size() && count < kMax; ++count) {
        const qsizetype len = (TaskBrief[i].isHighSurrogate() && i + 1 < TaskBrief.size()) ? 2 : 1;
        out += TaskBrief.mid(i, len);
        i += len;
    }
    return out;
}

bool TSqlDialect::TryQuoteIdentifier(const QString& name, QString& quoted, QString* error) const
{
    if (name.isEmpty() || name.contains(QChar(0))) {
        SetError(error, QStringLiteral("名称“%1”不能用作表名").arg(name));
        return false;
    }
    QString inner = name;
    // A name a"b becomes "a""b"; dots and parentheses need no change inside the quotes.
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    quoted = QLatin1Char('"') + inner + QLatin1Char('"');
    return true;
}

QString TSqlDialect::QuoteIdentifier(const QString& name) const
{
    QString quoted;
    // The call is virtual, so a dialect's own limits, such as PostgreSQL's 63 bytes, raise the
    // exception too.
    if (!TryQuoteIdentifier(name, quoted, nullptr))
        throw EZebError(QStringLiteral("QuoteIdentifier(%1)").arg(name));
    return quoted;
}

int TSqlDialect::LatestSchemaVersion() const
{
    const QList<TMigrationScript> scripts = LoadMigrationScripts(ScriptFolder());
    // Takes the last script as the newest, as UpgradeSchema does, so the list has to be in
    // ascending order of version.
    return scripts.isEmpty() ? 0 : scripts.back().Version;
}

bool TSqlDialect::UpgradeSchema(QSqlDatabase& db, QString* error) const
{
    const QList<TMigrationScript> scripts = LoadMigrationScripts(ScriptFolder());
    if (scripts.isEmpty()) {
        SetError(error, QStringLiteral("程序中缺少数据库结构脚本（%1）").arg(ScriptFolder()));
        return false;
    }
    const int latest = scripts.back().Version;

    // Usual case: the database is current; one catalogue lookup and one read, no lock.
    bool exists = false;
    if (!SchemaVersionTableExists(db, exists, error))
        return false;
    if (exists) {
        int version = 0;
        if (!ReadVersion(db, version, error))
            return false;
        // A database newer than the program is not refused here but in the first pass of the loop,
        // after the version has been read again under the lock.
        if (version == latest)
            return true;
    }

    // Every script gets a pass, even one already applied, which then commits without changes. From
    // version 1 with scripts 1 to 3, the first pass does nothing, the second applies 2 and the
    // third reads 2 and applies 3. If script 3 fails, the database stays at version 2 and the next
    // run resumes there.
    for (const TMigrationScript& script : scripts) {
        if (!BeginUpgradeTransaction(db, error))
            return false;
        // Another client may have upgraded while we waited for the lock: read again inside it.
        int version = 0;
        bool ok = SchemaVersionTableExists(db, exists, error) &&
                  (exists || RunRaw(db, kCreateVersionTable, error)) && ReadVersion(db, version, error);
        if (ok && version > latest) {
            SetError(error, QStringLiteral("数据库结构版本为%1，本程序只认识到版本%2，请使用更新的程序")
                                .arg(version)
                                .arg(latest));
            ok = false;
        }
        if (ok && script.Version > version) {
            const QStringList statements = SplitSqlScript(script.Text);
            for (const QString& statement : statements) {
                if (!RunRaw(db, statement, error)) {
                    if (error)
                        *error = script.Name + QStringLiteral(": ") + *error;
                    ok = false;
                    break;
                }
            }
            if (ok) {
                QSqlQuery q(db);
                // The version row is written in the same transaction as the script's statements,
                // so a script is never recorded without its changes, nor the reverse.
                q.prepare(QStringLiteral("INSERT INTO \"SchemaVersion\" (\"Version\") VALUES (?)"));
                q.addBindValue(script.Version);
                ok = q.exec();
                if (!ok)
                    SetError(error, q.lastError().text());
            }
        }
        if (!ok) {
            // No error pointer is passed, so the outcome of the rollback cannot overwrite the
            // reason already reported.
            RunRaw(db, QStringLiteral("ROLLBACK"), nullptr);
            return false;
        }
        if (!RunRaw(db, QStringLiteral("COMMIT"), error)) {
            // A failed COMMIT can leave the transaction open, for instance on a busy SQLite
            // database, and a later BEGIN on this connection would then fail.
            RunRaw(db, QStringLiteral("ROLLBACK"), nullptr);
            return false;
        }
    }
    return true;
}

// The returned dialect is a shared static object that lives until the program ends; callers must
// not delete it.
const TSqlDialect* SqlDialectForDriver(const QString& driverName)
{
    static const TSqliteDialect sqlite;
    static const TPgDialect pg;
    if (driverName == sqlite.DriverName())
        return &sqlite;
    if (driverName == pg.DriverName())
        return &pg;
    return nullptr;
}

// The result is one identifier, dots and parentheses included, and must go through QuoteIdentifier
// or TryQuoteIdentifier before it is put into a statement.
QString UserInstsTableName(const QString& userCode)
{
    return QStringLiteral("User(") + userCode + QStringLiteral(").Insts");
}

QString InstStudentsTableName(const QString& userCode, const QString& instId)
{
    return QStringLiteral("User(") + userCode + QStringLiteral(").Inst(") + instId +
           QStringLiteral(").Students");
}
