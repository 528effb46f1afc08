#pragma once

#include <QToolButton>

#include <vector>

class QMenu;
class QTabWidget;
class QWidget;

// "选择班级 ▾" beside a task form's inner tabs: a click opens every class as a grid of buttons, a
// click on one shows its page. However many classes there are, each is two clicks away; while a class
// page is shown the button names it ("班级：12"). A row above the grid holds the whole grade's pages
// (全体学生 …), which a far class page scrolls out of the tab bar. In the popup the arrow keys move
// and Enter opens the page. The pages belong to the tab widget.
class TBanSelector : public QToolButton
{
    Q_OBJECT

public:
    struct TEntry
    {
        QString Name;
        QWidget* Page = nullptr; // a page of the tab widget, not owned
    };

    TBanSelector(QTabWidget* pages, std::vector<TEntry> entries, QWidget* parent = nullptr,
                 std::vector<TEntry> gradePages = {});

    // The grid's buttons, in the order given (object names banButton1, banButton2, …).
    const std::vector<QToolButton*>& BanButtons() const { return FButtons; }
    // The row above the grid, in the order given (object names gradePageButton1, …).
    const std::vector<QToolButton*>& GradePageButtons() const { return FGradeButtons; }
    QMenu* Popup() const { return FMenu; }
    // Columns of the grid for a number of classes: about one and a half times as wide as high.
    static int ColumnsFor(int count);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FollowCurrentPage();

    QTabWidget* FPages;
    std::vector<TEntry> FEntries;
    std::vector<TEntry> FGradePages;
    QMenu* FMenu;
    std::vector<QToolButton*> FButtons;
    std::vector<QToolButton*> FGradeButtons;
    int FColumns = 1;
};
