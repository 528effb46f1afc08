/*
 * Checks the table that gives characters their readings and the polyphonic ones their usual
 * readings, one for surnames and one for given names. The plain tests fill a manager through
 * LoadFromDataset and ask for the default reading of whole names. The database tests load and save
 * the same rows, and expect bad rows to be refused both ways with the earlier state kept. The
 * shared instance behind The字音Manager is cleared after each of them.
 */
#include "core/pronunciation/ziyinmanager.h"

#include "pronunciation/testutil.h"
#include "storage/storagetestdb.h"

#include "core/common/messagesink.h"
#include "core/common/zeberror.h"
#include "core/storage/dbconnection.h"
#include "support/unreachablepath.h"

#include <gtest/gtest.h>

using namespace storagetest;

namespace {

// Takes the character, its reading as a surname and its reading in a given name, in that order; an
// empty string means no usual reading is set.
T多音字常用音Row Row(const char* hc, const char* surname, const char* given)
{
    return {Q(hc), Q(surname), Q(given)};
}

// Drops the titles so that a test can compare the whole run of messages, in order and number.
QStringList Texts(const TRecordingMessageSink& sink)
{
    QStringList texts;
    for (const auto& e : sink.Entries)
        texts.append(e.Text);
    return texts;
}

} // namespace

// A new manager knows the readings of characters but has no usual reading chosen: 332 characters
// have two or more readings and get a record with both fields empty, while 张, with one reading,
// gets none.
TEST(ZiYinManager, HoldsEveryCharacterAndAnEmptyRecordPerPolyphonicCharacter)
{
    const T字音Manager manager;
    EXPECT_EQ(manager.HC_Yins().size(), TheHanDict().HCList().size());
    EXPECT_EQ(manager.多音字_常用音().size(), 332);
    EXPECT_EQ(manager.YinsOfHC(U'单'), List({"CHan", "Dan", "SHan"}));
    EXPECT_EQ(manager.YinsOfHC(U'张'), List({"ZHang"}));
    EXPECT_TRUE(manager.YinsOfHC(U'A').isEmpty());
    EXPECT_FALSE(manager.多音字_常用音().contains(U'张'));
    const QList<T多音字常用音Row> rows = manager.ToRows();
    ASSERT_EQ(rows.size(), 332);
    for (const T多音字常用音Row& row : rows) {
        // The character may lie beyond the BMP, where one character is two UTF-16 units, so the
        // key is the first code point and not the first QChar.
        EXPECT_GE(manager.YinsOfHC(row.HC.toUcs4().first()).size(), 2) << row.HC.toStdString();
        EXPECT_TRUE(row.作姓常用音.isEmpty() && row.作名常用音.isEmpty());
    }
}

// The first character of the text takes the surname reading and the rest the given-name reading,
// so 曾曾 gives Zeng Ceng. In A曾 the letter holds the first place, which leaves 曾 with Ceng.
// Characters without a reading add nothing, not even a space, and a missing surname reading falls
// back to the given-name one.
TEST(ZiYinManager, DefaultReadingsOfNames)
{
    T字音Manager manager;
    ASSERT_TRUE(
        manager.LoadFromDataset({Row("曾", "Zeng", "Ceng"), Row("单", "SHan", "Dan"), Row("乐", "", "Le")}));
    const struct
    {
        const char* name;
        const char* yin;
    } cases[] = {
        {"张三", "ZHang San"},
        {"曾三", "Zeng San"},  // surname position: the surname reading
        {"王曾", "Wang Ceng"}, // given name: the given-name reading
        {"曾曾", "Zeng Ceng"},
        {"单田芳", "SHan Tian Fang"},
        {"乐平", "Le Ping"}, // no surname reading: the given-name reading
        {"朴树", "SHu"},     // 朴 has no usual reading yet: skipped
        {"A曾", "Ceng"},     // only the first character of the text is the surname
        {"张·三", "ZHang San"},
        {"ABC", ""},
        {"", ""},
        {"李𬌗", "Li He"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager.Get姓名默认读音(Q(c.name)), Q(c.yin)) << c.name;
}

TEST(ZiYinManager, LoadingRowsOfNonPolyphonicCharactersChangesNothing)
{
    T字音Manager manager;
    ASSERT_TRUE(manager.LoadFromDataset({Row("曾", "Zeng", "Ceng")}));
    // Only the first character of HC counts.
    ASSERT_TRUE(manager.LoadFromDataset({Row("单x", "SHan", "Dan")}));
    EXPECT_EQ(manager.多音字_常用音()[U'单'].作姓常用音, Q("SHan"));
    for (const auto& bad : {Row("张", "ZHang", "ZHang"), Row("", "", ""), Row("x", "", "")}) {
        QString error;
        // The row for 曾 is valid and would clear its readings, yet the bad row after it rejects
        // the whole set, so Zeng must still be there.
        EXPECT_FALSE(manager.LoadFromDataset({Row("曾", "", ""), bad}, &error)) << bad.HC.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(manager.多音字_常用音()[U'曾'].作姓常用音, Q("Zeng"));
    }
}

class ZiYinManagerDBTest : public StorageTest
{
protected:
    void TearDown() override
    {
        // The instance outlives a test, so it is dropped here; otherwise the next accessor call
        // would return readings from this test's database.
        SetThe字音Manager(nullptr);
        StorageTest::TearDown();
    }
};

TEST_P(ZiYinManagerDBTest, ANewDatabaseGivesTheBuiltInUsualReadings)
{
    T字音Manager manager;
    TRecordingMessageSink sink;
    TScopedMessageSink scope(&sink);
    QString error;
    ASSERT_TRUE(manager.TryLoad多音字常用音FromDB(true, &error)) << error.toStdString();
    EXPECT_TRUE(sink.Entries.isEmpty());
    EXPECT_EQ(manager.Get姓名默认读音(Q("单田芳")), Q("SHan Tian Fang"));
    EXPECT_EQ(manager.Get姓名默认读音(Q("曾国藩")), Q("Zeng Guo Fan"));
    // Every built-in row names a polyphonic character and readings it has.
    for (const T多音字常用音Row& row : manager.ToRows()) {
        const QStringList yins = manager.YinsOfHC(row.HC.toUcs4().first());
        EXPECT_TRUE(row.作姓常用音.isEmpty() || yins.contains(row.作姓常用音)) << row.HC.toStdString();
        EXPECT_TRUE(row.作名常用音.isEmpty() || yins.contains(row.作名常用音)) << row.HC.toStdString();
    }
}

TEST_P(ZiYinManagerDBTest, SavedRowsReplaceTheTableAndLoadAgain)
{
    T字音Manager manager;
    QList<T多音字常用音Row> rows = manager.ToRows();
    // 曾 gets Ceng as its surname reading, where a new database has Zeng, so the later checks
    // cannot pass on an unchanged table.
    for (T多音字常用音Row& row : rows)
        if (row.HC == Q("曾"))
            row = Row("曾", "Ceng", "Zeng");
    rows.append(Row("𬌗", "", "")); // a character beyond the BMP, as stored by the editor
    // 𬌗 has one reading only, so the whole save is refused and the table keeps its rows.
    {
        TRecordingMessageSink sink;
        TScopedMessageSink scope(&sink);
        EXPECT_FALSE(manager.TrySave多音字常用音ToDB(rows, true));
        EXPECT_EQ(Texts(sink), List({"DYZCYY失败！"}));
    }
    rows.removeLast();
    ASSERT_TRUE(manager.TrySave多音字常用音ToDB(rows, true));
    TRawConnection raw(Settings());
    // Rows with empty readings are stored too, one for each of the 332 polyphonic characters.
    EXPECT_EQ(raw.Value(QStringLiteral("SELECT COUNT(*) FROM \"多音字常用音\"")).toInt(), 332);
    EXPECT_EQ(
        raw.Value(QStringLiteral("SELECT \"作姓常用音\" FROM \"多音字常用音\" WHERE \"HC\" = ?"), {Q("曾")})
            .toString(),
        Q("Ceng"));

    T字音Manager reloaded;
    ASSERT_TRUE(reloaded.TryLoad多音字常用音FromDB(false));
    EXPECT_EQ(reloaded.Get姓名默认读音(Q("曾曾")), Q("Ceng Zeng"));
    EXPECT_EQ(reloaded.Get姓名默认读音(Q("单单")), QString()); // saved without readings
}

// Saving checks the rows before it touches the table: a row must name exactly one polyphonic
// character, not repeat another row, and use readings that character has.
TEST_P(ZiYinManagerDBTest, RowsThatCouldNotBeLoadedAgainAreNeverSaved)
{
    const T字音Manager manager;
    const QList<QList<T多音字常用音Row>> refused = {
        {Row("张", "ZHang", "ZHang")},              // not polyphonic
        {Row("曾", "Zeng", ""), Row("曾", "", "")}, // twice
        {Row("曾", "Zang", "")},                    // not a reading of the character
        {Row("曾曾", "Zeng", "")},                  // not one character
    };
    for (const auto& rows : refused) {
        TRecordingMessageSink sink;
        TScopedMessageSink scope(&sink);
        QString error;
        EXPECT_FALSE(manager.TrySave多音字常用音ToDB(rows, false, &error)) << rows.first().HC.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(sink.Entries.isEmpty());
    }
    // The built-in row of 单 is still in place, so the refused saves did not empty the table.
    TRawConnection raw(Settings());
    EXPECT_EQ(
        raw.Value(QStringLiteral("SELECT \"作姓常用音\" FROM \"多音字常用音\" WHERE \"HC\" = ?"), {Q("单")})
            .toString(),
        Q("SHan"));
}

TEST_P(ZiYinManagerDBTest, AFailedLoadKeepsTheReadingsAndTheAccessorTriesAgain)
{
    {
        TRawConnection raw(Settings());
        // Written by plain SQL, since the manager's own save would refuse 张 as not polyphonic.
        ASSERT_TRUE(raw.Exec(
            QStringLiteral(
                "INSERT INTO \"多音字常用音\" (\"HC\", \"作姓常用音\", \"作名常用音\") VALUES (?, ?, ?)"),
            {Q("张"), Q("ZHang"), Q("ZHang")}));
    }
    T字音Manager manager;
    // CHan differs from the built-in SHan, so reading it back after the failed load proves that
    // the old values were kept.
    ASSERT_TRUE(manager.LoadFromDataset({Row("单", "CHan", "CHan")}));
    {
        TRecordingMessageSink sink;
        TScopedMessageSink scope(&sink);
        EXPECT_FALSE(manager.TryLoad多音字常用音FromDB(true));
        EXPECT_EQ(Texts(sink), List({"获取DYZCYY失败！"}));
        EXPECT_EQ(sink.Entries.first().Title, Q("提示"));
        EXPECT_EQ(manager.Get姓名默认读音(Q("单")), Q("CHan"));

        try {
            The字音Manager();
            ADD_FAILURE() << "The字音Manager loaded a faulty table";
        } catch (const EZebError& e) {
            EXPECT_EQ(e.Message(), Q("Error:The字音Manager"));
        }
    }
    {
        TRawConnection raw(Settings());
        ASSERT_TRUE(raw.Exec(QStringLiteral("DELETE FROM \"多音字常用音\" WHERE \"HC\" = ?"), {Q("张")}));
    }
    T字音Manager& the = The字音Manager();
    EXPECT_EQ(the.Get姓名默认读音(Q("单")), Q("SHan"));
    EXPECT_EQ(&The字音Manager(), &the);
}

TEST_P(ZiYinManagerDBTest, AnUnreachableDatabaseShowsBothMessagesWhenAsked)
{
    const TUnreachablePath unreachable;
    StorageContext().SetDBSettings(TDBSettings::Embedded(unreachable.Path()));
    T字音Manager manager;
    {
        TRecordingMessageSink sink;
        TScopedMessageSink scope(&sink);
        EXPECT_FALSE(manager.TryLoad多音字常用音FromDB(true));
        // The connection reports first that it could not open, then the manager adds its own
        // failure text.
        EXPECT_EQ(Texts(sink), QStringList({TDBConnection::OpenFailedText(), Q("获取DYZCYY失败！")}));
    }
    {
        TRecordingMessageSink sink;
        TScopedMessageSink scope(&sink);
        EXPECT_FALSE(manager.TryLoad多音字常用音FromDB(false));
        EXPECT_FALSE(manager.TrySave多音字常用音ToDB(manager.ToRows(), false));
        EXPECT_TRUE(sink.Entries.isEmpty());
    }
}

ZEB_STORAGE_BACKENDS(ZiYinManagerDBTest);
