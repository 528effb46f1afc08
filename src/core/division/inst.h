#pragma once

#include "core/division/ban.h"
#include "core/division/ckbook.h"
#include "core/division/enums.h"
#include "core/division/note.h"
#include "core/division/polish.h"
#include "core/division/student.h"
#include "core/division/studentfield.h"
#include "core/division/userprefs.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class TMSubjects;
class TMSubject;
class TDSubjects;
class TSans;
class TEVBook;
class TProgress;
class TSwitch2GroupList;
class TStudentRowSource;

// The largest grade a task may hold. The division's pair list holds n(n-1)/2 records of 16
// bytes for n free students: 3.2 GB at 20,000, 7.2 GB at 30,000. Building and sorting it also
// grows with n^2 log n, so a larger grade would run for hours or end without memory.
inline constexpr int kMaxNOSOfInst = 20000;
static_assert(16LL * kMaxNOSOfInst * (kMaxNOSOfInst - 1) / 2 < (4LL << 30),
              "the pair list of the largest grade must stay below 4 GiB");

// The most classes a task is made with from the desktop program's menus and dialogs (as
// `zeb divide --classes` and task files allow).
inline constexpr int kMaxBansOfInst = 1000;

// Refuses a grade above kMaxNOSOfInst with a message that gives the limit and the count.
bool CheckNOSWithinLimit(long long nos, QString* message);

// One class-division task: the grade's students, the classes, the subjects, groups and notes,
// and the books that score a placement. The task owns all of them; cross references between
// them are plain, non-owning pointers.
class TInst
{
public:
    // A new task: no classes, no students. The check book and the user's preferences are the
    // ones in force when the task is created (the signed-in user's, or the built-in defaults).
    TInst(const TCKBook& ckBook = TCKBook::Defaults(), const TUserPrefs& prefs = TUserPrefs());
    ~TInst();
    TInst(const TInst&) = delete;
    TInst& operator=(const TInst&) = delete;

    const QString& ID() const { return FID; }
    void SetID(const QString& id) { FID = id; }
    const QString& TaskBrief() const { return FTaskBrief; }
    void SetTaskBrief(const QString& brief) { FTaskBrief = brief; }
    int TrackCount() const { return FTrackCount; }
    TPBStyle PBStyle() const { return FPBStyle; }
    void SetPBStyle(TPBStyle style) { FPBStyle = style; }
    TPVStyle PVStyleZK() const { return FPVStyleZK; }
    void SetPVStyleZK(TPVStyle style) { FPVStyleZK = style; }
    bool XingmingYinEnabled() const { return FXingmingYinEnabled; }
    void SetXingmingYinEnabled(bool on) { FXingmingYinEnabled = on; }
    int ExecutedTimes() const { return FExecutedTimes; }
    // SHA-256 (lowercase hex) of the bytes the students were imported from; empty when unknown.
    const QString& InputDigest() const { return FInputDigest; }
    void SetInputDigest(const QString& digest) { FInputDigest = digest; }
    // The warnings about the input the task was built with (one Chinese sentence each), for the
    // views; a task file keeps them among its extras.
    const QStringList& InputWarnings() const { return FInputWarnings; }
    void SetInputWarnings(const QStringList& warnings) { FInputWarnings = warnings; }

    TBans& Bans() { return FBans; }
    const TBans& Bans() const { return FBans; }
    TMSubjects& MSubjects() { return *FMSubjects; }
    const TMSubjects& MSubjects() const { return *FMSubjects; }
    TDSubjects& DSubjects() { return *FDSubjects; }
    const TDSubjects& DSubjects() const { return *FDSubjects; }
    TSans& Sans() { return *FSans; }
    const TSans& Sans() const { return *FSans; }
    TNotes& Notes() { return FNotes; }
    const TNotes& Notes() const { return FNotes; }
    TStudentFieldInfos& StudentFieldInfos() { return FStudentFieldInfos; }
    const TStudentFieldInfos& StudentFieldInfos() const { return FStudentFieldInfos; }
    TStudents& Students() { return FStudents; }
    const TStudents& Students() const { return FStudents; }
    TPC0EBook& PC0EBook() { return FPC0EBook; }
    const TPC0EBook& PC0EBook() const { return FPC0EBook; }
    TEVBook& EVBook() { return *FEVBook; }
    const TEVBook& EVBook() const { return *FEVBook; }
    const TCKBook& CKBook() const { return FCKBook; }
    const TUserPrefs& Prefs() const { return FPrefs; }

    double IdealBNOS() const { return FIdealBNOS; }
    int NOSForced() const { return FNOSForced; }
    int NOSWish() const { return FNOSWish; }
    bool Executed() const { return FExecuted; }

    TStudentFieldInfo* _总分FieldInfo = nullptr;
    // The total subject (总分) whose segments the division balances first; null when the task has none.
    // It is one of MSubjects(); removing that subject clears it.
    TMSubject* neoZKMSubject() const { return FNeoZKMSubject; }
    void SetNeoZKMSubject(TMSubject* subject) { FNeoZKMSubject = subject; }

    // Replaces the classes by one class per name and reshapes the evaluation items.
    void SetBans(const QStringList& banNames);
    // Creates the students from the rows and sets up everything that depends on them.
    void NewStudents(TStudentRowSource& rows);
    void InsertSField(int index, TStudentFieldKind kind, TStudentFieldLink linkedObject = {});
    void AddSField(TStudentFieldKind kind, TStudentFieldLink linkedObject = {});

    // Division run.
    int CalcNOSAtLowestToExecuteFenban() const { return 0; }
    // Refuses, through the message sink ("提示", one finding per line), a task that a run
    // cannot divide soundly: too few students or more than kMaxNOSOfInst, no classes, a preset
    // student without a valid preset class, a check value or priority coefficient that is not
    // greater than 0, an OTCK that is not greater than 0.
    bool CheckBeforeExecuteFenban() const;
    // Places every student; 轮回上限 <= 0 means no trip limit. Errors propagate. When the progress
    // asks to stop (TProgress::StopRequested), the exchange trips end at the next report and the
    // task is divided as far as they came (LastRunStopped).
    void Execute(int 轮回上限, TProgress* progress = nullptr);
    void DoForcedStudents();
    void DoNotForcedStudents初排(TStudentList& notForced, TProgress* progress);
    void DoOptimalizeSwitch2Unlimitedly(TStudentList& notForced, int 轮回上限, TProgress* progress);
    void TryOptimalizeSwitch2Trip(TSwitch2GroupList& groups, long long toTryCount, int& exchangeCount,
                                  TProgress* progress);
    // The number of trips the last run made (for reports and tests).
    int LastTripCount() const { return FLastTripCount; }
    const std::vector<long long>& LastTripSizes() const { return FLastTripSizes; }
    // Whether the last run ended its exchange trips early at the user's request; the trip cut short
    // counts in LastTripCount with its planned size.
    bool LastRunStopped() const { return FLastRunStopped; }
    // For a task read back from a task file: the run's state as it was saved. Placements and the
    // book's figures are restored by the caller.
    void RestoreRunState(bool executed, int executedTimes, int lastTripCount,
                         std::vector<long long> lastTripSizes, bool lastRunStopped,
                         const TPolishOutcome& lastPolish = {})
    {
        FLastPolish = lastPolish;
        FExecuted = executed;
        FExecutedTimes = executedTimes;
        FLastTripCount = lastTripCount;
        FLastTripSizes = std::move(lastTripSizes);
        FLastRunStopped = lastRunStopped;
    }
    // The polishing phase of the last run (see PolishPlacement); Ran is false when it did not start.
    const TPolishOutcome& LastPolish() const { return FLastPolish; }

    // Back to not divided: the book resets, every class empties, every student is unplaced.
    void TurnToUnexecuted();
    void 清除录取结果();

    // Hand adjustment of a divided task. The suggestions are empty when the target is the
    // student's own class (or either is missing); the exchange is refused, returning false and
    // changing nothing, unless the two are different placed students of different classes.
    std::vector<TStudent*> Get已决学生调班回调建议名单(TStudent* 待调学生, TBan* 目标班级);
    void 已决学生调班Test(TSwitch2GroupList& groups, std::vector<double>& evaluations);
    bool 已决学生调班Execute(TStudent* 待调学生, TStudent* 回调学生);

    // Bumped whenever subjects, segments, division items or groups change, so that cached
    // visit lists of the students are rebuilt.
    quint64 StructureVersion() const { return FStructureVersion; }
    void StructureChanged() { ++FStructureVersion; }

private:
    TMSubject* FNeoZKMSubject = nullptr;
    QString FID;
    QString FTaskBrief;
    QString FInputDigest;
    QStringList FInputWarnings;
    int FTrackCount = 0;
    TPBStyle FPBStyle;
    TPVStyle FPVStyleZK = pvs计数;
    bool FXingmingYinEnabled;
    int FExecutedTimes = 0;
    // Counters read while the books below are constructed: declared, and so initialised, first.
    double FIdealBNOS = 0;
    int FNOSForced = 0;
    int FNOSWish = 0;
    bool FExecuted = false;
    quint64 FStructureVersion = 0;
    TCKBook FCKBook;
    TUserPrefs FPrefs;
    TPC0EBook FPC0EBook;
    std::unique_ptr<TEVBook> FEVBook;
    std::unique_ptr<TMSubjects> FMSubjects;
    std::unique_ptr<TDSubjects> FDSubjects;
    std::unique_ptr<TSans> FSans;
    TNotes FNotes;
    TStudents FStudents;
    TBans FBans;
    TStudentFieldInfos FStudentFieldInfos;
    int FLastTripCount = 0;
    std::vector<long long> FLastTripSizes;
    bool FLastRunStopped = false;
    TPolishOutcome FLastPolish;
};
