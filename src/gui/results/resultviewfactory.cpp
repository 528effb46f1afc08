/*
 * Builds the view for a tab kind and hands it the document and the Qt parent; a class tab without
 * a class and an unlisted kind both give nullptr, so callers must test the result.
 */
#include "gui/results/resultviewfactory.h"

#include "gui/results/chartview.h"
#include "gui/results/forminstban.h"
#include "gui/results/forminstret.h"
#include "gui/results/forminststudents.h"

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
