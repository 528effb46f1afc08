#pragma once

#include "core/storage/sqldialect.h"

// A PostgreSQL server. The registration calls the PL/pgSQL function "NewInst" of the schema.
// PostgreSQL keeps at most 63 bytes of an identifier and cuts longer ones silently, so
// longer names are refused rather than quoted.
class TPgDialect : public TSqlDialect
{
public:
    static constexpr int kMaxIdentifierBytes = 63;

    QString DriverName() const override { return QStringLiteral("QPSQL"); }
    QString ScriptFolder() const override { return QStringLiteral(":/sql/postgresql"); }
    bool TryQuoteIdentifier(const QString& name, QString& quoted, QString* error) const override;
    bool RegisterNewInst(QSqlDatabase& db, const TNewInstParams& params, QString& instId,
                         QString* error) const override;

protected:
    bool BeginUpgradeTransaction(QSqlDatabase& db, QString* error) const override;
    bool SchemaVersionTableExists(QSqlDatabase& db, bool& exists, QString* error) const override;
};
