/*
 * Shows the per-class statistics of the task in a grid and fills the two footer lines from the
 * same model. The model is closed while the task is undivided, opened after a division and
 * refreshed after an exchange or a balancing change; the footers are set again each time. A
 * parameter change comes as a pair of calls: the first closes the model and drops the columns of
 * that side, the second adds them again and opens or closes the model as the task stands.
 */
#include "results/forminstret.h"

#include "results/resultgrid.h"
#include "results/retmodel.h"
#include "shell/instdocument.h"
#include "shell/progressform.h"

#include "balancing/msubject.h"
#include "division/inst.h"

#include <QVBoxLayout>

TFormInstRet::TFormInstRet(TInstDocument* doc, QWidget* parent)
    : TFormInstAspect(doc, parent), FGrid(new TResultGrid(this)), FModel(new TRetModel(doc->Inst(), this))
{
    setObjectName(QStringLiteral("formInstRet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FGrid);
    // The columns again, this time advancing the progress window of the tab being made (within its total:
    // the tab counts the total subject's segments only).
    TProgressForm* progress = TProgressForm::Current();
    FModel->RebuildColumns([progress] {
        if (progress && progress->ProPartsComplete() < progress->ProTotalParts())
            progress->IncreasePartsCompleted(1);
    });
    FGrid->SetSourceModel(FModel);
    FGrid->Footer()->SetLineCount(2);
    // SetSourceModel leaves the grid unsorted, so the sort has to be set after it.
    FGrid->SortBy(0, Qt::AscendingOrder);
    // FFitted stays false here, so the widths are measured again once there are rows.
    FGrid->FitColumns(FModel->RelativeWidths());
    SetFooters();
}

bool TFormInstRet::ResetFooterOfColumn(const QString& fullCaption, int footerIndex, const QString& footerText)
{
    return FGrid->ResetFooterOfColumn(fullCaption, footerIndex, footerText);
}

void TFormInstRet::FitColumnsOnce()
{
    if (FFitted || FModel->rowCount() == 0)
        return;
    FGrid->FitColumns(FModel->RelativeWidths());
    FFitted = true;
}

void TFormInstRet::SetFooters()
{
    TGridFooter* footer = FGrid->Footer();
    // Footer texts are kept by column number, so after columns were added or removed an old text
    // would stand under the wrong title.
    footer->Clear();
    const TResultStatistics* st = FModel->Statistics();
    for (int c = 0; c < FModel->columnCount(); ++c) {
        const TRetModel::TColumn& column = FModel->Column(c);
        if (column.Kind == TRetModel::ckBan) {
            footer->SetText(c, 0, QStringLiteral("各班均差"));
            footer->SetText(c, 1, QStringLiteral("最大相差"));
        } else if (column.Kind == TRetModel::ckMaverage) {
            // Without statistics, or with a negative Figure, there is nothing to index and both
            // lines show "--". A column with Figure 2 reads MSubjects[2].
            const TMSubjectFigures* f =
                st && column.Figure >= 0 ? &st->MSubjects[static_cast<std::size_t>(column.Figure)] : nullptr;
            footer->SetText(c, 0, f ? FormatFigure00(f->AD) : QStringLiteral("--"));
            footer->SetText(c, 1, f ? FormatFigure00(f->MaxDifference) : QStringLiteral("--"));
        }
    }
}

void TFormInstRet::AddColumnsOfMextremeSide(TMSubject* subject, TMextremeKind side)
{
    const int before = FModel->columnCount();
    FModel->AddColumnsOfMextremeSide(subject, side);
    const int added = FModel->columnCount() - before;
    if (added <= 0)
        return;
    // The new columns are where the model put them: find them by their kind.
    for (int c = 0; c < FModel->columnCount(); ++c) {
        const TRetModel::TColumn& column = FModel->Column(c);
        if (column.Kind == TRetModel::ckMexpara && column.MSubject == subject &&
            column.MextremeKind == side) {
            // Fits only the new columns and leaves the other widths alone. With 20 columns before,
            // 24 after and the first match at c = 9, columns 9 to 12 are fitted.
            FGrid->FitColumns(FModel->RelativeWidths(), c, c + added - 1);
            break;
        }
    }
}

void TFormInstRet::RemoveColumnsOfMextremeSide(TMSubject* subject, TMextremeKind side)
{
    FModel->RemoveColumnsOfMextremeSide(subject, side);
}

void TFormInstRet::DoOfUnExecuted()
{
    FModel->Close();
    SetFooters();
}

void TFormInstRet::DoOfExecuted()
{
    // Opening comes first: the fitting needs rows and the footers need the statistics.
    FModel->Open();
    FitColumnsOnce();
    SetFooters();
    FGrid->GoToFirstRow();
}

void TFormInstRet::DoBeforeMexparasChange(TMSubject* subject, TMextremeKind side)
{
    // A point-by-point ("拟值") subject has no columns here; its changes leave the view alone.
    if (!subject || subject->PVStyle() != pvs计数)
        return;
    // The side's parameters are about to be replaced: nothing may read them until they are back.
    FModel->Close();
    RemoveColumnsOfMextremeSide(subject, side);
    SetFooters();
}

void TFormInstRet::DoAfterMexparasChange(TMSubject* subject, TMextremeKind side)
{
    if (!subject || subject->PVStyle() != pvs计数)
        return;
    AddColumnsOfMextremeSide(subject, side);
    // DoBeforeMexparasChange closed the model, so a divided task has to open it again here.
    if (Document()->Inst().Executed())
        DoOfExecuted();
    else
        DoOfUnExecuted();
}

void TFormInstRet::DoAfter已决学生调班(TStudent*, TStudent*)
{
    FModel->Refresh();
    SetFooters();
}

void TFormInstRet::DoAfterBalancingChange()
{
    if (!FModel->IsOpen())
        return;
    FModel->Refresh();
    SetFooters();
}
