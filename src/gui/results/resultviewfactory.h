#pragma once

#include "gui/shell/insttab.h"

// The views of a task tab: "全体学生" (TFormInstStudents), one per class (TFormInstBan) and
// "各班录取情况统计" (TFormInstRet).
class TResultViewFactory : public TAspectViewFactory
{
public:
    TFormInstAspect* CreateView(TInstAspectTabKind kind, TInstDocument* doc, TBan* ban,
                                QWidget* parent) override;
};
