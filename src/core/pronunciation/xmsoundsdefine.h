#pragma once

#include <QList>
#include <QStringList>

// The confusable groups of initials or of finals: sounds within one group are easily mixed up
// when a name is called out, so syllables differing only there count as sounding alike.
class TXMSoundsDefine
{
public:
    // Appends one group per ";"-separated part of the text, its members separated by ",".
    // Empty parts are kept (as empty groups or members) so that the dictionary's check rejects them.
    void LoadItemsFromText(const QString& Text);

    const QList<QStringList>& Items() const { return FItems; }
    qsizetype Count() const { return FItems.size(); }
    void Clear() { FItems.clear(); }

private:
    QList<QStringList> FItems;
};
