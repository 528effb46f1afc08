#pragma once

#include "gui/shell/insttab.h"

class TResultGrid;
class TStudentListModel;

// What the all-students view and the class views share: a grid over a student list of the task, its
// columns from the task's field list (预设标识 and 预设班级 shown only while the user's preference says
// so; a 优先 student outside his wished class is marked) and the footer of the "姓名" column with the
// number of students listed.
class TFormInstStudentList : public TFormInstAspect
{
    Q_OBJECT

public:
    TResultGrid* Grid() const { return FGrid; }
    TStudentListModel* Model() const { return FModel; }

    // Drops the columns and rows and builds both again from the task's field list.
    // Sets a footer of the column titled fullCaption; "FindColumn(…):失败" when there is none.
    bool ResetFooterOfColumn(const QString& fullCaption, int footerIndex, const QString& footerText);

    void DoBeforeMexparasChange(TMSubject*, TMextremeKind) override {}
    void DoAfterMexparasChange(TMSubject*, TMextremeKind) override {}

protected:
    // ban null: all students.
    TFormInstStudentList(TInstDocument* doc, TBan* ban, QWidget* parent);

    // The "姓名" footer: the number of students listed, or nothing.
    void SetCountFooter(bool shown);
    // Column widths once the rows are there for the first time (a class view before its first division
    // has none to measure).
    void FitColumnsOnce();

private:
    void ApplyColumnVisibility();

    TResultGrid* FGrid;
    TStudentListModel* FModel;
    TBan* FBan;
    bool FFitted = false;
};
