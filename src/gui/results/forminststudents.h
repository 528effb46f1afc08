#pragma once

#include "gui/results/forminststudentlist.h"

#include <functional>

class QMenu;
class QModelIndex;

// "全体学生": every student of the task in task order with the class he is settled in. After a division,
// a left click on a settled-class cell (or the menu key on it) offers "调整到" + class name per class;
// choosing one opens the exchange dialog "调班" for the student of that row.
class TFormInstStudents : public TFormInstStudentList
{
    Q_OBJECT

public:
    // What choosing a class of the menu runs: RunExchangeDialog, or a stand-in in tests.
    using TExchangeRunner =
        std::function<bool(QWidget* parent, TInstDocument& doc, TStudent* student, TBan* ban)>;

    explicit TFormInstStudents(TInstDocument* doc, QWidget* parent = nullptr);

    // The student of the current row (the row's own student, whatever the columns are titled); null
    // without a current row.
    TStudent* CurStudent() const;
    // The menu of the exchange click, while or after it was shown; null before the first.
    QMenu* ExchangeMenu() const { return FExchangeMenu; }
    // Pops the menu up at globalPos for the grid cell index: false (nothing shown) before a division,
    // on an empty list or off the settled-class column.
    bool PopUpExchangeMenu(const QModelIndex& gridIndex, const QPoint& globalPos);
    void SetExchangeRunner(TExchangeRunner runner) { FExchangeRunner = std::move(runner); }

    void DoOfUnExecuted() override;
    void DoOfExecuted() override;
    void DoAfter已决学生调班(TStudent* student1, TStudent* student2) override;

private:
    void OnCellClicked(const QModelIndex& gridIndex);

    bool FExchangeArmed = false;
    QMenu* FExchangeMenu = nullptr;
    TExchangeRunner FExchangeRunner;
};
