/*
 * Opens a uniquely named Qt connection to a PostgreSQL server or an SQLite file, runs statements
 * and transactions on it, and turns common driver errors into Chinese messages. Open has to
 * succeed before statements or transactions can run; until then these calls return failure with a
 * text. Reopening and destruction both pass through Close, which rolls back an unfinished
 * transaction before unregistering the connection. The record of upgraded schemas is shared by the
 * whole process, so a later connection with the same settings key skips the upgrade.
 */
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
#include <utility>

namespace {

// Databases whose schema this process has already brought to its version.
QSet<QString>& CheckedSchemas()
{
    static QSet<QString> checked;
    return checked;
}

QString NextConnectionName()
{
    // Atomic, so that two threads never get the same number: addDatabase with a name already in
    // use would replace the earlier connection. The first name is zeb-db-1.
    static std::atomic<quint64> counter{0};
    return QStringLiteral("zeb-db-%1").arg(++counter);
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

// The first fragment found in the driver's text, in table order and ignoring case, decides the
// message. A text ending in "password authentication failed for user" gives the login message; one
// that matches nothing is returned unchanged.
QString ConnectFailureText(const QSqlError& error)
{
    static const std::pair<const char*, const char*> causes[] = {
        {"Connection refused", "服务器拒绝连接：服务器没有运行，或主机、端口不对"},
        {"could not translate host name", "找不到服务器主机，请检查主机名"},
        {"Name or service not known", "找不到服务器主机，请检查主机名"},
        {"No route to host", "无法到达服务器主机，请检查网络"},
        {"Network is unreachable", "无法到达服务器主机，请检查网络"},
        {"timeout expired", "连接服务器超时"},
        {"Connection timed out", "连接服务器超时"},
        {"password authentication failed", "服务器登录名或密码不正确"},
        {"no password supplied", "没有提供服务器登录密码（环境变量 ZEB_DB_PASSWORD）"},
        {"no pg_hba.conf entry", "服务器不允许从这台计算机以该登录名连接"},
        {"does not exist", "服务器上没有这个数据库或登录名"},
        {"too many clients", "服务器的连接数已满，请稍后再试"},
        {"the database system is starting up", "服务器正在启动，请稍后再试"},
        {"the database system is shutting down", "服务器正在关闭"},
        {"unable to open database file", "无法打开数据库文件"},
        {"database is locked", "数据库正被其他程序使用"},
        {"disk I/O error", "磁盘读写出错"},
    };
    const QString text = error.text();
    for (const auto& [english, chinese] : causes)
        if (text.contains(QLatin1StringView(english), Qt::CaseInsensitive))
            return QString::fromUtf8(chinese);
    return text;
}

// A missing file or a folder fails. An empty file passes, since SQLite takes a file of zero bytes
// as a new database.
bool CheckEmbeddedDatabaseFile(const QString& file, QString* error)
{
    const QFileInfo info(file);
    bool ok = info.isFile();
    if (ok && info.size() > 0) {
        QFile f(file);
        // The length 16 takes in the closing zero byte, which belongs to the file header. A
        // shorter file yields fewer bytes and so compares unequal.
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

// The next Open of each database runs UpgradeSchema again. Without this, a file replaced under the
// same key would count as already upgraded.
void TDBConnection::ForgetCheckedSchemas()
{
    CheckedSchemas().clear();
}

// The first failure fills reason, which stops the later steps and leads to the single cleanup
// block near the end. The caller gets the exact reason in *error, while the message shown to the
// user is the general one unless the file is not a database.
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
        // In seconds; an unreachable server would otherwise hold the caller for as long as the
        // system's own network timeout.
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
        reason = QStringLiteral("无法连接数据库：") + ConnectFailureText(FDb.lastError());
    // The key is stored only after a successful upgrade, so a failed one is tried again at the
    // next Open.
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

// FName marks a registered connection, even one that failed to open, so a second call does
// nothing.
void TDBConnection::Close()
{
    if (FName.isEmpty())
        return;
    if (FInTransaction)
        Rollback();
    if (FDb.isOpen())
        FDb.close();
    // Qt needs the last handle gone before removeDatabase, or it warns that the connection is
    // still in use. Queries obtained from Select should be destroyed before this point too.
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

// Values are bound by position: the first goes to the first placeholder, and so on.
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

// *rowsAffected is written only on success, and is -1 when the driver cannot tell the number.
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
    // Has to be set before the query is executed. The rows can then be read only once, from first
    // to last, without the whole result being cached.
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
    // A failed commit leaves FInTransaction set, so that Rollback, called directly or by Close,
    // still ends the transaction.
    if (!FDb.commit()) {
        SetError(error, QStringLiteral("无法提交事务：") + FDb.lastError().text());
        return false;
    }
    FInTransaction = false;
    return true;
}

// Does nothing without an open transaction, so it can be called after a successful Commit.
void TDBConnection::Rollback()
{
    if (!FInTransaction)
        return;
    FInTransaction = false;
    if (FDb.isOpen())
        FDb.rollback();
}
