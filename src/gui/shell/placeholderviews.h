#pragma once

#include "shell/insttab.h"

// Plain views of a task tab until the results subsystem supplies its own: the student list, a class's
// students and a table of the classes. They read the task through the document (const) and rebuild
// from it on every notification.
class TPlaceholderViewFactory : public TAspectViewFactory
{
public:
    TFormInstAspect* CreateView(TInstAspectTabKind kind, TInstDocument* doc, TBan* ban,
                                QWidget* parent) override;
};
