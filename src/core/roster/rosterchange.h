#pragma once

#include "core/division/rowsource.h"
#include "sheetio/workbook.h"
#include "core/taskfile/taskfile.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class TInst;
class TFNMRuleBook;
class T字音Manager;

// Changes of a divided task's roster after the division: students who come late, students who
// leave, corrections of a record. Each makes a new task (the old one stays as it was, so that the
// caller can show the change before taking it, and undo it by going back) in which as few students
// as possible change class, and lists what it did as TRosterChange entries for the task's history.

// Every class's size and evaluation figure before and after, for a preview.
struct TRosterBanFigures
{
    QString Name;
    int NOSBefore = 0;
    int NOSAfter = 0;
    // The class mean of the total subject (the first mark subject when there is no total); none
    // when the class has no such mark.
    std::optional<double> MeanBefore;
    std::optional<double> MeanAfter;
};
// The subject of those means; empty when the task has no mark subject.
QString RosterMeanSubjectName(const TInst& inst);

struct TRosterOutcome
{
    std::unique_ptr<TInst> Inst; // the changed task; null when refused
    QString Error;               // why it was refused (one Chinese sentence)
    QStringList Findings;        // the record check's "第n条:…" lines of a refused roster
    std::vector<TRosterChange> Changes;
    // Proposed but not made (a removal without rebalancing): the moves that would restore the sizes.
    std::vector<TRosterChange> Proposed;
    double EvaluationBefore = 0;
    double EvaluationAfter = 0;
    std::vector<TRosterBanFigures> Bans;
};

// Students read from a sheet whose titles are columns of the task (row 0): the import's rules
// (the task's column kinds first, then the rule book) and its record check apply. False with
// *error naming an unknown column, or with *findings of the record check. 序号 and 录取班级
// columns are ignored: new students get the next numbers and are placed by the program.
bool ReadNewStudents(const TInst& inst, const sheetio::Sheet& sheet, const TFNMRuleBook& rules,
                     const T字音Manager& readings, std::vector<TStudentRow>* rows, QString* error,
                     QStringList* findings);

// The empty row of a student of this task, for a dialog to fill (marks by subject index).
TStudentRow EmptyRowOf(const TInst& inst);
// A student's own row (composite marks empty).
TStudentRow RowOfStudent(const TInst& inst, int sn1);

// Adds students to a divided task: forced ones go to their class; every other goes, in the given
// order, to the class that gives the best evaluation among those that keep the class sizes within
// one (when the sizes already differ by more, the smallest classes); nobody else moves. Then, with
// maxMoves > 0, up to that many exchanges of free students, each taken only when it raises the
// evaluation. The rows are checked as an import checks them (the findings on failure).
TRosterOutcome AddStudents(const TInst& inst, const std::vector<TStudentRow>& rows, int maxMoves,
                           const T字音Manager& readings, const TFNMRuleBook& rules);

// Removes students (by 序号; their numbers are not given again). When the sizes then differ by more
// than one, the moves of one free student from a largest to a smallest class that restore them, with
// the best evaluation each, are made (rebalance) or only proposed (Proposed).
TRosterOutcome RemoveStudents(const TInst& inst, const std::vector<int>& sn1s, bool rebalance);

// Corrects a placed student's record: values by column title (a mark subject, a division subject, a
// note, 姓名, 预设标识, 预设班级). Nobody moves; the evaluation is recalculated. The new record is
// checked as the import checks it. With bestExchange, the student is then exchanged with the partner
// of another class (one without a preset, as 调班 proposes) that gives the best evaluation, when that
// is better than without it (an Exchange change follows the Edit). values may then be empty.
TRosterOutcome EditStudent(const TInst& inst, int sn1, const QList<QPair<QString, QString>>& values,
                           const T字音Manager& readings, const TFNMRuleBook& rules,
                           bool bestExchange = false);
