/*
 * Draws a horizontal header in which a caption such as "A|x" becomes two cells: "A" above, shared
 * with neighbouring columns of the same upper part, and "x" below for the column alone. Captions
 * come from the model's header data each time they are needed, so nothing is cached here.
 * paintSection splits the caption and asks UpperSpan how far the shared cell reaches;
 * sectionSizeFromContents makes room for both lines. A caption without a bar is painted by
 * QHeaderView as usual.
 */
#include "gui/results/twolevelheaderview.h"

#include <QPainter>
#include <QStyleOptionHeader>

TTwoLevelHeaderView::TTwoLevelHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // A QHeaderView created on its own isn't clickable by default, and without clicks the user
    // couldn't sort by a column.
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

bool TTwoLevelHeaderView::SplitCaption(const QString& caption, QString* upper, QString* lower)
{
    // Only the first bar splits: "A|B|C" gives "A" and "B|C". Without a bar the outputs stay
    // untouched.
    const qsizetype bar = caption.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return false;
    if (upper)
        *upper = caption.left(bar);
    if (lower)
        *lower = caption.mid(bar + 1);
    return true;
}

QString TTwoLevelHeaderView::CaptionOf(int logicalIndex) const
{
    return model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
}

bool TTwoLevelHeaderView::AnyTwoLevel() const
{
    for (int i = 0; i < count(); ++i)
        if (CaptionOf(i).contains(QLatin1Char('|')))
            return true;
    return false;
}

void TTwoLevelHeaderView::UpperSpan(int logicalIndex, int* firstVisual, int* lastVisual) const
{
    // The search runs over visual positions, so the span follows what stands side by side after
    // columns are moved. For "A|x", "A|y", "B|z", "A|w" the second column gives 0 to 1, and the
    // last stands alone.
    const int visual = visualIndex(logicalIndex);
    *firstVisual = *lastVisual = visual;
    QString upper;
    if (!SplitCaption(CaptionOf(logicalIndex), &upper, nullptr))
        return;
    // A neighbour without a bar ends the span too. The method is called through this-> because the
    // parameter logicalIndex hides its name.
    auto same = [&](int v) {
        QString other;
        return SplitCaption(CaptionOf(this->logicalIndex(v)), &other, nullptr) && other == upper;
    };
    while (*firstVisual > 0 && same(*firstVisual - 1))
        --*firstVisual;
    while (*lastVisual + 1 < count() && same(*lastVisual + 1))
        ++*lastVisual;
}

void TTwoLevelHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QString upper;
    QString lower;
    if (!rect.isValid() || !SplitCaption(CaptionOf(logicalIndex), &upper, &lower)) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const int upperHeight = rect.height() / 2;

    // The shared upper cell is drawn whole by every column under it, so that any one column repainted
    // alone shows it right; its look does not follow the mouse.
    int first = 0;
    int last = 0;
    UpperSpan(logicalIndex, &first, &last);
    // The span may begin left of the painted section, or at a negative position when scrolled.
    // Columns at 100 and 160, 60 and 80 wide, give left 100, right 240 and a width of 140.
    const int left = sectionViewportPosition(this->logicalIndex(first));
    const int lastLogical = this->logicalIndex(last);
    const int right = sectionViewportPosition(lastLogical) + sectionSize(lastLogical);
    QStyleOptionHeader top;
    initStyleOptionForIndex(&top, logicalIndex);
    top.rect = QRect(left, rect.top(), right - left, upperHeight);
    top.text = upper;
    top.textAlignment = Qt::AlignCenter;
    // The option was filled for one column, so its sort arrow, mouse state and position are
    // overridden; otherwise the shared cell would change with the column painted last.
    top.sortIndicator = QStyleOptionHeader::None;
    top.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On);
    top.position = QStyleOptionHeader::Middle;
    painter->save();
    // Frame and label are drawn separately so that the frame can cover the full span while the
    // label gets a narrower rectangle.
    style()->drawControl(QStyle::CE_HeaderSection, &top, painter, this);
    // The title stays in the middle of the part in sight, so that a span wider than the view shows it.
    top.rect = top.rect.intersected(QRect(0, top.rect.top(), viewport()->width(), top.rect.height()));
    style()->drawControl(QStyle::CE_HeaderLabel, &top, painter, this);
    painter->restore();

    QStyleOptionHeader bottom;
    initStyleOptionForIndex(&bottom, logicalIndex);
    // The lower cell takes the odd pixel: a height of 41 splits into 20 and 21, leaving no gap. It
    // keeps the column's own sort arrow and mouse state.
    bottom.rect = QRect(rect.left(), rect.top() + upperHeight, rect.width(), rect.height() - upperHeight);
    bottom.text = lower;
    painter->save();
    style()->drawControl(QStyle::CE_Header, &bottom, painter, this);
    painter->restore();
}

QSize TTwoLevelHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (!AnyTwoLevel())
        return size;
    QString lower;
    const QFontMetrics metrics(font());
    // Only the lower text sets the width, since the upper one spreads over its span. A text of 40
    // with margin 4 and mark size 12 gives 60.
    if (SplitCaption(CaptionOf(logicalIndex), nullptr, &lower))
        size.setWidth(metrics.horizontalAdvance(lower) + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin) +
                      style()->pixelMetric(QStyle::PM_HeaderMarkSize));
    // Two lines of text, each with the margins a one-line title has.
    size.setHeight(
        std::max(size.height(), 2 * (metrics.height() + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin))));
    return size;
}
