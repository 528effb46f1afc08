#pragma once

#include "gui/shell/insttab.h"

class QLabel;
class TResultGrid;
class TResultStatistics;
class TRetModel;

// "各班录取情况统计": one row per class with the class means of every mark subject, the counts of the
// division items and of the balancing segments, in the natural order of the class names; footers
// "各班均差" and "最大相差" of every subject ("--" before a division), each explained in its tooltip as
// every column title is. A line above the grid says what the evaluation value means and which items,
// if any, lie beyond their check values. The segment columns of one side of a count-style subject are
// rebuilt when that side's parameters change.
class TFormInstRet : public TFormInstAspect
{
    Q_OBJECT

public:
    explicit TFormInstRet(TInstDocument* doc, QWidget* parent = nullptr);

    TResultGrid* Grid() const { return FGrid; }
    TRetModel* Model() const { return FModel; }
    QLabel* Summary() const { return FSummary; }

    static QString AverageDeviationHint();
    static QString LargestDifferenceHint();
    // The line above the grid for a divided task.
    static QString SummaryText(const TResultStatistics& statistics);

    // Sets a footer of the column titled fullCaption; "FindColumn(…):失败" when there is none.
    bool ResetFooterOfColumn(const QString& fullCaption, int footerIndex, const QString& footerText);
    // The columns of one side of a count-style subject (the model's fields are its columns).
    void AddColumnsOfMextremeSide(TMSubject* subject, TMextremeKind side);
    void RemoveColumnsOfMextremeSide(TMSubject* subject, TMextremeKind side);

    void DoOfUnExecuted() override;
    void DoOfExecuted() override;
    void DoBeforeMexparasChange(TMSubject* subject, TMextremeKind side) override;
    void DoAfterMexparasChange(TMSubject* subject, TMextremeKind side) override;
    void DoAfter已决学生调班(TStudent* student1, TStudent* student2) override;
    void DoAfterBalancingChange() override;

private:
    void SetFooters();
    void FitColumnsOnce();

    TResultGrid* FGrid;
    TRetModel* FModel;
    QLabel* FSummary = nullptr;
    bool FFitted = false;
};
