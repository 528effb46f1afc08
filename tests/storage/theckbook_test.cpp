/*
 * Checks how a TCKBook is filled from the signed-in user's row of the Users table, and what
 * callers see when that fails. A test signs a user in, or nobody, then reads the shared book
 * through TheCKBook() or loads a local one with TryLoadFormDB, and ExpectBook compares the
 * outcome. Where messages matter, a recording sink takes them, so that their number and text can
 * be checked. The test that changes a row for the shared book does so before the sign-in.
 */
#include "storagetestdb.h"

#include "core/common/messagesink.h"
#include "core/common/zeberror.h"
#include "core/division/ckbook.h"
#include "core/storage/signin.h"
#include "core/storage/theckbook.h"

using namespace storagetest;

namespace {

class CKBookTest : public StorageTest
{
protected:
    // v follows the order of the checks below: wish, average, high side, low side, division item,
    // San. The doubles are compared exactly, which suits test values such as 0.25 or 4.5 that
    // binary fractions hold without rounding.
    static void ExpectBook(const TCKBook& b, TPBStyle style, const std::array<double, 6>& v)
    {
        EXPECT_EQ(b.PBStyle, style);
        EXPECT_EQ(b.WishMeet.失望率, v[0]);
        EXPECT_EQ(b.MSubject.Maverage.班均SD, v[1]);
        EXPECT_EQ(b.MSubject.MextremeHLSides[meH].Mexpara.班积SD增一基数, v[2]);
        EXPECT_EQ(b.MSubject.MextremeHLSides[meL].Mexpara.班积SD增一基数, v[3]);
        EXPECT_EQ(b.DSubject.DivisionItem.班积SD增一基数, v[4]);
        EXPECT_EQ(b.San.班积SD增一基数, v[5]);
    }
};

} // namespace

TEST_P(CKBookTest, ANewUserGetsTheProgramDefaultsFromTheSchema)
{
    ASSERT_TRUE(TryAddUser(Settings(), QStringLiteral("C]1"), QStringLiteral("pw")));
    ASSERT_TRUE(TrySignInAsCurrentUser(QStringLiteral("C]1"), QStringLiteral("pw")));
    const TCKBook d = TCKBook::Defaults();
    // The new row is filled by the schema and d by the program, so changing a default in only one
    // of the two places fails here.
    ExpectBook(TheCKBook(), d.PBStyle,
               {d.WishMeet.失望率, d.MSubject.Maverage.班均SD,
                d.MSubject.MextremeHLSides[meH].Mexpara.班积SD增一基数,
                d.MSubject.MextremeHLSides[meL].Mexpara.班积SD增一基数,
                d.DSubject.DivisionItem.班积SD增一基数, d.San.班积SD增一基数});
    EXPECT_EQ(&TheCKBook(), &TheCKBook());
}

TEST_P(CKBookTest, TheColumnsOfTheUsersRowAreReadInOrder)
{
    ASSERT_TRUE(TryAddUser(Settings(), QStringLiteral("C2"), QStringLiteral("pw")));
    {
        TRawConnection raw(Settings());
        // There is no WHERE, so all rows change. The six numbers differ from each other, so two
        // columns read in swapped order cannot pass unnoticed.
        raw.Exec(
            QStringLiteral("UPDATE \"Users\" SET \"PBStyle\" = '名次', \"CK_WishMeet_失望率\" = 0.25, "
                           "\"CK_Maverage_班均SD\" = 1.5, \"CK_HMexpara_班积SD增一基数\" = 11, "
                           "\"CK_LMexpara_班积SD增一基数\" = 12, \"CK_DivisionItem_班积SD增一基数\" = 3.5, "
                           "\"CK_San_班积SD增一基数\" = 4.5"));
    }
    ASSERT_TRUE(TrySignInAsCurrentUser(QStringLiteral("C2"), QStringLiteral("pw")));
    ExpectBook(TheCKBook(), pbs名次, {0.25, 1.5, 11, 12, 3.5, 4.5});
}

TEST_P(CKBookTest, AMissingUserRowLoadsAllZeroAndCountsAsSuccess)
{
    TRecordingMessageSink sink;
    TScopedMessageSink scope(&sink);
    TCKBook book;
    EXPECT_TRUE(book.TryLoadFormDB(true)); // nobody signed in: no row
    ExpectBook(book, pbs分值, {0, 0, 0, 0, 0, 0});
    // The shared book takes the missing row the same way: it comes back zeroed instead of raising
    // the error a failed load does.
    ExpectBook(TheCKBook(), pbs分值, {0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(sink.Entries.isEmpty());
}

TEST_P(CKBookTest, AFailedLoadIsReportedDiscardedAndRetriedOnTheNextCall)
{
    ASSERT_TRUE(TryAddUser(Settings(), QStringLiteral("C3"), QStringLiteral("pw")));
    ASSERT_TRUE(TrySignInAsCurrentUser(QStringLiteral("C3"), QStringLiteral("pw")));
    const TDBSettings good = Settings();
    StorageContext().SetDBSettings(TDBSettings::Server(
        QStringLiteral("127.0.0.1"), 1, QStringLiteral("nobody"), QStringLiteral("none"), QString()));
    TRecordingMessageSink sink;
    TScopedMessageSink scope(&sink);
    try {
        TheCKBook();
        ADD_FAILURE() << "no error raised";
    } catch (const EZebError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error:TheCKBook"));
    }
    // The first message comes from the connection and the second from the load, so their order is
    // checked as well as their number.
    ASSERT_EQ(sink.Entries.size(), 2);
    EXPECT_EQ(sink.Entries[0].Text, QStringLiteral("获取COSVR服务失败!请重新尝试！"));
    EXPECT_EQ(sink.Entries[1].Text, QStringLiteral("加载CK时出现异常!"));
    EXPECT_EQ(sink.Entries[1].Title, QStringLiteral("警告"));
    EXPECT_EQ(sink.Entries[1].Icon, TMessageIcon::Warning);

    TCKBook quiet;
    sink.Entries.clear();
    EXPECT_FALSE(quiet.TryLoadFormDB(false));
    EXPECT_EQ(sink.Entries.size(), 1); // the connection's own message only

    // No new sign-in happens here. The values can only arrive if the failed load left nothing
    // behind that the next call would take for a loaded book.
    StorageContext().SetDBSettings(good);
    EXPECT_EQ(TheCKBook().WishMeet.失望率, TCKBook::Defaults().WishMeet.失望率);
}

TEST_P(CKBookTest, AnUnknownSegmentBasisFailsTheLoadAndKeepsTheValues)
{
    ASSERT_TRUE(TryAddUser(Settings(), QStringLiteral("C4"), QStringLiteral("pw")));
    ASSERT_TRUE(TrySignInAsCurrentUser(QStringLiteral("C4"), QStringLiteral("pw")));
    {
        TRawConnection raw(Settings());
        // Bypass the schema's check the way an older database without it would hold the value.
        if (IsServer())
            raw.Exec(QStringLiteral("ALTER TABLE \"Users\" DROP CONSTRAINT \"Users_PBStyle_check\""));
        else
            raw.Exec(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
        raw.Exec(QStringLiteral("UPDATE \"Users\" SET \"PBStyle\" = 'xx', \"CK_San_班积SD增一基数\" = 9"));
    }
    TRecordingMessageSink sink;
    TScopedMessageSink scope(&sink);
    TCKBook book;
    EXPECT_FALSE(book.TryLoadFormDB(true));
    // The row also holds 9 for San, yet San stays 0 here: a row refused for one column hands over
    // none of the others.
    ExpectBook(book, pbs分值, {0, 0, 0, 0, 0, 0});
    ASSERT_EQ(sink.Entries.size(), 1);
    EXPECT_EQ(sink.Entries[0].Text, QStringLiteral("加载CK时出现异常!"));
}

ZEB_STORAGE_BACKENDS(CKBookTest);
