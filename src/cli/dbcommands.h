#pragma once

#include "storage/dbsettings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QTextStream>

// Database options shared by the commands: the embedded file (--db) or a PostgreSQL server
// (--server host[,port] --database D --login L). A server password is read from the
// environment variable ZEB_DB_PASSWORD, so that it never stands on a command line.
QList<QCommandLineOption> DBOptions();
bool DBSettingsFromOptions(const QCommandLineParser& parser, TDBSettings& settings, QString* error);

// Reads a password: from `in` when given (tests), else from the terminal without echo, else
// one line of standard input.
QString ReadPassword(const QString& prompt, QTextStream* in, QTextStream& err);

int DbCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int UserCommand(const QStringList& args, QTextStream& out, QTextStream& err, QTextStream* in);
