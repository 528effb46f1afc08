/*
 * Provides the grid of the result views: a table sorted through a proxy, a footer strip painted
 * under its columns and a horizontal scroll bar below the footer. The table's own horizontal bar
 * is hidden but still governs range and position; SyncBar copies its state to the visible bar, and
 * the two pass value changes to each other. Rows have two numberings, the sorted one of the grid
 * and that of the source model, and SourceRow leads from the first to the second. Columns have the
 * same number in both, so footers and widths go by the source model's columns.
 */
#include "gui/results/resultgrid.h"

#include "gui/results/twolevelheaderview.h"
#include "gui/shell/messagebox.h"
#include "gui/shell/tableselection.h"
#include "gui/shell/viewmemory.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TResultSortProxy::TResultSortProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
    // lessThan reads this role too, so the order follows the model's sort values and not the
    // displayed texts.
    setSortRole(kResultSortRole);
}

QVariant TResultSortProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rows are numbered by their place in the sorted list, so the top row is 1 under each sort
    // order; the source model's titles would move along with the rows.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    if (orientation == Qt::Vertical && role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

bool TResultSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QVariant l = left.data(sortRole());
    const QVariant r = right.data(sortRole());
    const bool lEmpty = !l.isValid();
    const bool rEmpty = !r.isValid();
    if (lEmpty || rEmpty) {
        // A descending sort asks the other way round (greater-than); empty stays last either way.
        if (lEmpty == rEmpty)
            return false;
        // An empty value against 80: ascending, 80 is less than empty and comes first. Descending,
        // empty is called less than 80, and the reversed order again puts 80 first. Two empty
        // values are equal, hence the false above.
        return sortOrder() == Qt::AscendingOrder ? rEmpty : lEmpty;
    }
    // One string is enough for both to be compared as text, where "10" comes before "9"; two
    // numbers are compared by value below, and 9 comes before 10.
    if (l.userType() == QMetaType::QString || r.userType() == QMetaType::QString)
        return l.toString() < r.toString();
    return l.toDouble() < r.toDouble();
}

TResultTableView::TResultTableView(QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("resultTableView"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setCornerButtonEnabled(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Every row has the same height: the view need not measure thousands of them.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TResultTableView::keyPressEvent(QKeyEvent* event)
{
    // The base view would copy the current cell only.
    if (event == QKeySequence::Copy) {
        CopyTableSelection(*this);
        event->accept();
        return;
    }
    // Shift+F10 is the other keyboard way to the context menu; not every platform makes it one.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The event needs no position: for any reason but the mouse, contextMenuEvent works out
        // the place from the current cell.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        contextMenuEvent(&menu);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TResultTableView::contextMenuEvent(QContextMenuEvent* event)
{
    QModelIndex index;
    QPoint at;
    if (event->reason() == QContextMenuEvent::Mouse) {
        // indexAt expects viewport coordinates, which exclude the row and column titles, so the
        // screen position is mapped to the viewport first.
        index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
        at = event->globalPos();
    } else {
        index = currentIndex();
        // The current cell may be scrolled out of sight; it is brought into view before its
        // rectangle is used to place the menu.
        scrollTo(index);
        at = viewport()->mapToGlobal(visualRect(index).bottomLeft());
    }
    // Over blank space, or without a current cell, no signal is sent, so receivers get valid
    // indexes only.
    if (index.isValid()) {
        emit ContextMenuRequested(index, at);
        event->accept();
    }
}

TGridFooter::TGridFooter(QTableView* table, QWidget* parent) : QWidget(parent), FTable(table)
{
    setObjectName(QStringLiteral("gridFooter"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QHeaderView* header = table->horizontalHeader();
    // The strip is painted from the header's current geometry and caches none of it, so each
    // resize, move or scroll of the columns has to trigger a repaint.
    auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    // The footer stays hidden until SetLineCount gives it at least one line.
    setVisible(false);
}

int TGridFooter::LineHeight() const
{
    return fontMetrics().height() + 8;
}

void TGridFooter::SetLineCount(int lines)
{
    // A negative count is taken as 0, which hides the strip. Each column in FTexts is kept at
    // exactly FLineCount entries, so Text and SetText need to test a line against FLineCount only.
    FLineCount = std::max(0, lines);
    for (auto& column : FTexts)
        column.resize(static_cast<std::size_t>(FLineCount));
    setVisible(FLineCount > 0);
    updateGeometry();
    update();
}

QString TGridFooter::Text(int column, int line) const
{
    if (column < 0 || line < 0 || static_cast<std::size_t>(column) >= FTexts.size() || line >= FLineCount)
        return QString();
    return FTexts[static_cast<std::size_t>(column)][static_cast<std::size_t>(line)];
}

void TGridFooter::SetText(int column, int line, const QString& text)
{
    if (column < 0 || line < 0 || line >= FLineCount)
        return;
    // Columns are created on demand: a text for column 5 of an empty footer creates columns 0 to
    // 5, the other ones with empty lines.
    if (static_cast<std::size_t>(column) >= FTexts.size())
        FTexts.resize(static_cast<std::size_t>(column) + 1,
                      std::vector<QString>(static_cast<std::size_t>(FLineCount)));
    FTexts[static_cast<std::size_t>(column)][static_cast<std::size_t>(line)] = text;
    update();
}

void TGridFooter::Clear()
{
    // The line count is kept, so the strip does not change its height while the texts are being
    // rewritten.
    FTexts.clear();
    FToolTips.clear();
    update();
}

QString TGridFooter::ToolTip(int column, int line) const
{
    if (column < 0 || line < 0 || static_cast<std::size_t>(column) >= FToolTips.size() || line >= FLineCount)
        return QString();
    return FToolTips[static_cast<std::size_t>(column)][static_cast<std::size_t>(line)];
}

void TGridFooter::SetToolTip(int column, int line, const QString& text)
{
    if (column < 0 || line < 0 || line >= FLineCount)
        return;
    if (static_cast<std::size_t>(column) >= FToolTips.size())
        FToolTips.resize(static_cast<std::size_t>(column) + 1,
                         std::vector<QString>(static_cast<std::size_t>(FLineCount)));
    FToolTips[static_cast<std::size_t>(column)][static_cast<std::size_t>(line)] = text;
}

int TGridFooter::ColumnAt(int x) const
{
    // Table and footer share a parent, so the difference of their x positions plus the viewport's
    // offset gives the left edge of the columns in footer coordinates. With the table and footer
    // both at 0 and row titles 40 wide, x = 100 asks the header for position 60, and x = 30 gives
    // -1.
    const int viewportLeft = FTable->x() - this->x() + FTable->viewport()->x();
    if (x < viewportLeft || x >= viewportLeft + FTable->viewport()->width())
        return -1;
    return FTable->horizontalHeader()->logicalIndexAt(x - viewportLeft);
}

int TGridFooter::LineAt(int y) const
{
    const int line = y / LineHeight();
    return y >= 0 && line < FLineCount ? line : -1;
}

bool TGridFooter::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Outside the cells ColumnAt or LineAt gives -1, for which ToolTip returns an empty text,
        // and a tip still on screen is hidden.
        const QString tip = ToolTip(ColumnAt(help->pos().x()), LineAt(help->pos().y()));
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

QSize TGridFooter::sizeHint() const
{
    // The vertical size policy is Fixed, so this height is the one the layout uses; SetLineCount
    // calls updateGeometry to have it asked for again.
    return QSize(100, FLineCount * LineHeight());
}

void TGridFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QHeaderView* header = FTable->horizontalHeader();
    // The cells lie under the table's columns: the viewport's left edge in the table, the table's in
    // this widget's parent.
    const int viewportLeft = FTable->x() - x() + FTable->viewport()->x();
    const int viewportRight = viewportLeft + FTable->viewport()->width();
    const int lineHeight = LineHeight();
    QStyleOptionHeader option;
    option.initFrom(this);
    option.state |= QStyle::State_Enabled;
    option.orientation = Qt::Horizontal;
    option.position = QStyleOptionHeader::Middle;
    option.textAlignment = Qt::AlignCenter;

    // The strip left of the columns (under the row titles) and right of them.
    option.rect = QRect(0, 0, viewportLeft, height());
    style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, this);
    option.rect = QRect(viewportRight, 0, width() - viewportRight, height());
    style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, this);

    // Clipping keeps a column that is partly scrolled out from painting over the strips just drawn
    // at both sides.
    painter.setClipRect(QRect(viewportLeft, 0, viewportRight - viewportLeft, height()));
    for (int visual = 0; visual < header->count(); ++visual) {
        // The loop runs in visual order, but texts are stored by logical index, so a column that
        // is moved takes its footer along.
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        const int left = viewportLeft + header->sectionViewportPosition(logical);
        const int width = header->sectionSize(logical);
        if (left + width < viewportLeft || left > viewportRight)
            continue;
        for (int line = 0; line < FLineCount; ++line) {
            option.rect = QRect(left, line * lineHeight, width, lineHeight);
            option.text = Text(logical, line);
            style()->drawControl(QStyle::CE_Header, &option, &painter, this);
        }
    }
    // Whatever the columns leave free to the right.
    const int lastLogical = header->logicalIndex(header->count() - 1);
    // With the viewport from 40 to 640 and the last column ending at 500, the free 140 pixels get
    // an empty section. Without columns the free part starts at the viewport's left edge.
    const int end = header->count() > 0 ? viewportLeft + header->sectionViewportPosition(lastLogical) +
                                              header->sectionSize(lastLogical)
                                        : viewportLeft;
    if (end < viewportRight) {
        option.text.clear();
        option.rect = QRect(end, 0, viewportRight - end, height());
        style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, this);
    }
}

TResultGrid::TResultGrid(QWidget* parent)
    : QWidget(parent), FTable(new TResultTableView(this)), FHeader(new TTwoLevelHeaderView(FTable)),
      FProxy(new TResultSortProxy(this)), FFooter(nullptr), FBar(new QScrollBar(Qt::Horizontal, this))
{
    setObjectName(QStringLiteral("resultGrid"));
    FTable->setHorizontalHeader(FHeader);
    FTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created only after the table has its final header, because the footer's constructor connects
    // to the header it finds there.
    FFooter = new TGridFooter(FTable, this);
    FBar->setObjectName(QStringLiteral("gridScrollBar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FTable);
    layout->addWidget(FFooter);
    layout->addWidget(FBar);

    QScrollBar* inner = FTable->horizontalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, &TResultGrid::SyncBar);
    connect(FHeader, &QHeaderView::geometriesChanged, this, &TResultGrid::SyncBar);
    // The two bars set each other without looping, since a scroll bar emits valueChanged only when
    // its value really changes.
    connect(inner, &QScrollBar::valueChanged, FBar, &QScrollBar::setValue);
    connect(inner, &QScrollBar::valueChanged, FHeader->viewport(), qOverload<>(&QWidget::update));
    connect(FBar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    // Only a width the user drags is remembered, not one the grid sets or a reset of the model makes.
    connect(FHeader, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            RememberWidth(column, width);
    });
    SyncBar();
}

void TResultGrid::SyncBar()
{
    const QScrollBar* inner = FTable->horizontalScrollBar();
    // The range is copied before the value, because a scroll bar limits each value to its current
    // range.
    FBar->setRange(inner->minimum(), inner->maximum());
    FBar->setPageStep(inner->pageStep());
    FBar->setSingleStep(inner->singleStep());
    FBar->setValue(inner->value());
    // The bar is wanted only when there is something to scroll. isVisibleTo tells whether it would
    // show together with the grid, so the comparison also holds while the grid itself is not on
    // screen yet.
    const bool needed = inner->maximum() > inner->minimum();
    if (FBar->isVisibleTo(this) == needed)
        return;
    FBar->setVisible(needed);
    // Laid out now rather than on the next pass of the event loop, so that the rows never show a
    // strip left by the bar for one frame.
    if (layout() && isVisible())
        layout()->activate();
}

void TResultGrid::SetSourceModel(QAbstractItemModel* model)
{
    FProxy->setSourceModel(model);
    FTable->setModel(FProxy);
    // No sort until a title is clicked: the rows come in the model's order.
    FHeader->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the header's indicator, so the indicator had to be set to
    // no column before this.
    FTable->setSortingEnabled(true);
}

QAbstractItemModel* TResultGrid::SourceModel() const
{
    return FProxy->sourceModel();
}

int TResultGrid::FindColumn(const QString& caption) const
{
    const QAbstractItemModel* model = SourceModel();
    if (!model)
        return -1;
    // The whole caption must match; when several columns have the same one, the first is returned.
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == caption)
            return c;
    return -1;
}

bool TResultGrid::ResetFooterOfColumn(const QString& caption, int footerIndex, const QString& footerText)
{
    const int column = FindColumn(caption);
    if (column < 0) {
        TMessageBox::Information(this, QStringLiteral("FindColumn(") + caption + QStringLiteral("):失败"));
        return false;
    }
    FFooter->SetText(column, footerIndex, footerText);
    return true;
}

// Gives each column from first to last the largest of its scaled relative width, its title's width
// and the widths of sampled cells, unless a remembered width exists. A last that is negative or
// past the end means the last column, so the defaults of a caller that names no range can cover
// the whole table.
void TResultGrid::FitColumns(const std::vector<int>& relativeWidths, int first, int last)
{
    const QAbstractItemModel* model = SourceModel();
    if (!model)
        return;
    const QFontMetrics metrics(FTable->font());
    // The relative widths are pixels of a 12-pixel font.
    const double scale = metrics.height() / 12.0;
    const int padding = 12;
    // A few rows tell how wide the texts are; measuring thousands would stall a large grade.
    const int sampleRows = std::min(model->rowCount(), 60);
    if (last < 0 || last >= model->columnCount())
        last = model->columnCount() - 1;
    // While this is set RememberWidth stores nothing, so the computed widths do not pass for
    // widths chosen by the user.
    FFitting = true;
    for (int c = std::max(first, 0); c <= last; ++c) {
        // A width the user gave this column before wins.
        if (!FWidthKey.isEmpty()) {
            const int remembered =
                TViewMemory::ColumnWidth(FWidthKey, model->headerData(c, Qt::Horizontal).toString());
            if (remembered > 0) {
                FHeader->resizeSection(c, remembered);
                continue;
            }
        }
        const int relative =
            c < static_cast<int>(relativeWidths.size()) ? relativeWidths[static_cast<std::size_t>(c)] : 0;
        // With a font height of 18 the scale is 1.5, and a relative width of 80 becomes 120
        // pixels. A column without an entry, or with 0, starts from the header's default size.
        int width =
            relative > 0 ? static_cast<int>(std::lround(relative * scale)) : FHeader->defaultSectionSize();
        width = std::max(width, FHeader->TitleSize(c).width());
        // Spread over the whole list, so that the rows sorted to the top later fit too.
        for (int i = 0; i < sampleRows; ++i) {
            // With 600 rows this picks rows 0, 10, 20 and so on up to 590; with 60 or fewer each
            // row is measured once. The product is formed in 64 bits so that a long list cannot
            // overflow it.
            const int r = static_cast<int>(static_cast<long long>(i) * model->rowCount() / sampleRows);
            width =
                std::max(width, metrics.horizontalAdvance(model->index(r, c).data().toString()) + padding);
        }
        FHeader->resizeSection(c, width);
    }
    FFitting = false;
}

void TResultGrid::RememberWidth(int column, int width)
{
    const QAbstractItemModel* model = SourceModel();
    // FFitting is tested here as well as the mouse button in the caller, because a fit can run
    // while the button is still down. Widths are stored under the column's title, so a column
    // number outside the model has nothing to be stored under.
    if (FFitting || FWidthKey.isEmpty() || !model || column < 0 || column >= model->columnCount())
        return;
    TViewMemory::SetColumnWidth(FWidthKey, model->headerData(column, Qt::Horizontal).toString(), width);
}

int TResultGrid::SourceRow(int gridRow) const
{
    // Column 0 only serves to form an index. A row outside the grid gives an invalid index, and so
    // -1.
    return FProxy->mapToSource(FProxy->index(gridRow, 0)).row();
}

void TResultGrid::GoToFirstRow()
{
    if (FProxy->rowCount() == 0)
        return;
    int column = 0;
    // Hidden columns are skipped so that the current cell can be seen. If all are hidden, column
    // ends at the column count and the min below brings it back to the last one.
    while (column < FProxy->columnCount() && FTable->isColumnHidden(column))
        ++column;
    const QModelIndex first = FProxy->index(0, std::min(column, FProxy->columnCount() - 1));
    FTable->setCurrentIndex(first);
    FTable->scrollTo(first);
}

void TResultGrid::SortBy(int column, Qt::SortOrder order)
{
    // Once SetSourceModel has enabled sorting, changing the indicator is enough to sort the table.
    // It must have run before, as it resets the indicator. For a negative column the proxy is also
    // told directly to return to the model's order.
    FHeader->setSortIndicator(column, order);
    if (column < 0)
        FProxy->sort(-1);
}
