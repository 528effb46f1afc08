#include "signin.h"

#include "storage/dbconnection.h"
#include "storage/passwordhash.h"
#include "storage/storagecontext.h"
#include "storage/theckbook.h"
#include "storage/userinfo.h"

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

std::unique_ptr<TUserInfo> TrySignIn(const TDBSettings& settings, const QString& userCode, const QString& password,
                                     QString* error)
{
    TDBConnection conn(settings);
    if (!conn.Open(true, error))
        return nullptr;
    // The row is read by code alone; the password is checked here, not by the server.
    auto q = conn.Select(QStringLiteral("SELECT * FROM \"Users\" WHERE \"UserCode\" = ?"), {userCode}, error);
    if (!q)
        return nullptr;
    if (!q->next()) {
        SetError(error, QStringLiteral("unknown user"));
        return nullptr;
    }
    const QSqlRecord record = q->record();
    if (q->next()) {
        SetError(error, QStringLiteral("several rows for one user"));
        return nullptr;
    }
    q.reset();

    const QString stored = record.value(QStringLiteral("Password")).toString();
    const TPasswordCheck check = CheckPassword(password, stored);
    if (check == TPasswordCheck::Mismatch) {
        SetError(error, QStringLiteral("wrong password"));
        return nullptr;
    }
    if (PasswordNeedsRehash(stored)) {
        // Replace the old form only if nobody changed the password meanwhile.
        const QString hash = HashPassword(password);
        if (!hash.isEmpty())
            conn.Exec(QStringLiteral("UPDATE \"Users\" SET \"Password\" = ? WHERE \"UserCode\" = ? AND \"Password\" = ?"),
                      {hash, userCode, stored});
    }
    return TUserInfo::CreateReadFromDBRecord(userCode, record);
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
