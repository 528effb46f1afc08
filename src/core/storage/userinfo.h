#pragma once

#include "core/division/enums.h"
#include "core/division/userprefs.h"

#include <QList>
#include <QString>

#include <memory>

class QSqlRecord;

// The five warning columns of a user's row (name and mark warnings).
struct TWarningColumns
{
    bool XingmingWarning = TUserPrefs().XingmingWarning;
    bool LowMarkWarning = TUserPrefs().LowMarkWarning;
    double LowMarkCordon = TUserPrefs().LowMarkCordon;
    bool HighMarkWarning = TUserPrefs().HighMarkWarning;
    double HighMarkCordon = TUserPrefs().HighMarkCordon;

    friend bool operator==(const TWarningColumns&, const TWarningColumns&) = default;
};

// The signed-in user and his preferences, filled from his row of Users at sign-in and kept in
// step with the database by the commands below. Every command opens and closes its own
// connection (the process-wide database settings), passes all values as parameters, selects
// the row by UserCode, and reports through the message sink as noted.
class TUserInfo
{
public:
    TUserInfo(const QString& userCode, const TUserPrefs& prefs);

    // Fills a record from a whole row of Users. MenuedTracks keeps its whole numbers greater
    // than 1 and drops every other piece (see ParseMenuedTracks).
    static std::unique_ptr<TUserInfo> CreateReadFromDBRecord(const QString& userCode,
                                                             const QSqlRecord& record);

    const QString& UserCode() const { return FUserCode; }
    const TUserPrefs& Prefs() const { return FPrefs; }
    TUserPrefs& Prefs() { return FPrefs; }
    // The class counts offered by the new-task menu, in stored order.
    const QList<int>& MenuedTracks() const { return FMenuedTracks; }

    // True when the user signed in against a password row still in the legacy form (see
    // storage/passwordhash.h): the typed password is never stored from such a match, so the
    // user must set a new one (the desktop program asks right after sign-in; `zeb` prints a
    // notice). A successful TryChangePassword clears it.
    bool NeedsNewPassword() const { return FNeedsNewPassword; }
    void SetNeedsNewPassword(bool needs) { FNeedsNewPassword = needs; }

    // Stores a new password. Shows "密码修改成功！" (提示, information) or "操作失败！"
    // (提示, warning). No connection dialog.
    bool TryChangePassword(const QString& newPassword);
    // Stores the class counts joined by commas and takes them on success: "轨数设置提交成功！"
    // (提示, information) / "操作失败！" (提示, warning). No connection dialog.
    bool TryStoreMenuedTracks(const QList<int>& tracks);
    // 预设班级可见 := visible. "已启用预设班级可见！" / "已关闭预设班级可见！" (提示, information) on
    // success; "启用预设班级可见失败！" / "关闭预设班级可见失败！" (错误) on failure.
    bool TrySet预设班级可见(bool visible);
    // PolishEnabled := on (polishing after the exchange trips). "已启用精细优化！" / "已关闭精细优化！"
    // (提示, information) on success; "启用精细优化失败！" / "关闭精细优化失败！" (错误) on failure.
    bool TrySetPolishEnabled(bool on);
    // PBStyle, AutoGenHMexparas and AutoGenLMexparas in one statement inside a transaction;
    // the record takes the values on success. With dialogIfNotOk: the connection dialog and
    // "保存失败！" (提示, information) on failure.
    bool TryStoreBalancingDefaults(TPBStyle pbStyle, bool autoGenH, bool autoGenL, bool dialogIfNotOk);
    // The five warning columns inside a transaction; the record takes them on success. With
    // dialogIfNotOk: the connection dialog and "提交失败！" (提示, information) on failure.
    bool TryStoreWarningSettings(const TWarningColumns& values, bool dialogIfNotOk);
    TWarningColumns WarningColumns() const;

private:
    QString FUserCode;
    TUserPrefs FPrefs;
    QList<int> FMenuedTracks;
    bool FNeedsNewPassword = false;
};

// Splits a class-count text at commas and blanks and keeps, in order, every piece that is a
// whole number greater than 1 (and at most 32767, the
// largest class count a task registration holds); other pieces are dropped.
QList<int> ParseMenuedTracks(const QString& text);
QString JoinMenuedTracks(const QList<int>& tracks);

// Reads the five warning columns of a user's row (process-wide settings, no dialog). A user
// without a row keeps the given defaults; false on a connection or statement error.
bool TryLoadWarningColumns(const QString& userCode, TWarningColumns& values, QString* error = nullptr);
