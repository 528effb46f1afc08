#include "import/xmtableview.h"

#include "import/xingmingyindelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSet>

#include <algorithm>
#include <vector>

TXMTableView::TXMTableView(QWidget* parent) : QTableView(parent), FDelegate(new TXingmingYinDelegate(this))
{
    setItemDelegate(FDelegate);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Every row has the same height: the view need not measure thousands of them.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

QString TXMTableView::SelectionText() const
{
    if (!model() || !selectionModel())
        return QString();
    std::vector<int> rows;
    std::vector<int> columns;
    QSet<quint64> selected;
    QSet<int> rowSeen;
    QSet<int> columnSeen;
    const QModelIndexList indexes = selectionModel()->selectedIndexes();
    for (const QModelIndex& i : indexes) {
        if (isRowHidden(i.row()) || isColumnHidden(i.column()))
            continue;
        selected.insert(quint64(quint32(i.row())) << 32 | quint32(i.column()));
        if (!rowSeen.contains(i.row())) {
            rowSeen.insert(i.row());
            rows.push_back(i.row());
        }
        if (!columnSeen.contains(i.column())) {
            columnSeen.insert(i.column());
            columns.push_back(i.column());
        }
    }
    const QHeaderView* across = horizontalHeader();
    const QHeaderView* down = verticalHeader();
    std::sort(rows.begin(), rows.end(),
              [down](int a, int b) { return down->visualIndex(a) < down->visualIndex(b); });
    std::sort(columns.begin(), columns.end(),
              [across](int a, int b) { return across->visualIndex(a) < across->visualIndex(b); });

    QStringList lines;
    for (int r : rows) {
        QStringList cells;
        for (int c : columns) {
            QString text;
            if (selected.contains(quint64(quint32(r)) << 32 | quint32(c))) {
                text = model()->index(r, c).data(Qt::DisplayRole).toString();
                text.replace(QLatin1Char('\t'), QLatin1Char(' '));
                text.replace(QLatin1Char('\r'), QLatin1Char(' '));
                text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            }
            cells.append(text);
        }
        lines.append(cells.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n'));
}

void TXMTableView::CopySelection() const
{
    if (selectionModel() && selectionModel()->hasSelection())
        QApplication::clipboard()->setText(SelectionText());
}

void TXMTableView::CommitOpenEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor)
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TXMTableView::keyPressEvent(QKeyEvent* event)
{
    // The base view would copy the current cell only.
    if (event == QKeySequence::Copy) {
        CopySelection();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
