// The task document: divisions that succeed or fail, clearing, hand exchanges and coefficient changes
// with their undo, and plans applied to a divided task.
#include "gui/shell/instdocument.h"
#include "gui/shell/startup.h"
#include "support/taskfactory.h"

#include "core/balancing/mexpara.h"
#include "core/balancing/san.h"
#include "core/common/progress.h"
#include "core/common/zeberror.h"
#include "core/division/ban.h"
#include "core/division/student.h"
#include "core/taskfile/taskfile.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <stdexcept>

using namespace testsupport;

namespace {

// Every call of Grade() uses these same three values, so two calls describe the same task. The
// cases that compare a divided task with a freshly built one rest on that, because placements are
// carried over by student position and class index.
constexpr int kStudents = 90;
constexpr int kClasses = 3;
constexpr unsigned kGradeSeed = 4242;

// Polishing runs in every division, on a small budget: what these cases check is the document
// around a run, and a grade of three classes would otherwise spend thousands of kick rounds per run.
constexpr long long kPolishBudget = 20000;

// The caller owns the task, while a TInstDocument is handed just the raw pointer. Each case
// therefore declares the task before the document, so that the document is destroyed first.
std::unique_ptr<TInst> Grade()
{
    TUserPrefs prefs;
    prefs.PolishBudget = kPolishBudget;
    return MakeSyntheticTask(kStudents, kClasses, kGradeSeed, prefs);
}

// Throws from the n-th report of the run (1 = the first), in the way the core's errors arrive.
class TThrowingProgress : public TProgress
{
public:
    TThrowingProgress(int throwAt, bool zebError) : FThrowAt(throwAt), FZebError(zebError) {}
    void SetTitle(const QString&) override { Count(); }
    void SetTotalParts(std::int64_t) override { Count(); }
    void SetPartsCompleted(std::int64_t) override { Count(); }
    void IncreasePartsCompleted(std::int64_t) override { Count(); }

private:
    // All four overrides end here, so FCalls numbers the reports in the order they arrive,
    // whatever their kind. The counter is raised before the test and compared for equality: with
    // throwAt 40, reports 1 to 39 return, the 40th throws and later ones would pass again. A run
    // that makes fewer reports than throwAt finishes without an error.
    void Count()
    {
        if (++FCalls != FThrowAt)
            return;
        // Two unrelated ways of failing are offered so that a case can check that a division
        // handles an error of the core's own type as well as a plain standard exception.
        if (FZebError)
            throw EZebError(QStringLiteral("TestProgress(%1)").arg(FCalls));
        throw std::runtime_error("test progress failed");
    }
    int FThrowAt;
    bool FZebError;
    int FCalls = 0;
};

// Gives one entry per student in task order: the index of his class, or -1 when he has none.
// Indexes rather than TBan pointers are kept because each task has its own class objects, and a
// placement must be comparable with, and replayable into, another task.
std::vector<int> Placement(const TInst& inst)
{
    std::vector<int> bans;
    for (const TStudent* s : inst.Students())
        bans.push_back(s->SettledBan() ? s->SettledBan()->Index() : -1);
    return bans;
}

// Counts from the classes' side through NOS(), not from the students' SettledBan(). A case that
// checks both sides notices when one of them was emptied and the other was not.
int PlacedCount(const TInst& inst)
{
    int n = 0;
    for (int i = 0; i < inst.Bans().Count(); ++i)
        n += inst.Bans()[i]->NOS();
    return n;
}

// The evaluation of a placement counted from scratch: every student settled in task order into a
// task that never held another placement.
double Recount(TInst& fresh, const std::vector<int>& placement)
{
    // The entries index Bans() directly, so the placement must hold no -1 and must come from a
    // task with the same students in the same order. The evaluation is calculated once, after the
    // last student is seated.
    for (std::size_t i = 0; i < placement.size(); ++i)
        fresh.Students()[i]->SettleTo(fresh.Bans()[placement[i]], false);
    fresh.EVBook().CalcEvaluation();
    return fresh.EVBook().Evaluation();
}

bool Near(double a, double b)
{
    // The tolerance is relative to b, the reference value, but never falls below 1e-9: for b =
    // 5000 it is 5e-6, for b = 0.2 it stays 1e-9. Sums reached by different orders of adding
    // differ in their last digits, so exact equality would be too strict. A NaN on either side
    // compares as false.
    return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b));
}

// Two students of different classes, both free.
std::pair<TStudent*, TStudent*> TwoOfDifferentClasses(const TInst& inst)
{
    // Takes the first student whose BWK() is bwkUnmeaning, then the next such student who sits in
    // another class. On a task that is not divided all classes are null and therefore equal, so
    // the result is a pair of nulls; call it after a division.
    TStudent* a = nullptr;
    for (TStudent* s : inst.Students()) {
        if (s->BWK() != bwkUnmeaning)
            continue;
        if (!a)
            a = s;
        else if (s->SettledBan() != a->SettledBan())
            return {a, s};
    }
    return {nullptr, nullptr};
}

// A segment that holds the whole high side of the subject.
void AddWholeSideSegment(TInst& inst, TMSubject* subject, std::unique_ptr<TMexparasPlan>& plan)
{
    // The plan is handed back through the reference and replaces whatever the pointer held. It is
    // bound to inst and to the high side (meH), so the subject has to be one of that same task's.
    // The plan takes over ownership of the segment.
    plan = std::make_unique<TMexparasPlan>(&inst, subject, meH);
    TMPInterval interval;
    interval.LeftLimited = false;
    interval.RightLimited = false;
    plan->AddItem(std::make_unique<TMexparaInfo>(false, QStringLiteral("全段"), interval));
}

void AddGroupOfFirst(TInst& inst, TSansPlan& plan, int members)
{
    // Members are picked by position, so the same call on two equal tasks describes the same
    // group. The plan must have been made for inst, since it receives pointers to that task's
    // students, and members must not exceed the number of students.
    auto info = std::make_unique<TSanInfo>();
    for (int i = 0; i < members; ++i)
        info->Add(inst.Students()[static_cast<std::size_t>(i)]);
    plan.AddItem(std::move(info));
}

} // namespace

// Qt Test runs each private slot as a case, and a slot ending in _data supplies the rows for the
// slot of the same name. A failed QVERIFY or QCOMPARE returns from the slot at once, so later
// lines may rely on what was checked before them. Each case builds its own task and shares none
// with the others.
class InstDocumentTest : public QObject
{
    Q_OBJECT

private slots:
    void divideEmitsExecutedOnceAndPlacesEveryone()
    {
        auto inst = Grade();
        TInstDocument doc(inst.get());
        // A spy records only what is emitted after it is constructed, so both are attached before
        // the division.
        QSignalSpy executed(&doc, &TInstDocument::Executed);
        QSignalSpy unexecuted(&doc, &TInstDocument::UnExecuted);
        QString error;
        doc.SetNextRunSeed(7);
        QVERIFY2(doc.Divide(10, nullptr, &error), qPrintable(error));
        QCOMPARE(executed.count(), 1);
        QCOMPARE(unexecuted.count(), 0);
        QVERIFY(doc.Inst().Executed());
        QCOMPARE(PlacedCount(doc.Inst()), kStudents);
        QVERIFY(doc.Inst().LastPolish().Ran);
        QVERIFY(doc.LastRunSeed().has_value());
        QCOMPARE(doc.LastRunSeed()->Value, std::uint64_t(7));
    }

    // ZebClient --seed S: every division of the run follows S (the same task gives the same placement);
    // without it each division draws its own seed from the clock.
    void programSeedMakesDivisionsRepeatable()
    {
        const auto placement = [](const TInst& inst) {
            std::vector<int> classes; // indexes: each task has its own classes
            for (const TStudent* s : inst.Students())
                classes.push_back(s->SettledBan() ? s->SettledBan()->Index() : -1);
            return classes;
        };
        // The start seed belongs to the program and not to a document: set once, it serves both
        // documents, and each reports 11. It does not advance from one division to the next,
        // otherwise the two placements could not be expected to match.
        SetStartSeed(11);
        auto first = Grade();
        auto second = Grade();
        TInstDocument doc1(first.get());
        TInstDocument doc2(second.get());
        QVERIFY(doc1.Divide(10, nullptr));
        QVERIFY(doc2.Divide(10, nullptr));
        QCOMPARE(doc1.LastRunSeed()->Value, std::uint64_t(11));
        QCOMPARE(doc2.LastRunSeed()->Value, std::uint64_t(11));
        QVERIFY(placement(doc1.Inst()) == placement(doc2.Inst()));

        // Takes the program-wide seed away again, which also keeps it from reaching the cases that
        // run later. The document that has just used 11 must now fall back to the clock; the
        // origin is checked because a clock value cannot be foreseen.
        SetStartSeed(std::nullopt);
        QVERIFY(doc1.Divide(10, nullptr));
        QVERIFY(doc1.LastRunSeed()->Origin == TRandomSource::TSeedOrigin::Clock);
    }

    void failedDivisionLeavesTaskNotDivided_data()
    {
        QTest::addColumn<int>("throwAt");
        QTest::addColumn<bool>("zebError");
        // The rows cover an error before any report has gone through and one after 39 reports have
        // passed, each with a different exception type.
        QTest::newRow("core error at the first report") << 1 << true;
        QTest::newRow("other error part-way") << 40 << false;
    }
    void failedDivisionLeavesTaskNotDivided()
    {
        QFETCH(int, throwAt);
        QFETCH(bool, zebError);
        auto inst = Grade();
        TInstDocument doc(inst.get());
        // The task needs a valid result first. Without one, there would be no old placement and no
        // undo step for the failed run to clear away.
        QVERIFY(doc.Divide(10, nullptr));
        // An exchange of the old result must not survive the failed run.
        auto [a, b] = TwoOfDifferentClasses(doc.Inst());
        QVERIFY(doc.ExchangeSettled(a, b));
        // Attached after the successful division and the exchange, so the counts below belong to
        // the failing run alone.
        QSignalSpy executed(&doc, &TInstDocument::Executed);
        QSignalSpy unexecuted(&doc, &TInstDocument::UnExecuted);
        TThrowingProgress progress(throwAt, zebError);
        QString error;
        // The exception thrown inside the progress object must not leave Divide(): it has to come
        // back as false with a filled error text.
        QVERIFY(!doc.Divide(10, &progress, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(executed.count(), 0);
        QCOMPARE(unexecuted.count(), 1);
        QVERIFY(!doc.Inst().Executed());
        QCOMPARE(PlacedCount(doc.Inst()), 0);
        for (const TStudent* s : doc.Inst().Students())
            QVERIFY(!s->SettledBan());
        // A step left on the stack would, when undone, exchange students who no longer sit in any
        // class.
        QCOMPARE(doc.UndoStack()->count(), 0);
        // The task divides again afterwards.
        QVERIFY(doc.Divide(10, nullptr));
        QCOMPARE(PlacedCount(doc.Inst()), kStudents);
    }

    void clearResultEmptiesClassesAndUndo()
    {
        auto inst = Grade();
        TInstDocument doc(inst.get());
        QSignalSpy unexecuted(&doc, &TInstDocument::UnExecuted);
        doc.ClearResult(); // nothing to clear
        QCOMPARE(unexecuted.count(), 0);
        QVERIFY(doc.Divide(10, nullptr));
        auto [a, b] = TwoOfDifferentClasses(doc.Inst());
        QVERIFY(doc.ExchangeSettled(a, b));
        doc.ClearResult();
        // The spy has been listening since before the first ClearResult(), so a count of 1 shows
        // that only the call with a result to clear was announced.
        QCOMPARE(unexecuted.count(), 1);
        QVERIFY(!doc.Inst().Executed());
        QCOMPARE(PlacedCount(doc.Inst()), 0);
        QCOMPARE(doc.UndoStack()->count(), 0);
    }

    void exchangeUndoRestoresPlacementAndEvaluation()
    {
        auto inst = Grade();
        TInstDocument doc(inst.get());
        QVERIFY(doc.Divide(10, nullptr));
        const std::vector<int> before = Placement(doc.Inst());
        const double evaluationBefore = doc.Inst().EVBook().Evaluation();
        auto [a, b] = TwoOfDifferentClasses(doc.Inst());
        QVERIFY(a && b);
        // Both classes are noted before the exchange, because afterwards SettledBan() already
        // gives the new ones.
        TBan* banA = a->SettledBan();
        TBan* banB = b->SettledBan();
        QSignalSpy exchanged(&doc, &TInstDocument::Exchanged);

        QVERIFY(doc.ExchangeSettled(a, b));
        QCOMPARE(a->SettledBan(), banB);
        QCOMPARE(b->SettledBan(), banA);
        const double evaluationAfter = doc.Inst().EVBook().Evaluation();
        {
            // Checks the evaluation after the exchange against a full count in an untouched task.
            // A contribution left behind by the exchange would show up here as a difference.
            auto fresh = Grade();
            QVERIFY(Near(evaluationAfter, Recount(*fresh, Placement(doc.Inst()))));
        }

        // The placement has to return exactly, whereas the evaluation is compared with Near()
        // because it may be reached through different additions.
        doc.UndoStack()->undo();
        QCOMPARE(Placement(doc.Inst()), before);
        QVERIFY2(Near(doc.Inst().EVBook().Evaluation(), evaluationBefore),
                 qPrintable(
                     QStringLiteral("%1 vs %2").arg(doc.Inst().EVBook().Evaluation()).arg(evaluationBefore)));

        doc.UndoStack()->redo();
        QCOMPARE(a->SettledBan(), banB);
        QVERIFY(Near(doc.Inst().EVBook().Evaluation(), evaluationAfter));

        QCOMPARE(exchanged.count(), 3); // do, undo, redo
        // The two students are named in the same order each time, on undo as well, so a receiver
        // can treat the three signals alike.
        for (const QList<QVariant>& call : exchanged) {
            QCOMPARE(call.at(0).value<TStudent*>(), a);
            QCOMPARE(call.at(1).value<TStudent*>(), b);
        }
    }

    // Trials keep every class's students but reorder the two lists; the signal names both classes, and
    // only when something was tried. They push nothing on the undo stack.
    void trialsAnnounceTheReorderedClasses_data()
    {
        QTest::addColumn<int>("target"); // -1 none, 0 his own class, 1 another
        QTest::addColumn<bool>("announced");
        QTest::newRow("another class") << 1 << true;
        QTest::newRow("his own class") << 0 << false;
        QTest::newRow("no class") << -1 << false;
    }

    void trialsAnnounceTheReorderedClasses()
    {
        QFETCH(int, target);
        QFETCH(bool, announced);
        auto inst = Grade();
        TInstDocument doc(inst.get());
        QVERIFY(doc.Divide(10, nullptr));
        auto [a, b] = TwoOfDifferentClasses(doc.Inst());
        // Turns the row's code into a class. For 1 it is the class of b, which
        // TwoOfDifferentClasses() guarantees to differ from that of a.
        TBan* ban = target < 0 ? nullptr : (target == 0 ? a->SettledBan() : b->SettledBan());
        const std::vector<int> before = Placement(doc.Inst());
        QSignalSpy reordered(&doc, &TInstDocument::BanOrderChanged);
        const std::vector<T调班试算> trials = doc.TryExchanges(a, ban);
        QCOMPARE(!trials.empty(), announced);
        QCOMPARE(reordered.count(), announced ? 1 : 0);
        if (announced) {
            // The student's own class comes first and the class tried comes second.
            // a->SettledBan() can still be read here for the first one because trials leave him
            // where he was.
            QCOMPARE(reordered.first().at(0).value<TBan*>(), a->SettledBan());
            QCOMPARE(reordered.first().at(1).value<TBan*>(), ban);
        }
        QCOMPARE(Placement(doc.Inst()), before);
        QCOMPARE(doc.UndoStack()->count(), 0);
        QVERIFY(!doc.CanUndoExchange());
    }

    void refusedExchangePushesNothing()
    {
        auto inst = Grade();
        TInstDocument doc(inst.get());
        // Simply the first two students, since TwoOfDifferentClasses() finds no pair before a
        // division.
        auto [a0, b0] = std::pair<TStudent*, TStudent*>{inst->Students()[0], inst->Students()[1]};
        QVERIFY(!doc.ExchangeSettled(a0, b0)); // not divided
        QVERIFY(doc.Divide(10, nullptr));
        // Attached after the division, so it covers the three refusals below: two students of one
        // class, a student with himself, and a missing partner.
        QSignalSpy exchanged(&doc, &TInstDocument::Exchanged);
        TStudent* first = doc.Inst().Bans()[0]->Students()[0];
        TStudent* second = doc.Inst().Bans()[0]->Students()[1];
        QVERIFY(!doc.ExchangeSettled(first, second)); // same class
        QVERIFY(!doc.ExchangeSettled(first, first));
        QVERIFY(!doc.ExchangeSettled(first, nullptr));
        QCOMPARE(doc.UndoStack()->count(), 0);
        QCOMPARE(exchanged.count(), 0);
    }

    void setPC0EIsUndoable()
    {
        auto inst = Grade();
        TInstDocument doc(inst.get());
        QVERIFY(doc.Divide(10, nullptr));
        const double evaluationBefore = doc.Inst().EVBook().Evaluation();
        const TPC0EValues original = doc.PC0E();
        QSignalSpy changed(&doc, &TInstDocument::PC0EChanged);

        // Three coefficients are changed; the others keep the defaults of TPC0EValues.
        TPC0EValues tighter;
        tighter.Maverage = 4.0;
        tighter.MextremeH = 2.0;
        tighter.San = 0.5;
        doc.SetPC0E(tighter);
        QCOMPARE(doc.PC0E(), tighter);
        QCOMPARE(doc.Inst().PC0EBook().WishMeet, 1.0);
        const double evaluationTighter = doc.Inst().EVBook().Evaluation();
        // Guards the comparisons that follow: if the new coefficients gave the same evaluation as
        // the old ones, a stale value could not be told from a correct one.
        QVERIFY(evaluationTighter != evaluationBefore);
        {
            // The evaluation shown is the one the new coefficients give, not a stale one.
            auto fresh = Grade();
            // The arguments after the first follow the order Maverage, MextremeH, MextremeL,
            // DivisionItem, San. The two middle 1.0 stand for MextremeL and DivisionItem, which
            // tighter left at their defaults, so this line must be kept in step with those
            // defaults.
            fresh->PC0EBook().SetValues(1.0, 4.0, 2.0, 1.0, 1.0, 0.5, false);
            QVERIFY(Near(evaluationTighter, Recount(*fresh, Placement(doc.Inst()))));
        }

        doc.UndoStack()->undo();
        QCOMPARE(doc.PC0E(), original);
        QVERIFY(Near(doc.Inst().EVBook().Evaluation(), evaluationBefore));
        doc.UndoStack()->redo();
        QCOMPARE(doc.PC0E(), tighter);
        QVERIFY(Near(doc.Inst().EVBook().Evaluation(), evaluationTighter));
        QCOMPARE(changed.count(), 3);

        doc.SetPC0E(tighter); // no change, no step
        // The single step is the first SetPC0E(), which has been undone and redone in between.
        // Setting equal values must not add a second one, or the user would meet an undo that
        // changes nothing.
        QCOMPARE(doc.UndoStack()->count(), 1);
    }

    void mexparasPlanOnDividedTaskKeepsEvaluationRight()
    {
        auto inst = Grade();
        TInstDocument doc(inst.get());
        QVERIFY(doc.Divide(10, nullptr));
        TMSubject* subject = doc.Inst().MSubjects()[1];
        QSignalSpy beforeSpy(&doc, &TInstDocument::BeforeMexparasChange);
        QSignalSpy afterSpy(&doc, &TInstDocument::AfterMexparasChange);
        std::unique_ptr<TMexparasPlan> plan;
        // The subject was taken from doc.Inst(), which is the same object as *inst, so plan and
        // subject belong together.
        AddWholeSideSegment(*inst, subject, plan);
        QString error;
        QVERIFY2(doc.ApplyMexparasPlan(subject, meH, *plan, &error), qPrintable(error));
        QCOMPARE(subject->MextremeHLSides(meH)->Mexparas().Count(), 1);
        QCOMPARE(beforeSpy.count(), 1);
        QCOMPARE(afterSpy.count(), 1);
        QCOMPARE(afterSpy.at(0).at(0).value<TMSubject*>(), subject);
        QCOMPARE(afterSpy.at(0).at(1).value<TMextremeKind>(), meH);

        // Here the order is reversed: the plan is applied to an empty task and the students are
        // seated afterwards. Applying a plan to a task that is already divided must lead to the
        // same evaluation. The plan is built anew because it has to refer to the subject of the
        // fresh task.
        auto fresh = Grade();
        std::unique_ptr<TMexparasPlan> freshPlan;
        AddWholeSideSegment(*fresh, fresh->MSubjects()[1], freshPlan);
        ApplyPlan(*freshPlan);
        QVERIFY(Near(doc.Inst().EVBook().Evaluation(), Recount(*fresh, Placement(doc.Inst()))));
    }

    void sansPlanOnDividedTaskKeepsEvaluationRight()
    {
        auto inst = Grade();
        TInstDocument doc(inst.get());
        QVERIFY(doc.Divide(10, nullptr));
        QSignalSpy sansChanged(&doc, &TInstDocument::SansChanged);
        TSansPlan plan(&doc.Inst());
        // Six students who have already been placed by the division become a group, so the
        // evaluation has to take in members who were seated before the group existed.
        AddGroupOfFirst(*inst, plan, 6);
        QVERIFY(doc.ApplySansPlan(plan));
        QCOMPARE(doc.Inst().Sans().Count(), 1);
        QCOMPARE(sansChanged.count(), 1);

        auto fresh = Grade();
        TSansPlan freshPlan(fresh.get());
        AddGroupOfFirst(*fresh, freshPlan, 6);
        // Required by ApplyPlan(); the case makes no use of its contents.
        std::vector<TSan*> created;
        fresh->Sans().ApplyPlan(freshPlan, created);
        QVERIFY(Near(doc.Inst().EVBook().Evaluation(), Recount(*fresh, Placement(doc.Inst()))));
    }

    // The history a task file keeps: the exchanges in force (not the coefficient steps between
    // them, nor exchanges undone), and rebuilt from SN1 pairs without running them.
    void handExchangesRoundTripThroughRestoreHistory()
    {
        auto inst = Grade();
        TInstDocument doc(inst.get());
        QVERIFY(doc.IsModified()); // never saved
        doc.SetNextRunSeed(3);
        QString error;
        QVERIFY2(doc.Divide(10, nullptr, &error), qPrintable(error));
        auto [a, b] = TwoOfDifferentClasses(doc.Inst());
        QVERIFY(doc.ExchangeSettled(a, b));
        TPC0EValues values = doc.PC0E();
        // Adding to the current value makes sure that it really changes, as equal values push no
        // step. The stack then holds a coefficient step between two exchanges.
        values.San += 1.0;
        doc.SetPC0E(values);
        auto [c, d] = TwoOfDifferentClasses(doc.Inst());
        QVERIFY(doc.ExchangeSettled(c, d));
        auto [e, f] = TwoOfDifferentClasses(doc.Inst());
        QVERIFY(doc.ExchangeSettled(e, f));
        QVERIFY(doc.UndoExchange());
        // Three exchanges were made and the last was taken back, so two pairs remain, oldest
        // first. The order counts, because the pairs may share a student.
        const std::vector<std::pair<int, int>> expected{{a->SN1(), b->SN1()}, {c->SN1(), d->SN1()}};
        QCOMPARE(doc.HandExchanges(), expected);

        const std::vector<int> placement = Placement(doc.Inst());
        // Both documents stand on the same task, whose placement already contains the two
        // exchanges. RestoreHistory() may therefore fill in the steps but not run them, or
        // students would be moved a second time. The later undo through reopened changes the
        // shared task behind the back of doc, so doc is not used after that.
        TInstDocument reopened(inst.get());
        QSignalSpy exchanged(&reopened, &TInstDocument::Exchanged);
        QVERIFY(reopened.RestoreHistory(expected, doc.LastRunSeed()));
        QCOMPARE(exchanged.count(), 0); // pushed as done
        QVERIFY(Placement(reopened.Inst()) == placement);
        // A restored history matches what was saved, so the document starts unmodified; taking
        // back one of its exchanges is a change like any other.
        QVERIFY(!reopened.IsModified());
        QCOMPARE(reopened.LastRunSeed(), doc.LastRunSeed());
        QCOMPARE(reopened.HandExchanges(), expected);
        QVERIFY(reopened.UndoExchange());
        QVERIFY(reopened.IsModified());
        QCOMPARE(reopened.HandExchanges().size(), std::size_t(1));
    }

    // 撤销调班 after 优化调节, in both orders, live and reopened from the task file: the exchange is
    // taken back and the coefficients stay; a reopened task (whose file keeps the exchanges, the
    // coefficients being part of the task) does the same.
    void undoExchangeBeneathACoefficientChange_data()
    {
        QTest::addColumn<bool>("coefficientsLast");
        QTest::newRow("exchange, then 优化调节") << true;
        QTest::newRow("优化调节, then exchange") << false;
    }

    void undoExchangeBeneathACoefficientChange()
    {
        QFETCH(bool, coefficientsLast);
        auto inst = Grade();
        TInstDocument doc(inst.get());
        doc.SetNextRunSeed(5);
        QVERIFY(doc.Divide(10, nullptr));
        // The placement before the exchange, which UndoExchange() must bring back in both rows.
        const std::vector<int> divided = Placement(doc.Inst());
        const TPC0EValues original = doc.PC0E();
        TPC0EValues changed = original;
        changed.Maverage = 2.5;
        auto [a, b] = TwoOfDifferentClasses(doc.Inst());
        // Exactly one of the two conditions holds, so each row makes the same two steps in
        // opposite order. With the coefficients last, the exchange lies beneath the top of the
        // stack and a plain undo() would take back the wrong step.
        if (!coefficientsLast)
            doc.SetPC0E(changed);
        QVERIFY(doc.ExchangeSettled(a, b));
        if (coefficientsLast)
            doc.SetPC0E(changed);
        QVERIFY(doc.CanUndoExchange());

        // The same task saved and reopened.
        TTaskFileExtras extras;
        extras.HandExchanges = doc.HandExchanges();
        QString error;
        // The same extras object goes in and comes out: encoding has finished reading it before
        // decoding starts to fill it. From here on its HandExchanges are those read back from the
        // encoded data.
        std::unique_ptr<TInst> saved = DecodeTaskFile(EncodeTaskFile(doc.Inst(), extras), &extras, &error);
        QVERIFY2(saved, qPrintable(error));
        TInstDocument reopened(saved.get());
        QVERIFY(reopened.RestoreHistory(extras.HandExchanges, doc.LastRunSeed()));
        QVERIFY(reopened.CanUndoExchange());

        // The live and the reopened document must pass the same checks, with a new spy for each.
        for (TInstDocument* d : {&doc, &reopened}) {
            QSignalSpy exchanged(d, &TInstDocument::Exchanged);
            QVERIFY(d->UndoExchange());
            QCOMPARE(exchanged.count(), 1);
            QVERIFY(Placement(d->Inst()) == divided);
            QVERIFY(d->PC0E() == changed);
            QVERIFY(d->HandExchanges().empty());
            QVERIFY(!d->CanUndoExchange());
            QVERIFY(d->IsModified());
            auto fresh = Grade();
            // The reference uses the changed coefficients with the placement from before the
            // exchange, the combination that neither step alone would leave.
            fresh->PC0EBook().SetValues(1.0, changed.Maverage, changed.MextremeH, changed.MextremeL,
                                        changed.DivisionItem, changed.San, true);
            QVERIFY(Near(d->Inst().EVBook().Evaluation(), Recount(*fresh, divided)));
        }
        // QCOMPARE compares doubles with a small relative tolerance, so this does not demand
        // identical bits from the two documents.
        QCOMPARE(doc.Inst().EVBook().Evaluation(), reopened.Inst().EVBook().Evaluation());
        // Live, the coefficient step is still on the stack and can be taken back on its own.
        QVERIFY(doc.UndoStack()->canUndo());
        doc.UndoStack()->undo();
        QVERIFY(doc.PC0E() == original);
        QVERIFY(Placement(doc.Inst()) == divided);
    }

    void restoreHistoryRefusesPairsOfNoStudent_data()
    {
        QTest::addColumn<int>("sn1");
        QTest::addColumn<int>("sn2");
        QTest::newRow("zero") << 0 << 2;
        // SN1 values run from 1 to kStudents, so 0 and -1 lie below the range and 91 just above
        // it. The + binds more tightly than <<, so the second column receives 91.
        QTest::newRow("past the last") << 1 << kStudents + 1;
        QTest::newRow("negative") << -1 << 2;
        QTest::newRow("the same student twice") << 5 << 5;
    }

    void restoreHistoryRefusesPairsOfNoStudent()
    {
        QFETCH(int, sn1);
        QFETCH(int, sn2);
        auto inst = Grade();
        TInstDocument doc(inst.get());
        // The first pair is valid and the second is not. The empty stack below shows that the list
        // is refused as a whole, without keeping the pairs before the bad one, and the document
        // still counts as modified.
        QVERIFY(!doc.RestoreHistory({{1, 2}, {sn1, sn2}}, std::nullopt));
        QCOMPARE(doc.UndoStack()->count(), 0);
        QVERIFY(doc.IsModified());
    }
};

// Supplies main(), which creates the application object and runs the slots. The .moc include after
// it is needed because a Q_OBJECT class defined in a .cpp file has its generated code compiled
// along with that file.
QTEST_MAIN(InstDocumentTest)
#include "instdocument_test.moc"
