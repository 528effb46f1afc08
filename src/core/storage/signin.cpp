#include "core/storage/signin.h"

#include "core/storage/dbconnection.h"
#include "core/storage/passwordhash.h"
#include "core/storage/storagecontext.h"
#include "core/storage/theckbook.h"
#include "core/storage/userinfo.h"

#include <QSqlRecord>

namespace {

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

QString SignInFailedText()
{
    return QStringLiteral("验证失败！");
}

std::unique_ptr<TUserInfo> TrySignIn(const TDBSettings& settings, const QString& userCode,
                                     const QString& password, QString* error)
{
    TDBConnection conn(settings);
    if (!conn.Open(true, error))
        return nullptr;
    // The row is read by code alone; the password is checked here, not by the server.
    auto q = conn.Select(QStringLiteral("SELECT * FROM \"Users\" WHERE \"UserCode\" = ?"), {userCode}, error);
    if (!q)
        return nullptr;
    if (!q->next()) {
        SetError(error, QStringLiteral("用户代码或密码不正确"));
        return nullptr;
    }
    const QSqlRecord record = q->record();
    if (q->next()) {
        SetError(error, QStringLiteral("同一用户代码有多行记录"));
        return nullptr;
    }
    q.reset();

    const QString stored = record.value(QStringLiteral("Password")).toString();
    const TPasswordCheck check = CheckPassword(password, stored);
    if (check == TPasswordCheck::Mismatch) {
        SetError(error, QStringLiteral("用户代码或密码不正确"));
        return nullptr;
    }
    // A legacy digest covers only part of the typed text, so a mistyped password can match it:
    // such a password is never stored. The row stays in the legacy form, which is itself the
    // mark that the user must set a new password. An Argon2id string made with weaker limits
    // was checked over the whole text and is renewed, only if nobody changed it meanwhile.
    const bool legacy = check == TPasswordCheck::MatchLegacy;
    if (!legacy && PasswordNeedsRehash(stored)) {
        const QString hash = HashPassword(password);
        if (!hash.isEmpty())
            conn.Exec(
                QStringLiteral(
                    "UPDATE \"Users\" SET \"Password\" = ? WHERE \"UserCode\" = ? AND \"Password\" = ?"),
                {hash, userCode, stored});
    }
    std::unique_ptr<TUserInfo> user = TUserInfo::CreateReadFromDBRecord(userCode, record);
    if (user)
        user->SetNeedsNewPassword(legacy);
    return user;
}

std::unique_ptr<TUserInfo> TrySignIn(const QString& userCode, const QString& password, QString* error)
{
    return TrySignIn(StorageContext().DBSettings(), userCode, password, error);
}

bool TrySignInAsCurrentUser(const QString& userCode, const QString& password, QString* error)
{
    std::unique_ptr<TUserInfo> user = TrySignIn(userCode, password, error);
    if (!user)
        return false;
    StorageContext().SetCurrentUser(std::move(user));
    ResetTheCKBook();
    return true;
}
