#pragma once

#include "core/division/ckbook.h"
#include "core/division/enums.h"
#include "core/division/inst.h"
#include "core/division/userprefs.h"
#include "core/pronunciation/xingmingmarkwarningsetting.h"
#include "core/import/importcolumns.h"
#include "sheetio/workbook.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TFNMRuleBook;
class TProgress;
class TXMTable;
class T字音Manager;
struct TSheetData;

// Everything the new-task wizard does that is not drawing, for the wizard and for `zeb divide`.
// The wizard runs it in two steps with the user's corrections in between: ImportTaskRows
// ("导入数据") fills the student table, the grid edits it (RefreshRowXingmingYin after a name
// changed), CreateTaskFromTable ("创建分班任务") makes the task from it; "清空数据" is
// ClearImportedTask. BuildTask runs the same steps in one go for `zeb divide`: map the
// worksheet's titles by the rule book, run the column checks, import, create.
// Registration on the server is the caller's.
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
    // Gives the names their default readings (whether or not the same-sound check is on, as the
    // wizard does); null: the process-wide The字音Manager() (loaded from the database on first use).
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
    // build), cells the workbook gave no value for (CellIssueWarnings: formulas saved without
    // their result, unreadable cells), mark columns without any number (EmptyMarkColumnWarnings),
    // more classes than students (ClassCountWarning), marks outside the usual range by the
    // user's mark-warning setting (MarkRangeWarnings). Callers show them; `zeb divide --strict`
    // refuses the input when any is present.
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

// Import phase ("导入数据"), after the column checks passed: builds the task's student fields from
// the columns, maps and imports the sheet's rows into table (the table of inst), refuses more
// than kMaxNOSOfInst rows and a sheet without any, prepares every row's readings (default reading
// into the 读音 cell; with candidates, each row's candidate readings under its 序号) whether or
// not the same-sound check is on, and computes the statistics after import. An earlier import
// into inst and table is cleared first (ClearImportedTask). The columns are checked again, so
// that unchecked ones cannot give the task two fields of one name, and so is the sheet's size
// (CheckImportSize), and so is every imported cell's length (CheckCellTextLengths: the result
// workbook must hold it). The table's mark-warning setting is the caller's.
// sourceName is the workbook's path or file name, for messages.
// On failure error says what failed, naming the file: "导入“grade.xls”失败：…" (the cells are
// only copied as text here: a bad mark or class is not a failure of the import but a finding of
// the table check). inst and table are then as ClearImportedTask leaves them. warnings gets
// RowsLeftOutWarning when rows after an empty row were left out, also when the import failed, and
// after a successful import CellIssueWarnings and EmptyMarkColumnWarnings.
bool ImportTaskRows(TInst& inst, TXMTable& table, const TSheetData& sheetData,
                    const QList<TImportColumn>& columns, const QString& sourceName,
                    const T字音Manager& readings, QHash<int, QStringList>* candidates, TProgress* progress,
                    QString* error, QStringList* warnings);

// "清空数据": empties candidates, closes the table (rows, fields, statistics, map) and clears the
// task's student fields (and its total field and subject), notes, division subjects and mark
// subjects. The table's mark-warning setting stays.
void ClearImportedTask(TInst& inst, TXMTable& table, QHash<int, QStringList>* candidates);

// After the user edited a row's 姓名: recomputes that row's candidate readings (when candidates is
// given) and sets its 读音 to the new name's default reading.
void RefreshRowXingmingYin(TXMTable& table, int row, const T字音Manager& readings,
                           QHash<int, QStringList>* candidates);

// When the sheet had no 预设标识 column, the import binds every row with a 预设班级 to it (限定).
// The user may since have cleared or added classes in the grid: this sets each row's marker from
// its class by the same rule again (class given: 限定; none: no marker, as the import leaves a row
// without a class). Does nothing when the sheet had its own marker column (the user corrects that
// one) or the table is closed.
void SyncBWKWithWantBan(TXMTable& table);

// Create phase ("创建分班任务") over the (possibly edited) table of inst, the task's classes being
// set and no students made yet: SyncBWKWithWantBan, the cell lengths (CheckCellTextLengths, for
// cells edited since the import), the class names (as the class-name dialog
// checks them), the table check (result.Findings on failure), the class-count warning and the
// mark-range warnings (appended to result.Warnings), the given dispersion groups (lists of 序号;
// checked before anything is made), the total subject (prefs.AutoZK), the students, the total's
// segments (prefs.AutoGenHMexparas / AutoGenLMexparas), the groups, and the same-sound groups when
// inst.XingmingYinEnabled(). No registration. A failed check (result.Error or result.Findings)
// leaves the task as it was, so the user can correct the grid and try again; a failure after the
// checks (an internal error, result.Error) may leave part of the task made, and the caller
// discards it.
bool CreateTaskFromTable(TInst& inst, TXMTable& table, const TUserPrefs& prefs,
                         const QList<QList<int>>& groups, TTaskBuildResult& result,
                         TProgress* progress = nullptr);

// The name and mark warnings as the user's preferences (read at sign-in) set them.
TXingmingMarkWarningSetting MarkWarningSettingOf(const TUserPrefs& prefs);
