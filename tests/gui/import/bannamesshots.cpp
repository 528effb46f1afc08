// Writes pictures of the class-name dialog (with an entry being edited, too) and of the
// "超强逐点均衡" confirmation into the folder given as the only argument:
// QT_QPA_PLATFORM=offscreen gui_import_bannamesshots /tmp/shots
#include "../shotsupport.h"
#include "gui/import/bannamesform.h"
#include "gui/import/pvstyleconfirmform.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>

#include <cstdio>

using shots::Save;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shots::Begin(app, argc, argv);

    {
        TfmBanNamesSetting form(
            {QStringLiteral("1班"), QStringLiteral("2班"), QStringLiteral("3班"), QStringLiteral("实验班")});
        form.List()->setCurrentRow(1);
        Save(&form, QStringLiteral("bannames"));
        // 添加 opens the new entry's editor: typing names it.
        form.Add();
        Save(&form, QStringLiteral("bannames-editing"));
    }
    {
        TFMPVStyleConfirm form;
        Save(&form, QStringLiteral("pvstyle-confirm"));
    }
    return 0;
}
