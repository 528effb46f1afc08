#pragma once

#include "core/common/randomsource.h"
#include "core/division/enums.h"
#include "core/results/handadjustpreview.h"
#include "core/taskfile/taskfile.h"

#include <QObject>
#include <QUndoStack>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TInst;
class TPC0EBook;
class TMSubject;
class TMexparasPlan;
class TSansPlan;
class TStudent;
class TBan;
class TProgress;

// The signals carry these by pointer; queued connections and signal spies need them known.
Q_DECLARE_OPAQUE_POINTER(TStudent*)
Q_DECLARE_METATYPE(TStudent*)
Q_DECLARE_OPAQUE_POINTER(TBan*)
Q_DECLARE_METATYPE(TBan*)
Q_DECLARE_OPAQUE_POINTER(TMSubject*)
Q_DECLARE_METATYPE(TMSubject*)
Q_DECLARE_METATYPE(TMextremeKind)

// The five values of the refine dialog, in its row order.
struct TPC0EValues
{
    double Maverage = 1.0;
    double MextremeH = 1.0;
    double MextremeL = 1.0;
    double DivisionItem = 1.0;
    double San = 1.0;
    friend bool operator==(const TPC0EValues&, const TPC0EValues&) = default;
};

// The five values as a task's coefficient book holds them.
TPC0EValues PC0EValuesOfBook(const TPC0EBook& book);

// One open task as the desktop program sees it: the only way the interface changes the task, and the
// announcer of every change. Views read the task through Inst() (const) and listen to the signals;
// dialogs edit copies and hand the result to one of the functions below.
//
// The task itself belongs to the task manager; the document refers to it and lives as long as its tab.
// Hand exchanges and plan/coefficient changes are pushed on UndoStack(); a division or a cleared result
// empties it (the exchanges it holds refer to a placement that no longer exists).
class TTaskFileLock;

class TInstDocument : public QObject
{
    Q_OBJECT

public:
    explicit TInstDocument(TInst* inst, QObject* parent = nullptr);
    ~TInstDocument() override;

    // The task, to read; anything that changes it, trial exchanges included, goes through the
    // functions below. The previews of the segment and group dialogs plan over it (TMexparasPlan,
    // TSansPlan and the schemes take a const task).
    const TInst& Inst() const;

    QUndoStack* UndoStack() const;

    // Runs the division (the caller has made the checks, asked its questions and shows the progress
    // window). On failure (an error of the core, or a run that ends without placing everyone) the
    // placements of the run are cleared and the task is left not divided; *error receives the core's
    // reason. Emits Executed() on success, UnExecuted() on failure; either way the undo stack is emptied.
    // No exception leaves this function.
    bool Divide(int tripLimit, TProgress* progress, QString* error = nullptr);
    // The seed of the next division: a given one repeats a run, none draws one from the clock (the
    // default, taken again after every run).
    void SetNextRunSeed(std::optional<std::uint64_t> seed) { FNextRunSeed = seed; }
    // The seed the last division ran with (for the export's record); none before the first.
    std::optional<TRandomSource::TRunSeed> LastRunSeed() const { return FLastRunSeed; }
    // Clears the division result and empties the undo stack; emits UnExecuted(). Nothing at all when
    // the task holds no result.
    void ClearResult();
    // Exchanges two settled students of different classes by hand; false (and nothing changed) when the
    // core refuses. Undoable; emits Exchanged().
    bool ExchangeSettled(TStudent* s1, TStudent* s2);
    // The partners for moving the student into the target class, best first, each with what the
    // exchange would change (Get已决学生调班试算). Every class keeps its students and the evaluation
    // stays as it was, but the tried students now stand at the end of their class lists: when any
    // exchange was tried, BanOrderChanged() names the student's class and the target. Empty (nothing
    // emitted) when there is nothing to try; *error receives the core's reason when it raised.
    std::vector<T调班试算> TryExchanges(TStudent* student, TBan* target, QString* error = nullptr);
    // Whether a hand exchange is in force on the undo stack (also beneath coefficient changes made
    // after it), or a change of the roster, which UndoExchange() takes back.
    bool CanUndoExchange() const;
    // Takes back the last hand exchange in force (emits Exchanged() for the two again); coefficient
    // changes made after it stay in force, as they do in a task reopened from its file. When a change
    // of the roster came after the last exchange, that change is taken back instead (emits Replaced()),
    // and with it the coefficient changes made after it. False, nothing done, when there is neither.
    bool UndoExchange();

    // Puts a changed task (students added, removed or corrected: RosterChange's outcome) in the place
    // of the current one, with what was done. Undoable: undo puts the task before back. Emits
    // Replaced(): every student and class reference taken from the old task is stale then.
    void ReplaceByRosterChange(std::unique_ptr<TInst> changed, std::vector<TRosterChange> changes);
    // The changes of the roster in force, oldest first: those read with the task file, then those on
    // the undo stack below its index, each with the number of hand exchanges before it.
    std::vector<TRosterChange> RosterChanges() const;
    // The task the document was made with, which its owner (the task manager) holds; the tasks that
    // replaced it are the document's own and live as long as it does.
    TInst* OriginalInst() const { return FOriginalInst; }

    // Applies a segment plan of one subject and side, announced by BeforeMexparasChange and
    // AfterMexparasChange (both also when the core fails: false, *error the core's reason). On a divided
    // task the evaluation follows at once. Not undoable: the plan owns the descriptions it applied.
    bool ApplyMexparasPlan(TMSubject* subject, TMextremeKind side, TMexparasPlan& plan,
                           QString* error = nullptr);
    // Applies a dispersion-group plan; emits SansChanged() (also on failure, as above). Not undoable.
    bool ApplySansPlan(TSansPlan& plan, QString* error = nullptr);
    // Sets the priority coefficients (the wish coefficient becomes 1.0); a divided task's evaluation
    // is recalculated with them. Undoable; emits PC0EChanged() on do, undo and redo. Equal values push
    // nothing.
    void SetPC0E(const TPC0EValues& values);
    TPC0EValues PC0E() const;

    // Unsaved changes: the undo stack away from its clean state, or a change that emptied it or is
    // not on it (a division, a cleared result, a plan). A new document starts changed (its task was
    // never saved); MarkSaved() after writing the task file, MarkChanged() for a task restored from
    // an autosave or re-registered on opening.
    bool IsModified() const;
    void MarkSaved();
    void MarkChanged();
    // The task file the task was opened from or last saved to; empty for a task never saved.
    const QString& FilePath() const { return FFilePath; }
    void SetFilePath(const QString& path);
    // While the task has unsaved changes, its task file is locked (TTaskFileLock), so that no other
    // program (zeb swap, another copy) changes the file under it; the lock goes when the task is
    // saved or closed. Whether it is held, and why not when it could not be had.
    bool HoldsFileLock() const;
    const QString& FileLockProblem() const { return FFileLockProblem; }
    // Whether the lock could not be had because another program holds it.
    bool FileLockedElsewhere() const;
    // Makes sure nobody else holds the lock of the file about to be written: true at once when the
    // document holds it, else after taking it into *held (waiting up to waitMs for another
    // holder), which the caller keeps until the file is written. False with *error naming the
    // holder.
    bool LockFileForSave(const QString& path, int waitMs, std::unique_ptr<TTaskFileLock>& held,
                         QString* error) const;
    // The user the task is registered to (the task file keeps it with the task's ID).
    const QString& OwnerUserCode() const { return FOwnerUserCode; }
    void SetOwnerUserCode(const QString& code) { FOwnerUserCode = code; }

    // The hand exchanges in force, oldest first, as (SN1, SN1): the undo stack's exchanges below
    // its index (coefficient steps between them are part of the task itself).
    std::vector<std::pair<int, int>> HandExchanges() const;
    // After opening a task file: the saved placement already holds these exchanges, so they are
    // pushed as done, without running them, and "撤销调班" takes them back one by one. The seed
    // becomes LastRunSeed(). False (nothing pushed) when a pair names no student of the task or
    // a student twice. Leaves the document saved.
    bool RestoreHistory(const std::vector<std::pair<int, int>>& exchanges,
                        std::optional<TRandomSource::TRunSeed> seed);
    // The same for a file that also lists changes of the roster: those and the exchanges before the
    // last of them are kept as history that cannot be undone (the task before them is not in the
    // file); the exchanges after it are pushed as above.
    bool RestoreHistory(const std::vector<std::pair<int, int>>& exchanges,
                        std::optional<TRandomSource::TRunSeed> seed,
                        const std::vector<TRosterChange>& rosterChanges);

signals:
    void UnExecuted();
    void Executed();
    void BeforeMexparasChange(TMSubject* subject, TMextremeKind side);
    void AfterMexparasChange(TMSubject* subject, TMextremeKind side);
    void Exchanged(TStudent* student1, TStudent* student2);
    // The students of these classes are the same, in another order (trial exchanges).
    void BanOrderChanged(TBan* ban1, TBan* ban2);
    void SansChanged();
    void PC0EChanged();
    // The task was replaced by another (a change of the roster, or its undo): views made for the old
    // one must be made again.
    void Replaced();
    // IsModified() turned.
    void ModifiedChanged(bool modified);
    // Anything of the task changed (after the change-specific signal): a division, a cleared
    // result, an exchange or its undo, a plan or coefficients. The autosave listens to it.
    void Changed();

private:
    friend class TExchangeCommand;
    friend class TSetPC0ECommand;
    friend class TRosterCommand;
    void SetInstInForce(TInst* inst);
    bool ExchangeNow(TStudent* s1, TStudent* s2);
    // Position on the undo stack of the last exchange in force; -1 when none.
    int LastExchangeIndex() const;
    // Position on the undo stack of the last change of the roster in force; -1 when none.
    int LastRosterIndex() const;
    void ApplyPC0E(const TPC0EValues& values, double wishMeet);
    // Sets the flag of changes outside the undo stack and announces a change.
    void NoteChange(bool outsideStack);
    // Holds the file lock exactly while there are unsaved changes of a task with a file.
    void UpdateFileLock();

    TInst* FInst;
    std::unique_ptr<QUndoStack> FUndoStack;
    std::optional<std::uint64_t> FNextRunSeed;
    std::optional<TRandomSource::TRunSeed> FLastRunSeed;
    bool FChangedOutsideStack = true;
    bool FLastModified = true;
    QString FFilePath;
    QString FOwnerUserCode;
    TInst* FOriginalInst;
    std::vector<std::unique_ptr<TInst>> FReplacements;
    std::vector<std::pair<int, int>> FBaseExchanges;
    std::vector<TRosterChange> FBaseRosterChanges;
    std::unique_ptr<TTaskFileLock> FFileLock;
    QString FFileLockProblem;
};
