#include "gui/import/xmtableview.h"

#include "gui/import/xingmingyindelegate.h"
#include "gui/shell/tableselection.h"

#include <QHeaderView>
#include <QKeyEvent>

TXMTableView::TXMTableView(QWidget* parent)
    : TEditingTableView(parent), FDelegate(new TXingmingYinDelegate(this))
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
    return TableSelectionText(*this);
}

void TXMTableView::CopySelection() const
{
    CopyTableSelection(*this);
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
