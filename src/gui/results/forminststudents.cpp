/*
 * Lists all students of the task and offers a menu on the settled-class column once the task is
 * divided. A plain click and the table's context menu request both lead to PopUpExchangeMenu,
 * whose actions exchange, remove or edit the student of that row. DoOfExecuted arms the menu and
 * DoOfUnExecuted disarms it.
 */
#include "gui/results/forminststudents.h"

#include "gui/results/exchangeform.h"
#include "gui/results/resultgrid.h"
#include "gui/results/rosterdialogs.h"
#include "gui/results/studentlistmodel.h"
#include "gui/shell/banorder.h"
#include "gui/shell/instdocument.h"

#include "core/division/inst.h"

#include <QApplication>
#include <QMenu>

TFormInstStudents::TFormInstStudents(TInstDocument* doc, QWidget* parent)
    : TFormInstStudentList(doc, nullptr, parent), FExchangeRunner(&RunExchangeDialog)
{
    setObjectName(QStringLiteral("formInstStudents"));
    SetCountFooter(true);
    TResultTableView* table = Grid()->Table();
    connect(table, &QAbstractItemView::clicked, this, &TFormInstStudents::OnCellClicked);
    connect(table, &TResultTableView::ContextMenuRequested, this,
            [this](const QModelIndex& index, const QPoint& at) { PopUpExchangeMenu(index, at); });
}

TStudent* TFormInstStudents::CurStudent() const
{
    const QModelIndex current = Grid()->Table()->currentIndex();
    // The table counts rows in sorted order, so the row is mapped to the source model before its
    // student is looked up.
    return current.isValid() ? Model()->StudentOfRow(Grid()->SourceRow(current.row())) : nullptr;
}

void TFormInstStudents::OnCellClicked(const QModelIndex& gridIndex)
{
    // A click with Shift or Ctrl extends the selection (to copy it); only a plain click offers the menu.
    if (QApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        return;
    const TResultTableView* table = Grid()->Table();
    PopUpExchangeMenu(gridIndex, table->viewport()->mapToGlobal(table->visualRect(gridIndex).bottomLeft()));
}

bool TFormInstStudents::PopUpExchangeMenu(const QModelIndex& gridIndex, const QPoint& globalPos)
{
    // The grid's column can be compared with the model's directly, because the sorting proxy
    // reorders rows and not columns.
    if (!FExchangeArmed || !gridIndex.isValid() || Model()->rowCount() == 0 ||
        gridIndex.column() != Model()->ColumnOfKind(sfkSettledBan))
        return false;
    TStudent* student = Model()->StudentOfRow(Grid()->SourceRow(gridIndex.row()));
    if (!student)
        return false;
    // The clicked row becomes current, so that CurStudent agrees with the student the menu acts
    // on.
    Grid()->Table()->setCurrentIndex(gridIndex);
    if (!FExchangeMenu) {
        FExchangeMenu = new QMenu(this);
        FExchangeMenu->setObjectName(QStringLiteral("exchangeMenu"));
    }
    // One menu serves all rows. Clearing it deletes the actions of the previous popup, and with
    // them the connections that captured another student.
    FExchangeMenu->clear();
    for (TBan* ban : BansInNaturalOrder(Document()->Inst().Bans())) {
        QAction* action = FExchangeMenu->addAction(QStringLiteral("调整到") + ban->Name());
        connect(action, &QAction::triggered, this, [this, student, ban] {
            // The exchange goes through the document, whose signal refreshes every view.
            if (FExchangeRunner)
                FExchangeRunner(this, *Document(), student, ban);
        });
    }
    // The student's record on a divided task: he leaves, or it is corrected (as in the menu 学生).
    FExchangeMenu->addSeparator();
    // Removing and editing capture this number and not the pointer, so those two actions need no
    // live student object when they are triggered.
    const int sn1 = student->SN1();
    QAction* remove = FExchangeMenu->addAction(QStringLiteral("转出学生…"));
    remove->setObjectName(QStringLiteral("removeStudentAction"));
    connect(remove, &QAction::triggered, this, [this, sn1] { RunRemoveStudents(this, *Document(), {sn1}); });
    QAction* edit = FExchangeMenu->addAction(QStringLiteral("修改学生…"));
    edit->setObjectName(QStringLiteral("editStudentAction"));
    connect(edit, &QAction::triggered, this, [this, sn1] { RunEditStudent(this, *Document(), sn1); });
    // popup returns at once, so the true below means that the menu was shown, not that something
    // was chosen.
    FExchangeMenu->popup(globalPos);
    return true;
}

void TFormInstStudents::DoOfUnExecuted()
{
    Model()->RefreshSettledBans();
    Grid()->GoToFirstRow();
    // New clicks are refused from here on, and a menu still open is hidden because its actions
    // belong to a divided task.
    FExchangeArmed = false;
    if (FExchangeMenu)
        FExchangeMenu->hide();
}

void TFormInstStudents::DoOfExecuted()
{
    Model()->RefreshSettledBans();
    Grid()->GoToFirstRow();
    FExchangeArmed = true;
}

void TFormInstStudents::DoAfter已决学生调班(TStudent* student1, TStudent* student2)
{
    Model()->RefreshStudent(student2);
    Model()->RefreshStudent(student1);
}
