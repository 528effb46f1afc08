/*
 * Splits a text into groups and their members, adding them to the groups already held.
 */
#include "core/pronunciation/xmsoundsdefine.h"

void TXMSoundsDefine::LoadItemsFromText(const QString& Text)
{
    const QStringList groups = Text.split(QLatin1Char(';'));
    for (const QString& group : groups) {
        // Splitting an empty string would give one empty member; this keeps the group without
        // members.
        if (group.isEmpty())
            FItems.append(QStringList());
        else
            FItems.append(group.split(QLatin1Char(',')));
    }
}
