/*
 * Compares the warnings collected from a ten-student, two-class task with what its placement
 * really shows. Groups are added before Execute, and the tests that divide fix the random seed
 * first so the division repeats. One test then arranges by hand that a known group shares a class;
 * another recounts the missed wishes itself and expects the same number and names in the text.
 */
#include "core/results/resultwarnings.h"

#include "core/balancing/san.h"
#include "core/common/randomsource.h"
#include "core/division/inst.h"
#include "support/taskfactory.h"

#include <gtest/gtest.h>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

// Gives nullptr when no student has the name, so the names passed to Group must be ones that
// MakeTask created.
TStudent* Named(TInst& inst, const QString& name)
{
    for (TStudent* s : inst.Students())
        if (s->Xingming() == name)
            return s;
    return nullptr;
}

TSan* Group(TInst& inst, const QStringList& names)
{
    TSanInfo members;
    for (const QString& n : names)
        members.Add(Named(inst, n));
    return inst.Sans().Add(members);
}

// Ten students in two classes: 甲 and 乙 forced into class 1, four wishing class 1 (which
// holds only five, two of them taken), the rest free.
std::unique_ptr<TInst> MakeTask()
{
    TStudentRows rows;
    const QString names[] = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"),
                             QStringLiteral("丁"), QStringLiteral("戊"), QStringLiteral("己"),
                             QStringLiteral("庚"), QStringLiteral("辛"), QStringLiteral("壬"),
                             QStringLiteral("癸")};
    for (int i = 0; i < 10; ++i) {
        QString bwk, want;
        if (i < 2) {
            bwk = QStringLiteral("限定");
            want = QStringLiteral("1");
        } else if (i >= 6) {
            bwk = QStringLiteral("优先");
            want = QStringLiteral("1");
        }
        rows.Rows.append(testsupport::Row(names[i], {}, {}, bwk, want));
    }
    return testsupport::MakeTask(2, {}, {}, rows);
}

TEST(ResultWarnings, NothingBeforeTheDivision)
{
    auto inst = MakeTask();
    Group(*inst, {QStringLiteral("丙"), QStringLiteral("丁")});
    const TResultWarnings w = CollectResultWarnings(*inst);
    EXPECT_EQ(w.UnspreadGroups, 0);
    EXPECT_EQ(w.UnmetWishes, 0);
    EXPECT_TRUE(w.Texts.isEmpty());
}

TEST(ResultWarnings, OnlyGroupsThatCouldBeSpreadAndAreNotAreNamed)
{
    auto inst = MakeTask();
    Group(*inst, {QStringLiteral("甲"), QStringLiteral("乙")}); // both forced into 1
    Group(*inst,
          {QStringLiteral("丙"), QStringLiteral("丁"), QStringLiteral("戊")}); // more members than classes
    TSan* free = Group(*inst, {QStringLiteral("丙"), QStringLiteral("丁")});
    TScopedRandomSeed seed(3);
    inst->Execute(0);

    // Put 丙 and 丁 into one class by hand, whatever the division did.
    TStudent* a = Named(*inst, QStringLiteral("丙"));
    TStudent* b = Named(*inst, QStringLiteral("丁"));
    // Swapping 丁 with someone from 丙's class brings the pair together while both class sizes stay
    // the same. The partner may be neither a group member nor a forced student.
    if (a->SettledBan() != b->SettledBan()) {
        TStudent* partner = nullptr;
        for (TStudent* s : a->SettledBan()->Students())
            if (s != a && !free->IsMember(s) && s->BWK() != bwkForced)
                partner = s;
        // 丙's class has five places. Besides 丙 it can hold at most the two forced students who are
        // ruled out, so at least two partners remain.
        ASSERT_NE(partner, nullptr);
        inst->已决学生调班Execute(b, partner);
    }
    ASSERT_EQ(a->SettledBan(), b->SettledBan());

    const TResultWarnings w = CollectResultWarnings(*inst);
    EXPECT_EQ(w.UnspreadGroups, 1);
    ASSERT_FALSE(w.Texts.isEmpty());
    EXPECT_EQ(w.Texts.first(),
              QStringLiteral("分散组“丙、丁”可以完全分散，但丙、丁同在%1。").arg(a->SettledBan()->Name()));
}

TEST(ResultWarnings, UnmetWishesAreCountedAndTheFirstFewNamed)
{
    auto inst = MakeTask();
    TScopedRandomSeed seed(5);
    inst->Execute(0);
    int unmet = 0;
    QStringList names;
    for (TStudent* s : inst->Students())
        if (s->BWK() == bwkWish && s->SettledBan() != s->WantBan()) {
            ++unmet;
            names.append(s->Xingming());
        }
    ASSERT_GE(unmet, 1); // four wishes for three free places
    const TResultWarnings w = CollectResultWarnings(*inst);
    EXPECT_EQ(w.UnmetWishes, unmet);
    // This test adds no group, so the wishes account for the only text.
    ASSERT_EQ(w.Texts.size(), 1);
    const QString& text = w.Texts.first();
    EXPECT_TRUE(text.startsWith(QStringLiteral("%1名优先学生未分到预设班级：").arg(unmet))) << S(text);
    // With two classes, a student who wished for 1 and missed it can only be in 2, which is why
    // the expected wording is fixed.
    for (const QString& n : names)
        EXPECT_TRUE(text.contains(n + QStringLiteral("（预设1，分在2）"))) << S(text);
    EXPECT_FALSE(text.contains(QStringLiteral("等"))) << S(text);
}

} // namespace
