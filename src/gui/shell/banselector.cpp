#include "gui/shell/banselector.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

TBanSelector::TBanSelector(QTabWidget* pages, std::vector<TEntry> entries, QWidget* parent)
    : QToolButton(parent), FPages(pages), FEntries(std::move(entries)), FMenu(new QMenu(this))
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
    int width = 0;
    for (const TEntry& e : FEntries)
        width = std::max(width, fontMetrics().horizontalAdvance(e.Name));
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        auto* button = new QToolButton(grid);
        button->setObjectName(QStringLiteral("banButton%1").arg(i + 1));
        button->setText(FEntries[i].Name);
        button->setToolTip(FEntries[i].Name);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setMinimumWidth(std::max(width + 16, fontMetrics().height() * 2 + 8));
        QWidget* page = FEntries[i].Page;
        connect(button, &QToolButton::clicked, this, [this, page] {
            FMenu->close();
            FPages->setCurrentWidget(page);
        });
        layout->addWidget(button, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
        button->installEventFilter(this);
        FButtons.push_back(button);
    }
    FColumns = columns;
    // The keyboard starts on the class shown (or the first): arrows move in the grid, Enter opens it.
    connect(FMenu, &QMenu::aboutToShow, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (FButtons.empty())
                return;
            auto current = std::find_if(FButtons.begin(), FButtons.end(),
                                        [](const QToolButton* b) { return b->isChecked(); });
            (current != FButtons.end() ? *current : FButtons.front())->setFocus(Qt::PopupFocusReason);
        });
    });
    auto* action = new QWidgetAction(FMenu);
    action->setDefaultWidget(grid);
    FMenu->addAction(action);
    setMenu(FMenu);

    connect(FPages, &QTabWidget::currentChanged, this, &TBanSelector::FollowCurrentPage);
    FollowCurrentPage();
}

bool TBanSelector::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QToolButton::eventFilter(watched, event);
    const auto found = std::find(FButtons.begin(), FButtons.end(), watched);
    if (found == FButtons.end())
        return QToolButton::eventFilter(watched, event);
    const int index = static_cast<int>(found - FButtons.begin());
    const int count = static_cast<int>(FButtons.size());
    int next = -1;
    switch (static_cast<QKeyEvent*>(event)->key()) {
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
    if (next >= 0 && next < count)
        FButtons[static_cast<std::size_t>(next)]->setFocus(Qt::TabFocusReason);
    return true;
}

int TBanSelector::ColumnsFor(int count)
{
    if (count <= 0)
        return 1;
    return std::clamp(static_cast<int>(std::ceil(std::sqrt(count * 1.5))), 1, std::max(1, count));
}

void TBanSelector::FollowCurrentPage()
{
    QWidget* current = FPages->currentWidget();
    QString shown;
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        const bool here = FEntries[i].Page == current;
        FButtons[i]->setChecked(here);
        if (here)
            shown = FEntries[i].Name;
    }
    setText(shown.isEmpty() ? QStringLiteral("选择班级") : QStringLiteral("班级：") + shown);
    updateGeometry();
}

QSize TBanSelector::sizeHint() const
{
    // Room for the text and the menu's arrow: the tab widget gives its corner the size hint.
    const QSize base = QToolButton::sizeHint();
    return QSize(std::max(base.width(), fontMetrics().horizontalAdvance(text()) + fontMetrics().height() * 2),
                 base.height());
}
