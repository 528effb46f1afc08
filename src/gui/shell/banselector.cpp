/*
 * Offers the class pages of a QTabWidget as a grid of checkable buttons in a tool button's popup,
 * with an optional row of whole-grade pages above it. A click closes the popup and switches the
 * tab widget; when its page changes, from here or elsewhere, FollowCurrentPage renews the checks
 * and the caption. FButtons runs parallel to FEntries and FGradeButtons to FGradePages, so one
 * index serves both of a pair. eventFilter moves the keyboard focus among these buttons.
 */
#include "gui/shell/banselector.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

TBanSelector::TBanSelector(QTabWidget* pages, std::vector<TEntry> entries, QWidget* parent,
                           std::vector<TEntry> gradePages)
    : QToolButton(parent), FPages(pages), FEntries(std::move(entries)), FGradePages(std::move(gradePages)),
      FMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("banSelectorToolButton"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(false);
    setToolTip(QStringLiteral("选择要查看的班级"));
    FMenu->setObjectName(QStringLiteral("banSelectorMenu"));

    auto* grid = new QWidget(FMenu);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(3);
    const int columns = ColumnsFor(static_cast<int>(FEntries.size()));
    // The grade row, if there is one, takes layout row 0 across all columns and moves the classes
    // down by one.
    const int firstGridRow = FGradePages.empty() ? 0 : 1;
    if (!FGradePages.empty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(3);
        for (std::size_t i = 0; i < FGradePages.size(); ++i) {
            auto* button = new QToolButton(grid);
            button->setObjectName(QStringLiteral("gradePageButton%1").arg(i + 1));
            button->setText(FGradePages[i].Name);
            button->setCheckable(true);
            button->setAutoRaise(true);
            QWidget* page = FGradePages[i].Page;
            connect(button, &QToolButton::clicked, this, [this, page] {
                // The popup has to be closed by hand: a click on a button inside a QWidgetAction
                // does not trigger the action, so the menu would stay open.
                FMenu->close();
                FPages->setCurrentWidget(page);
            });
            button->installEventFilter(this);
            row->addWidget(button);
            FGradeButtons.push_back(button);
        }
        row->addStretch(1);
        layout->addLayout(row, 0, 0, 1, columns);
    }
    int width = 0;
    // The widest name sets the minimum width of every class button, which keeps the columns even.
    for (const TEntry& e : FEntries)
        width = std::max(width, fontMetrics().horizontalAdvance(e.Name));
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        auto* button = new QToolButton(grid);
        button->setObjectName(QStringLiteral("banButton%1").arg(i + 1));
        button->setText(FEntries[i].Name);
        button->setToolTip(FEntries[i].Name);
        button->setCheckable(true);
        button->setAutoRaise(true);
        // The second value is a floor for short names: with a font height of 16 it is 40, so a
        // name 10 wide gets 40 and not 26.
        button->setMinimumWidth(std::max(width + 16, fontMetrics().height() * 2 + 8));
        QWidget* page = FEntries[i].Page;
        connect(button, &QToolButton::clicked, this, [this, page] {
            FMenu->close();
            FPages->setCurrentWidget(page);
        });
        // Fills row by row: with 4 columns and a grade row, index 5 goes to row 1 + 5 / 4 = 2,
        // column 5 % 4 = 1.
        layout->addWidget(button, firstGridRow + static_cast<int>(i) / columns,
                          static_cast<int>(i) % columns);
        button->installEventFilter(this);
        FButtons.push_back(button);
    }
    // Kept for eventFilter, where Up and Down move by one row of this many buttons.
    FColumns = columns;
    // The keyboard starts on the class shown (or the first): arrows move in the grid, Enter opens it.
    connect(FMenu, &QMenu::aboutToShow, this, [this] {
        // aboutToShow is emitted before the menu is on screen; the zero timer puts the focus off
        // until the event loop runs again with the popup open.
        QTimer::singleShot(0, this, [this] {
            if (FButtons.empty())
                return;
            auto current = std::find_if(FButtons.begin(), FButtons.end(),
                                        [](const QToolButton* b) { return b->isChecked(); });
            auto grade = std::find_if(FGradeButtons.begin(), FGradeButtons.end(),
                                      [](const QToolButton* b) { return b->isChecked(); });
            QToolButton* start = current != FButtons.end()      ? *current
                                 : grade != FGradeButtons.end() ? *grade
                                                                : FButtons.front();
            start->setFocus(Qt::PopupFocusReason);
        });
    });
    // A QMenu takes actions and not plain widgets, so this action carries the grid and becomes its
    // owner.
    auto* action = new QWidgetAction(FMenu);
    action->setDefaultWidget(grid);
    FMenu->addAction(action);
    setMenu(FMenu);

    connect(FPages, &QTabWidget::currentChanged, this, &TBanSelector::FollowCurrentPage);
    // The signal reports later changes only, so the page already shown is taken over here, once
    // all buttons exist.
    FollowCurrentPage();
}

bool TBanSelector::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QToolButton::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const auto gradeFound = std::find(FGradeButtons.begin(), FGradeButtons.end(), watched);
    if (gradeFound != FGradeButtons.end()) {
        // The row of the whole grade's pages: Left/Right along it, Down into the grid.
        const int index = static_cast<int>(gradeFound - FGradeButtons.begin());
        QToolButton* to = nullptr;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            (*gradeFound)->click();
            return true;
        }
        if (key == Qt::Key_Left && index > 0)
            to = FGradeButtons[static_cast<std::size_t>(index - 1)];
        else if (key == Qt::Key_Right && index + 1 < static_cast<int>(FGradeButtons.size()))
            to = FGradeButtons[static_cast<std::size_t>(index + 1)];
        else if (key == Qt::Key_Down && !FButtons.empty())
            to = FButtons.front();
        else if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
            return QToolButton::eventFilter(watched, event);
        // Without a target, as for Up or for Left on the first button, the arrow key is still
        // consumed and does not go on to the button or the menu.
        if (to)
            to->setFocus(Qt::TabFocusReason);
        return true;
    }
    const auto found = std::find(FButtons.begin(), FButtons.end(), watched);
    if (found == FButtons.end())
        return QToolButton::eventFilter(watched, event);
    const int index = static_cast<int>(found - FButtons.begin());
    const int count = static_cast<int>(FButtons.size());
    // Left and Right run through the grid as one sequence and cross row ends, Up and Down jump a
    // row. With 10 classes in 4 columns, Right on index 3 goes to 4 and Down on 5 goes to 9, while
    // Down on 7 gives 11, which is no button.
    int next = -1;
    switch (key) {
    case Qt::Key_Left:
        next = index - 1;
        break;
    case Qt::Key_Right:
        next = index + 1;
        break;
    case Qt::Key_Up:
        next = index - FColumns;
        break;
    case Qt::Key_Down:
        next = index + FColumns;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        (*found)->click();
        return true;
    default:
        return QToolButton::eventFilter(watched, event);
    }
    // A target outside the grid leaves the focus where it is, except that Up from the top row
    // climbs to the first grade button if there is one.
    if (next >= 0 && next < count)
        FButtons[static_cast<std::size_t>(next)]->setFocus(Qt::TabFocusReason);
    else if (next < 0 && key == Qt::Key_Up && !FGradeButtons.empty())
        FGradeButtons.front()->setFocus(Qt::TabFocusReason);
    return true;
}

int TBanSelector::ColumnsFor(int count)
{
    // The result must not be 0, since it serves as a divisor and as the column span of the grade
    // row.
    if (count <= 0)
        return 1;
    // The factor 1.5 makes the grid wider than high: 10 classes give sqrt(15) = 3.87, so 4 columns
    // and 3 rows. A single class gives ceil(1.22) = 2, which the clamp brings down to 1.
    return std::clamp(static_cast<int>(std::ceil(std::sqrt(count * 1.5))), 1, std::max(1, count));
}

void TBanSelector::FollowCurrentPage()
{
    QWidget* current = FPages->currentWidget();
    QString shown;
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        const bool here = FEntries[i].Page == current;
        // setChecked does not emit clicked, so marking a button cannot switch the page again.
        FButtons[i]->setChecked(here);
        if (here)
            shown = FEntries[i].Name;
    }
    for (std::size_t i = 0; i < FGradePages.size(); ++i)
        FGradeButtons[i]->setChecked(FGradePages[i].Page == current);
    // shown stays empty while no class page is current, for instance on a grade page; the caption
    // then asks for a choice.
    setText(shown.isEmpty() ? QStringLiteral("选择班级") : QStringLiteral("班级：") + shown);
    // The size hint depends on the caption, so the layout has to be told to ask for it again.
    updateGeometry();
}

QSize TBanSelector::sizeHint() const
{
    // Room for the text and the menu's arrow: the tab widget gives its corner the size hint.
    const QSize base = QToolButton::sizeHint();
    return QSize(std::max(base.width(), fontMetrics().horizontalAdvance(text()) + fontMetrics().height() * 2),
                 base.height());
}
