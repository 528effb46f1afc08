#include "core/balancing/tentativescheme.h"
#include "core/balancing/tentativeschemepoint.h"

#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/common/randomsource.h"
#include "core/common/zeberror.h"
#include "core/division/inst.h"
#include "support/taskfactory.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <ostream>
#include <vector>

using testsupport::MakeTask;
using testsupport::Row;

namespace {

// One tie group of a side: `count` students sharing `mark`, optionally forced or wished.
struct Group
{
    double Mark;
    int Count;
    QString BWK = QString();
    QString WantBan = QString();
};

std::unique_ptr<TInst> MakeTaskOfGroups(int classes, const std::vector<Group>& groups)
{
    TStudentRows rows;
    int k = 0;
    for (const Group& g : groups)
        for (int i = 0; i < g.Count; ++i)
            rows.Rows.append(
                Row(QStringLiteral("生%1").arg(++k), {QString::number(g.Mark)}, {}, g.BWK, g.WantBan));
    return MakeTask(classes, {QStringLiteral("总分")}, {}, rows);
}

// Tie groups of the given sizes on one side, in order from the extreme, plus one filler group on
// the other side so that the grade has `total` students. Marks are 1000, 999, … on the high
// side and 0, 1, … on the low side; the filler sits far on the other side.
std::unique_ptr<TInst> MakeSideTask(int classes, TMextremeKind kind, const std::vector<int>& sizes, int total)
{
    std::vector<Group> groups;
    int used = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const double mark = kind == meH ? 1000.0 - static_cast<double>(i) : static_cast<double>(i);
        groups.push_back({mark, sizes[i]});
        used += sizes[i];
    }
    groups.push_back({kind == meH ? 0.0 : 1000.0, total - used});
    return MakeTaskOfGroups(classes, groups);
}

TMSubject* Subject(TInst& inst)
{
    return inst.MSubjects()[0];
}

QString SideTitle(TMextremeKind kind, int n)
{
    return (kind == meH ? QStringLiteral("前") : QStringLiteral("后")) + QString::number(n) +
           QStringLiteral("人");
}

QStringList Titles(const std::vector<std::unique_ptr<TMexparaInfo>>& infos)
{
    QStringList titles;
    for (const auto& info : infos)
        titles.append(info->Title);
    return titles;
}

QStringList ExpectedTitles(TMextremeKind kind, const std::vector<int>& ns)
{
    QStringList titles;
    for (int n : ns)
        titles.append(SideTitle(kind, n));
    return titles;
}

int TitleCount(const TMexparaInfo& info)
{
    return info.Title.mid(1, info.Title.size() - 2).toInt();
}

// Every proposed info must be a fully decided interval that starts at the side's extreme and,
// turned into a parameter, covers exactly the students its title counts, whether the task bounds
// segments by mark or by rank.
void ExpectSoundInfos(TInst& inst, TMSubject* subject, TMextremeKind kind,
                      const std::vector<std::unique_ptr<TMexparaInfo>>& infos)
{
    const std::vector<TMarkItem*> candidates = TentativeCandidateMarkItems(subject, kind);
    int previous = 0;
    for (const auto& info : infos) {
        SCOPED_TRACE(info->Title.toStdString());
        const TMPInterval& iv = info->Interval;
        EXPECT_FALSE(info->TitleIsNative);
        EXPECT_TRUE(iv.LeftLimited && iv.LeftMarkDecided && iv.LeftOrderDecided && iv.LeftIncluded);
        EXPECT_TRUE(iv.RightLimited && iv.RightMarkDecided && iv.RightOrderDecided && iv.RightIncluded);
        ASSERT_FALSE(candidates.empty());
        EXPECT_EQ(iv.LeftOrder, 1);
        EXPECT_EQ(iv.LeftMark, candidates.front()->Mark());
        const int n = TitleCount(*info);
        EXPECT_GT(n, previous) << "segments are nested and grow";
        previous = n;
        for (TPBStyle style : {pbs分值, pbs名次}) {
            inst.SetPBStyle(style);
            TMexparas& mexparas = subject->MextremeHLSides(kind)->Mexparas();
            TMexpara* p = mexparas.Add(*info, -1);
            EXPECT_EQ(p->NOA(), n) << "bound style " << style;
            ASSERT_FALSE(p->MarkItems().empty());
            // Member items are listed best mark first: the side's extreme is at the front on the
            // high side and at the back on the low side.
            EXPECT_EQ(kind == meH ? p->MarkItems().front() : p->MarkItems().back(), candidates.front());
            mexparas.Remove(p);
        }
    }
}

struct CountCase
{
    const char* Name;
    int Classes;
    std::vector<int> Sizes;
    int Total;
    std::vector<int> Expected;
};

void PrintTo(const CountCase& c, std::ostream* os)
{
    *os << c.Name;
}

std::vector<int> Singles(int n)
{
    return std::vector<int>(static_cast<std::size_t>(n), 1);
}

std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<int> Steps(int from, int to, int step)
{
    std::vector<int> v;
    for (int i = from; i <= to; i += step)
        v.push_back(i);
    return v;
}

class CountSchemeTest : public ::testing::TestWithParam<std::tuple<CountCase, TMextremeKind>>
{
};

TEST_P(CountSchemeTest, ProposesSegmentsAtBigPoints)
{
    const auto& [c, kind] = GetParam();
    auto inst = MakeSideTask(c.Classes, kind, c.Sizes, c.Total);
    TTentativeScheme计数 scheme(inst.get(), Subject(*inst), kind);
    std::vector<std::unique_ptr<TMexparaInfo>> infos;
    scheme.GetMexparaInfos(infos);
    EXPECT_EQ(Titles(infos), ExpectedTitles(kind, c.Expected));
    ExpectSoundInfos(*inst, Subject(*inst), kind, infos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountSchemeTest,
    ::testing::Combine(
        ::testing::Values(
            // Positions 1, 2, 3-4, 5, 6-8: no tie group crosses a block of four.
            CountCase{"groups_1_1_2_1_3", 4, {1, 1, 2, 1, 3}, 32, {4, 8}},
            // Positions 1-4, 5-6, 7-10: the last group crosses 8 after two small-point students.
            CountCase{"groups_4_2_4", 4, {4, 2, 4}, 40, {4, 6, 10}},
            // Positions 1-3, 4-5, 6, 7-9: the first big point crosses 4 after three small-point
            // students; the second crosses 8 after one, and the first spills over 4.
            CountCase{"groups_3_2_1_3", 4, {3, 2, 1, 3}, 40, {3, 5, 6, 9}},
            // Positions 1-4, 5, 6-9: one small-point student and no spill-over: no extra segment.
            CountCase{"groups_4_1_4", 4, {4, 1, 4}, 40, {4, 9}},
            // 200 students: the first big point past 50 (positions 49-53) ends the run although
            // the side goes on to 120.
            CountCase{"stops_past_a_quarter", 4, Concat(Concat(Singles(48), {5}), Singles(67)), 200,
                      Concat(Steps(4, 48, 4), {53})},
            // A quarter of 198 is 49.5, so a point ending at 50 is already past it …
            CountCase{"stop_limit_198", 5, Singles(60), 198, Steps(5, 50, 5)},
            // … while with 200 students it is not.
            CountCase{"stop_limit_200", 5, Singles(60), 200, Steps(5, 55, 5)},
            // The side ends before any position reaches a multiple of the class count.
            CountCase{"fewer_students_than_classes", 4, {1, 1, 1}, 20, {}},
            // Positions 1-3, 4-7: one big point crossing 4 after three small-point students.
            CountCase{"one_group_crossing", 4, {3, 4}, 40, {3, 7}}),
        ::testing::Values(meH, meL)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).Name) +
               (std::get<1>(info.param) == meH ? "_high" : "_low");
    });

TEST(CountSchemeBigPoints, FieldsAndChecks)
{
    // Positions 1-3, 4-5, 6, 7-9 with four classes.
    auto inst = MakeSideTask(4, meH, {3, 2, 1, 3}, 40);
    TTentativeScheme计数 scheme(inst.get(), Subject(*inst), meH);
    const auto& items = scheme.MarkItems();
    ASSERT_EQ(items.size(), 4u);
    std::vector<std::unique_ptr<TTentativeScheme计数_大界点Info>> points;
    scheme.Get大界点Infos(points);
    ASSERT_EQ(points.size(), 2u);

    const auto& a = *points[0];
    EXPECT_EQ(a.Prior, nullptr);
    EXPECT_EQ(a.MarkItem, items[1]);
    EXPECT_EQ(a.起始人序, 4);
    EXPECT_EQ(a.截止人序, 5);
    EXPECT_EQ(a.前小点人数, 3);
    EXPECT_TRUE(a.Check跨越自然段());
    EXPECT_FALSE(a.Check前大界点部分后溢());
    TMarkItem* extra = nullptr;
    EXPECT_TRUE(a.Check前小点末位补划段(extra));
    EXPECT_EQ(extra, items[0]);

    const auto& b = *points[1];
    EXPECT_EQ(b.Prior, &a);
    EXPECT_EQ(b.MarkItem, items[3]);
    EXPECT_EQ(b.起始人序, 7);
    EXPECT_EQ(b.截止人序, 9);
    EXPECT_EQ(b.前小点人数, 1);
    EXPECT_TRUE(b.Check跨越自然段());
    EXPECT_TRUE(b.Check前大界点部分后溢());
    EXPECT_TRUE(b.Check前小点末位补划段(extra));
    EXPECT_EQ(extra, items[2]);
}

TEST(CountSchemeBigPoints, NoSmallPointsNoExtraSegment)
{
    // Positions 1-2, 3-6: the second group crosses 4 but follows a big point directly.
    auto inst = MakeSideTask(4, meH, {2, 4}, 40);
    TTentativeScheme计数 scheme(inst.get(), Subject(*inst), meH);
    std::vector<std::unique_ptr<TTentativeScheme计数_大界点Info>> points;
    scheme.Get大界点Infos(points);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->前小点人数, 2);
    TMarkItem* extra = nullptr;
    EXPECT_TRUE(points[0]->Check前小点末位补划段(extra));

    auto inst2 = MakeSideTask(4, meH, {4, 4}, 40);
    TTentativeScheme计数 scheme2(inst2.get(), Subject(*inst2), meH);
    points.clear();
    scheme2.Get大界点Infos(points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1]->前小点人数, 0);
    EXPECT_FALSE(points[1]->Check前小点末位补划段(extra));
    EXPECT_EQ(extra, nullptr);
}

TEST(TentativeSchemes, EmptySidesYieldNothing)
{
    // Every student has the same mark: one me0 item, both sides empty.
    auto inst = MakeTaskOfGroups(4, {{80, 12}});
    TMSubject* subject = Subject(*inst);
    for (TMextremeKind kind : {meH, me0, meL}) {
        EXPECT_TRUE(TentativeCandidateMarkItems(subject, kind).empty());
        std::vector<std::unique_ptr<TMexparaInfo>> infos;
        TTentativeScheme计数(inst.get(), subject, kind).GetMexparaInfos(infos);
        TTentativeScheme拟值(inst.get(), subject, kind).GetMexparaInfos(infos);
        EXPECT_TRUE(infos.empty());
    }
    GenerateMexparasOfSide(*inst, subject, meH);
    GenerateMexparasOfSide(*inst, subject, meL);
    GenerateMexparasOfSide(*inst, subject, me0);
    EXPECT_EQ(subject->MextremeHLSides(meH)->Mexparas().Count(), 0);
    EXPECT_EQ(subject->MextremeHLSides(meL)->Mexparas().Count(), 0);
}

TEST(TentativeSchemes, CandidatesRunFromTheExtremeTowardTheMean)
{
    // Mean 50: 90, 70 above; 50 at the mean; 30, 10 below.
    auto inst = MakeTaskOfGroups(2, {{90, 1}, {70, 2}, {50, 1}, {30, 2}, {10, 1}});
    TMSubject* subject = Subject(*inst);
    std::vector<double> high, low;
    for (TMarkItem* item : TentativeCandidateMarkItems(subject, meH))
        high.push_back(item->Mark());
    for (TMarkItem* item : TentativeCandidateMarkItems(subject, meL))
        low.push_back(item->Mark());
    EXPECT_EQ(high, (std::vector<double>{90, 70}));
    EXPECT_EQ(low, (std::vector<double>{10, 30}));
}

TEST(TentativeSchemes, ATaskWithoutClassesIsRefused)
{
    TInst inst;
    inst.MSubjects().NewItem(QStringLiteral("总分"));
    TMSubject* subject = inst.MSubjects()[0];
    EXPECT_THROW(TTentativeScheme计数(&inst, subject, meH), EZebError);
    EXPECT_THROW(TTentativeScheme拟值(&inst, subject, meH), EZebError);
}

TEST(PointSchemeBan, CancelLeavesTheSumAsIfNeverSettled)
{
    auto inst = MakeTaskOfGroups(2, {{90, 3}, {10, 3}});
    TStudent* a = inst->Students()[0];
    TStudent* b = inst->Students()[1];
    TStudent* c = inst->Students()[2];
    TTentativeScheme拟值::TBan ban;
    ban.SettleOne(a, false, 0.1);
    ban.SettleOne(b, true, 0.2);
    ban.SettleOne(c, false, 0.2);
    ban.CancelOne(b, true, 0.2);
    EXPECT_EQ(ban.积数SUM(), 0.1 + 0.2); // bit for bit; 0.1 + 0.2 + 0.2 - 0.2 is not
    EXPECT_EQ(ban.ForcedCount(), 0);
    EXPECT_EQ(ban.Students(), (std::vector<TStudent*>{a, c}));
    EXPECT_THROW(ban.CancelOne(b, false, 0.2), EZebError);
}

// A side whose first item holds as many free students as there are classes reaches every class
// in one step with equal weights: the spread stays 0 and the first segment ends there. In the
// six-class case the mean of the six equal weights is off by one unit in the last place, so a
// plain two-pass deviation would report a tiny rise instead of no change.
TEST(PointScheme, FirstItemFillingEveryClassEndsTheFirstSegment)
{
    TScopedRandomSeed seed(3);
    struct Case
    {
        int Classes;
        std::vector<Group> Groups;
    };
    for (const Case& c :
         {Case{4, {{100, 4}, {95, 1}, {92, 2}, {90, 1}, {40, 20}}}, Case{6, {{100, 6}, {90, 1}, {40, 10}}}}) {
        SCOPED_TRACE(c.Classes);
        auto inst = MakeTaskOfGroups(c.Classes, c.Groups);
        TMSubject* subject = Subject(*inst);
        {
            TTentativeScheme拟值 scheme(inst.get(), subject, meH);
            TTryFirstSDTrack track = fstEndUp;
            ASSERT_TRUE(scheme.TryFirst(track));
            EXPECT_EQ(track, fstIsZero);
            EXPECT_EQ(scheme.MarkItems().size(), 1u);
            EXPECT_EQ(scheme.Sd(), 0.0);
            for (const auto& ban : scheme.ArrayBans()) {
                EXPECT_EQ(ban.Students().size(), 1u);
                EXPECT_EQ(ban.积数SUM(), scheme.One积数(scheme.MarkItems().front()));
            }
        }
        TTentativeScheme拟值 scheme(inst.get(), subject, meH);
        std::unique_ptr<TMexparaInfo> info;
        ASSERT_TRUE(scheme.TryBuildBatch(info));
        EXPECT_EQ(info->Title, SideTitle(meH, c.Classes));
        EXPECT_EQ(info->Interval.RightMark, 100.0);
        EXPECT_EQ(info->Interval.RightOrder, 1);
    }
}

// Extremes 100, 60, 30, 8, 5, 4 over the mean 200 with two classes. First phase: 100 | 60
// (spread falls, every class reached). Best point: +30 and +8 go to the lighter class (98 against
// 100, the smallest spread); +5 keeps the lightest class at 100; +4 lifts it past 100 and ends
// the search; the segment goes back to the 8. The second batch takes the rest.
class PointSchemeSides : public ::testing::TestWithParam<TMextremeKind>
{
};

std::unique_ptr<TInst> MakeWorkedExample(TMextremeKind kind, int classes = 2)
{
    const double sign = kind == meH ? 1.0 : -1.0;
    std::vector<Group> groups;
    for (double e : {100.0, 60.0, 30.0, 8.0, 5.0, 4.0})
        groups.push_back({200.0 + sign * e, 1});
    groups.push_back({200.0 - sign * 23.0, 9}); // 9 × 23 = 207 balances the side: mean 200
    return MakeTaskOfGroups(classes, groups);
}

TEST_P(PointSchemeSides, WorkedExample)
{
    const TMextremeKind kind = GetParam();
    for (std::uint64_t s = 1; s <= 8; ++s) {
        TScopedRandomSeed seed(s);
        auto inst = MakeWorkedExample(kind);
        TMSubject* subject = Subject(*inst);
        ASSERT_EQ(subject->Maverage(), 200.0);
        TTentativeScheme拟值 scheme(inst.get(), subject, kind);
        TTryFirstSDTrack track = fstIsZero;
        ASSERT_TRUE(scheme.TryFirst(track));
        EXPECT_EQ(track, fstEndDown);
        EXPECT_EQ(scheme.MarkItems().size(), 2u);
        scheme.TryBestAfterFirst();
        EXPECT_EQ(scheme.MarkItems().size(), 4u);
        EXPECT_EQ(scheme.UneatenMarkItems().size(), 2u);
        EXPECT_EQ(scheme.Students().size(), 4u);

        TTentativeScheme拟值 fresh(inst.get(), subject, kind);
        std::vector<std::unique_ptr<TMexparaInfo>> infos;
        fresh.GetMexparaInfos(infos);
        EXPECT_EQ(Titles(infos), ExpectedTitles(kind, {4, 6}));
        ExpectSoundInfos(*inst, subject, kind, infos);
        EXPECT_TRUE(fresh.UneatenMarkItems().empty());
    }
}

// Forced students of a later item take their own classes, and the free students already dealt
// are dealt again around them; undoing the step deals them again without the forced ones.
TEST_P(PointSchemeSides, ForcedStudentsOfALaterItemAreRedealtAround)
{
    const TMextremeKind kind = GetParam();
    const double sign = kind == meH ? 1.0 : -1.0;
    for (std::uint64_t s = 1; s <= 8; ++s) {
        TScopedRandomSeed seed(s);
        auto inst = MakeTaskOfGroups(3, {{200 + sign * 100, 2},
                                         {200 + sign * 90, 1, QStringLiteral("限定"), QStringLiteral("1")},
                                         {200 + sign * 80, 1, QStringLiteral("优先"), QStringLiteral("2")},
                                         {200 - sign * 90, 3}});
        TMSubject* subject = Subject(*inst);
        TTentativeScheme拟值 scheme(inst.get(), subject, kind);
        scheme.DoTryStepwise(); // the two free students of the first item
        scheme.DoTryStepwise(); // the forced one
        const auto& bans = scheme.ArrayBans();
        ASSERT_EQ(bans[0].Students().size(), 1u);
        EXPECT_EQ(bans[0].Students()[0]->BWK(), bwkForced);
        EXPECT_EQ(bans[0].ForcedCount(), 1);
        EXPECT_EQ(bans[1].Students().size(), 1u);
        EXPECT_EQ(bans[2].Students().size(), 1u);
        EXPECT_EQ(scheme.ForcedCount(), 1);
        EXPECT_EQ(scheme.Students().size(), 3u);
        EXPECT_EQ(bans[1].积数SUM(), bans[2].积数SUM());

        scheme.CancelTryStepwise();
        EXPECT_EQ(scheme.ForcedCount(), 0);
        EXPECT_EQ(scheme.Students().size(), 2u);
        EXPECT_EQ(scheme.MarkItems().size(), 1u);
        EXPECT_EQ(scheme.UneatenMarkItems().front()->TiedItems().front()->BWK(), bwkForced);
        int placed = 0;
        for (const auto& ban : bans) {
            EXPECT_LE(ban.Students().size(), 1u);
            placed += static_cast<int>(ban.Students().size());
        }
        EXPECT_EQ(placed, 2);
        EXPECT_GT(scheme.Sd(), 0.0);

        // Wished students are free: the third item's student goes to a lightest class.
        scheme.DoTryStepwise();
        scheme.DoTryStepwise();
        EXPECT_EQ(scheme.ForcedCount(), 1);
        EXPECT_EQ(scheme.Students().size(), 4u);
    }
}

TEST_P(PointSchemeSides, FewerStudentsThanClassesMakeOneSegment)
{
    const TMextremeKind kind = GetParam();
    TScopedRandomSeed seed(5);
    auto inst = MakeSideTask(4, kind, {1, 1, 1}, 20);
    TMSubject* subject = Subject(*inst);
    TTentativeScheme拟值 scheme(inst.get(), subject, kind);
    std::vector<std::unique_ptr<TMexparaInfo>> infos;
    scheme.GetMexparaInfos(infos);
    EXPECT_EQ(Titles(infos), ExpectedTitles(kind, {3}));
    ExpectSoundInfos(*inst, subject, kind, infos);
}

// A synthetic grade with forced and wished students: the last segment covers the whole side,
// every forced student of the side sits in his own simulated class, and the simulated classes
// hold every student of the side exactly once.
TEST_P(PointSchemeSides, SyntheticGradeCoversTheSide)
{
    const TMextremeKind kind = GetParam();
    for (unsigned s : {11u, 12u}) {
        TScopedRandomSeed seed(s);
        auto inst = testsupport::MakeSyntheticTask(300, 6, s);
        TMSubject* subject = inst->neoZKMSubject();
        const auto& sideStudents = subject->MextremeHLSides(kind)->Students();
        TTentativeScheme拟值 scheme(inst.get(), subject, kind);
        std::vector<std::unique_ptr<TMexparaInfo>> infos;
        scheme.GetMexparaInfos(infos);
        ASSERT_FALSE(infos.empty());
        EXPECT_GT(infos.size(), 3u);
        EXPECT_EQ(TitleCount(*infos.back()), static_cast<int>(sideStudents.size()));
        ExpectSoundInfos(*inst, subject, kind, infos);

        int forced = 0, held = 0;
        double sum = 0;
        for (TStudent* st : sideStudents)
            forced += st->BWK() == bwkForced ? 1 : 0;
        EXPECT_EQ(scheme.ForcedCount(), forced);
        for (std::size_t b = 0; b < scheme.ArrayBans().size(); ++b) {
            const auto& ban = scheme.ArrayBans()[b];
            held += static_cast<int>(ban.Students().size());
            sum += ban.积数SUM();
            for (TStudent* st : ban.Students())
                if (st->BWK() == bwkForced) {
                    EXPECT_EQ(st->WantBan()->Index(), static_cast<int>(b));
                }
        }
        EXPECT_EQ(held, static_cast<int>(sideStudents.size()));
        // Weights average 1 over the side.
        EXPECT_NEAR(sum, static_cast<double>(sideStudents.size()), 1e-6);
        EXPECT_NEAR(scheme.积数SUM(), sum, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Sides, PointSchemeSides, ::testing::Values(meH, meL),
                         [](const auto& info) { return std::string(info.param == meH ? "high" : "low"); });

TEST(PointScheme, StepsOnAnEmptyListAreRefused)
{
    auto inst = MakeTaskOfGroups(2, {{90, 1}, {10, 1}});
    TTentativeScheme拟值 scheme(inst.get(), Subject(*inst), meH);
    EXPECT_THROW(scheme.CancelTryStepwise(), EZebError);
    scheme.DoTryStepwise();
    EXPECT_THROW(scheme.DoTryStepwise(), EZebError);
    std::unique_ptr<TMexparaInfo> info;
    EXPECT_FALSE(scheme.TryBuildBatch(info));
}

TEST(GenerateMexparasOfSide, UsesTheSchemeOfTheSubjectsStyle)
{
    TScopedRandomSeed seed(7);
    // The worked example: the count scheme stops at 前4人 (4 > 15 / 4); the point-by-point
    // scheme proposes 前4人 and 前6人.
    struct Case
    {
        bool IsZK;
        TPVStyle Style;
        QStringList Expected;
    };
    for (const Case& c : {Case{true, pvs计数, {QStringLiteral("前2人"), QStringLiteral("前4人")}},
                          Case{true, pvs拟值, {QStringLiteral("前4人"), QStringLiteral("前6人")}},
                          // Only the total subject balances point by point.
                          Case{false, pvs拟值, {QStringLiteral("前2人"), QStringLiteral("前4人")}}}) {
        auto inst = MakeWorkedExample(meH);
        TMSubject* subject = Subject(*inst);
        if (c.IsZK)
            inst->SetNeoZKMSubject(subject);
        inst->SetPVStyleZK(c.Style);
        GenerateMexparasOfSide(*inst, subject, meH);
        const TMexparas& mexparas = subject->MextremeHLSides(meH)->Mexparas();
        QStringList titles;
        for (int i = 0; i < mexparas.Count(); ++i) {
            titles.append(mexparas[i]->Title());
            EXPECT_EQ(mexparas[i]->NOA(), TitleCount(mexparas[i]->MexparaInfo()));
            EXPECT_NE(mexparas[i]->EV(), nullptr);
        }
        EXPECT_EQ(titles, c.Expected);
        EXPECT_EQ(subject->MextremeHLSides(meL)->Mexparas().Count(), 0);

        // A second run appends after the segments already there.
        GenerateMexparasOfSide(*inst, subject, meH);
        EXPECT_EQ(mexparas.Count(), 2 * static_cast<int>(c.Expected.size()));
    }
}

} // namespace
