#include "shell/banselector.h"

#include <QGridLayout>
#include <QMenu>
#include <QTabWidget>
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
        FButtons.push_back(button);
    }
    auto* action = new QWidgetAction(FMenu);
    action->setDefaultWidget(grid);
    FMenu->addAction(action);
    setMenu(FMenu);

    connect(FPages, &QTabWidget::currentChanged, this, &TBanSelector::FollowCurrentPage);
    FollowCurrentPage();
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
