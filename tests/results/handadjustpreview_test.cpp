/*
 * Checks the preview of moving a student to another class in exchange for one of its students,
 * against the real exchange. Tasks are divided with a fixed seed, a student and a target class are
 * picked, and Get已决学生调班试算 returns one trial for each possible partner. The tests compare these
 * trials with the suggestion list, with the scores before and after, and with the statistics
 * collected once 已决学生调班Execute has swapped the two. Reference figures have to be taken before the
 * trials run, because the trials reorder the class lists even though nobody changes class.
 */
#include "core/results/handadjustpreview.h"

#include "core/results/resultstatistics.h"
#include "resulttestutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace resulttest;

namespace {

// A divided grade with many forced and wished students, so that every class holds some.
std::unique_ptr<TInst> MakeTask(unsigned seed)
{
    auto inst = testsupport::TaskOfGrade(testsupport::MakeSyntheticGrade(160, 4, seed, 0.08, 0.12), 4);
    GenerateMexparasOfSide(*inst, inst->neoZKMSubject(), meH);
    GenerateMexparasOfSide(*inst, inst->neoZKMSubject(), meL);
    // Has to stay alive while Execute runs. Equal seeds must give equal placements, since one test
    // builds a twin task and compares the two student by student.
    TScopedRandomSeed scoped(seed);
    inst->Execute(0);
    return inst;
}

// Keeps the order within each class list, so a mere reordering shows up as a difference too.
std::vector<std::vector<int>> Placement(const TInst& inst)
{
    std::vector<std::vector<int>> out;
    for (int c = 0; c < inst.Bans().Count(); ++c) {
        out.emplace_back();
        for (const TStudent* s : inst.Bans()[c]->Students())
            out.back().push_back(s->SN1());
    }
    return out;
}

std::vector<double> ItemEvaluations(const TInst& inst)
{
    std::vector<double> out;
    for (const auto& item : inst.EVBook().Items())
        out.push_back(item->Evaluation());
    return out;
}

// The tolerance grows with the wanted value but never falls below 1e-9: a wanted 250 allows
// 2.5e-7, a wanted 0.2 allows 1e-9. The size check comes first because the loop indexes both
// vectors.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9 * std::max(1.0, std::abs(want[i]))) << what << " " << i;
}

// Student is null when class 0 holds no free student, and Target is null when there is no second
// class.
struct Choice
{
    TStudent* Student;
    TBan* Target;
};

// A free student of class 0 and the other class holding the most preset students.
Choice Choose(TInst& inst)
{
    TStudent* student = nullptr;
    for (TStudent* s : inst.Bans()[0]->Students())
        if (s->BWK() == bwkUnmeaning) {
            student = s;
            break;
        }
    TBan* target = nullptr;
    // Starting below zero lets a class without preset students be chosen when there is nothing
    // better. The strict comparison keeps the first of equals: counts of 3, 5 and 5 in classes 1
    // to 3 choose class 2.
    int most = -1;
    for (int c = 1; c < inst.Bans().Count(); ++c) {
        const auto& list = inst.Bans()[c]->Students();
        const int preset = static_cast<int>(
            std::count_if(list.begin(), list.end(), [](TStudent* s) { return s->BWK() != bwkUnmeaning; }));
        if (preset > most) {
            most = preset;
            target = inst.Bans()[c];
        }
    }
    return {student, target};
}

} // namespace

TEST(HandAdjustPreview, ProposesTheFreeStudentsOfTheTargetBestFirst)
{
    auto inst = MakeTask(11);
    const Choice ch = Choose(*inst);
    ASSERT_NE(ch.Student, nullptr);
    const auto& targetList = ch.Target->Students();
    std::set<const TStudent*> free;
    for (TStudent* s : targetList)
        if (s->BWK() == bwkUnmeaning)
            free.insert(s);
    // Without a preset student in the target, the test could not tell whether such students are
    // left out of the proposals.
    ASSERT_LT(free.size(), targetList.size()) << "the target class should hold preset students";

    const std::vector<T调班试算> trials = Get已决学生调班试算(*inst, ch.Student, ch.Target);
    ASSERT_EQ(trials.size(), free.size());
    std::set<const TStudent*> proposed;
    for (const T调班试算& t : trials) {
        EXPECT_EQ(t.Partner->BWK(), bwkUnmeaning);
        EXPECT_EQ(t.Partner->SettledBan(), ch.Target);
        proposed.insert(t.Partner);
        EXPECT_EQ(t.ItemEvaluations.size(), inst->EVBook().Items().size());
        EXPECT_EQ(t.ItemChanges.size(), inst->EVBook().Items().size());
    }
    // Together with the equal counts above, this means that each free student is proposed exactly
    // once.
    EXPECT_EQ(proposed, free);
    for (std::size_t i = 1; i < trials.size(); ++i)
        EXPECT_GE(trials[i - 1].Evaluation, trials[i].Evaluation) << i;

    // The same partners in the same order as the suggestion list of an identical task.
    auto twin = MakeTask(11);
    // The choice is made anew because the pointers of the first task do not belong to the twin.
    // For the same reason the partners are compared by SN1 below.
    const Choice twinChoice = Choose(*twin);
    const std::vector<TStudent*> suggested =
        twin->Get已决学生调班回调建议名单(twinChoice.Student, twinChoice.Target);
    ASSERT_EQ(suggested.size(), trials.size());
    for (std::size_t i = 0; i < trials.size(); ++i)
        EXPECT_EQ(suggested[i]->SN1(), trials[i].Partner->SN1()) << i;
}

TEST(HandAdjustPreview, TheTrialsLeaveThePlacementAndTheScoresAsTheyWere)
{
    auto inst = MakeTask(12);
    const Choice ch = Choose(*inst);
    // All four snapshots must come before the trials, which work on the real class lists and put
    // the students back afterwards.
    const std::vector<std::vector<int>> before = Placement(*inst);
    const double evaluation = inst->EVBook().Evaluation();
    const std::vector<double> items = ItemEvaluations(*inst);
    const TResultStatistics figures = TResultStatistics::Collect(*inst);

    const std::vector<T调班试算> trials = Get已决学生调班试算(*inst, ch.Student, ch.Target);
    ASSERT_FALSE(trials.empty());

    // Each tried student ends at the end of his class's list: the student to move once, the
    // partners in the target's order.
    std::vector<std::vector<int>> want = before;
    // In the student's own class only he moves to the end: from 5, 9, 2 with student 9 chosen, the
    // list becomes 5, 2, 9.
    const auto own = static_cast<std::size_t>(ch.Student->SettledBan()->Index());
    const auto target = static_cast<std::size_t>(ch.Target->Index());
    std::erase(want[own], ch.Student->SN1());
    want[own].push_back(ch.Student->SN1());
    std::vector<int> tried;
    // SN1 counts from 1 in the order of Students(), hence the index sn1 - 1. If 7 and 8 are free
    // in a target list of 4, 7, 1, 8, the expected list is 4, 1, 7, 8.
    for (int sn1 : before[target])
        if (inst->Students()[static_cast<std::size_t>(sn1 - 1)]->BWK() == bwkUnmeaning)
            tried.push_back(sn1);
    std::erase_if(want[target],
                  [&](int sn1) { return std::find(tried.begin(), tried.end(), sn1) != tried.end(); });
    want[target].insert(want[target].end(), tried.begin(), tried.end());
    EXPECT_EQ(Placement(*inst), want);
    // The class a student points to and the list he stands in are separate records, and both have
    // to agree after the trials.
    for (const TStudent* s : inst->Students())
        EXPECT_TRUE(std::find(s->SettledBan()->Students().begin(), s->SettledBan()->Students().end(), s) !=
                    s->SettledBan()->Students().end());

    // Compared with a tolerance, as taking students out and putting them back may leave rounding
    // differences in the sums.
    EXPECT_NEAR(inst->EVBook().Evaluation(), evaluation, 1e-9 * std::abs(evaluation));
    ExpectNear(ItemEvaluations(*inst), items, "item evaluation");
    const TResultStatistics after = TResultStatistics::Collect(*inst);
    for (std::size_t k = 0; k < figures.EVItems.size(); ++k)
        ExpectNear(after.EVItems[k].PerClass, figures.EVItems[k].PerClass, "per-class figures");
}

TEST(HandAdjustPreview, EachTrialForetellsWhatTheExchangeGives)
{
    auto inst = MakeTask(13);
    const Choice ch = Choose(*inst);
    // The state before the trials is the base from which each reported change is counted.
    const std::vector<double> before = ItemEvaluations(*inst);
    const double evaluation = inst->EVBook().Evaluation();
    const std::vector<T调班试算> trials = Get已决学生调班试算(*inst, ch.Student, ch.Target);
    ASSERT_GE(trials.size(), 2u);

    // The best and the worst trial stand for the whole list; the size check above ensures that
    // they are two different entries.
    for (const T调班试算& t : {trials.front(), trials.back()}) {
        double change = 0;
        for (std::size_t i = 0; i < t.ItemChanges.size(); ++i) {
            EXPECT_NEAR(t.ItemChanges[i], t.ItemEvaluations[i] - before[i],
                        1e-12 * std::max(1.0, std::abs(before[i])));
            // Only items with someone to evaluate count towards the total. If such items change by
            // 2 and -0.5 and the total was 100, the trial has to report 101.5; the change of an
            // item with a count of 0 is not added.
            if (inst->EVBook().Items()[i]->Settled涉评人数() > 0)
                change += t.ItemChanges[i];
        }
        EXPECT_NEAR(evaluation + change, t.Evaluation, 1e-9 * std::abs(evaluation));
    }

    // Carrying out the best exchange gives exactly what its trial showed.
    const T调班试算 best = trials.front();
    // The trials left the student in his own class, so the exchange starts from the same placement
    // that the trial was computed on.
    inst->已决学生调班Execute(ch.Student, best.Partner);
    EXPECT_EQ(ch.Student->SettledBan(), ch.Target);
    EXPECT_NEAR(inst->EVBook().Evaluation(), best.Evaluation, 1e-9 * std::abs(best.Evaluation));
    ExpectNear(ItemEvaluations(*inst), best.ItemEvaluations, "item evaluation after the exchange");
}

TEST(HandAdjustPreview, NothingToPropose)
{
    auto inst = MakeTask(14);
    TStudent* s = inst->Bans()[0]->Students().front();
    EXPECT_TRUE(Get已决学生调班试算(*inst, s, inst->Bans()[0]).empty()); // his own class
    EXPECT_TRUE(Get已决学生调班试算(*inst, s, nullptr).empty());

    // A target whose students all have a preset offers no partner.
    for (TStudent* t : inst->Bans()[1]->Students())
        t->SetPreset(bwkForced, inst->Bans()[1]);
    // The student himself could still be moved, but each possible partner now has a preset, so
    // there is nobody to exchange him with.
    EXPECT_TRUE(Get已决学生调班试算(*inst, s, inst->Bans()[1]).empty());

    // Execute is not called on this task here, and the preview has to answer with an empty list
    // instead of failing.
    auto undivided = testsupport::MakeSyntheticTask(40, 2, 3);
    EXPECT_TRUE(Get已决学生调班试算(*undivided, undivided->Students().front(), undivided->Bans()[1]).empty());
}

// The figures each trial reports against those the statistics read after really exchanging:
// on a grade with wishes (the wish item moves when a wished student is moved out of his class)
// and on one whose total is balanced by 拟值 (segment amounts are weights, not heads).
class HandAdjustPreviewFigures : public testing::TestWithParam<int>
{
};

TEST_P(HandAdjustPreviewFigures, AreThoseOfTheRealExchange)
{
    // Parameter 0 takes the grade with wishes and 1 the one balanced by 拟值. The expected units
    // further down depend on the same parameter.
    std::unique_ptr<TInst> inst = GetParam() == 0 ? MakeTask(15) : MakeDividedTask(Shape::Niezhi, 120, 4, 15);
    // A wished student in his wished class, so that the wish item moves too.
    auto inWishedClass = [](const TStudent* s) {
        return s->BWK() == bwkWish && s->WantBan() == s->SettledBan();
    };
    TStudent* student = inst->Students().front();
    // Keeps the first student who fits: once one is held, the second condition stops further
    // replacement. If nobody fits, the front student remains and the assertion below ends the
    // test.
    for (TStudent* s : inst->Students())
        if (inWishedClass(s) && !inWishedClass(student))
            student = s;
    ASSERT_TRUE(inWishedClass(student));
    TBan* own = student->SettledBan();
    // The next class, wrapping round at the end: from class 3 of 4 the target is class 0.
    TBan* target = inst->Bans()[(own->Index() + 1) % inst->Bans().Count()];
    const std::array<std::size_t, 2> classes{static_cast<std::size_t>(own->Index()),
                                             static_cast<std::size_t>(target->Index())};

    // One baseline serves all trials, which is valid only because each exchange in the loop is
    // undone before the next.
    const TResultStatistics before = TResultStatistics::Collect(*inst);
    const std::vector<T调班试算> trials = Get已决学生调班试算(*inst, student, target);
    ASSERT_GE(trials.size(), 2u);
    bool someChange = false;
    bool someAmount = false;
    for (const T调班试算& t : trials) {
        EXPECT_EQ(t.EvaluationBefore, before.Evaluation);
        ASSERT_TRUE(inst->已决学生调班Execute(student, t.Partner));
        const TResultStatistics after = TResultStatistics::Collect(*inst);
        EXPECT_NEAR(after.Evaluation, t.Evaluation, 1e-9 * std::abs(t.Evaluation));

        // Walks the reported changes alongside the book's items. With changes for items 2 and 5,
        // the iterator waits at 2 while items 0 and 1 are checked as unchanged, then waits at 5.
        // Changes in another order would leave it short of the end.
        auto change = t.Changes.begin();
        for (std::size_t i = 0; i < after.EVItems.size(); ++i) {
            const TEVItemFigures& was = before.EVItems[i];
            const TEVItemFigures& now = after.EVItems[i];
            const bool listed = change != t.Changes.end() && change->ItemIndex == static_cast<int>(i);
            if (!listed) {
                // An item may be left out of the changes only if its figures for both classes and
                // its evaluation stayed the same.
                for (std::size_t c : classes)
                    EXPECT_NEAR(now.PerClass[c], was.PerClass[c],
                                1e-9 * std::max(1.0, std::abs(was.PerClass[c])))
                        << was.Name.toStdString() << " moved but is not listed";
                EXPECT_NEAR(now.Evaluation, was.Evaluation, 1e-9 * std::max(1.0, std::abs(was.Evaluation)))
                    << was.Name.toStdString();
                continue;
            }
            someChange = true;
            EXPECT_EQ(change->Item, was.Item);
            // Index 0 is the class the student leaves and 1 the class he enters, the same order as
            // in classes.
            for (std::size_t k = 0; k < 2; ++k) {
                EXPECT_NEAR(change->Before[k], was.PerClass[classes[k]], 1e-9) << was.Name.toStdString();
                EXPECT_NEAR(change->After[k], now.PerClass[classes[k]], 1e-9) << was.Name.toStdString();
            }
            EXPECT_NEAR(change->EvaluationBefore, was.Evaluation,
                        1e-9 * std::max(1.0, std::abs(was.Evaluation)));
            EXPECT_NEAR(change->EvaluationAfter, now.Evaluation,
                        1e-9 * std::max(1.0, std::abs(now.Evaluation)));
            T调班试算单位 unit = T调班试算单位::Count;
            // Averages have their own unit, and amounts are expected only for the parameters of
            // neoZKMSubject() in the 拟值 task. The kind is tested before the cast, which is valid
            // only for a TEVMexpara.
            if (was.Kind == TEVKind::Maverage)
                unit = T调班试算单位::Average;
            else if (was.Kind == TEVKind::Mexpara && GetParam() == 1 &&
                     static_cast<const TEVMexpara*>(was.Item)->MSubject() == inst->neoZKMSubject())
                unit = T调班试算单位::Amount;
            EXPECT_EQ(change->Unit, unit) << was.Name.toStdString();
            someAmount = someAmount || unit == T调班试算单位::Amount;
            ++change;
        }
        EXPECT_EQ(change, t.Changes.end()) << "changes out of book order";
        // The same call swaps the two back, since each now stands in the other's class. Without it
        // the next partner would be tried from a placement that his trial was not computed on.
        ASSERT_TRUE(inst->已决学生调班Execute(student, t.Partner)); // and back
    }
    // Guards against passing without having compared a single listed change. The next check
    // likewise demands that the 拟值 task really produced an amount.
    EXPECT_TRUE(someChange);
    EXPECT_EQ(someAmount, GetParam() == 1);
    // Leaving his wished class shows in the wish item of every trial.
    for (const T调班试算& t : trials)
        EXPECT_TRUE(std::any_of(t.Changes.begin(), t.Changes.end(),
                                [](const T调班试算变化& c) { return c.Item->Kind() == TEVKind::WishMeet; }));
}

INSTANTIATE_TEST_SUITE_P(Grades, HandAdjustPreviewFigures, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("WithWishes") : std::string("Niezhi");
                         });
