#include "results/exchangeform.h"

#include "shell/messagebox.h"

bool RunExchangeDialog(QWidget* parent, TInstDocument&, TStudent*, TBan*)
{
    TMessageBox::Information(parent, QStringLiteral("该功能尚未开放，敬请期待！"));
    return false;
}
