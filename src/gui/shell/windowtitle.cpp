/*
 * Makes a window title from a prompt by trimming it and dropping closing colons, with the fallback
 * for an empty, multi-line or over-16-character result.
 */
#include "gui/shell/windowtitle.h"

QString WindowTitleFromCaption(const QString& caption, const QString& fallback)
{
    QString title = caption.trimmed();
    while (title.endsWith(u'：') || title.endsWith(u':'))
        title.chop(1);
    constexpr qsizetype kLongest = 16;
    if (title.isEmpty() || title.size() > kLongest || title.contains(u'\n'))
        return fallback;
    return title;
}
