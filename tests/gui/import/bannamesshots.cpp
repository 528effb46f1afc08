// Writes pictures of the class-name dialog (with an entry being edited, too) and of the
// "超强逐点均衡" confirmation into the folder given as the only argument:
// QT_QPA_PLATFORM=offscreen gui_import_bannamesshots /tmp/shots
#include "import/bannamesform.h"
#include "import/pvstyleconfirmform.h"
#include "shell/look.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>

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

    {
        TfmBanNamesSetting form(
            {QStringLiteral("1班"), QStringLiteral("2班"), QStringLiteral("3班"), QStringLiteral("实验班")});
        form.List()->setCurrentRow(1);
        Save(&form, QStringLiteral("bannames"));
        form.Add();
        form.Modify();
        Save(&form, QStringLiteral("bannames-editing"));
    }
    {
        TFMPVStyleConfirm form;
        Save(&form, QStringLiteral("pvstyle-confirm"));
    }
    return 0;
}
