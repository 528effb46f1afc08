/*
 * Turns the selection of a table view into tab-separated text and puts it on the clipboard.
 * TableSelectionText gathers the distinct visible rows and columns that the selection touches,
 * sorts both by their place on screen, then walks the rectangle they span. CopyTableSelection
 * leaves the clipboard alone when the selection model reports no selection.
 */
#include "gui/shell/tableselection.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>
#include <QTableView>

#include <algorithm>
#include <vector>

QString TableSelectionText(const QTableView& view)
{
    const QAbstractItemModel* model = view.model();
    const QItemSelectionModel* selection = view.selectionModel();
    if (!model || !selection)
        return QString();
    std::vector<int> rows;
    std::vector<int> columns;
    QSet<quint64> selected;
    QSet<int> rowSeen;
    QSet<int> columnSeen;
    const QModelIndexList indexes = selection->selectedIndexes();
    for (const QModelIndex& i : indexes) {
        if (view.isRowHidden(i.row()) || view.isColumnHidden(i.column()))
            continue;
        // Row and column packed into one key, row in the upper 32 bits: row 2, column 3 gives
        // 8589934595. The lookup below must build the key the same way.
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
    const QHeaderView* across = view.horizontalHeader();
    const QHeaderView* down = view.verticalHeader();
    // Model indexes do not follow headers the user has dragged: with column 2 moved to the front,
    // columns 0, 1, 2 must come out as 2, 0, 1.
    std::sort(rows.begin(), rows.end(),
              [down](int a, int b) { return down->visualIndex(a) < down->visualIndex(b); });
    std::sort(columns.begin(), columns.end(),
              [across](int a, int b) { return across->visualIndex(a) < across->visualIndex(b); });

    QStringList lines;
    for (int r : rows) {
        QStringList cells;
        for (int c : columns) {
            QString text;
            // An unselected cell still adds an empty string, or the later cells of its line would
            // slip to the left.
            if (selected.contains(quint64(quint32(r)) << 32 | quint32(c))) {
                text = model->index(r, c).data(Qt::DisplayRole).toString();
                text.replace(QLatin1Char('\t'), QLatin1Char(' '));
                text.replace(QLatin1Char('\r'), QLatin1Char(' '));
                // A CR LF pair becomes two spaces, as each character is replaced by itself.
                text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            }
            cells.append(text);
        }
        lines.append(cells.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n'));
}

void CopyTableSelection(const QTableView& view)
{
    if (view.selectionModel() && view.selectionModel()->hasSelection())
        QApplication::clipboard()->setText(TableSelectionText(view));
}
