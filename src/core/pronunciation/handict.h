#pragma once

#include "core/pronunciation/hanyintables.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <span>
#include <vector>

class TXMSoundsDefine;

// A sound class holds one initial (or final) alone, or a group of confusable ones.
enum TSoundKind { sk单, sk混 };

struct THCYinInfo
{
    int SMYinIndex = -1;  // index into the initials, -1 without initial
    int YMYinIndex = -1;  // index into the finals, -1 without final
    QList<int> HCIndexes; // the characters having this syllable
};

struct THCInfo
{
    QList<int> YinIndexes; // the character's syllables, in table order
};

struct TSMYinInfo
{
    int SoundIndex = -1; // its initial class
};

struct TYMYinInfo
{
    int SoundIndex = -1; // its final class
};

struct TSMSoundInfo
{
    TSoundKind SoundKind = sk单;
    QList<int> YinIndexes; // member initials
};

struct TYMSoundInfo
{
    TSoundKind SoundKind = sk单;
    QList<int> YinIndexes; // member finals
};

// A combined sound: initial class and final class, each -1 when the syllable lacks that part.
// Two syllables sound alike exactly when their combined sounds are equal.
struct THCSoundInfo
{
    int SMSoundIndex = -1;
    int YMSoundIndex = -1;
};

// The pronunciation dictionary: which readings a name can have and which syllables sound alike.
// Everything but the combined-sound list is built once in the constructor and read-only afterwards.
// A character is one Unicode code point (the table holds a few beyond the BMP).
class THanDict
{
public:
    // Raises EZebError "Check混SMSoundsDefine" or "Check混YMSoundsDefine" for a faulty group list.
    // A syllable whose initial or final is missing from its table is reported as a hint and kept.
    THanDict(const TXMSoundsDefine& 混SMSoundsDefine, const TXMSoundsDefine& 混YMSoundsDefine,
             std::span<const THanYinRow> HCYinRows = HCYinTable());

    // Most readings GetYinsOfHW gives for one name. Real names stay far below (four characters
    // of four readings make 256); the cap keeps a pasted sentence from exhausting memory.
    static constexpr qsizetype MaxHWYins = 4096;

    // Appends the character-list index of every known character of the name, in order.
    void GetMakeupOfHW(QStringView HW, QList<int>& HWMakeup) const;
    // Appends every reading of the name: all combinations of its known characters' syllables,
    // the first character varying fastest; at most MaxHWYins of them, in that order.
    void GetYinsOfHW(QStringView HW, QStringList& HWYins) const;
    // The syllables of the given indexes joined by one space.
    QString MakeupToHWYin(const QList<int>& Makeup) const;
    // Appends the syllable index of each space-separated part of the reading, -1 for a part that
    // is not a syllable of the table. An empty reading has no parts.
    void GetMakeupOfHWYin(QStringView HWYin, QList<int>& Makup) const;
    // The index of the syllable's combined sound, created on first use. Indexes are meaningful
    // only within one run. Raises EZebError for an index outside the syllable table.
    int GetSoundOfHCYin(int HCYinIndex);
    bool FindHCSound(int SMSoundIndex, int YMSoundIndex, int& AHCSoundIndex) const;
    int AddHCSound(int SMSoundIndex, int YMSoundIndex);

    int HCIndexOf(char32_t HC) const;        // -1 when unknown
    int HCYinIndexOf(QStringView Yin) const; // -1 when not in the syllable table

    const QStringList& SMYinList() const { return FSMYinList; }
    const QStringList& YMYinList() const { return FYMYinList; }
    const QStringList& HCYinList() const { return FHCYinList; }
    const QList<THCYinInfo>& HCYinInfoList() const { return FHCYinInfoList; }
    const QList<char32_t>& HCList() const { return FHCList; }
    const QList<THCInfo>& HCInfoList() const { return FHCInfoList; }
    const QList<TSMYinInfo>& SMYinInfoList() const { return FSMYinInfoList; }
    const QList<TYMYinInfo>& YMYinInfoList() const { return FYMYinInfoList; }
    const QList<TSMSoundInfo>& SMSoundInfoList() const { return FSMSoundInfoList; }
    const QList<TYMSoundInfo>& YMSoundInfoList() const { return FYMSoundInfoList; }
    const QList<THCSoundInfo>& HCSoundInfoList() const { return FHCSoundInfoList; }

private:
    void LoadConsts(std::span<const THanYinRow> HCYinRows);
    void ClearConsts();
    void SoundPrepare(const TXMSoundsDefine& 混SMSoundsDefine, const TXMSoundsDefine& 混YMSoundsDefine);

    QStringList FSMYinList;
    QStringList FYMYinList;
    QStringList FHCYinList;
    QList<THCYinInfo> FHCYinInfoList;
    QList<char32_t> FHCList;
    QList<THCInfo> FHCInfoList;
    QList<TSMYinInfo> FSMYinInfoList;
    QList<TYMYinInfo> FYMYinInfoList;
    QList<TSMSoundInfo> FSMSoundInfoList;
    QList<TYMSoundInfo> FYMSoundInfoList;
    QList<THCSoundInfo> FHCSoundInfoList;

    // Lookup indexes over the lists above; they give the same answers as a linear search.
    QHash<char32_t, int> FHCIndexByHC;
    QHash<QString, int> FHCYinIndexByYin;
    std::vector<int> FSoundOfHCYin; // combined sound per syllable, -2 until first asked
};

// The process-wide dictionary, built on first use from the built-in tables and confusable groups.
THanDict& TheHanDict();

// Calls f(char32_t) for every code point of the text; an unpaired surrogate is passed as is.
template <typename F> void ForEachHC(QStringView Text, F&& f)
{
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text[i];
        if (c.isHighSurrogate() && i + 1 < n && Text[i + 1].isLowSurrogate()) {
            f(QChar::surrogateToUcs4(c, Text[i + 1]));
            ++i;
        } else {
            f(char32_t(c.unicode()));
        }
    }
}
