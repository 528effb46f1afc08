#pragma once

#include "core/division/enums.h"

#include <QString>
#include <QVariant>

class QSqlDatabase;

// Qt's drivers bind a null QString as SQL NULL; the system's texts are never NULL, so a null
// text is bound as the empty text. Pass an invalid QVariant() for a NULL value.
QVariant SqlBindValue(const QVariant& value);

// Values of one task registration: the parameters of NewInst.
struct TNewInstParams
{
    QString UserCode;
    QString TaskBrief; // at most 255 characters are registered; a longer brief is cut there
    int TrackCount = 0;
    TPBStyle PBStyle = pbs分值;
    TPVStyle PVStyle = pvs计数;
    bool XingmingYinEnabled = false;

    // The brief as registered: its first 255 characters (code points, never half a pair).
    QString RegisteredTaskBrief() const;
};

// What differs between the embedded SQLite database and a PostgreSQL server. Both quote
// identifiers the standard way: in double quotes, with a double quote inside doubled.
// Qt's QSqlDriver::escapeIdentifier is not used because it splits names at dots, and the
// per-user table names contain dots.
class TSqlDialect
{
public:
    virtual ~TSqlDialect() = default;

    // "QSQLITE" or "QPSQL".
    virtual QString DriverName() const = 0;
    // The resource folder of the dialect's migration scripts, ":/sql/sqlite" or ":/sql/postgresql".
    virtual QString ScriptFolder() const = 0;

    // Quotes one identifier. False (with the reason) for a name the server cannot hold exactly:
    // an empty name, a NUL character, or (PostgreSQL) more than 63 bytes of UTF-8, which the
    // server would cut silently and so confuse two tables.
    virtual bool TryQuoteIdentifier(const QString& name, QString& quoted, QString* error) const;
    // The same, raising EZebError("QuoteIdentifier(<name>)") for a name that cannot be quoted.
    QString QuoteIdentifier(const QString& name) const;

    // Registers a task and creates its empty student table: calls the NewInst function on
    // PostgreSQL; runs the same steps in one transaction of its own on SQLite. The connection
    // must be open and not inside a transaction. On success instId holds the new identifier.
    virtual bool RegisterNewInst(QSqlDatabase& db, const TNewInstParams& params, QString& instId,
                                 QString* error) const = 0;

    // Creates the schema of an empty database or upgrades an older one in place, applying the
    // dialect's migration scripts in order, each in its own transaction, and recording every
    // applied version in "SchemaVersion". False for a database newer than this program.
    bool UpgradeSchema(QSqlDatabase& db, QString* error) const;

    // The schema version this program writes (the number of the last migration script).
    int LatestSchemaVersion() const;

protected:
    // Takes the lock that serialises upgrades between clients and begins the transaction.
    virtual bool BeginUpgradeTransaction(QSqlDatabase& db, QString* error) const = 0;
    virtual bool SchemaVersionTableExists(QSqlDatabase& db, bool& exists, QString* error) const = 0;
};

// The dialect of a Qt driver name; null for a driver not supported.
const TSqlDialect* SqlDialectForDriver(const QString& driverName);

// Per-user and per-task table names, unquoted: "User(A01).Insts", "User(A01).Inst(12).Students".
QString UserInstsTableName(const QString& userCode);
QString InstStudentsTableName(const QString& userCode, const QString& instId);
