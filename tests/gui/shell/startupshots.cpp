// Writes pictures of the start-up windows (sign-in, remember, first account, introduction) into
// the folder given as the only argument: QT_QPA_PLATFORM=offscreen gui_shell_startupshots /tmp/shots
#include "../shotsupport.h"
#include "gui/shell/firstaccountform.h"
#include "gui/shell/loginform.h"
#include "gui/shell/rememberform.h"
#include "gui/shell/startup.h"

#include "core/storage/localsettings.h"
#include "core/storage/settingscipher.h"

#include <QApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using shots::Save;

// One TLocalSettings serves three of the forms, so the order of the blocks matters: the first
// sign-in form is built while nothing has been stored, the second after TryStoreRemember(). A form
// lives in its own block and is destroyed before the next one is built.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shots::Begin(app, argc, argv);

    // Holds the settings file, the database and the painted picture; QTemporaryDir deletes it when
    // main() ends.
    QTemporaryDir folder;
    TLocalSettings settings(folder.filePath(QStringLiteral("ZebClient.culi")),
                            *TSettingsCipher::FromKey(QByteArray(32, '\x11')));
    {
        TLoginForm form(settings);
        Save(&form, QStringLiteral("signin-empty"));
    }
    settings.TryStoreRemember({true, QStringLiteral("教务处"), true, QStringLiteral("secret")});
    {
        TLoginForm form(settings);
        Save(&form, QStringLiteral("signin-remembered"));
    }
    {
        TRememberForm form(settings, QStringLiteral("教务处"), QStringLiteral("secret"));
        Save(&form, QStringLiteral("remember"));
    }
    {
        TFirstAccountForm form(TDBSettings::Embedded(folder.filePath(QStringLiteral("zeb.sqlite"))));
        Save(&form, QStringLiteral("first-account"));
    }
    {
        // A stand-in for the picture that ships beside the program.
        QImage picture(1200, 760, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 1200, 760);
        gradient.setColorAt(0, QColor(0x2F, 0x6E, 0xBA));
        gradient.setColorAt(1, QColor(0xDD, 0xE8, 0xF5));
        painter.fillRect(picture.rect(), gradient);
        // The painter must let go of the image before it is saved; its destructor would do so only
        // at the end of the block.
        painter.end();
        const QString path = folder.filePath(IntroPictureName());
        // Naming the format keeps the encoding independent of the suffix that IntroPictureName()
        // returns.
        picture.save(path, "JPG");
        TIntroForm form(path, 1000000);
        Save(&form, QStringLiteral("intro"));
    }
    return 0;
}
