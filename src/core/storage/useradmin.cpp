#include "core/storage/useradmin.h"

#include "core/storage/dbconnection.h"
#include "core/storage/passwordhash.h"
#include "core/storage/pgdialect.h"
#include "core/storage/sqldialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace {

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

bool CreateIfMissing(QSqlDatabase& db, const QString& database, QString* error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"));
    q.addBindValue(database);
    if (!q.exec()) {
        SetError(error, q.lastError().text());
        return false;
    }
    if (q.next())
        return true; // exists already
    QString quoted;
    // The lookup above could bind the name as a value, but CREATE DATABASE takes it as an
    // identifier, which cannot be bound and must be quoted.
    if (!SqlDialectForDriver(QStringLiteral("QPSQL"))->TryQuoteIdentifier(database, quoted, error))
        return false;
    QSqlQuery create(db);
    // PostgreSQL accepts an encoding that differs from the template's only when copying template0.
    // The statement cannot run inside a transaction, so none is begun here.
    if (create.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(quoted)))
        return true;
    SetError(error, create.lastError().text());
    return false;
}

// CREATE DATABASE through the server's maintenance database "postgres".
bool TryCreateServerDatabase(const TDBSettings& settings, QString* error)
{
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("zeb-admin-%1").arg(++counter);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(settings.Host);
        db.setPort(settings.Port);
        db.setUserName(settings.Login);
        db.setPassword(settings.Password);
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        if (!db.open()) {
            SetError(error, ConnectFailureText(db.lastError()));
        } else {
            ok = CreateIfMissing(db, settings.Database, error);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Another user's code that equals userCode but for letter case; empty when there is none.
bool FindCodeDifferingInCaseOnly(TDBConnection& conn, const QString& userCode, QString& other, QString* error)
{
    other.clear();
    auto q = conn.Select(QStringLiteral("SELECT \"UserCode\" FROM \"Users\""), {}, error);
    if (!q)
        return false;
    const QString folded = userCode.toCaseFolded();
    while (q->next()) {
        const QString code = q->value(0).toString();
        if (code != userCode && code.toCaseFolded() == folded) {
            other = code;
            break;
        }
    }
    return true;
}

} // namespace

QString CaseOnlyDifferenceText(const QString& userCode, const QString& existing)
{
    return QStringLiteral("用户代码“%1”与已有的“%2”只有大小写不同").arg(userCode, existing);
}

bool TryCreateDatabase(const TDBSettings& settings, QString* error)
{
    if (settings.IsServer() && !TryCreateServerDatabase(settings, error))
        return false;
    // A database of this name may have been dropped and made again within this process.
    TDBConnection::ForgetCheckedSchemas();
    TDBConnection conn(settings);
    return conn.Open(false, error);
}

bool CheckUserCode(const QString& userCode, QString* error)
{
    // The length counts code points, so a character that takes two QChars counts once.
    const qsizetype length = userCode.toUcs4().size();
    if (length < 1 || length > 10) {
        SetError(error, QStringLiteral("用户代码“%1”不正确：应为1到10个字符").arg(userCode));
        return false;
    }
    for (QChar c : userCode) {
        if (c.category() == QChar::Other_Control) {
            SetError(error, QStringLiteral("用户代码“%1”不正确：不能含有控制字符").arg(userCode));
            return false;
        }
    }
    // The longest task table name the user can get (identifiers are numbers of an int column).
    const QString longest = InstStudentsTableName(userCode, QStringLiteral("2147483647"));
    // The fixed parts of the name take 32 bytes: 5 for "User(", 7 for ").Inst(", 10 for the number
    // and 10 for ").Students". With a limit of 63, 31 are left for the code: ten Chinese
    // characters of three bytes each fit, but eight characters of four bytes do not.
    if (longest.toUtf8().size() > TPgDialect::kMaxIdentifierBytes) {
        SetError(error, QStringLiteral("用户代码“%1”过长：任务表的名称容纳不下").arg(userCode));
        return false;
    }
    return true;
}

bool TryAddUser(const TDBSettings& settings, const QString& userCode, const QString& password, QString* error)
{
    if (!CheckUserCode(userCode, error))
        return false;
    const QString hash = HashPassword(password);
    if (hash.isEmpty()) {
        SetError(error, QStringLiteral("无法计算密码的散列值（内存不足？）"));
        return false;
    }
    TDBConnection conn(settings);
    if (!conn.Open(false, error))
        return false;
    // Users are added one at a time, so that two codes differing only in case cannot both pass
    // the check below: the lock waits for another adding transaction to end.
    if (!conn.BeginTransaction(error))
        return false;
    // (An UPDATE of no row takes SQLite's write lock at once, so that a second adder waits
    // instead of failing on a lock it cannot upgrade.)
    const QString lock =
        conn.Settings().IsServer()
            ? QStringLiteral("LOCK TABLE \"Users\" IN SHARE ROW EXCLUSIVE MODE")
            : QStringLiteral("UPDATE \"Users\" SET \"InstSerial\" = \"InstSerial\" WHERE 0 = 1");
    if (!conn.Exec(lock, {}, error))
        return false;
    auto q = conn.Select(QStringLiteral("SELECT 1 FROM \"Users\" WHERE \"UserCode\" = ?"), {userCode}, error);
    if (!q)
        return false;
    if (q->next()) {
        SetError(error, QStringLiteral("用户“%1”已存在").arg(userCode));
        return false;
    }
    q.reset();
    if (!conn.Exec(QStringLiteral("INSERT INTO \"Users\" (\"UserCode\", \"Password\") VALUES (?, ?)"),
                   {userCode, hash}, error))
        return false;
    // SQLite folds the case of ASCII letters in table names: "User(u1).Insts" is the table of
    // "U1". A code is therefore unique without regard to case, on both kinds of database.
    QString other;
    if (!FindCodeDifferingInCaseOnly(conn, userCode, other, error))
        return false;
    if (!other.isEmpty()) {
        SetError(error, CaseOnlyDifferenceText(userCode, other));
        return false;
    }
    return conn.Commit(error);
}

bool TryStorePassword(const TDBSettings& settings, const QString& userCode, const QString& newPassword,
                      QString* error, bool showConnectionError)
{
    const QString hash = HashPassword(newPassword);
    if (hash.isEmpty()) {
        SetError(error, QStringLiteral("无法计算密码的散列值（内存不足？）"));
        return false;
    }
    TDBConnection conn(settings);
    if (!conn.Open(showConnectionError, error))
        return false;
    int rows = 0;
    if (!conn.Exec(QStringLiteral("UPDATE \"Users\" SET \"Password\" = ? WHERE \"UserCode\" = ?"),
                   {hash, userCode}, error, &rows))
        return false;
    if (rows != 1) {
        SetError(error, QStringLiteral("没有用户“%1”").arg(userCode));
        return false;
    }
    return true;
}
