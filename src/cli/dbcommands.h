#pragma once

#include "core/storage/dbsettings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QTextStream>

// Database options shared by the commands: the embedded file (--db) or a PostgreSQL server
// (--server host[,port] --database D --login L). A server password is read from the
// environment variable ZEB_DB_PASSWORD, so that it never stands on a command line.
QList<QCommandLineOption> DBOptions();
// Whether an embedded database file named by --db may be created: only `zeb db init` creates
// one; every other command refuses a file that is missing or that is not a database (the
// default file, without --db, is still created on first use).
enum class TDBFileUse { MayCreate, MustExist };
bool DBSettingsFromOptions(const QCommandLineParser& parser, TDBSettings& settings, QString* error,
                           TDBFileUse use = TDBFileUse::MustExist);

// The longest password line read, in bytes (without the line end).
constexpr int kMaxPasswordBytes = 1024;
// Reads a password of at most kMaxPasswordBytes: from `in` when given (tests), else from the
// terminal without echo, else one line of standard input. False with a Chinese *error for a
// longer line or unreadable input.
bool ReadPassword(const QString& prompt, QTextStream* in, QTextStream& err, QString& password,
                  QString* error);

// The Chinese text of a failed QCommandLineParser::parse (unknown option, missing value, …).
QString ParserErrorText(const QCommandLineParser& parser);

int DbCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int UserCommand(const QStringList& args, QTextStream& out, QTextStream& err, QTextStream* in);
