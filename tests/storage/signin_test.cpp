/*
 * Covers user accounts from creation to logging, on each storage backend. Tests add users through
 * the real code, sign in, run preference and password commands on the signed-in record, and then
 * look at the stored rows through a raw connection or a second sign-in. Messages are caught by a
 * recording sink, so their texts, icons and number can be compared. The storage context is
 * process-wide: it holds the current user, the database settings and the client address, and
 * several tests point it at an unreachable server once their work on the real database is done.
 */
#include "storagetestdb.h"

#include "core/common/messagesink.h"
#include "core/division/ckbook.h"
#include "core/storage/passwordhash.h"
#include "core/storage/signin.h"
#include "core/storage/theckbook.h"
#include "core/storage/userinfo.h"
#include "core/storage/userlog.h"

using namespace storagetest;

namespace {

class SignInTest : public StorageTest
{
protected:
    // A fatal failure in here leaves just this helper, not the calling test, which then goes on
    // without the user. ASSERT macros also require the void return type.
    void AddUser(const QString& code, const QString& password)
    {
        QString error;
        ASSERT_TRUE(TryAddUser(Settings(), code, password, &error)) << error.toStdString();
    }
    // Reads past the code under test, so the result is what the row really holds. A missing row
    // gives an empty string, because Value returns an invalid QVariant for it.
    QString StoredPassword(const QString& code)
    {
        TRawConnection raw(Settings());
        return raw.Value(QStringLiteral("SELECT \"Password\" FROM \"Users\" WHERE \"UserCode\" = ?"), {code})
            .toString();
    }
};

} // namespace

TEST_P(SignInTest, ANewUserSignsInWithTheDefaultPreferencesOfTheProgram)
{
    AddUser(QStringLiteral("A01"), QStringLiteral("secret"));
    EXPECT_TRUE(StoredPassword(QStringLiteral("A01")).startsWith(QStringLiteral("$argon2id$")));
    QString error;
    auto user = TrySignIn(QStringLiteral("A01"), QStringLiteral("secret"), &error);
    ASSERT_TRUE(user) << error.toStdString();
    EXPECT_EQ(user->UserCode(), QStringLiteral("A01"));
    // The schema's column defaults are the program's defaults.
    const TUserPrefs d;
    const TUserPrefs& p = user->Prefs();
    // Fields are compared one by one, so a new preference is covered only once it gets a line
    // here. A difference means that the column default in the schema and the member initialiser in
    // TUserPrefs have drifted apart.
    EXPECT_EQ(p.MenuedTracks, d.MenuedTracks);
    EXPECT_EQ(p.PBStyle, d.PBStyle);
    EXPECT_EQ(p.AutoGenHMexparas, d.AutoGenHMexparas);
    EXPECT_EQ(p.AutoGenLMexparas, d.AutoGenLMexparas);
    EXPECT_EQ(p.XingmingYinEnabled, d.XingmingYinEnabled);
    EXPECT_EQ(p.自动分班时机, d.自动分班时机);
    EXPECT_EQ(p.DivisionThreshold, d.DivisionThreshold);
    EXPECT_EQ(p.AutoZK, d.AutoZK);
    EXPECT_EQ(p.预设班级可见, d.预设班级可见);
    EXPECT_EQ(p.OTCK, d.OTCK);
    EXPECT_EQ(p.ZeroNeglect, d.ZeroNeglect);
    EXPECT_EQ(p.ExecuteBest, d.ExecuteBest);
    EXPECT_EQ(p.ExecuteFastTripCountUpperLimit, d.ExecuteFastTripCountUpperLimit);
    EXPECT_EQ(p.XingmingWarning, d.XingmingWarning);
    EXPECT_EQ(p.LowMarkWarning, d.LowMarkWarning);
    EXPECT_EQ(p.LowMarkCordon, d.LowMarkCordon);
    EXPECT_EQ(p.HighMarkWarning, d.HighMarkWarning);
    EXPECT_EQ(p.HighMarkCordon, d.HighMarkCordon);
    EXPECT_EQ(p.WelcomePage, d.WelcomePage);
    EXPECT_EQ(p.HelpPage, d.HelpPage);
    EXPECT_EQ(p.PolishEnabled, d.PolishEnabled);
    // The list form of the preference, parsed from the stored text.
    EXPECT_EQ(user->MenuedTracks(), (QList<int>{4, 6, 8, 10, 12}));
}

TEST_P(SignInTest, WrongPasswordsUnknownCodesAndOtherCasesOfTheCodeFail)
{
    AddUser(QStringLiteral("A01"), QStringLiteral("abc"));
    TRecordingMessageSink sink;
    // Declared after the sink, so it ends first, while the sink it points to still exists.
    TScopedMessageSink scope(&sink);
    // This password would match the legacy digest of "abc". Its refusal shows that a new user's
    // password is checked in the full form.
    EXPECT_FALSE(TrySignIn(QStringLiteral("A01"), QStringLiteral("abd")));
    EXPECT_FALSE(TrySignIn(QStringLiteral("A01"), QStringLiteral("ab")));
    EXPECT_FALSE(TrySignIn(QStringLiteral("A01"), QString()));
    EXPECT_FALSE(TrySignIn(QStringLiteral("A02"), QStringLiteral("abc")));
    // User codes are case-sensitive on both backends.
    EXPECT_FALSE(TrySignIn(QStringLiteral("a01"), QStringLiteral("abc")));
    // A password that is SQL text is just a wrong password.
    EXPECT_FALSE(TrySignIn(QStringLiteral("A01"), QStringLiteral("' OR '1'='1")));
    // If the code were pasted into the SQL, the quote would close the literal and the dashes would
    // cut off the rest, leaving a query for A01.
    EXPECT_FALSE(TrySignIn(QStringLiteral("A01' --"), QStringLiteral("abc")));
    EXPECT_TRUE(sink.Entries.isEmpty()); // the dialog's "验证失败！" is the caller's
    // The seven failures above must neither lock the account nor change its row.
    EXPECT_TRUE(TrySignIn(QStringLiteral("A01"), QStringLiteral("abc")));
}

TEST_P(SignInTest, ALegacyMatchSignsInButNeverStoresTheTypedPassword)
{
    // The password given here is irrelevant. The row is only needed so that its hash can be
    // overwritten with a legacy digest, which adding a user does not produce.
    AddUser(QStringLiteral("OLD"), QStringLiteral("placeholder"));
    const QString legacy = LegacyPasswordDigest(QStringLiteral("abcdef"));
    {
        TRawConnection raw(Settings());
        raw.Exec(QStringLiteral("UPDATE \"Users\" SET \"Password\" = ? WHERE \"UserCode\" = ?"),
                 {legacy, QStringLiteral("OLD")});
    }
    // Three code units give the bytes 78 00 79, which differ from the stored digest's input. A
    // failed sign-in must leave the row as it was.
    EXPECT_FALSE(TrySignIn(QStringLiteral("OLD"), QStringLiteral("xyz")));
    EXPECT_EQ(StoredPassword(QStringLiteral("OLD")), legacy);

    // A typo in the second half matches the legacy digest (it covers only the first half). The
    // user signs in, is told to set a new password, and the typo is not stored.
    auto typo = TrySignIn(QStringLiteral("OLD"), QStringLiteral("abcXYZ"));
    ASSERT_TRUE(typo);
    EXPECT_TRUE(typo->NeedsNewPassword());
    EXPECT_EQ(StoredPassword(QStringLiteral("OLD")), legacy);
    // So the real password still works, and stays in the legacy form until a new one is set.
    auto real = TrySignIn(QStringLiteral("OLD"), QStringLiteral("abcdef"));
    ASSERT_TRUE(real);
    EXPECT_TRUE(real->NeedsNewPassword());
    EXPECT_EQ(StoredPassword(QStringLiteral("OLD")), legacy);

    QString error;
    // Storing a password explicitly is what moves the row from the legacy form to the new one;
    // signing in does not.
    ASSERT_TRUE(TryStorePassword(Settings(), QStringLiteral("OLD"), QStringLiteral("新密码"), &error))
        << error.toStdString();
    const QString renewed = StoredPassword(QStringLiteral("OLD"));
    EXPECT_TRUE(renewed.startsWith(QStringLiteral("$argon2id$"))) << renewed.toStdString();
    auto after = TrySignIn(QStringLiteral("OLD"), QStringLiteral("新密码"));
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->NeedsNewPassword());
    // The old password stops working at once, with no fallback to the legacy digest.
    EXPECT_FALSE(TrySignIn(QStringLiteral("OLD"), QStringLiteral("abcdef")));
}

TEST_P(SignInTest, UserCodesWithQuotesAndBracketsWork)
{
    // These characters end or quote names and literals in SQL. All four users live in the same
    // database, so each code must also find its own row and not a neighbour's.
    for (const QString& code :
         {QStringLiteral("a]b"), QStringLiteral("q\"x"), QStringLiteral("o'k"), QStringLiteral("]\"';--")}) {
        SCOPED_TRACE(code.toStdString());
        AddUser(code, QStringLiteral("pw"));
        auto user = TrySignIn(code, QStringLiteral("pw"));
        ASSERT_TRUE(user);
        EXPECT_EQ(user->UserCode(), code);
    }
}

TEST_P(SignInTest, UserCodesAreCheckedWhenUsersAreAdded)
{
    QString error;
    // The three refusals are an empty code, one of eleven characters and one with a control
    // character.
    EXPECT_FALSE(TryAddUser(Settings(), QString(), QStringLiteral("pw"), &error));
    EXPECT_FALSE(TryAddUser(Settings(), QStringLiteral("ABCDEFGHIJK"), QStringLiteral("pw"), &error));
    EXPECT_FALSE(TryAddUser(Settings(), QStringLiteral("a\tb"), QStringLiteral("pw"), &error));
    // Ten four-byte characters: within ten characters, but the task tables' names would pass
    // PostgreSQL's 63-byte identifiers.
    QString wide;
    // The result has ten code points but twenty QChars and forty bytes in UTF-8. A check that
    // counts characters alone would let it through.
    for (int i = 0; i < 10; ++i)
        wide += QString::fromUcs4(U"𠀀");
    EXPECT_FALSE(TryAddUser(Settings(), wide, QStringLiteral("pw"), &error));
    // Exactly ten characters of three bytes each, thirty bytes in all, which is accepted. This is
    // the upper bound in characters.
    EXPECT_TRUE(TryAddUser(Settings(), QStringLiteral("张三李四王五赵六孙七"), QStringLiteral("pw"), &error))
        << error.toStdString();
    // The same code a second time is refused.
    EXPECT_FALSE(
        TryAddUser(Settings(), QStringLiteral("张三李四王五赵六孙七"), QStringLiteral("pw"), &error));
}

// A stored text and the list that sign-in must make of it.
struct TracksCase
{
    const char* Stored;
    QList<int> Expected;
};

TEST_P(SignInTest, MenuedTracksKeepsItsWholeNumbersAboveOneAndSignInNeverFailsOnIt)
{
    // Commas and blanks both separate, and empty pieces are dropped, so " 3 , 4 6,," gives 3, 4,
    // 6. From "1,2,x,3" the 1 is too small and x is no number. In the last case 4.5 is dropped
    // whole and not read as 4, and -3 and 99999 are out of range, which leaves 8.
    const TracksCase cases[] = {
        {"", {}},    {"3,4,6", {3, 4, 6}},    {" 3 , 4 6,,", {3, 4, 6}}, {"1,2,x,3", {2, 3}},
        {"abc", {}}, {"4.5,8,-3,99999", {8}},
    };
    AddUser(QStringLiteral("T"), QStringLiteral("pw"));
    for (const TracksCase& c : cases) {
        SCOPED_TRACE(c.Stored);
        {
            TRawConnection raw(Settings());
            // No WHERE clause is needed, as T is the only user in this fresh database.
            raw.Exec(QStringLiteral("UPDATE \"Users\" SET \"MenuedTracks\" = ?"),
                     {QString::fromUtf8(c.Stored)});
        }
        auto user = TrySignIn(QStringLiteral("T"), QStringLiteral("pw"));
        ASSERT_TRUE(user);
        EXPECT_EQ(user->MenuedTracks(), c.Expected);
    }
}

TEST_P(SignInTest, PreferenceCommandsWriteTheRowAndKeepTheRecordInStep)
{
    AddUser(QStringLiteral("P"), QStringLiteral("old"));
    ASSERT_TRUE(TrySignInAsCurrentUser(QStringLiteral("P"), QStringLiteral("old")));
    // Refers to the record owned by the storage context, so it is valid only while that user stays
    // the current one. The plain TrySignIn calls further down return separate records and do not
    // replace it.
    TUserInfo& user = *StorageContext().CurrentUser();
    TRecordingMessageSink sink;
    TScopedMessageSink scope(&sink);

    EXPECT_TRUE(user.TryStoreMenuedTracks({3, 5}));
    EXPECT_EQ(user.MenuedTracks(), (QList<int>{3, 5}));
    EXPECT_TRUE(user.TrySet预设班级可见(false));
    EXPECT_FALSE(user.Prefs().预设班级可见);
    EXPECT_TRUE(user.TrySet预设班级可见(true));
    // The arguments are the style and the two automatic-generation switches, followed by a switch
    // for messages. Success is silent even with that last switch on, as it is for the warning
    // settings below.
    EXPECT_TRUE(user.TryStoreBalancingDefaults(pbs名次, false, true, true));
    // Fractional marks would reveal a column or conversion that rounds to whole numbers.
    const TWarningColumns warnings{false, true, 30.5, true, 149.5};
    EXPECT_TRUE(user.TryStoreWarningSettings(warnings, true));
    EXPECT_EQ(user.WarningColumns(), warnings);
    EXPECT_TRUE(user.TryChangePassword(QStringLiteral("new")));

    // Six commands succeeded but four of them report it. Fatal, because the entries are indexed
    // next.
    ASSERT_EQ(sink.Entries.size(), 4);
    EXPECT_EQ(sink.Entries[0].Text, QStringLiteral("轨数设置提交成功！"));
    EXPECT_EQ(sink.Entries[1].Text, QStringLiteral("已关闭预设班级可见！"));
    EXPECT_EQ(sink.Entries[2].Text, QStringLiteral("已启用预设班级可见！"));
    EXPECT_EQ(sink.Entries[3].Text, QStringLiteral("密码修改成功！"));
    for (const auto& e : sink.Entries) {
        EXPECT_EQ(e.Title, QStringLiteral("提示"));
        EXPECT_EQ(e.Icon, TMessageIcon::Information);
    }

    EXPECT_FALSE(TrySignIn(QStringLiteral("P"), QStringLiteral("old")));
    // A second sign-in reads the row afresh, so the checks below prove what was stored, not just
    // what the record in memory says.
    auto again = TrySignIn(QStringLiteral("P"), QStringLiteral("new"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->MenuedTracks(), (QList<int>{3, 5}));
    EXPECT_TRUE(again->Prefs().预设班级可见);
    EXPECT_EQ(again->Prefs().PBStyle, pbs名次);
    EXPECT_FALSE(again->Prefs().AutoGenHMexparas);
    EXPECT_TRUE(again->Prefs().AutoGenLMexparas);
    EXPECT_EQ(again->WarningColumns(), warnings);
    TWarningColumns loaded;
    // The warning columns can also be loaded by user code alone, without a password, and must
    // agree with those read at sign-in.
    EXPECT_TRUE(TryLoadWarningColumns(QStringLiteral("P"), loaded));
    EXPECT_EQ(loaded, warnings);
}

TEST_P(SignInTest, ThePolishingPreferenceIsStoredAndReadBackAtSignIn)
{
    AddUser(QStringLiteral("Q"), QStringLiteral("pw"));
    ASSERT_TRUE(TrySignInAsCurrentUser(QStringLiteral("Q"), QStringLiteral("pw")));
    TUserInfo& user = *StorageContext().CurrentUser();
    struct Case
    {
        bool On;
        const char* Hint;
    };
    // Off first: the row starts on, so each step changes what is stored.
    for (const Case& c :
         {Case{false, "已关闭精细优化！"}, Case{true, "已启用精细优化！"}, Case{false, "已关闭精细优化！"}}) {
        // A new sink for each step, so the count of one means one message per change.
        TRecordingMessageSink sink;
        TScopedMessageSink scope(&sink);
        ASSERT_TRUE(user.TrySetPolishEnabled(c.On));
        EXPECT_EQ(user.Prefs().PolishEnabled, c.On);
        ASSERT_EQ(sink.Entries.size(), 1);
        EXPECT_EQ(sink.Entries[0].Text, QString::fromUtf8(c.Hint));
        EXPECT_EQ(sink.Entries[0].Icon, TMessageIcon::Information);
        auto again = TrySignIn(QStringLiteral("Q"), QStringLiteral("pw"));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->Prefs().PolishEnabled, c.On);
    }
    // A vanished row: refused with the error, the record keeps what it had.
    {
        TRawConnection raw(Settings());
        raw.Exec(QStringLiteral("DELETE FROM \"Users\""));
    }
    TRecordingMessageSink sink;
    TScopedMessageSink scope(&sink);
    // The last step left the preference off. Asking for on makes a record that was changed before
    // the failed write visible in the next check.
    EXPECT_FALSE(user.TrySetPolishEnabled(true));
    EXPECT_FALSE(user.Prefs().PolishEnabled);
    ASSERT_EQ(sink.Entries.size(), 1);
    EXPECT_EQ(sink.Entries[0].Text, QStringLiteral("启用精细优化失败！"));
    EXPECT_EQ(sink.Entries[0].Title, QStringLiteral("错误"));
}

TEST_P(SignInTest, CommandsOnAVanishedRowOrServerFailWithTheirMessages)
{
    AddUser(QStringLiteral("G"), QStringLiteral("pw"));
    ASSERT_TRUE(TrySignInAsCurrentUser(QStringLiteral("G"), QStringLiteral("pw")));
    TUserInfo& user = *StorageContext().CurrentUser();
    {
        TRawConnection raw(Settings());
        // The signed-in record lives on in memory, so its commands now update zero rows. The SQL
        // itself succeeds, and they must still treat that as a failure.
        raw.Exec(QStringLiteral("DELETE FROM \"Users\""));
    }
    TRecordingMessageSink sink;
    TScopedMessageSink scope(&sink);
    EXPECT_FALSE(user.TryStoreMenuedTracks({7}));
    // The defaults from sign-in remain; the refused 7 must not show up in the record.
    EXPECT_EQ(user.MenuedTracks(), (QList<int>{4, 6, 8, 10, 12}));
    EXPECT_FALSE(user.TrySet预设班级可见(false));
    EXPECT_TRUE(user.Prefs().预设班级可见);
    EXPECT_FALSE(user.TrySet预设班级可见(true));
    EXPECT_FALSE(user.TryChangePassword(QStringLiteral("x")));
    // With the last argument false the failure is reported by the return value alone. The same
    // goes for the first warning-settings call below, so eight failed commands leave six messages.
    EXPECT_FALSE(user.TryStoreBalancingDefaults(pbs名次, false, false, false));
    EXPECT_EQ(user.Prefs().PBStyle, pbs分值);
    EXPECT_FALSE(user.TryStoreBalancingDefaults(pbs名次, false, false, true));
    EXPECT_FALSE(user.TryStoreWarningSettings(TWarningColumns{}, false));
    EXPECT_FALSE(user.TryStoreWarningSettings(TWarningColumns{}, true));

    // In call order. The icons differ on purpose of the check: a failed switch shows an error,
    // failed tracks and password changes a warning, and the two kinds of saved settings plain
    // information.
    const QList<std::tuple<QString, QString, TMessageIcon>> expected = {
        {QStringLiteral("操作失败！"), QStringLiteral("提示"), TMessageIcon::Warning},
        {QStringLiteral("关闭预设班级可见失败！"), QStringLiteral("错误"), TMessageIcon::Error},
        {QStringLiteral("启用预设班级可见失败！"), QStringLiteral("错误"), TMessageIcon::Error},
        {QStringLiteral("操作失败！"), QStringLiteral("提示"), TMessageIcon::Warning},
        {QStringLiteral("保存失败！"), QStringLiteral("提示"), TMessageIcon::Information},
        {QStringLiteral("提交失败！"), QStringLiteral("提示"), TMessageIcon::Information},
    };
    ASSERT_EQ(sink.Entries.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sink.Entries[i].Text, std::get<0>(expected[i]));
        EXPECT_EQ(sink.Entries[i].Title, std::get<1>(expected[i]));
        EXPECT_EQ(sink.Entries[i].Icon, std::get<2>(expected[i]));
    }

    // Server gone: the commands that ask for it show the connection message first.
    sink.Entries.clear();
    // Port 1 on the local machine stands for a server that cannot be reached. Only the
    // process-wide settings change; the fixture keeps its own and can still drop the test
    // database.
    StorageContext().SetDBSettings(TDBSettings::Server(
        QStringLiteral("127.0.0.1"), 1, QStringLiteral("nobody"), QStringLiteral("none"), QString()));
    EXPECT_FALSE(user.TryStoreBalancingDefaults(pbs名次, false, false, true));
    ASSERT_EQ(sink.Entries.size(), 2);
    EXPECT_EQ(sink.Entries[0].Text, QStringLiteral("获取COSVR服务失败!请重新尝试！"));
    EXPECT_EQ(sink.Entries[1].Text, QStringLiteral("保存失败！"));
    sink.Entries.clear();
    // Unlike the command above, this one does not show the connection message and reports just its
    // own failure.
    EXPECT_FALSE(user.TryStoreMenuedTracks({7}));
    ASSERT_EQ(sink.Entries.size(), 1);
    EXPECT_EQ(sink.Entries[0].Text, QStringLiteral("操作失败！"));
}

TEST_P(SignInTest, TheLogGetsOneRowPerOperationWithTheSignedInCode)
{
    // Process-wide and not reset by the fixture, so it is cleared by hand below before other tests
    // run.
    StorageContext().ClientIP = QStringLiteral("10.0.0.7");
    // Logged before anyone has signed in, so the row's user code is empty.
    EXPECT_TRUE(WriteUserLog(TUserLogOperation::Login));
    AddUser(QStringLiteral("L]\"'"), QStringLiteral("pw"));
    ASSERT_TRUE(TrySignInAsCurrentUser(QStringLiteral("L]\"'"), QStringLiteral("pw")));
    EXPECT_TRUE(WriteUserLog(TUserLogOperation::创建任务失败, InstIDNote(QStringLiteral("12"))));
    EXPECT_TRUE(WriteUserLog(TUserLogOperation::分班出错, QStringLiteral("Error")));
    EXPECT_TRUE(WriteUserLog(TUserLogOperation::导出));
    EXPECT_TRUE(WriteUserLog(TUserLogOperation::留言, QStringLiteral("'); DROP TABLE \"Users\"; --")));
    EXPECT_TRUE(WriteUserLog(TUserLogOperation::Logout));
    StorageContext().ClientIP.clear();

    TRawConnection raw(Settings());
    // In SQL, joining with NULL gives NULL, so one missing column would blank the whole line and
    // fail the comparison. An absent note must therefore be stored as an empty text.
    const QVariantList rows = raw.Column(QStringLiteral(
        "SELECT \"UserCode\" || '|' || \"IP\" || '|' || \"City\" || '|' || \"Operation\" || '|' || \"Note\" "
        "FROM \"UserLogs\" ORDER BY \"ID\""));
    const QStringList expected = {
        QStringLiteral("|10.0.0.7|未查|Login|"),
        QStringLiteral("L]\"'|10.0.0.7|未查|创建任务失败|InstID:12"),
        QStringLiteral("L]\"'|10.0.0.7|未查|分班出错|Error"),
        QStringLiteral("L]\"'|10.0.0.7|未查|导出|"),
        QStringLiteral("L]\"'|10.0.0.7|未查|留言|'); DROP TABLE \"Users\"; --"),
        QStringLiteral("L]\"'|10.0.0.7|未查|Logout|"),
    };
    // Sizes are compared first because the loop indexes both lists.
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].toString(), expected[i]);

    // Without a server the log fails quietly apart from the connection message.
    TRecordingMessageSink sink;
    TScopedMessageSink scope(&sink);
    StorageContext().SetDBSettings(TDBSettings::Server(
        QStringLiteral("127.0.0.1"), 1, QStringLiteral("nobody"), QStringLiteral("none"), QString()));
    // The caller gets false and the user sees one message; the log adds none of its own.
    EXPECT_FALSE(WriteUserLog(TUserLogOperation::Logout));
    ASSERT_EQ(sink.Entries.size(), 1);
    EXPECT_EQ(sink.Entries[0].Text, QStringLiteral("获取COSVR服务失败!请重新尝试！"));
}

ZEB_STORAGE_BACKENDS(SignInTest);
