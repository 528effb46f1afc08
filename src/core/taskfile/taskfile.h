#pragma once

#include "core/common/randomsource.h"
#include "core/division/rowsource.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TInst;

// A task file (".zebtask") holds one whole task, so that a division can be saved, reopened the
// next day and recovered after a crash. It is CBOR: a map with the format number and the
// version of the program that wrote it, then the task.
//
// The newest format number this program reads and writes; a file with a greater one is refused
// with a message naming both versions. Format 2 adds serial numbers that skip (students who
// left) and the changes of the roster after the division; a task that has neither is written as
// format 1, which older programs read.
inline constexpr int kTaskFileFormat = 2;
inline constexpr int kTaskFileFormatPlain = 1;
inline constexpr char kTaskFileSuffix[] = ".zebtask";

// One change of a divided task's roster or of a student's record, kept so that the published
// result can be explained: what was done, to whom, and the evaluation before and after.
struct TRosterChange
{
    enum class TKind {
        Add,      // a student came: ToBan
        Remove,   // a student left: FromBan
        Edit,     // a record was corrected: Detail names the columns, old → new
        Move,     // a student moved to restore the class sizes: FromBan → ToBan
        Exchange, // two students exchanged to repair the balance: FromBan ↔ ToBan with the partner
    };
    TKind Kind = TKind::Add;
    // How many hand exchanges were made before this change, so that the two lists interleave.
    int AfterExchanges = 0;
    int SN1 = 0;
    QString Name;
    QString FromBan;
    QString ToBan;
    int PartnerSN1 = 0;
    QString PartnerName;
    QString Detail;
    double EvaluationBefore = 0;
    double EvaluationAfter = 0;

    // "插班", "转出", "修改", "调整", "调换": the word that begins its line.
    QString KindText() const;
    // One sentence without the kind, for example "第1001号张三 进入3班；评价 -12.3456→-12.4000".
    QString Text() const;
    friend bool operator==(const TRosterChange&, const TRosterChange&) = default;
};

// What a task file holds beside the task itself.
struct TTaskFileExtras
{
    // The changes of the roster and of records since the last division, oldest first.
    std::vector<TRosterChange> RosterChanges;
    // The hand exchanges made since the last division, oldest first, as (SN1 of the student
    // moved, SN1 of his partner); the desktop program rebuilds its undo history from them.
    std::vector<std::pair<int, int>> HandExchanges;
    // The seed of the last division; none for a task not divided.
    std::optional<TRandomSource::TRunSeed> RunSeed;
    // The code of the user the task is registered to (the task's own ID is TInst::ID()).
    QString UserCode;
    // The warnings about the input that the task was built with (TTaskBuildResult::Warnings), so
    // that a report written from the reopened task says what the first one said.
    QStringList InputWarnings;
    // Filled on reading: the format number and program version that wrote the file.
    int WriterFormat = 0;
    QString WriterVersion;
};

// The program version recorded as the writer of the files this process saves, and named when a
// file from a newer format is refused. The core does not know it: the executables set it at start
// (ZEB_VERSION); empty until then.
void SetTaskFileProgramVersion(const QString& version);

// The task and its extras as the bytes of a task file.
QByteArray EncodeTaskFile(const TInst& inst, const TTaskFileExtras& extras);
// A new task from the bytes of a task file; null with *error (Chinese, the reason) when the bytes
// are not a whole, sound task file of a format this program reads. Nothing is trusted: counts,
// lengths, nesting and references are checked against limits before anything is allocated.
std::unique_ptr<TInst> DecodeTaskFile(QByteArrayView bytes, TTaskFileExtras* extras, QString* error);

// Writes the file through QSaveFile: on any failure the file that was there stays whole and
// *error names the file and the reason.
bool SaveTaskFile(const QString& path, const TInst& inst, const TTaskFileExtras& extras, QString* error);
// Reads a task file; null with *error naming the file and the reason.
std::unique_ptr<TInst> LoadTaskFile(const QString& path, TTaskFileExtras* extras, QString* error);

// A divided task made again with another roster: every setting, subject, segment and class of the
// old task, the students of Rows (task order, SN1s rising) with their dispersion groups, and each
// student placed as Bans says. The evaluation is calculated from that placement; the run's record
// stays the old one's.
struct TRosterRebuild
{
    TStudentRows Rows;     // marks of composite subjects are ignored (computed again)
    std::vector<int> SN1s; // per row, rising
    std::vector<int> Bans; // per row: the class index, -1 to leave the student unplaced
    // The groups as (same-sound?, row indexes); members that are not rows are not allowed.
    std::vector<std::pair<bool, std::vector<int>>> Groups;
};
// Null with *error when the rows do not make a task (a mark that is not a number, a class that is
// not the task's); the caller checks the records first, so that marks a fault.
std::unique_ptr<TInst> RebuildTaskWithRoster(const TInst& inst, const TRosterRebuild& roster, QString* error);
