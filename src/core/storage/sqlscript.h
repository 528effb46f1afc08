#pragma once

#include <QString>
#include <QStringList>

// Splits a schema script into single statements at the semicolons that end them. Semicolons
// inside quoted texts, quoted identifiers, dollar-quoted bodies (PL/pgSQL) and comments do not
// split. Comments are dropped; empty statements are skipped. SQLite can run only one statement
// per call, so every script goes through this.
QStringList SplitSqlScript(const QString& script);

// A migration script of a dialect: its version (the leading number of the file name) and text.
struct TMigrationScript
{
    int Version = 0;
    QString Name;
    QString Text;
};

// The scripts of a resource folder (":/sql/sqlite"), ordered by version. Files whose names do
// not start with a number are ignored.
QList<TMigrationScript> LoadMigrationScripts(const QString& folder);
