/*
 * Loads, stores and applies the signed-in user's choice of which names and marks are flagged.
 * Reading runs its own query, while writing is handed to the signed-in user's record, so saving
 * needs that record to exist. The two tests work on the values in memory alone and never touch the
 * database. One shared instance is built on first access and lives until it is reset; a reference
 * to it must not be kept across a reset.
 */
#include "core/pronunciation/xingmingmarkwarningsetting.h"

#include "core/common/messagesink.h"
#include "core/common/zeberror.h"
#include "core/pronunciation/handict.h"
#include "core/pronunciation/ziyinmanager.h"
#include "core/storage/dbconnection.h"
#include "core/storage/storagecontext.h"
#include "core/storage/userinfo.h"

#include <QVariantList>

#include <memory>

bool TXingmingMarkWarningSetting::IsMarkInRange(double Mark, double LowLine, double HighLine) const
{
    return (!FLowMarkWarning || Mark > LowLine) && (!FHighMarkWarning || Mark < HighLine);
}

bool TXingmingMarkWarningSetting::IsXingmingFlagged(QStringView Xingming, const T字音Manager& Manager) const
{
    if (!FXingmingWarning)
        return false;
    // The callback has no way to end the walk, so the result is collected here and can only turn
    // from false to true.
    bool flagged = false;
    ForEachHC(Xingming, [&](char32_t hc) {
        if (!Manager.Contains(hc))
            flagged = true;
    });
    return flagged;
}

bool TXingmingMarkWarningSetting::LoadFromDB(QString* error)
{
    TDBConnection conn;
    if (!conn.Open(true, error))
        return false;
    bool ok = false;
    {
        // The query lives in an inner block so that it is destroyed before the connection is
        // closed.
        auto q =
            conn.Select(QStringLiteral("SELECT \"XingmingWarning\", \"LowMarkWarning\", \"LowMarkCordon\", "
                                       "\"HighMarkWarning\", \"HighMarkCordon\" FROM \"Users\" "
                                       "WHERE \"UserCode\" = ?"),
                        {StorageContext().CurrentUserCode()}, error);
        if (q) {
            // Success is settled before the rows are counted: a user without a row still gives
            // true.
            ok = true;
            QList<QVariantList> rows;
            while (q->next())
                rows.append({q->value(0), q->value(1), q->value(2), q->value(3), q->value(4)});
            // Any other count than one row keeps the current values.
            if (rows.size() == 1) {
                const QVariantList& row = rows.first();
                // A NULL column converts to false or 0, the same as the values before loading.
                FXingmingWarning = row[0].toBool();
                FLowMarkWarning = row[1].toBool();
                FLowMarkCordon = row[2].toDouble();
                FHighMarkWarning = row[3].toBool();
                FHighMarkCordon = row[4].toDouble();
            }
        }
    }
    conn.Close();
    return ok;
}

bool TXingmingMarkWarningSetting::UpdateToDB(bool DialogIfNotOk, QString* error)
{
    // The signed-in user's record keeps the same five values; it stores them and stays in step.
    TUserInfo* user = StorageContext().CurrentUser();
    if (!user) {
        if (error)
            *error = QStringLiteral("no user is signed in");
        if (DialogIfNotOk)
            ShowHint(QStringLiteral("提交失败！"));
        return false;
    }
    TWarningColumns values;
    values.XingmingWarning = FXingmingWarning;
    values.LowMarkWarning = FLowMarkWarning;
    values.LowMarkCordon = FLowMarkCordon;
    values.HighMarkWarning = FHighMarkWarning;
    values.HighMarkCordon = FHighMarkCordon;
    // The dialog choice is passed on, so nothing is shown here; only the missing user above needs
    // a hint of its own.
    if (!user->TryStoreWarningSettings(values, DialogIfNotOk)) {
        if (error)
            *error = QStringLiteral("the warning columns of %1 could not be stored").arg(user->UserCode());
        return false;
    }
    return true;
}

namespace {

std::unique_ptr<TXingmingMarkWarningSetting>& TheSettingInstance()
{
    static std::unique_ptr<TXingmingMarkWarningSetting> instance;
    return instance;
}

} // namespace

TXingmingMarkWarningSetting& TheXingmingMarkWarningSetting()
{
    std::unique_ptr<TXingmingMarkWarningSetting>& instance = TheSettingInstance();
    if (!instance) {
        // The new setting stays local until it has loaded. A throw destroys it and leaves the
        // shared pointer empty, which is what makes the next call try again.
        auto setting = std::make_unique<TXingmingMarkWarningSetting>();
        if (!setting->LoadFromDB())
            throw EZebError(QStringLiteral("Error:TheXingmingMarkWarningSetting"));
        instance = std::move(setting);
    }
    return *instance;
}

void ResetTheXingmingMarkWarningSetting()
{
    TheSettingInstance().reset();
}
