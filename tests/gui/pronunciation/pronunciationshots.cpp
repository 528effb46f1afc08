// Writes pictures of the name-warning dialog and the reading-select popup into the folder given
// as the only argument: QT_QPA_PLATFORM=offscreen gui_pronunciation_shots /tmp/shots
#include "../shotsupport.h"
#include "gui/pronunciation/xingmingmarkwarningsettingform.h"
#include "gui/pronunciation/xingmingyinselectform.h"

#include "core/storage/userinfo.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

using shots::Save;

// Builds the two dialogs one after the other, each in its own block, so the first is destroyed
// before the second exists, and saves a picture of each under a fixed name. The warning dialog
// takes its values from a user object filled here with fixed preferences.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shots::Begin(app, argc, argv);

    TUserPrefs prefs;
    prefs.XingmingWarning = true;
    prefs.HighMarkWarning = true;
    prefs.HighMarkCordon = 1.5;
    prefs.LowMarkWarning = true;
    prefs.LowMarkCordon = 0.4;
    TUserInfo user(QStringLiteral("教务处"), prefs);
    {
        TfmXingmingMarkWarningSetting form(user);
        Save(&form, QStringLiteral("xingming-mark-warning"));
    }
    {
        // Zeng Ling is passed on its own and again as the third of the four choices, so the given
        // reading is not the first one listed.
        TCuFormXingmingYinSelect form(nullptr, QStringLiteral("Zeng Ling"),
                                      {QStringLiteral("Zeng Lin"), QStringLiteral("Ceng Lin"),
                                       QStringLiteral("Zeng Ling"), QStringLiteral("Ceng Ling")});
        Save(&form, QStringLiteral("xingming-yin-select"));
    }
    return 0;
}
