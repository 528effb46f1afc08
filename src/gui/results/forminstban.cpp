/*
 * Shows the students of one class: the list is emptied when the task is undivided, and reloaded
 * with its count when the task is divided or two students are exchanged.
 */
#include "gui/results/forminstban.h"

#include "gui/results/resultgrid.h"
#include "gui/results/studentlistmodel.h"
#include "gui/shell/instdocument.h"

#include "core/division/inst.h"

TFormInstBan::TFormInstBan(TInstDocument* doc, TBan* ban, QWidget* parent)
    : TFormInstStudentList(doc, ban, parent), FBan(ban)
{
    setObjectName(QStringLiteral("formInstBan"));
    if (doc->Inst().Executed())
        DoOfExecuted();
}

void TFormInstBan::DoOfUnExecuted()
{
    Model()->Clear();
    SetCountFooter(false);
}

void TFormInstBan::DoOfExecuted()
{
    // The reload comes first because the footer takes its number from the model's rows.
    Model()->Reload();
    SetCountFooter(true);
    FitColumnsOnce();
    Grid()->GoToFirstRow();
}

void TFormInstBan::DoAfter已决学生调班(TStudent*, TStudent*)
{
    Model()->Reload();
    SetCountFooter(true);
}
