#include "gui/shell/instdocument.h"
#include "gui/shell/startup.h"

#include "core/common/samefile.h"

#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/common/zeberror.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "core/division/student.h"
#include "core/taskfile/taskfilelock.h"

#include <QUndoCommand>

#include <exception>

namespace {

// The reason of a failure the core reported by raising; nothing of it reaches the event loop.
template <typename F> bool RunGuarded(F&& f, QString* error)
{
    QString reason;
    try {
        f();
        return true;
    } catch (const EZebError& e) {
        reason = e.Message();
    } catch (const std::bad_alloc&) {
        reason = QStringLiteral("内存不足");
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    } catch (...) {
        reason = QStringLiteral("未知错误");
    }
    if (error)
        *error = reason;
    return false;
}

} // namespace

// A hand exchange of two settled students. Exchanging the same two again puts each back into his
// former class (at the end of its list) and brings the evaluation back with the moves.
class TExchangeCommand : public QUndoCommand
{
public:
    TExchangeCommand(TInstDocument* doc, TStudent* s1, TStudent* s2)
        : QUndoCommand(QStringLiteral("调班")), FDoc(doc), FStudent1(s1), FStudent2(s2)
    {
    }
    void redo() override
    {
        // The first do happened before the push, where a refusal could still push nothing.
        if (FDone) {
            FDone = false;
            return;
        }
        FDoc->ExchangeNow(FStudent1, FStudent2);
    }
    void undo() override { FDoc->ExchangeNow(FStudent1, FStudent2); }
    void MarkDone() { FDone = true; }
    std::pair<int, int> SN1s() const { return {FStudent1->SN1(), FStudent2->SN1()}; }
    TStudent* Student1() const { return FStudent1; }
    TStudent* Student2() const { return FStudent2; }

private:
    TInstDocument* FDoc;
    TStudent* FStudent1;
    TStudent* FStudent2;
    bool FDone = false;
};

// A change of the roster: the task in force and the one it replaced trade places on every undo and redo.
class TRosterCommand : public QUndoCommand
{
public:
    TRosterCommand(TInstDocument* doc, TInst* before, TInst* after, std::vector<TRosterChange> changes)
        : QUndoCommand(QStringLiteral("名单变动")), FDoc(doc), FBefore(before), FAfter(after),
          FChanges(std::move(changes))
    {
    }
    void redo() override
    {
        if (FDone) {
            FDone = false;
            return;
        }
        FDoc->SetInstInForce(FAfter);
    }
    void undo() override { FDoc->SetInstInForce(FBefore); }
    void MarkDone() { FDone = true; }
    const std::vector<TRosterChange>& Changes() const { return FChanges; }
    // The same change, in force, for a rebuilt stack.
    TRosterCommand* DoneCopy() const
    {
        auto* copy = new TRosterCommand(FDoc, FBefore, FAfter, FChanges);
        copy->MarkDone();
        return copy;
    }

private:
    TInstDocument* FDoc;
    TInst* FBefore; // not owned (the document keeps every replacement)
    TInst* FAfter;
    std::vector<TRosterChange> FChanges;
    bool FDone = false;
};

class TSetPC0ECommand : public QUndoCommand
{
public:
    TSetPC0ECommand(TInstDocument* doc, const TPC0EValues& before, double wishMeetBefore,
                    const TPC0EValues& after)
        : QUndoCommand(QStringLiteral("优化调节")), FDoc(doc), FBefore(before),
          FWishMeetBefore(wishMeetBefore), FAfter(after)
    {
    }
    void redo() override
    {
        if (FDone) {
            FDone = false;
            return;
        }
        FDoc->ApplyPC0E(FAfter, 1.0);
    }
    void undo() override { FDoc->ApplyPC0E(FBefore, FWishMeetBefore); }
    // The same step, in force already (pushed without applying it again).
    TSetPC0ECommand* DoneCopy() const
    {
        auto* copy = new TSetPC0ECommand(FDoc, FBefore, FWishMeetBefore, FAfter);
        copy->FDone = true;
        return copy;
    }

private:
    TInstDocument* FDoc;
    TPC0EValues FBefore;
    double FWishMeetBefore;
    TPC0EValues FAfter;
    bool FDone = false;
};

TInstDocument::TInstDocument(TInst* inst, QObject* parent)
    : QObject(parent), FInst(inst), FUndoStack(std::make_unique<QUndoStack>()), FOriginalInst(inst)
{
    connect(FUndoStack.get(), &QUndoStack::indexChanged, this, [this] { NoteChange(false); });
    connect(FUndoStack.get(), &QUndoStack::cleanChanged, this, [this] { NoteChange(false); });
}

TInstDocument::~TInstDocument()
{
    // The stack's last signals must not reach a document half taken apart.
    FUndoStack->disconnect(this);
}

const TInst& TInstDocument::Inst() const
{
    return *FInst;
}

QUndoStack* TInstDocument::UndoStack() const
{
    return FUndoStack.get();
}

bool TInstDocument::Divide(int tripLimit, TProgress* progress, QString* error)
{
    // A seed given for this run, else the program's --seed, else one drawn from the clock.
    std::optional<std::uint64_t> seed = FNextRunSeed;
    if (!seed)
        seed = StartSeed();
    FLastRunSeed = RandomSource().StartRun(seed);
    FNextRunSeed.reset();
    // Exchanges and coefficient steps of the old result refer to a placement about to go.
    FUndoStack->clear();
    FBaseExchanges.clear();
    FBaseRosterChanges.clear();
    QString reason;
    bool ok = RunGuarded([&] { FInst->Execute(tripLimit, progress); }, &reason);
    if (ok && !FInst->Executed()) {
        ok = false;
        reason = QStringLiteral("分班未完成");
    }
    if (!ok) {
        // A run that failed part-way leaves some students placed: the task goes back to a clean
        // "not divided", so that no view shows a half result as a division.
        QString clearError;
        if (!RunGuarded([&] { FInst->TurnToUnexecuted(); }, &clearError))
            reason += QStringLiteral("；") + clearError;
        if (error)
            *error = reason;
        emit UnExecuted();
        NoteChange(true);
        return false;
    }
    emit Executed();
    NoteChange(true);
    return true;
}

void TInstDocument::ClearResult()
{
    if (!FInst->Executed() && !FInst->EVBook().HasPlacement())
        return;
    FUndoStack->clear();
    FBaseExchanges.clear();
    FBaseRosterChanges.clear();
    RunGuarded([&] { FInst->TurnToUnexecuted(); }, nullptr);
    emit UnExecuted();
    NoteChange(true);
}

bool TInstDocument::ExchangeNow(TStudent* s1, TStudent* s2)
{
    bool exchanged = false;
    if (!RunGuarded([&] { exchanged = FInst->已决学生调班Execute(s1, s2); }, nullptr) || !exchanged)
        return false;
    emit Exchanged(s1, s2);
    return true;
}

bool TInstDocument::ExchangeSettled(TStudent* s1, TStudent* s2)
{
    if (!FInst->Executed() || !ExchangeNow(s1, s2))
        return false;
    auto* command = new TExchangeCommand(this, s1, s2);
    command->MarkDone();
    FUndoStack->push(command);
    return true;
}

std::vector<T调班试算> TInstDocument::TryExchanges(TStudent* student, TBan* target, QString* error)
{
    std::vector<T调班试算> trials;
    TBan* own = student ? student->SettledBan() : nullptr;
    const bool ok = RunGuarded([&] { trials = Get已决学生调班试算(*FInst, student, target); }, error);
    // A trial that raised half-way may have moved students too; the views read the lists again.
    if (own && target && own != target && (!ok || !trials.empty()))
        emit BanOrderChanged(own, target);
    return trials;
}

int TInstDocument::LastExchangeIndex() const
{
    for (int i = FUndoStack->index() - 1; i >= 0; --i)
        if (dynamic_cast<const TExchangeCommand*>(FUndoStack->command(i)))
            return i;
    return -1;
}

bool TInstDocument::CanUndoExchange() const
{
    return LastExchangeIndex() >= 0 || LastRosterIndex() >= 0;
}

int TInstDocument::LastRosterIndex() const
{
    for (int i = FUndoStack->index() - 1; i >= 0; --i)
        if (dynamic_cast<const TRosterCommand*>(FUndoStack->command(i)))
            return i;
    return -1;
}

void TInstDocument::SetInstInForce(TInst* inst)
{
    FInst = inst;
    emit Replaced();
    NoteChange(false);
}

void TInstDocument::ReplaceByRosterChange(std::unique_ptr<TInst> changed, std::vector<TRosterChange> changes)
{
    if (!changed)
        return;
    TInst* before = FInst;
    TInst* after = changed.get();
    FReplacements.push_back(std::move(changed));
    auto* command = new TRosterCommand(this, before, after, std::move(changes));
    command->MarkDone();
    FInst = after;
    emit Replaced();
    FUndoStack->push(command);
}

std::vector<TRosterChange> TInstDocument::RosterChanges() const
{
    std::vector<TRosterChange> out = FBaseRosterChanges;
    int exchanges = static_cast<int>(FBaseExchanges.size());
    for (int i = 0; i < FUndoStack->index(); ++i) {
        const QUndoCommand* c = FUndoStack->command(i);
        if (dynamic_cast<const TExchangeCommand*>(c))
            ++exchanges;
        else if (const auto* r = dynamic_cast<const TRosterCommand*>(c))
            for (TRosterChange change : r->Changes()) {
                change.AfterExchanges = exchanges;
                out.push_back(change);
            }
    }
    return out;
}

bool TInstDocument::UndoExchange()
{
    const int at = LastExchangeIndex();
    // A change of the roster after the last exchange is taken back first, with whatever came after
    // it: the task before it had the coefficients of its time.
    if (const int roster = LastRosterIndex(); roster > at) {
        FUndoStack->setIndex(roster);
        return true;
    }
    if (at < 0)
        return false;
    if (at == FUndoStack->index() - 1) {
        FUndoStack->undo();
        return true;
    }
    // Coefficient steps above the exchange move nobody, so the exchange is taken back beneath them
    // and they stay in force, in their order: the stack then holds what a reopened task file holds
    // (its exchanges, the coefficients being part of the task), and undo goes on the same way.
    const auto* exchange = static_cast<const TExchangeCommand*>(FUndoStack->command(at));
    TStudent* s1 = exchange->Student1();
    TStudent* s2 = exchange->Student2();
    std::vector<QUndoCommand*> kept;
    for (int i = 0; i < FUndoStack->index(); ++i) {
        if (i == at)
            continue;
        const QUndoCommand* c = FUndoStack->command(i);
        if (const auto* e = dynamic_cast<const TExchangeCommand*>(c)) {
            auto* copy = new TExchangeCommand(this, e->Student1(), e->Student2());
            copy->MarkDone();
            kept.push_back(copy);
        } else if (const auto* p = dynamic_cast<const TSetPC0ECommand*>(c)) {
            kept.push_back(p->DoneCopy());
        } else if (const auto* r = dynamic_cast<const TRosterCommand*>(c)) {
            kept.push_back(r->DoneCopy());
        }
    }
    if (!ExchangeNow(s1, s2)) {
        qDeleteAll(kept);
        return false;
    }
    FUndoStack->clear();
    for (QUndoCommand* c : kept)
        FUndoStack->push(c);
    // The stack was rebuilt: its clean mark is gone with it.
    NoteChange(true);
    return true;
}

bool TInstDocument::ApplyMexparasPlan(TMSubject* subject, TMextremeKind side, TMexparasPlan& plan,
                                      QString* error)
{
    emit BeforeMexparasChange(subject, side);
    // The side's items refresh the evaluation of a divided task themselves (see TMexparas::ApplyPlan).
    const bool ok = RunGuarded([&] { ApplyPlan(plan); }, error);
    emit AfterMexparasChange(subject, side);
    NoteChange(true);
    return ok;
}

bool TInstDocument::ApplySansPlan(TSansPlan& plan, QString* error)
{
    const bool ok = RunGuarded(
        [&] {
            std::vector<TSan*> created;
            FInst->Sans().ApplyPlan(plan, created);
            plan.DoAfterApply(created);
        },
        error);
    emit SansChanged();
    NoteChange(true);
    return ok;
}

TPC0EValues PC0EValuesOfBook(const TPC0EBook& book)
{
    TPC0EValues v;
    v.Maverage = book.Maverage;
    v.MextremeH = book.MextremeHLSides[meH];
    v.MextremeL = book.MextremeHLSides[meL];
    v.DivisionItem = book.DivisionItem;
    v.San = book.San;
    return v;
}

TPC0EValues TInstDocument::PC0E() const
{
    return PC0EValuesOfBook(FInst->PC0EBook());
}

void TInstDocument::SetPC0E(const TPC0EValues& values)
{
    const TPC0EValues before = PC0E();
    const double wishMeetBefore = FInst->PC0EBook().WishMeet;
    if (before == values && wishMeetBefore == 1.0)
        return;
    FUndoStack->push(new TSetPC0ECommand(this, before, wishMeetBefore, values));
}

void TInstDocument::ApplyPC0E(const TPC0EValues& v, double wishMeet)
{
    FInst->PC0EBook().SetValues(wishMeet, v.Maverage, v.MextremeH, v.MextremeL, v.DivisionItem, v.San, true);
    // The book rescored everything at its next calculation; a divided task shows the new figure now.
    if (FInst->EVBook().HasPlacement())
        RunGuarded([&] { FInst->EVBook().CalcEvaluation(); }, nullptr);
    emit PC0EChanged();
}

bool TInstDocument::IsModified() const
{
    return FChangedOutsideStack || !FUndoStack->isClean();
}

void TInstDocument::NoteChange(bool outsideStack)
{
    if (outsideStack)
        FChangedOutsideStack = true;
    const bool modified = IsModified();
    if (modified != FLastModified) {
        FLastModified = modified;
        UpdateFileLock();
        emit ModifiedChanged(modified);
    }
    // A step back to the clean state is a change of the task all the same.
    emit Changed();
}

void TInstDocument::MarkSaved()
{
    FChangedOutsideStack = false;
    FUndoStack->setClean();
    const bool modified = IsModified();
    UpdateFileLock();
    if (modified != FLastModified) {
        FLastModified = modified;
        emit ModifiedChanged(modified);
    }
}

void TInstDocument::SetFilePath(const QString& path)
{
    FFilePath = path;
    UpdateFileLock();
}

bool TInstDocument::HoldsFileLock() const
{
    return FFileLock && FFileLock->IsLocked();
}

bool TInstDocument::FileLockedElsewhere() const
{
    return FFileLock && FFileLock->HeldElsewhere();
}

void TInstDocument::UpdateFileLock()
{
    const bool wanted = IsModified() && !FFilePath.isEmpty();
    if (FFileLock && (!wanted || !SameFile(FFileLock->TaskFile(), FFilePath))) {
        FFileLock.reset();
        FFileLockProblem.clear();
    }
    if (!wanted || HoldsFileLock())
        return;
    if (!FFileLock)
        FFileLock = std::make_unique<TTaskFileLock>(FFilePath);
    // Not waited for: a change of the task never waits. The save takes it (or says who has it).
    if (!FFileLock->TryLock(0, &FFileLockProblem))
        return;
    FFileLockProblem.clear();
}

bool TInstDocument::LockFileForSave(const QString& path, int waitMs, std::unique_ptr<TTaskFileLock>& held,
                                    QString* error) const
{
    if (HoldsFileLock() && SameFile(FFileLock->TaskFile(), path))
        return true;
    auto lock = std::make_unique<TTaskFileLock>(path);
    if (!lock->TryLock(waitMs, error))
        return false;
    held = std::move(lock);
    return true;
}

void TInstDocument::MarkChanged()
{
    NoteChange(true);
}

std::vector<std::pair<int, int>> TInstDocument::HandExchanges() const
{
    std::vector<std::pair<int, int>> exchanges = FBaseExchanges;
    for (int i = 0; i < FUndoStack->index(); ++i)
        if (const auto* c = dynamic_cast<const TExchangeCommand*>(FUndoStack->command(i)))
            exchanges.push_back(c->SN1s());
    return exchanges;
}

bool TInstDocument::RestoreHistory(const std::vector<std::pair<int, int>>& exchanges,
                                   std::optional<TRandomSource::TRunSeed> seed,
                                   const std::vector<TRosterChange>& rosterChanges)
{
    const std::size_t base =
        rosterChanges.empty()
            ? 0
            : std::min(exchanges.size(), static_cast<std::size_t>(rosterChanges.back().AfterExchanges));
    const std::vector<std::pair<int, int>> undoable(exchanges.begin() + static_cast<std::ptrdiff_t>(base),
                                                    exchanges.end());
    if (!RestoreHistory(undoable, seed))
        return false;
    FBaseExchanges.assign(exchanges.begin(), exchanges.begin() + static_cast<std::ptrdiff_t>(base));
    FBaseRosterChanges = rosterChanges;
    return true;
}

bool TInstDocument::RestoreHistory(const std::vector<std::pair<int, int>>& exchanges,
                                   std::optional<TRandomSource::TRunSeed> seed)
{
    FBaseExchanges.clear();
    FBaseRosterChanges.clear();
    std::vector<std::pair<TStudent*, TStudent*>> pairs;
    pairs.reserve(exchanges.size());
    for (const auto& [sn1, sn2] : exchanges) {
        TStudent* s1 = nullptr;
        TStudent* s2 = nullptr;
        if (sn1 == sn2 || !FInst->Students().FindBySN1(sn1, s1) || !FInst->Students().FindBySN1(sn2, s2))
            return false;
        pairs.emplace_back(s1, s2);
    }
    FLastRunSeed = seed;
    FUndoStack->clear();
    for (const auto& [s1, s2] : pairs) {
        auto* command = new TExchangeCommand(this, s1, s2);
        command->MarkDone();
        FUndoStack->push(command);
    }
    MarkSaved();
    return true;
}
