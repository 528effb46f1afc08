/*
 * Checks the warning settings for student names and for marks that are too low or too high. The
 * plain tests set the switches and ratios by hand and ask whether a mark or a name is flagged. The
 * database tests sign in a user, read and write that user's columns in Users, and record messages
 * through a scoped sink. TheXingmingMarkWarningSetting returns one instance shared across calls,
 * so the fixture resets it after each test.
 */
#include "core/pronunciation/xingmingmarkwarningsetting.h"

#include "pronunciation/testutil.h"
#include "core/pronunciation/ziyinmanager.h"
#include "storage/storagetestdb.h"

#include "core/common/messagesink.h"
#include "core/common/zeberror.h"
#include "core/storage/dbconnection.h"
#include "core/storage/signin.h"
#include "core/storage/userinfo.h"
#include "support/unreachablepath.h"

#include <gtest/gtest.h>

using namespace storagetest;

TEST(XingmingMarkWarningSetting, StartsWithEverythingOff)
{
    const TXingmingMarkWarningSetting s;
    EXPECT_FALSE(s.XingmingWarning());
    EXPECT_FALSE(s.LowMarkWarning());
    EXPECT_FALSE(s.HighMarkWarning());
    EXPECT_EQ(s.LowMarkCordon(), 0);
    EXPECT_EQ(s.HighMarkCordon(), 0);
}

// A cordon is a ratio of the average, and a mark right on the line it gives already counts as out
// of range: with both warnings on, 40 and 96 fail while 40.1 and 95.9 pass. A warning that is off
// puts no bound on its side, so with both off even 0 and 1000 are in range.
TEST(XingmingMarkWarningSetting, MarksOnOrBeyondALineAreOutOfRange)
{
    // Average 80, low ratio 0.5 and high ratio 1.2: lines 40 and 96.
    const struct
    {
        bool low, high;
        double mark;
        bool inRange;
    } cases[] = {
        {true, true, 60, true},    {true, true, 40, false},  {true, true, 39.9, false},
        {true, true, 40.1, true},  {true, true, 96, false},  {true, true, 95.9, true},
        {true, false, 96, true},   {true, false, 40, false}, {false, true, 40, true},
        {false, true, 120, false}, {false, false, 0, true},  {false, false, 1000, true},
    };
    for (const auto& c : cases) {
        TXingmingMarkWarningSetting s;
        s.SetLowMarkWarning(c.low);
        s.SetHighMarkWarning(c.high);
        s.SetLowMarkCordon(0.5);
        s.SetHighMarkCordon(1.2);
        EXPECT_EQ(s.IsMarkInRange(c.mark, s.LowLine(80), s.HighLine(80)), c.inRange)
            << c.low << c.high << " " << c.mark;
    }
}

// A name is flagged when some character of it is missing from the manager's table, be it a Latin
// letter, a space, a middle dot or a traditional form. The empty name has no such character and
// passes. 李𬌗 passes too, though 𬌗 takes two UTF-16 units, so names must be read by code point.
TEST(XingmingMarkWarningSetting, NamesWithCharactersOutsideTheDictionaryAreFlagged)
{
    const T字音Manager manager;
    const struct
    {
        const char* name;
        bool flagged;
    } cases[] = {
        {"张三", false}, {"李𬌗", false}, {"", false},    {"张A", true}, {"张 三", true},
        {"张·三", true}, {"Tom", true},      {"張三", true}, // traditional form: not in the table
    };
    TXingmingMarkWarningSetting s;
    for (const auto& c : cases)
        EXPECT_FALSE(s.IsXingmingFlagged(Q(c.name), manager)) << c.name; // warning off
    s.SetXingmingWarning(true);
    for (const auto& c : cases)
        EXPECT_EQ(s.IsXingmingFlagged(Q(c.name), manager), c.flagged) << c.name;
}

class XingmingMarkWarningSettingDBTest : public StorageTest
{
protected:
    void TearDown() override
    {
        // Reset before the base class ends the test, so the next one does not get an instance
        // filled from this test's database.
        ResetTheXingmingMarkWarningSetting();
        StorageTest::TearDown();
    }
    void SignIn()
    {
        QString error;
        ASSERT_TRUE(TryAddUser(Settings(), Q("A01"), Q("pw"), &error)) << error.toStdString();
        ASSERT_TRUE(TrySignInAsCurrentUser(Q("A01"), Q("pw"), &error)) << error.toStdString();
    }
};

TEST_P(XingmingMarkWarningSettingDBTest, LoadsTheSignedInUsersColumns)
{
    TXingmingMarkWarningSetting nobody;
    ASSERT_TRUE(nobody.LoadFromDB()); // no row: the values stay as they are
    EXPECT_FALSE(nobody.XingmingWarning());

    SignIn();
    {
        TRawConnection raw(Settings());
        ASSERT_TRUE(
            raw.Exec(QStringLiteral("UPDATE \"Users\" SET \"XingmingWarning\" = ?, \"LowMarkWarning\" = ?, "
                                    "\"LowMarkCordon\" = ?, \"HighMarkWarning\" = ?, \"HighMarkCordon\" = ? "
                                    "WHERE \"UserCode\" = ?"),
                     {false, true, 0.4, true, 1.5, Q("A01")}));
    }
    TXingmingMarkWarningSetting s;
    // Set to true first so that the false expected below can come from nothing but the load; a new
    // object starts with false anyway.
    s.SetXingmingWarning(true);
    QString error;
    ASSERT_TRUE(s.LoadFromDB(&error)) << error.toStdString();
    EXPECT_FALSE(s.XingmingWarning());
    EXPECT_TRUE(s.LowMarkWarning());
    EXPECT_DOUBLE_EQ(s.LowMarkCordon(), 0.4);
    EXPECT_TRUE(s.HighMarkWarning());
    EXPECT_DOUBLE_EQ(s.HighMarkCordon(), 1.5);
}

TEST_P(XingmingMarkWarningSettingDBTest, UpdatesTheDatabaseAndTheUserRecord)
{
    SignIn();
    TXingmingMarkWarningSetting s;
    ASSERT_TRUE(s.LoadFromDB());
    s.SetXingmingWarning(false);
    s.SetLowMarkWarning(true);
    s.SetLowMarkCordon(0.3);
    s.SetHighMarkWarning(true);
    s.SetHighMarkCordon(1.8);
    ASSERT_TRUE(s.UpdateToDB(true));

    // A fresh object starts with everything off, so the values read here must come from what the
    // update stored.
    TXingmingMarkWarningSetting again;
    ASSERT_TRUE(again.LoadFromDB());
    EXPECT_FALSE(again.XingmingWarning());
    EXPECT_TRUE(again.LowMarkWarning());
    EXPECT_DOUBLE_EQ(again.LowMarkCordon(), 0.3);
    EXPECT_TRUE(again.HighMarkWarning());
    EXPECT_DOUBLE_EQ(again.HighMarkCordon(), 1.8);
    // The update must also reach the signed-in user's record held by the storage context, not just
    // the table row.
    const TWarningColumns record = StorageContext().CurrentUser()->WarningColumns();
    EXPECT_FALSE(record.XingmingWarning);
    EXPECT_DOUBLE_EQ(record.HighMarkCordon, 1.8);
}

TEST_P(XingmingMarkWarningSettingDBTest, FailedUpdatesSayTheyFailed)
{
    TXingmingMarkWarningSetting s;
    {
        TRecordingMessageSink sink;
        TScopedMessageSink scope(&sink);
        EXPECT_FALSE(s.UpdateToDB(true)); // nobody signed in
        ASSERT_EQ(sink.Entries.size(), 1);
        EXPECT_EQ(sink.Entries.first().Text, Q("提交失败！"));
        EXPECT_EQ(sink.Entries.first().Title, Q("提示"));
    }
    SignIn();
    const TUnreachablePath unreachable;
    // The path is swapped after sign-in, so the update gets past the user check and fails on the
    // database.
    StorageContext().SetDBSettings(TDBSettings::Embedded(unreachable.Path()));
    {
        TRecordingMessageSink sink;
        TScopedMessageSink scope(&sink);
        EXPECT_FALSE(s.UpdateToDB(true));
        ASSERT_FALSE(sink.Entries.isEmpty());
        // Only the last entry is compared, as messages about the connection may come before it.
        EXPECT_EQ(sink.Entries.last().Text, Q("提交失败！"));
    }
    {
        TRecordingMessageSink sink;
        TScopedMessageSink scope(&sink);
        // With false the failure is told by the return value alone.
        EXPECT_FALSE(s.UpdateToDB(false));
        EXPECT_TRUE(sink.Entries.isEmpty());
    }
}

TEST_P(XingmingMarkWarningSettingDBTest, TheAccessorDiscardsAFailedLoadAndTriesAgain)
{
    SignIn();
    const TUnreachablePath unreachable;
    StorageContext().SetDBSettings(TDBSettings::Embedded(unreachable.Path()));
    {
        TRecordingMessageSink sink;
        TScopedMessageSink scope(&sink);
        try {
            // A failed load makes the accessor throw and keep nothing, so the call after the
            // settings are restored loads from scratch.
            TheXingmingMarkWarningSetting();
            ADD_FAILURE() << "loaded without a database";
        } catch (const EZebError& e) {
            EXPECT_EQ(e.Message(), Q("Error:TheXingmingMarkWarningSetting"));
        }
        ASSERT_EQ(sink.Entries.size(), 1);
        EXPECT_EQ(sink.Entries.first().Text, TDBConnection::OpenFailedText());
    }
    StorageContext().SetDBSettings(Settings());
    TXingmingMarkWarningSetting& the = TheXingmingMarkWarningSetting();
    EXPECT_TRUE(the.XingmingWarning()); // the schema's default for a new user
    the.SetHighMarkCordon(2);
    EXPECT_EQ(TheXingmingMarkWarningSetting().HighMarkCordon(), 2); // the same instance
}

ZEB_STORAGE_BACKENDS(XingmingMarkWarningSettingDBTest);
