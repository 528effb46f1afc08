/*
 * Builds a grid over a list of students, and gives the derived views their shared column fitting
 * and count footer. Column visibility is settled once, in the constructor. The derived views
 * decide when the rows are renewed and when SetCountFooter is called, which reads the row count at
 * that moment.
 */
#include "gui/results/forminststudentlist.h"

#include "gui/results/resultgrid.h"
#include "gui/results/studentlistmodel.h"
#include "gui/shell/instdocument.h"

#include "core/division/inst.h"

#include <QVBoxLayout>

TFormInstStudentList::TFormInstStudentList(TInstDocument* doc, TBan* ban, QWidget* parent)
    : TFormInstAspect(doc, parent), FGrid(new TResultGrid(this)),
      FModel(new TStudentListModel(doc->Inst(), ban, this)), FBan(ban)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FGrid);
    FGrid->SetSourceModel(FModel);
    // The class views share one width key, while the list of all students has its own.
    FGrid->SetWidthMemoryKey(ban ? QStringLiteral("ban") : QStringLiteral("students"));
    FGrid->Footer()->SetLineCount(1);
    ApplyColumnVisibility();
    FGrid->FitColumns(FModel->RelativeWidths());
    FitColumnsOnce();
}

void TFormInstStudentList::ApplyColumnVisibility()
{
    // 预设标识 goes with 预设班级: a wish and a forced class are told apart by it.
    const bool shown = Document()->Inst().Prefs().预设班级可见;
    // A negative column means that the list lacks this field, so there is nothing to hide.
    for (TStudentFieldKind kind : {sfkBWK, sfkWantBan})
        if (const int column = FModel->ColumnOfKind(kind); column >= 0)
            FGrid->Table()->setColumnHidden(column, !shown);
}

void TFormInstStudentList::FitColumnsOnce()
{
    // Without rows FFitted stays false, so a view that starts empty is still fitted once when its
    // rows arrive.
    if (FFitted || FModel->rowCount() == 0)
        return;
    FGrid->FitColumns(FModel->RelativeWidths());
    FFitted = true;
}

bool TFormInstStudentList::ResetFooterOfColumn(const QString& fullCaption, int footerIndex,
                                               const QString& footerText)
{
    return FGrid->ResetFooterOfColumn(fullCaption, footerIndex, footerText);
}

void TFormInstStudentList::SetCountFooter(bool shown)
{
    // Found by the field, not by the title: a note titled "姓名" must not take the count.
    const int column = FModel->ColumnOfKind(sfkXingming);
    if (column >= 0)
        FGrid->Footer()->SetText(column, 0, shown ? QString::number(FModel->rowCount()) : QString());
}
