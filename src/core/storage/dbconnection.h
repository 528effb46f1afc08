#pragma once

#include "core/storage/dbsettings.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

class QSqlError;
class TSqlDialect;

// Whether an existing file can be opened as the embedded database: a regular file that is
// empty (SQLite makes it a new database) or begins with SQLite's file header. Otherwise false
// with "“<file>”不是数据库文件" in *error.
bool CheckEmbeddedDatabaseFile(const QString& file, QString* error = nullptr);

// Why a connection failed, in Chinese, from the driver's English text (libpq's, SQLite's) for
// the usual causes; an unknown cause keeps the driver's words.
QString ConnectFailureText(const QSqlError& error);

// The connection of one database operation. Every operation makes its own, opens it, runs
// its statements and closes it on every path; the destructor closes it too, rolling back a
// transaction still open. Each connection has a unique Qt connection name that is removed
// when it closes. Queries made on a connection must be destroyed before it closes (declare
// the connection first in a scope).
//
// Opening the embedded SQLite file creates the file and its folder when missing; opening any
// database creates or upgrades its schema to this program's version (checked once per
// database and process).
//
// Typical use:
//     TDBConnection conn;                       // the process-wide settings
//     if (!conn.Open(/*showError=*/true))
//         return false;
//     QString error;
//     auto q = conn.Select(QStringLiteral("SELECT \"HC\" FROM \"多音字常用音\""), {}, &error);
//     if (!q) ...
//     while (q->next()) ...
//
// Values always travel as bound parameters (positional "?" placeholders); only table names
// built with TryQuoteIdentifier go into statement text. A null QString is bound as the empty
// text (Qt would bind NULL); pass QVariant() for NULL.
class TDBConnection
{
public:
    // Uses the process-wide settings (StorageContext().DBSettings()).
    TDBConnection();
    explicit TDBConnection(const TDBSettings& settings);
    ~TDBConnection();
    TDBConnection(const TDBConnection&) = delete;
    TDBConnection& operator=(const TDBConnection&) = delete;

    // The failure text shown when a connection cannot be opened.
    static QString OpenFailedText();
    // Makes the next Open of every database check its schema again (tests that recreate a
    // database under a name already used).
    static void ForgetCheckedSchemas();

    // Opens the connection. On failure it shows OpenFailedText() ("错误") when showError is
    // set (for an embedded file that is not a database, that reason instead), fills error (when
    // given) with the reason in Chinese (the driver's own text follows where it has one), and
    // leaves nothing open.
    bool Open(bool showError, QString* error = nullptr);
    // Rolls back an open transaction, closes and removes the connection. Safe to call twice.
    void Close();
    bool IsOpen() const;

    const TDBSettings& Settings() const { return FSettings; }
    QSqlDatabase& Database() { return FDb; }
    // The dialect of the open connection (null while closed).
    const TSqlDialect* Dialect() const { return FDialect; }
    // Quotes a table name for statement text (see TSqlDialect::TryQuoteIdentifier).
    bool TryQuoteIdentifier(const QString& name, QString& quoted, QString* error) const;

    // Prepares and runs one statement with positional values; false with the reason on error.
    bool Exec(const QString& sql, const QVariantList& values = {}, QString* error = nullptr,
              int* rowsAffected = nullptr);
    // Prepares and runs one query; the result is positioned before the first row.
    std::optional<QSqlQuery> Select(const QString& sql, const QVariantList& values = {},
                                    QString* error = nullptr);

    bool BeginTransaction(QString* error = nullptr);
    bool Commit(QString* error = nullptr);
    // Rolls back when a transaction is open; errors are ignored (the connection may be gone).
    void Rollback();

private:
    TDBSettings FSettings;
    QString FName;
    QSqlDatabase FDb;
    const TSqlDialect* FDialect = nullptr;
    bool FInTransaction = false;
};
