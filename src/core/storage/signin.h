#pragma once

#include "core/storage/dbsettings.h"

#include <QString>

#include <memory>

class TUserInfo;

// Sign-in: reads the user's row by code, checks the password in the program (see
// storage/passwordhash.h) and makes the user's record. A row still holding a legacy password
// digest that matches signs in but is left as it is, and the record's NeedsNewPassword() is
// true: the legacy digest covers only part of the text, so the typed password may be a typo
// and is never stored. An Argon2id row made with weaker limits is renewed (a failed renewal
// does not stop the sign-in). Null for an unknown code, a wrong password or any
// connection or statement error; the caller shows "验证失败！". The connection failure dialog
// is shown here, as for every sign-in. The code must match the stored one exactly.
std::unique_ptr<TUserInfo> TrySignIn(const TDBSettings& settings, const QString& userCode,
                                     const QString& password, QString* error = nullptr);
// The same with the process-wide settings.
std::unique_ptr<TUserInfo> TrySignIn(const QString& userCode, const QString& password,
                                     QString* error = nullptr);
// Signs in with the process-wide settings and makes the record the current user of the
// storage context (StorageContext().CurrentUser()). The check book (TheCKBook) is discarded so
// that its next use loads the new user's thresholds.
bool TrySignInAsCurrentUser(const QString& userCode, const QString& password, QString* error = nullptr);

// The text the sign-in dialog shows on failure.
QString SignInFailedText();
