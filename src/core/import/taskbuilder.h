#pragma once

#include "division/ckbook.h"
#include "division/enums.h"
#include "division/inst.h"
#include "division/userprefs.h"
#include "sheetio/workbook.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TFNMRuleBook;
class TProgress;
class T字音Manager;

// Everything the new-task wizard does that is not drawing, for the wizard and for `zeb divide`:
// map the worksheet's titles by the rule book, run the column checks, build the fields, import
// the rows, run the table check, then create the task (total subject, students, segments of the
// total, given and same-sound dispersion groups). Registration on the server is the caller's.
// A sheet of more than kMaxNOSOfInst students is refused once its rows are read, before the
// readings, groups and segments are built.
struct TTaskBuildRequest
{
    sheetio::Sheet Sheet;                           // row 0 holds the titles
    QString SourceFileName;                         // path of the workbook, for the automatic brief
    QStringList ClassNames;                         // at least two; checked like the class-name dialog does
    QMap<QString, TStudentFieldKind> KindOverrides; // by column title, before the rule book
    std::optional<TPVStyle> PVStyleZK;              // default pvs计数
    std::optional<TPBStyle> PBStyle;                // default: the check book's
    std::optional<bool> XingmingYinEnabled;         // default: the user's preference
    QList<QList<int>> Groups;                       // dispersion groups as lists of 序号 (SN1)
    QString Brief;                                  // empty: the automatic brief
    QString InputDigest;                            // sheetio::Workbook::SourceSha256; kept with the task
    // Gives the names their default readings when the same-sound check is on; null: the
    // process-wide The字音Manager() (loaded from the database on first use).
    const T字音Manager* Readings = nullptr;
    // Told each step (import of the rows, readings, record check, students, segments, groups);
    // null: no report.
    TProgress* Progress = nullptr;
};

struct TTaskBuildResult
{
    std::unique_ptr<TInst> Inst; // null when a check failed
    // The message of a failed column, class-name, size or group check; when the titles lack a
    // 姓名 column it goes on to name the row that looks like the title row (TitleRowHint).
    QString Error;
    QStringList Findings; // the "第n条:…" lines of a failed table check
    // Warnings about the input that did not stop the build, each one Chinese sentence, in this
    // order: rows after an empty row not imported (RowsLeftOutWarning; also given with a failed
    // build), more classes than students (ClassCountWarning), marks outside the usual range by
    // the user's mark-warning setting (MarkRangeWarnings). Callers show them; `zeb divide
    // --strict` refuses the input when any is present.
    QStringList Warnings;
};

TTaskBuildResult BuildTask(const TTaskBuildRequest& request, const TCKBook& ckBook, const TUserPrefs& prefs,
                           const TFNMRuleBook& rules);

// The same build over a task the caller has made (the task manager's new task, whose check book
// and preferences it already holds) with its classes set: the request's ClassNames are not used,
// the task's classes are checked instead, and result.Inst stays null. With inst null, a new task
// is made as BuildTask does. False on any failure (result says why); the task may then hold part
// of the build, and the caller discards it.
bool BuildTaskInto(TInst* inst, const TTaskBuildRequest& request, const TCKBook& ckBook,
                   const TUserPrefs& prefs, const TFNMRuleBook& rules, TTaskBuildResult& result);
