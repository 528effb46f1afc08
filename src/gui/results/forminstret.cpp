/*
 * Shows the result table with one row per class, a summary line above it and a two-line footer
 * below it. The model supplies the columns and figures, and the grid sorts and sizes them.
 * SetFooters derives the footers and the summary from the model's statistics, so it has to follow
 * whenever the model is opened, closed or refreshed. When the parameters of one side of a subject
 * change, the before handler closes the model and drops that side's columns; the after handler
 * adds them again and opens or closes the model by the task's state.
 */
#include "gui/results/forminstret.h"

#include "gui/results/exchangechangesview.h"
#include "gui/results/resultgrid.h"
#include "gui/results/retmodel.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/progressform.h"

#include "core/balancing/msubject.h"
#include "core/division/inst.h"

#include <QLabel>
#include <QVBoxLayout>

TFormInstRet::TFormInstRet(TInstDocument* doc, QWidget* parent)
    : TFormInstAspect(doc, parent), FGrid(new TResultGrid(this)), FModel(new TRetModel(doc->Inst(), this))
{
    setObjectName(QStringLiteral("formInstRet"));
    FSummary = new QLabel(this);
    FSummary->setObjectName(QStringLiteral("evaluationSummaryLabel"));
    FSummary->setWordWrap(true);
    FSummary->setTextFormat(Qt::PlainText);
    FSummary->setContentsMargins(6, 3, 6, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FSummary);
    layout->addWidget(FGrid, 1);
    // The columns again, this time advancing the progress window of the tab being made (within its total:
    // the tab counts the total subject's segments only).
    TProgressForm* progress = TProgressForm::Current();
    // The test keeps the progress within its total: at 12 of 12 parts a further call adds nothing.
    // Without a current progress window the callback does nothing.
    FModel->RebuildColumns([progress] {
        if (progress && progress->ProPartsComplete() < progress->ProTotalParts())
            progress->IncreasePartsCompleted(1);
    });
    FGrid->SetSourceModel(FModel);
    FGrid->SetWidthMemoryKey(QStringLiteral("ret"));
    // The lines must exist before SetFooters runs, because the footer ignores a text for a line it
    // does not have.
    FGrid->Footer()->SetLineCount(2);
    FGrid->SortBy(0, Qt::AscendingOrder);
    FGrid->FitColumns(FModel->RelativeWidths());
    SetFooters();
}

bool TFormInstRet::ResetFooterOfColumn(const QString& fullCaption, int footerIndex, const QString& footerText)
{
    return FGrid->ResetFooterOfColumn(fullCaption, footerIndex, footerText);
}

void TFormInstRet::FitColumnsOnce()
{
    // With no rows FFitted stays false, so the first opening that brings rows still gets its fit.
    // After that the widths are left alone.
    if (FFitted || FModel->rowCount() == 0)
        return;
    FGrid->FitColumns(FModel->RelativeWidths());
    FFitted = true;
}

void TFormInstRet::SetFooters()
{
    TGridFooter* footer = FGrid->Footer();
    // Texts are stored by column number, and adding or removing columns shifts those numbers, so
    // nothing old may remain.
    footer->Clear();
    const TResultStatistics* st = FModel->Statistics();
    for (int c = 0; c < FModel->columnCount(); ++c) {
        const TRetModel::TColumn& column = FModel->Column(c);
        if (column.Kind == TRetModel::ckBan) {
            footer->SetText(c, 0, QStringLiteral("各班均差"));
            footer->SetText(c, 1, QStringLiteral("最大相差"));
            footer->SetToolTip(c, 0, AverageDeviationHint());
            footer->SetToolTip(c, 1, LargestDifferenceHint());
        } else if (column.Kind == TRetModel::ckMaverage) {
            // Without statistics, or with a negative Figure, f stays null and both lines show
            // "--"; Figure is used as an index only after its sign is tested.
            const TMSubjectFigures* f =
                st && column.Figure >= 0 ? &st->MSubjects[static_cast<std::size_t>(column.Figure)] : nullptr;
            footer->SetText(c, 0, f ? FormatFigure00(f->AD) : QStringLiteral("--"));
            footer->SetText(c, 1, f ? FormatFigure00(f->MaxDifference) : QStringLiteral("--"));
            const QString name = column.MSubject->Name();
            footer->SetToolTip(c, 0, name + QStringLiteral("：") + AverageDeviationHint());
            footer->SetToolTip(c, 1, name + QStringLiteral("：") + LargestDifferenceHint());
        }
    }
    FSummary->setText(st ? SummaryText(*st)
                         : QStringLiteral("尚未分班：分班后这里列出各班的人数、平均分和各分数段人数。"));
}

QString TFormInstRet::AverageDeviationHint()
{
    return QStringLiteral("各班均差：各班平均分与各班平均分的平均值之差（取绝对值）的平均数，越小越均衡");
}

QString TFormInstRet::LargestDifferenceHint()
{
    return QStringLiteral("最大相差：平均分最高的班与最低的班相差的分数");
}

QString TFormInstRet::SummaryText(const TResultStatistics& st)
{
    // An item is within its check value while its relative deviation stays at most 1 (score >= 0).
    QStringList beyond;
    // The 1e-9 absorbs rounding: a deviation of 1.0000000001 still counts as within the check
    // value, 1.001 as beyond it.
    for (const TEVItemFigures& item : st.EVItems)
        if (item.相对偏差 > 1.0 + 1e-9)
            beyond << (item.Item ? TExchangeChangesView::ItemCaption(*item.Item) : item.Name);
    QString text = QStringLiteral("评价值 %1：各评价项目得分之和（每项完全均衡得1分，偏差达到检验值得0分，"
                                  "超出越多扣分越多；越大越均衡）。")
                       .arg(QString::number(st.Evaluation, 'f', 3));
    if (beyond.isEmpty()) {
        text += QStringLiteral("全部%1个评价项目都在检验值以内。").arg(st.EVItems.size());
    } else {
        // At most five names are listed: of 7 items beyond, five are joined and "等" follows; with
        // 5 or fewer nothing is appended.
        const qsizetype shown = std::min<qsizetype>(beyond.size(), 5);
        // Both strings go in through one arg call, which replaces in a single pass, so a "%4"
        // inside an item's name is not taken for the placeholder.
        text += QStringLiteral("%1个评价项目中%2个超出检验值：%3%4。")
                    .arg(st.EVItems.size())
                    .arg(beyond.size())
                    .arg(QStringList(beyond.mid(0, shown)).join(QStringLiteral("、")),
                         beyond.size() > shown ? QStringLiteral("等") : QString());
    }
    return text;
}

void TFormInstRet::AddColumnsOfMextremeSide(TMSubject* subject, TMextremeKind side)
{
    // The difference of the two counts tells how many columns came in; when there are none, no
    // width is touched.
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
            // The new columns are taken to be adjacent: with the first at 7 and three added,
            // columns 7 to 9 are fitted and the others keep their widths.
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
    // The model is opened first: the fit needs rows and the footers need statistics.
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
    // The columns go in while the model is still closed from the before handler; only then does
    // the task's state decide whether it opens again.
    AddColumnsOfMextremeSide(subject, side);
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
    // A closed model is left alone; DoOfExecuted opens it when there is a division to show.
    if (!FModel->IsOpen())
        return;
    FModel->Refresh();
    SetFooters();
}
