#pragma once

#include "core/division/rowsource.h"
#include "core/roster/rosterchange.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class TInst;
class TInstDocument;
class TStudent;

// The commands of the menu 学生 on a divided task. Each asks what to do, shows what it would do
// (the preview) and, when the user agrees, puts the changed task in force through the document
// (undoable like a hand exchange). True when the task was changed.
bool RunAddStudent(QWidget* parent, TInstDocument& doc); // 添加学生…: typed in a dialog
bool RunAddFromList(QWidget* parent, TInstDocument& doc); // 从名单添加…: a workbook of the task's columns
bool RunRemoveStudents(QWidget* parent, TInstDocument& doc, const std::vector<int>& sn1s); // 转出学生…
bool RunEditStudent(QWidget* parent, TInstDocument& doc, int sn1);                         // 修改学生…

// One student's record: 姓名, 预设标识, 预设班级, the marks, the division subjects and the notes of the
// task, as text. For adding (empty, with the number of exchanges allowed after it) or correcting
// (the student's own record).
class TfmStudentRecord : public QDialog
{
    Q_OBJECT

public:
    TfmStudentRecord(const TInst& inst, const TStudentRow& initial, bool adding, QWidget* parent = nullptr);

    TStudentRow Row() const;
    // The columns whose text differs from the initial record, as (title, text).
    QList<QPair<QString, QString>> ChangedValues() const;
    int MaxMoves() const;
    // Correcting: whether the user asked for the 调班 dialog for the student afterwards.
    bool OpenExchange() const;

private:
    const TInst& FInst;
    TStudentRow FInitial;
    QLineEdit* FName;
    QComboBox* FBWK;
    QComboBox* FWantBan;
    std::vector<QLineEdit*> FMarks;     // by mark subject; null for composite ones
    std::vector<QComboBox*> FDivisions; // by division subject
    std::vector<QLineEdit*> FNotes;
    QSpinBox* FMaxMoves = nullptr;
    QCheckBox* FOpenExchange = nullptr;
};

// What a change of the roster would do, before it is made: the changes one per line (the class
// chosen and the evaluation before → after), the classes whose size or mean moves, the task's
// evaluation. "确定" takes it, "取消" leaves the task as it was. With proposals (a removal that leaves
// the sizes more than one apart) a check box offers to make them too.
class TfmRosterPreview : public QDialog
{
    Q_OBJECT

public:
    TfmRosterPreview(const TInst& inst, const TRosterOutcome& outcome, const QString& title,
                     QWidget* parent = nullptr);
    bool TakeProposals() const;

private:
    QCheckBox* FTakeProposals = nullptr;
};
