// Writes a picture of the column dialog over a typical worksheet's column table into the folder
// given as the only argument: QT_QPA_PLATFORM=offscreen gui_import_importfieldsshots /tmp/shots
#include "gui/import/importfieldsform.h"
#include "gui/shell/look.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

// Returns 1 when the picture cannot be written, so that a calling script notices.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZebClient"));
    ApplyZebLook(app);
    // Without an argument the picture goes to /tmp/shots; mkpath creates the missing folders and
    // accepts one that exists.
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    QDir().mkpath(outDir);

    // Each row is title, kind and name, the order of TImportColumn::Set. 指定班 shows a column
    // renamed to its kind's text, 住址 one without a kind.
    const QList<QStringList> rows = {
        {QStringLiteral("考号"), QStringLiteral("备注"), QStringLiteral("考号")},
        {QStringLiteral("姓名"), QStringLiteral("姓名"), QStringLiteral("姓名")},
        {QStringLiteral("性别"), QStringLiteral("分类"), QStringLiteral("性别")},
        {QStringLiteral("语文"), QStringLiteral("分值"), QStringLiteral("语文")},
        {QStringLiteral("数学"), QStringLiteral("分值"), QStringLiteral("数学")},
        {QStringLiteral("总分"), QStringLiteral("分值"), QStringLiteral("总分")},
        {QStringLiteral("指定班"), QStringLiteral("预设班级"), QStringLiteral("预设班级")},
        {QStringLiteral("住址"), QString(), QStringLiteral("住址")}};
    QList<TImportColumn> columns;
    for (const QStringList& r : rows) {
        TImportColumn c;
        c.Set(r[0], r[1], r[2]);
        columns.append(c);
    }
    TCuFormImportFields form(columns);
    form.show();
    // Lets the pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    const QString path = QDir(outDir).filePath(QStringLiteral("importfields.png"));
    if (!form.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}
