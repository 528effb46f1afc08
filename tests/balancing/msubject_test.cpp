#include "support/taskfactory.h"

#include "core/balancing/mexpara.h"

#include "core/common/zeberror.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {
// Makes one student per entry, in list order. A null text gives a student without a mark, which is
// not the same as a mark of 0.
std::unique_ptr<TInst> MarksTask(const QStringList& marks, int classes = 2)
{
    TStudentRows rows;
    for (int i = 0; i < marks.size(); ++i)
        rows.Rows.append(Row(QStringLiteral("生%1").arg(i), {marks[i]}));
    return MakeTask(classes, {QStringLiteral("数学")}, {}, rows);
}
} // namespace

TEST(MSubject, RanksTiesAndExtremes)
{
    auto inst =
        MarksTask({QStringLiteral("98"), QStringLiteral("98"), QStringLiteral("97"), QStringLiteral("90")});
    TMarkItems& items = inst->MSubjects()[0]->MarkItems();
    ASSERT_EQ(items.Count(), 3);
    EXPECT_EQ(items[0]->Mark(), 98);
    EXPECT_EQ(items[0]->OrderHL(), 1);
    EXPECT_EQ(items[1]->OrderHL(), 3);
    EXPECT_EQ(items[2]->OrderHL(), 4);
    EXPECT_EQ(items[0]->OrderLH(), 3);
    EXPECT_EQ(items[1]->OrderLH(), 2);
    EXPECT_EQ(items[2]->OrderLH(), 1);
    TMSubject* s = inst->MSubjects()[0];
    EXPECT_DOUBLE_EQ(s->Maverage(), 95.75);
    EXPECT_EQ(items[0]->MextremeKind(), meH);
    EXPECT_EQ(items[2]->MextremeKind(), meL);
    EXPECT_EQ(s->MextremeHLSides(meH)->Students().size(), 3u);
    EXPECT_THROW(items.GetItem(99, false), EZebError);
}

TEST(MSubject, AllEqualAndNoMarks)
{
    auto same = MarksTask({QStringLiteral("80"), QStringLiteral("80")});
    TMarkItem* only = same->MSubjects()[0]->MarkItems()[0];
    // A mark equal to the average belongs to neither side. It has no rank within a side, so asking
    // for one throws; callers must check the kind first.
    EXPECT_EQ(only->MextremeKind(), me0);
    EXPECT_EQ(only->Mextreme(), 0);
    EXPECT_THROW(only->OrderMEX(), EZebError);
    EXPECT_TRUE(same->MSubjects()[0]->MextremeHLSides(meH)->Students().empty());

    auto none = MarksTask({QString(), QString()});
    // Students without marks are left out of the count and form no item, so this column is empty
    // rather than full of zeros.
    EXPECT_EQ(none->MSubjects()[0]->NOS(), 0);
    EXPECT_EQ(none->MSubjects()[0]->MarkItems().Count(), 0);
    EXPECT_EQ(none->MSubjects()[0]->MarkSUM(), 0);
}

TEST(MSubject, CompositeTermsParseAndRefuse)
{
    TInst inst;
    inst.SetBans(ClassNames(2));
    TMSubject* math = inst.MSubjects().NewItem(QStringLiteral("数学"));
    TMSubject* chinese = inst.MSubjects().NewItem(QStringLiteral("语文"));
    inst.MSubjects().NewItem(QStringLiteral("shuxue"));
    TXKCalcTerms terms;
    ASSERT_TRUE(TMSubject::TryStringToXKCalcTerms(inst.MSubjects(), QStringLiteral("数学+2*语文"), terms));
    ASSERT_EQ(terms.size(), 2u);
    EXPECT_EQ(terms[0].GeneMSubject, math);
    EXPECT_EQ(terms[0].Coefficient, 1.0);
    EXPECT_EQ(terms[1].GeneMSubject, chinese);
    EXPECT_EQ(terms[1].Coefficient, 2.0);
    for (const QString& bad :
         {QStringLiteral("2*"), QStringLiteral("*语文"), QStringLiteral("2**语文"), QStringLiteral("0*语文"),
          QStringLiteral("-1*语文"), QStringLiteral("语文+语文"), QStringLiteral("物理"), QString()})
        EXPECT_FALSE(TMSubject::TryStringToXKCalcTerms(inst.MSubjects(), bad, terms)) << bad.toStdString();
    ASSERT_TRUE(TMSubject::TryStringToXKCalcTerms(inst.MSubjects(), QStringLiteral("SHUXUE"), terms));
    EXPECT_EQ(terms[0].GeneMSubject->Name(), QStringLiteral("shuxue"));
}

TEST(MSubject, CompositeMarksAndRemovalKeepArraysInStep)
{
    TStudentRows rows;
    rows.Rows = {
        Row(QStringLiteral("甲"),
            {QStringLiteral("90"), QStringLiteral("80"), QString(), QStringLiteral("1")}),
        Row(QStringLiteral("乙"), {QStringLiteral("70"), QString(), QString(), QStringLiteral("2")})};
    auto inst = std::make_unique<TInst>();
    inst->SetBans(ClassNames(2));
    TMSubject* a = inst->MSubjects().NewItem(QStringLiteral("语文"));
    TMSubject* b = inst->MSubjects().NewItem(QStringLiteral("数学"));
    TMSubject* total = inst->MSubjects().NewItem(QStringLiteral("总分"), {{a, 1.0}, {b, 1.0}});
    inst->MSubjects().NewItem(QStringLiteral("英语"));
    inst->NewStudents(rows);
    EXPECT_EQ(a->XKsDirectBasedMe(), std::vector<TMSubject*>{total});
    EXPECT_EQ(inst->Students()[0]->MSubjects()[2].MarkValue, 170);
    EXPECT_TRUE(inst->Students()[1]->MSubjects()[2].MarkIsNull);
    EXPECT_TRUE(a->CheckAnotherMSubjectBasedMe(total));

    inst->MSubjects().RemoveItem(total);
    EXPECT_TRUE(a->XKsDirectBasedMe().empty());
    ASSERT_EQ(inst->Students()[0]->MSubjects().size(), 3u);
    EXPECT_EQ(inst->Students()[0]->MSubjects()[2].MarkValue, 1);
    EXPECT_EQ(inst->Bans()[0]->MSubjects().size(), 3u);
    EXPECT_EQ(inst->EVBook().MSubjects().size(), 3u);
    EXPECT_EQ(inst->EVBook().MSubjects()[2]->Maverage->MSubject()->Name(), QStringLiteral("英语"));
}

TEST(Mexpara, MembershipByMarkAndByRank)
{
    auto inst = MarksTask({QStringLiteral("100"), QStringLiteral("95"), QStringLiteral("90"),
                           QStringLiteral("85"), QStringLiteral("10"), QStringLiteral("10")});
    TMSubject* s = inst->MSubjects()[0];
    TMPInterval iv;
    iv.LeftMark = 100;
    iv.RightMark = 90;
    iv.RightIncluded = false;
    TMexpara* high =
        s->MextremeHLSides(meH)->Mexparas().Add(TMexparaInfo(true, QStringLiteral("[100-90)"), iv));
    ASSERT_EQ(high->MarkItems().size(), 2u);
    EXPECT_EQ(high->NOA(), 2);
    EXPECT_NE(high->EV(), nullptr);
    EXPECT_EQ(high->MexparaInfo().CalcNativeTitle(meH, pbs分值), QStringLiteral("[100-90)"));

    // Nested segment: the top student counts in both.
    TMPInterval wide = iv;
    wide.RightMark = 85;
    wide.RightIncluded = true;
    TMexpara* nested =
        s->MextremeHLSides(meH)->Mexparas().Add(TMexparaInfo(false, QStringLiteral("宽"), wide));
    EXPECT_EQ(nested->NOA(), 4);
    EXPECT_EQ(s->MarkItems()[0]->Mexparas().size(), 2u);

    // By rank on the low side: a tie group that starts inside the bound comes in whole.
    inst->SetPBStyle(pbs名次);
    TMPInterval ranks;
    ranks.LeftOrder = 1;
    ranks.RightOrder = 1;
    TMexpara* low =
        s->MextremeHLSides(meL)->Mexparas().Add(TMexparaInfo(false, QStringLiteral("后1"), ranks));
    EXPECT_EQ(low->NOA(), 2);
    EXPECT_EQ(TMexparaInfo(false, QString(), ranks).CalcNativeTitle(meL, pbs名次),
              QStringLiteral("[倒数第1-1名]"));

    // An empty segment has no book entry.
    TMPInterval nothing;
    nothing.LeftMark = 200;
    nothing.RightMark = 150;
    inst->SetPBStyle(pbs分值);
    TMexpara* empty =
        s->MextremeHLSides(meH)->Mexparas().Add(TMexparaInfo(false, QStringLiteral("空"), nothing));
    EXPECT_FALSE(empty->NeedEV());
    EXPECT_EQ(empty->EV(), nullptr);
    EXPECT_EQ(empty->MextremeAVG(), -1.0);
}

TEST(Mexpara, PlanReordersAddsAndDeletes)
{
    auto inst =
        MarksTask({QStringLiteral("100"), QStringLiteral("95"), QStringLiteral("90"), QStringLiteral("60")});
    TMSubject* s = inst->MSubjects()[0];
    TMexparas& side = s->MextremeHLSides(meH)->Mexparas();
    auto info = [](double left, double right, const char* title) {
        TMPInterval iv;
        iv.LeftMark = left;
        iv.RightMark = right;
        return TMexparaInfo(false, QString::fromUtf8(title), iv);
    };
    TMexpara* p0 = side.Add(info(100, 100, "a"));
    TMexpara* p1 = side.Add(info(100, 95, "b"));

    {
        // Only the order changes: the parameters swap, nothing is re-collected.
        TMexparasPlan plan(inst.get(), s, meH);
        plan.ExchangeItems(0, 1);
        EXPECT_TRUE(plan.Check存续Items排列Changed());
        EXPECT_FALSE(plan.Check存续Items内容Changed());
        ApplyPlan(plan);
        EXPECT_EQ(side[0], p1);
        EXPECT_EQ(side[1], p0);
        EXPECT_FALSE(plan.CheckChanged());
    }
    {
        // Added and deleted within the plan: no trace.
        TMexparasPlan plan(inst.get(), s, meH);
        plan.AddItem(std::make_unique<TMexparaInfo>(info(100, 90, "c")));
        plan.DelItem(plan.NewItems().front());
        ApplyPlan(plan);
        EXPECT_EQ(side.Count(), 2);
    }
    {
        // A content change and a deletion.
        TMexparasPlan plan(inst.get(), s, meH);
        *plan.存续MexparaToAfterInfo(p0) = info(100, 90, "a2");
        plan.DelItem(plan.存续MexparaToAfterInfo(p1));
        ApplyPlan(plan);
        ASSERT_EQ(side.Count(), 1);
        EXPECT_EQ(side[0], p0);
        EXPECT_EQ(p0->NOA(), 3);
        EXPECT_EQ(p0->Title(), QStringLiteral("a2"));
        EXPECT_EQ(inst->EVBook().MSubjects()[0]->MextremeHLSides[meH].Mexparas.size(), 1u);
    }
}
