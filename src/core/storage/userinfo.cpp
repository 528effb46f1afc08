/*
 * Keeps a user's settings in memory in step with the user's row in "Users". The row is converted
 * once, when the object is created; after that a change is written to the database first and
 * copied into the fields only when the write succeeded, so a failure leaves the object as it was.
 * The setters share UpdateUserRow, which opens a connection for each call, while a password goes
 * through TryStorePassword. The menu of track counts is stored as text and held both as that text
 * and as a parsed list.
 */
#include "core/storage/userinfo.h"

#include "core/common/messagesink.h"
#include "core/storage/dbconnection.h"
#include "core/storage/storagecontext.h"
#include "core/storage/useradmin.h"

#include <QRegularExpression>
#include <QSqlRecord>
#include <QVariant>

namespace {

const QString kTitleHint = QStringLiteral("提示");

void ShowHintWarning(const QString& text)
{
    MessageSink().ShowMessage(text, kTitleHint, TMessageIcon::Warning);
}

// Reads a column that may be null (older rows): null gives the type's zero.
QVariant Column(const QSqlRecord& record, const char* name)
{
    // A column missing from the record gives an invalid QVariant, which converts to false, 0 or an
    // empty text just as a null does.
    return record.value(QString::fromUtf8(name));
}

// UPDATE "Users" SET <assignments> WHERE "UserCode" = ?; exactly one row must change, so a row
// deleted meanwhile is reported as a failure rather than as success.
bool UpdateUserRow(const QString& userCode, const QString& assignments, QVariantList values,
                   bool showConnectionError, bool inTransaction)
{
    TDBConnection conn;
    if (!conn.Open(showConnectionError))
        return false;
    if (inTransaction && !conn.BeginTransaction())
        return false;
    // The code goes last because its placeholder follows those of the assignments: for
    // "MenuedTracks" the bound values are the text, then the user code.
    values << userCode;
    int rows = 0;
    // The assignments become part of the statement's text, so they must be fixed column lists
    // written in the code; values belong in the placeholders.
    if (!conn.Exec(QStringLiteral("UPDATE \"Users\" SET %1 WHERE \"UserCode\" = ?").arg(assignments), values,
                   nullptr, &rows) ||
        rows != 1)
        return false; // the connection rolls back and closes
    // Without a transaction the successful UPDATE is already the result; with one, the change
    // counts only if the commit succeeds.
    return !inTransaction || conn.Commit();
}

} // namespace

// The list is parsed from the same text that FPrefs keeps, so both forms agree from the start.
TUserInfo::TUserInfo(const QString& userCode, const TUserPrefs& prefs)
    : FUserCode(userCode), FPrefs(prefs), FMenuedTracks(ParseMenuedTracks(prefs.MenuedTracks))
{
}

std::unique_ptr<TUserInfo> TUserInfo::CreateReadFromDBRecord(const QString& userCode,
                                                             const QSqlRecord& record)
{
    TUserPrefs p;
    p.MenuedTracks = Column(record, "MenuedTracks").toString();
    // Only receives the parsed value: when the text is not recognised, p.PBStyle keeps the initial
    // value that TUserPrefs gives it, not this one.
    TPBStyle style = pbs分值;
    // The schema admits only the two texts; anything else reads as the default basis.
    if (TryStringToPBStyle(Column(record, "PBStyle").toString().trimmed(), style))
        p.PBStyle = style;
    p.AutoGenHMexparas = Column(record, "AutoGenHMexparas").toBool();
    p.AutoGenLMexparas = Column(record, "AutoGenLMexparas").toBool();
    p.XingmingYinEnabled = Column(record, "XingmingYinEnabled").toBool();
    p.自动分班时机 = Column(record, "自动分班时机").toInt();
    p.DivisionThreshold = Column(record, "DivisionThreshold").toDouble();
    p.AutoZK = Column(record, "AutoZK").toBool();
    p.预设班级可见 = Column(record, "预设班级可见").toBool();
    p.OTCK = Column(record, "OTCK").toInt();
    p.ZeroNeglect = Column(record, "ZeroNeglect").toBool();
    p.ExecuteBest = Column(record, "ExecuteBest").toBool();
    p.ExecuteFastTripCountUpperLimit = Column(record, "ExecuteFastTripCountUpperLimit").toInt();
    p.XingmingWarning = Column(record, "XingmingWarning").toBool();
    p.LowMarkWarning = Column(record, "LowMarkWarning").toBool();
    p.LowMarkCordon = Column(record, "LowMarkCordon").toDouble();
    p.HighMarkWarning = Column(record, "HighMarkWarning").toBool();
    p.HighMarkCordon = Column(record, "HighMarkCordon").toDouble();
    // A row read through an older statement lacks the column: the program's default holds.
    if (record.contains(QStringLiteral("PolishEnabled")))
        p.PolishEnabled = Column(record, "PolishEnabled").toBool();
    p.WelcomePage = Column(record, "WelcomePage").toString();
    p.HelpPage = Column(record, "HelpPage").toString();
    return std::make_unique<TUserInfo>(userCode, p);
}

bool TUserInfo::TryChangePassword(const QString& newPassword)
{
    // Passes no error pointer, so the user sees only the general failure text. The flag asking for
    // a new password is cleared only once the new hash is stored.
    if (TryStorePassword(StorageContext().DBSettings(), FUserCode, newPassword, nullptr, false)) {
        FNeedsNewPassword = false;
        ShowHint(QStringLiteral("密码修改成功！"));
        return true;
    }
    ShowHintWarning(QStringLiteral("操作失败！"));
    return false;
}

bool TUserInfo::TryStoreMenuedTracks(const QList<int>& tracks)
{
    const QString text = JoinMenuedTracks(tracks);
    if (UpdateUserRow(FUserCode, QStringLiteral("\"MenuedTracks\" = ?"), {text}, false, false)) {
        // Text and list must change together, since one is the stored form of the other.
        FPrefs.MenuedTracks = text;
        FMenuedTracks = tracks;
        ShowHint(QStringLiteral("轨数设置提交成功！"));
        return true;
    }
    ShowHintWarning(QStringLiteral("操作失败！"));
    return false;
}

bool TUserInfo::TrySet预设班级可见(bool visible)
{
    if (UpdateUserRow(FUserCode, QStringLiteral("\"预设班级可见\" = ?"), {visible}, false, false)) {
        FPrefs.预设班级可见 = visible;
        ShowHint(visible ? QStringLiteral("已启用预设班级可见！") : QStringLiteral("已关闭预设班级可见！"));
        return true;
    }
    ShowError(visible ? QStringLiteral("启用预设班级可见失败！") : QStringLiteral("关闭预设班级可见失败！"));
    return false;
}

bool TUserInfo::TrySetPolishEnabled(bool on)
{
    if (UpdateUserRow(FUserCode, QStringLiteral("\"PolishEnabled\" = ?"), {on}, false, false)) {
        FPrefs.PolishEnabled = on;
        ShowHint(on ? QStringLiteral("已启用精细优化！") : QStringLiteral("已关闭精细优化！"));
        return true;
    }
    ShowError(on ? QStringLiteral("启用精细优化失败！") : QStringLiteral("关闭精细优化失败！"));
    return false;
}

bool TUserInfo::TryStoreBalancingDefaults(TPBStyle pbStyle, bool autoGenH, bool autoGenL, bool dialogIfNotOk)
{
    // The values stand in the order of the placeholders. One statement writes all three columns,
    // so they are stored together or not at all. dialogIfNotOk also decides whether a failed
    // connection shows its own dialog.
    if (UpdateUserRow(FUserCode,
                      QStringLiteral("\"PBStyle\" = ?, \"AutoGenHMexparas\" = ?, \"AutoGenLMexparas\" = ?"),
                      {PBStyleToString(pbStyle), autoGenH, autoGenL}, dialogIfNotOk, true)) {
        FPrefs.PBStyle = pbStyle;
        FPrefs.AutoGenHMexparas = autoGenH;
        FPrefs.AutoGenLMexparas = autoGenL;
        return true;
    }
    if (dialogIfNotOk)
        ShowHint(QStringLiteral("保存失败！"));
    return false;
}

bool TUserInfo::TryStoreWarningSettings(const TWarningColumns& v, bool dialogIfNotOk)
{
    // The five warning columns are written as one set, and the fields below take them over only
    // after the commit, so memory never holds a mixture of old and new settings.
    if (UpdateUserRow(
            FUserCode,
            QStringLiteral("\"XingmingWarning\" = ?, \"LowMarkWarning\" = ?, \"LowMarkCordon\" = ?, "
                           "\"HighMarkWarning\" = ?, \"HighMarkCordon\" = ?"),
            {v.XingmingWarning, v.LowMarkWarning, v.LowMarkCordon, v.HighMarkWarning, v.HighMarkCordon},
            dialogIfNotOk, true)) {
        FPrefs.XingmingWarning = v.XingmingWarning;
        FPrefs.LowMarkWarning = v.LowMarkWarning;
        FPrefs.LowMarkCordon = v.LowMarkCordon;
        FPrefs.HighMarkWarning = v.HighMarkWarning;
        FPrefs.HighMarkCordon = v.HighMarkCordon;
        return true;
    }
    if (dialogIfNotOk)
        ShowHint(QStringLiteral("提交失败！"));
    return false;
}

TWarningColumns TUserInfo::WarningColumns() const
{
    // The values are matched by position, so their order must follow that of TWarningColumns.
    return {FPrefs.XingmingWarning, FPrefs.LowMarkWarning, FPrefs.LowMarkCordon, FPrefs.HighMarkWarning,
            FPrefs.HighMarkCordon};
}

QList<int> ParseMenuedTracks(const QString& text)
{
    // A run of commas and white space counts as one separator, so "2, 3" and "2,3" read alike. The
    // expression is static to be compiled only once.
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QList<int> tracks;
    const QStringList pieces = text.split(separators, Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        bool ok = false;
        const int n = piece.toInt(&ok);
        // Drops what is not a number from 2 to 32767, the largest value of the smallint column
        // "TrackCount": "2, 3,x 1 40000" gives 2 and 3. Order and duplicates are kept.
        if (ok && n > 1 && n <= 32767)
            tracks << n;
    }
    return tracks;
}

// Writes the form that ParseMenuedTracks reads: 2 and 3 become "2,3", and an empty list becomes an
// empty text, which parses back to an empty list.
QString JoinMenuedTracks(const QList<int>& tracks)
{
    QStringList pieces;
    for (int n : tracks)
        pieces << QString::number(n);
    return pieces.join(QLatin1Char(','));
}

// Reads the columns straight from the database, not from a TUserInfo in memory. False means that
// the connection or the query failed.
bool TryLoadWarningColumns(const QString& userCode, TWarningColumns& values, QString* error)
{
    TDBConnection conn;
    if (!conn.Open(false, error))
        return false;
    auto q = conn.Select(
        QStringLiteral("SELECT \"XingmingWarning\", \"LowMarkWarning\", \"LowMarkCordon\", "
                       "\"HighMarkWarning\", \"HighMarkCordon\" FROM \"Users\" WHERE \"UserCode\" = ?"),
        {userCode}, error);
    if (!q)
        return false;
    // When the user has no row, values stays as the caller filled it and the result is still true,
    // so the caller should set defaults beforehand.
    if (q->next()) {
        values.XingmingWarning = q->value(0).toBool();
        values.LowMarkWarning = q->value(1).toBool();
        values.LowMarkCordon = q->value(2).toDouble();
        values.HighMarkWarning = q->value(3).toBool();
        values.HighMarkCordon = q->value(4).toDouble();
    }
    return true;
}
