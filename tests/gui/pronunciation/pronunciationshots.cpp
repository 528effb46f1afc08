// Writes pictures of the name-warning dialog and the reading-select popup into the folder given
// as the only argument: QT_QPA_PLATFORM=offscreen gui_pronunciation_shots /tmp/shots
#include "pronunciation/xingmingmarkwarningsettingform.h"
#include "pronunciation/xingmingyinselectform.h"
#include "shell/look.h"

#include "storage/userinfo.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace {

QString OutDir;

void Save(QWidget* widget, const QString& name)
{
    widget->show();
    QApplication::processEvents();
    const QString path = QDir(OutDir).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZebClient"));
    ApplyZebLook(app);
    OutDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    QDir().mkpath(OutDir);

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
        TCuFormXingmingYinSelect form(nullptr, QStringLiteral("Zeng Ling"),
                                      {QStringLiteral("Zeng Lin"), QStringLiteral("Ceng Lin"),
                                       QStringLiteral("Zeng Ling"), QStringLiteral("Ceng Ling")});
        Save(&form, QStringLiteral("xingming-yin-select"));
    }
    return 0;
}
