/*
 * Builds the about text, with the version compiled in through ZEB_VERSION, and shows it in an
 * information box.
 */
#include "gui/shell/aboutbox.h"

#include "gui/shell/messagebox.h"

#include <QCoreApplication>

QString AboutText()
{
    return QStringLiteral("ZebClient 智能均衡分班\n版本 "
                          "%1\n\n把一个年级的学生分成各科成绩、高低分段、男女人数等均衡的平行班。")
        .arg(QStringLiteral(ZEB_VERSION));
}

void ShowAbout(QWidget* parent)
{
    TMessageBox::Information(parent, AboutText(), QStringLiteral("关于"));
}
