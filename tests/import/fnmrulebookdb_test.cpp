/*
 * Checks loading and saving of the file-name rule book against the storage backends the fixture is
 * instantiated for. Books are compared as lists of plain rows, so order and switches count but
 * object identity does not. TFNMRuleBook does the loads and saves, while a raw connection plants
 * bad data, makes the table refuse rows or reads the stored columns directly. Message sinks
 * capture what a save or a failed connection would show. The shared book behind TheFNMRuleBook can
 * outlive one test, so the fixture drops it before the storage goes.
 */
#include "storage/storagetestdb.h"

#include "core/common/messagesink.h"
#include "core/common/zeberror.h"
#include "core/import/fnmrulebook.h"
#include "core/import/thefnmrulebook.h"

using namespace storagetest;

namespace {

// A value copy of the rule properties compared here; the defaulted comparison covers all five
// fields.
struct RuleRow
{
    QString Flag;
    TFNMRuleFlagPos Pos;
    TStudentFieldKind Kind;
    bool NoFlag;
    bool Enabled;
    bool operator==(const RuleRow&) const = default;
};

void PrintTo(const RuleRow& r, std::ostream* os)
{
    *os << r.Flag.toStdString() << '/' << r.Pos << '/' << r.Kind << '/' << r.NoFlag << '/' << r.Enabled;
}

// A rule's place in the book becomes its place in the list, so comparing two lists checks the
// order as well as the content.
QList<RuleRow> Rows(const TFNMRuleBook& book)
{
    QList<RuleRow> rows;
    for (int i = 0; i < book.Count(); ++i) {
        const TFNMRule* r = book[i];
        rows.append({r->Flag(), r->FlagPos(), r->DefaultFieldKind(), r->NoFlagWhenNotXBWB(), r->Enabled()});
    }
    return rows;
}

class FNMRuleBookDBTest : public StorageTest
{
protected:
    void TearDown() override
    {
        // Dropping the shared book makes the next test load from its own database instead of
        // getting the rules read here.
        SetTheFNMRuleBook(nullptr);
        StorageTest::TearDown();
    }
};

TEST_P(FNMRuleBookDBTest, AFreshDatabaseHoldsTheBuiltInDefaultBook)
{
    TFNMRuleBook book;
    QString error;
    ASSERT_TRUE(book.LoadRulesFromDB(&error)) << error.toStdString();
    EXPECT_EQ(Rows(book), Rows(*DefaultFNMRuleBook()));
    // Keeps the comparison above from passing on two empty books.
    EXPECT_GT(book.Count(), 10);
}

TEST_P(FNMRuleBookDBTest, SavedRulesLoadBackInOrderWithTheirSwitches)
{
    TFNMRuleBook book;
    ASSERT_TRUE(book.LoadRulesFromDB());
    // Inserting at 0 moves the loaded rules down, so book[1] and book[2] below are the former
    // first and second rules. The quotes in the flag show that the text survives being written to
    // the database.
    TFNMRule* added = book.InsertNewRule(0, QStringLiteral("O'Brien \"x\""), fpStartsAsFlag, sfkNote, true);
    book.MakeRuleDisabled(book[1]);
    book.MakeRule优先级降低(book[2]);
    book.RemoveExistRule(book[book.Count() - 1]);
    // Sets the switch on a kind that does not store it, so memory and the reloaded book must
    // differ here: true before the save, false after it.
    book.AppendNewRule(QStringLiteral("班"), fpContainsFlag, sfkWantBan, true, true);
    EXPECT_FALSE(added->Enabled());
    TRecordingMessageSink sink;
    TScopedMessageSink scope(&sink);
    QString error;
    ASSERT_TRUE(book.UpdateRulesToDB(true, &error)) << error.toStdString();
    EXPECT_TRUE(sink.Entries.isEmpty());

    // The switch is stored only for kinds that are not named by their own text (not for 班).
    QList<RuleRow> expected = Rows(book);
    for (RuleRow& r : expected)
        r.NoFlag = r.NoFlag && !IsXBWBKind(r.Kind);
    TFNMRuleBook again;
    ASSERT_TRUE(again.LoadRulesFromDB());
    EXPECT_EQ(Rows(again), expected);
    EXPECT_TRUE(again[0]->NoFlagWhenNotXBWB());
    EXPECT_FALSE(again[again.Count() - 1]->NoFlagWhenNotXBWB());

    // Reading through the book shows NULL and false alike, so the stored column is read directly.
    TRawConnection raw(Settings());
    const QVariantList noFlag =
        raw.Column(QStringLiteral("SELECT \"NoFlagWhenNotXBWB\" FROM \"FNMRules\" ORDER BY \"ItemIndex\""));
    const QVariantList index =
        raw.Column(QStringLiteral("SELECT \"ItemIndex\" FROM \"FNMRules\" ORDER BY \"ItemIndex\""));
    ASSERT_EQ(noFlag.size(), book.Count());
    for (int i = 0; i < book.Count(); ++i) {
        // The stored indexes run from 0 without gaps, although rules were inserted, moved and
        // removed before the save.
        EXPECT_EQ(index[i].toInt(), i);
        EXPECT_EQ(noFlag[i].isNull(), IsXBWBKind(book[i]->DefaultFieldKind())) << i;
    }
}

TEST_P(FNMRuleBookDBTest, ARowWithAnUnknownTextFailsTheLoadAndTheAccessorRetries)
{
    {
        TRawConnection raw(Settings());
        raw.Exec(
            QStringLiteral("UPDATE \"FNMRules\" SET \"DefaultFieldKind\" = '读音' WHERE \"ItemIndex\" = 2"));
    }
    TFNMRuleBook book;
    // A rule already in memory shows that a failed load neither empties the list nor leaves part
    // of the table in it.
    book.AppendNewRule(QStringLiteral("keep"), fpSameToFlag, sfkNote, false, true);
    QString error;
    EXPECT_FALSE(book.LoadRulesFromDB(&error));
    EXPECT_EQ(error, QStringLiteral("StringToStudentFieldKind(读音)"));
    ASSERT_EQ(book.Count(), 1); // unchanged
    EXPECT_EQ(book[0]->Flag(), QStringLiteral("keep"));

    // The failure must not leave a half-loaded shared book behind, or the call after the repair
    // below would not read the table again.
    try {
        TheFNMRuleBook();
        FAIL() << "no error";
    } catch (const EZebError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error:TheFNMRuleBook"));
    }
    {
        TRawConnection raw(Settings());
        raw.Exec(QStringLiteral("UPDATE \"FNMRules\" SET \"DefaultFieldKind\" = '分值', \"FlagPos\" = '等于' "
                                "WHERE \"ItemIndex\" = 2"));
    }
    TFNMRuleBook& shared = TheFNMRuleBook();
    EXPECT_EQ(shared.Count(), DefaultFNMRuleBook()->Count());
    // Once loaded, the same object is handed out again.
    EXPECT_EQ(&TheFNMRuleBook(), &shared);
}

TEST_P(FNMRuleBookDBTest, AFailedSaveRollsBackAndSaysSo)
{
    {
        // Both forms leave stored rows alone: NOT VALID skips them when the constraint is added,
        // and the trigger fires on inserts. The default book has more than ten rows, so its
        // indexes already pass the limit.
        TRawConnection raw(Settings());
        // Refuse the fourth row, after three rows of the new list went in.
        if (IsServer())
            raw.Exec(QStringLiteral(
                "ALTER TABLE \"FNMRules\" ADD CONSTRAINT \"few\" CHECK (\"ItemIndex\" < 3) NOT VALID"));
        else
            raw.Exec(QStringLiteral(
                "CREATE TRIGGER \"few\" BEFORE INSERT ON \"FNMRules\" WHEN NEW.\"ItemIndex\" >= 3 "
                "BEGIN SELECT RAISE(ABORT, 'few'); END"));
    }
    TFNMRuleBook before;
    ASSERT_TRUE(before.LoadRulesFromDB());
    TFNMRuleBook book;
    // The four rules get the indexes 0 to 3, so "d" is the row refused.
    for (const char* flag : {"a", "b", "c", "d"})
        book.AppendNewRule(QString::fromUtf8(flag), fpSameToFlag, sfkNote, false, true);
    TRecordingMessageSink sink;
    TScopedMessageSink scope(&sink);
    EXPECT_FALSE(book.UpdateRulesToDB(true));
    ASSERT_EQ(sink.Entries.size(), 1);
    EXPECT_EQ(sink.Entries[0].Text, QStringLiteral("提交规则列表失败！"));
    EXPECT_EQ(sink.Entries[0].Title, QStringLiteral("提示"));
    EXPECT_EQ(sink.Entries[0].Icon, TMessageIcon::Information);
    EXPECT_EQ(book.Count(), 4); // the rules in memory stay as edited

    TFNMRuleBook after;
    ASSERT_TRUE(after.LoadRulesFromDB());
    // Equal lists mean that the old rows are back and that "a", "b" and "c" are gone.
    EXPECT_EQ(Rows(after), Rows(before));

    sink.Entries.clear();
    // The first argument controls the message, not the outcome.
    EXPECT_FALSE(book.UpdateRulesToDB(false));
    EXPECT_TRUE(sink.Entries.isEmpty());
}

TEST_P(FNMRuleBookDBTest, NoServerFailsLoadAndSaveWithTheConnectionMessage)
{
    // Port 1 on the local machine is expected to refuse the connection.
    StorageContext().SetDBSettings(TDBSettings::Server(
        QStringLiteral("127.0.0.1"), 1, QStringLiteral("nobody"), QStringLiteral("none"), QString()));
    TRecordingMessageSink sink;
    TScopedMessageSink scope(&sink);
    TFNMRuleBook book;
    EXPECT_FALSE(book.LoadRulesFromDB());
    ASSERT_EQ(sink.Entries.size(), 1);
    EXPECT_EQ(sink.Entries[0].Text, TDBConnection::OpenFailedText());
    sink.Entries.clear();
    EXPECT_FALSE(book.UpdateRulesToDB(true));
    // The first entry comes from the connection, the second from the save itself.
    ASSERT_EQ(sink.Entries.size(), 2);
    EXPECT_EQ(sink.Entries[1].Text, QStringLiteral("提交规则列表失败！"));
    EXPECT_THROW(TheFNMRuleBook(), EZebError);
}

ZEB_STORAGE_BACKENDS(FNMRuleBookDBTest);

} // namespace
