/*
 * Picks the view for a tab kind by a switch and passes it the document and the parent widget; a
 * class tab without a class, or an unlisted kind, gives nullptr.
 */
#include "results/resultviewfactory.h"

#include "results/chartview.h"
#include "results/forminstban.h"
#include "results/forminstret.h"
#include "results/forminststudents.h"

TFormInstAspect* TResultViewFactory::CreateView(TInstAspectTabKind kind, TInstDocument* doc, TBan* ban,
                                                QWidget* parent)
{
    switch (kind) {
    case iatkStudnets:
        return new TFormInstStudents(doc, parent);
    case iatkBan:
        return ban ? new TFormInstBan(doc, ban, parent) : nullptr;
    case iatkRet:
        return new TFormInstRet(doc, parent);
    case iatkChart:
        return CreateChartView(doc, parent);
    }
    return nullptr;
}
