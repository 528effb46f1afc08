#pragma once

#include "core/storage/dbsettings.h"

#include <QString>

// Administration of a database and its users, for the command-line program and first-run set-up.
// None of these shows a message; each returns false with the reason in error.
//
// How the command-line program uses the storage layer:
//   1. Settings: TDBSettings::Embedded(file) (empty file: the default file in the user's data
//      folder) or TDBSettings::Server(host, port, login, database, password).
//   2. Create a database: TryCreateDatabase(settings, &error). Creates an embedded file, or a
//      server database (connecting to the server's "postgres" database to issue CREATE
//      DATABASE when the named one is missing), and brings its schema to this version.
//   3. Add a user: TryAddUser(settings, code, password, &error); change a password:
//      TryStorePassword(settings, code, newPassword, &error).
//   4. Everything else uses the process-wide settings: StorageContext().SetDBSettings(settings)
//      (storage/storagecontext.h); sign in with TrySignIn (storage/signin.h), which makes the
//      record the current user with TrySignInAsCurrentUser; register a task with TryRegisterInst
//      (storage/instregister.h) or, for a TInst, TInstManager::TrySaveNewInstToDB
//      (storage/instmanager.h); write the log with WriteUserLog (storage/userlog.h).
//   The message sink (common/messagesink.h) receives the user-facing messages of the latter.

// Creates the database when missing and brings its schema to this program's version.
bool TryCreateDatabase(const TDBSettings& settings, QString* error = nullptr);

// A user code is 1 to 10 characters without control characters, and short enough that the
// names of the user's task tables fit PostgreSQL's 63-byte identifiers (checked for both
// kinds of database, so that an embedded database can later move to a server).
bool CheckUserCode(const QString& userCode, QString* error = nullptr);

// Adds a user with the given password; every preference takes the schema's default.
// Fails for an existing code, and for a code that differs from an existing one only in letter
// case (CaseOnlyDifferenceText): SQLite does not tell such codes apart in table names, so
// their task tables would be shared, and a database may move from SQLite to a server.
bool TryAddUser(const TDBSettings& settings, const QString& userCode, const QString& password,
                QString* error = nullptr);

// "用户代码“u1”与已有的“U1”只有大小写不同".
QString CaseOnlyDifferenceText(const QString& userCode, const QString& existing);

// Stores a new password for an existing user (false when there is no such user). The
// connection failure dialog is shown only with showConnectionError.
bool TryStorePassword(const TDBSettings& settings, const QString& userCode, const QString& newPassword,
                      QString* error = nullptr, bool showConnectionError = false);
