#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <unordered_map>
#include <vector>

class THanDict;

// The result of one homonym check: a list of (name, reading) pairs partitioned by sound. Two
// readings sound the same when they have as many syllables and, position by position, their
// syllables sound alike (same initial class and final class).
//
// A reading may be typed by hand and hold parts that are not syllables of the table (a wrong
// case, a typo, a doubled space). Such a part sounds alike only to the very same text, so identical
// readings still fall together and nothing else joins them.
class THWCheckRET
{
public:
    struct THWSoundInfo;
    struct THWYinInfo;

    struct TItem
    {
        QString HW;                      // the name
        THWYinInfo* HWYinInfo = nullptr; // not owned
        int Index = 0;                   // position in Items and in the input lists
    };

    struct THWYinInfo
    {
        QString HWYin;
        QList<int> HWYinMakeup;              // syllable indexes, -1 for a part outside the table
        QList<TItem*> Items;                 // not owned; input order
        THWSoundInfo* HWSoundInfo = nullptr; // not owned
    };

    struct THWSoundInfo
    {
        QList<int> HWSoundMakeup; // combined-sound index per syllable (see SoundOfPart)
        QList<TItem*> Items;      // not owned; input order
        QStringList HWYins;       // distinct readings, in order of first occurrence
        int Index = 0;            // position in HWSoundInfos
    };

    // The two lists are parallel; raises EZebError "THWCheckRET.Create(n,m)" when their lengths
    // differ. The dictionary is used for this construction only.
    THWCheckRET(const QStringList& 姓名List, const QStringList& 读音List, THanDict& Dict);

    THWCheckRET(const THWCheckRET&) = delete;
    THWCheckRET& operator=(const THWCheckRET&) = delete;

    const std::vector<std::unique_ptr<TItem>>& Items() const { return FItems; }
    const std::unordered_map<QString, std::unique_ptr<THWYinInfo>>& HWYinInfos() const { return FHWYinInfos; }
    const std::vector<std::unique_ptr<THWSoundInfo>>& HWSoundInfos() const { return FHWSoundInfos; }
    // The sound infos with two or more items, in creation order.
    const QList<THWSoundInfo*>& 易混组List() const { return F易混组List; }

    bool FindHWSoundByMakeup(const QList<int>& HWSoundMakeup, THWSoundInfo*& AHWSoundInfo) const;
    // Raises EZebError "THWCheckRET.GetHWSoundInfo" when not found and AddIfNotFind is false.
    THWSoundInfo* GetHWSoundInfo(const QList<int>& ByHWSoundMakeup, bool AddIfNotFind);
    THWSoundInfo* AddHWSoundInfo(const QList<int>& ByHWSoundMakeup);
    // Appends the combined sound of each syllable of the reading. Parts outside the syllable table
    // get a negative code of their own text (see the class comment); HWYin gives those texts.
    void FillHWSoundMakeupByHWYinMakeup(const QList<int>& ByHWYinMakeup, QStringView HWYin,
                                        QList<int>& HWSoundMakeup);

private:
    int SoundOfPart(int HCYinIndex, QStringView Part);

    THanDict& FDict;
    std::vector<std::unique_ptr<TItem>> FItems;
    std::unordered_map<QString, std::unique_ptr<THWYinInfo>> FHWYinInfos;
    std::vector<std::unique_ptr<THWSoundInfo>> FHWSoundInfos;
    QList<THWSoundInfo*> F易混组List;
    QHash<QList<int>, THWSoundInfo*> FHWSoundByMakeup; // same answers as the linear search
    QHash<QString, int> FForeignParts;                 // part text -> its code, -2, -3, ...
};

// Groups of students whose names sound the same, for dispersion groups. Input: every student's
// name and reading in task order; output: per group the 0-based student indexes in ascending
// order, groups in the order of the check's 易混组List. A group whose first student has an empty
// reading is left out, so students without a reading are never grouped.
// Raises EZebError when the two lists differ in length.
QList<QList<int>> AutoGenSanInfosOfXingmingYin(const QStringList& 姓名List, const QStringList& 读音List,
                                               THanDict& Dict);
