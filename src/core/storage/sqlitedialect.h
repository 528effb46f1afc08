#pragma once

#include "core/storage/sqldialect.h"

// The embedded database. SQLite has no stored procedures: the registration runs NewInst's
// steps in one client transaction, begun IMMEDIATE so that two programs sharing the file
// take turns instead of failing half-way.
class TSqliteDialect : public TSqlDialect
{
public:
    QString DriverName() const override { return QStringLiteral("QSQLITE"); }
    QString ScriptFolder() const override { return QStringLiteral(":/sql/sqlite"); }
    bool RegisterNewInst(QSqlDatabase& db, const TNewInstParams& params, QString& instId,
                         QString* error) const override;

protected:
    bool BeginUpgradeTransaction(QSqlDatabase& db, QString* error) const override;
    bool SchemaVersionTableExists(QSqlDatabase& db, bool& exists, QString* error) const override;
};
