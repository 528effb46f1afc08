/*
 * Groups people whose name readings sound alike. Each reading is turned into syllable indexes and
 * then into a list of sound codes, and readings with equal lists share one sound record. The
 * dictionary is held by reference and gains combined sounds along the way, so it must outlive the
 * checker.
 */
#include "core/pronunciation/hwcheckret.h"

#include "core/common/zeberror.h"
#include "core/pronunciation/handict.h"

THWCheckRET::THWCheckRET(const QStringList& 姓名List, const QStringList& 读音List, THanDict& Dict)
    : FDict(Dict)
{
    if (姓名List.size() != 读音List.size())
        throw EZebError(
            QStringLiteral("THWCheckRET.Create(%1,%2)").arg(姓名List.size()).arg(读音List.size()));
    FItems.reserve(std::size_t(姓名List.size()));
    for (qsizetype i = 0; i < 姓名List.size(); ++i) {
        const QString& yin = 读音List[i];
        // A reading seen for the first time yields an empty pointer here. Later people with the
        // same reading reuse the record, so it is parsed once and listed once under its sound.
        std::unique_ptr<THWYinInfo>& yinInfo = FHWYinInfos[yin];
        if (!yinInfo) {
            yinInfo = std::make_unique<THWYinInfo>();
            yinInfo->HWYin = yin;
            FDict.GetMakeupOfHWYin(yin, yinInfo->HWYinMakeup);
            QList<int> soundMakeup;
            FillHWSoundMakeupByHWYinMakeup(yinInfo->HWYinMakeup, yin, soundMakeup);
            yinInfo->HWSoundInfo = GetHWSoundInfo(soundMakeup, true);
            yinInfo->HWSoundInfo->HWYins.append(yin);
        }
        auto item = std::make_unique<TItem>();
        item->HW = 姓名List[i];
        item->HWYinInfo = yinInfo.get();
        item->Index = int(i);
        // The groups hold plain pointers while FItems owns the item; moving the owner into the
        // list leaves the object where it is.
        yinInfo->Items.append(item.get());
        yinInfo->HWSoundInfo->Items.append(item.get());
        FItems.push_back(std::move(item));
    }
    // Items are counted, not distinct readings, so two people with an identical reading already
    // form a group.
    for (const auto& sound : FHWSoundInfos)
        if (sound->Items.size() >= 2)
            F易混组List.append(sound.get());
}

bool THWCheckRET::FindHWSoundByMakeup(const QList<int>& HWSoundMakeup, THWSoundInfo*& AHWSoundInfo) const
{
    auto it = FHWSoundByMakeup.constFind(HWSoundMakeup);
    if (it == FHWSoundByMakeup.cend())
        return false;
    AHWSoundInfo = it.value();
    return true;
}

THWCheckRET::THWSoundInfo* THWCheckRET::GetHWSoundInfo(const QList<int>& ByHWSoundMakeup, bool AddIfNotFind)
{
    THWSoundInfo* found = nullptr;
    if (FindHWSoundByMakeup(ByHWSoundMakeup, found))
        return found;
    // A caller that forbids adding gets an exception for an unknown makeup, never a null result.
    if (!AddIfNotFind)
        throw EZebError(QStringLiteral("THWCheckRET.GetHWSoundInfo"));
    return AddHWSoundInfo(ByHWSoundMakeup);
}

THWCheckRET::THWSoundInfo* THWCheckRET::AddHWSoundInfo(const QList<int>& ByHWSoundMakeup)
{
    auto sound = std::make_unique<THWSoundInfo>();
    sound->HWSoundMakeup = ByHWSoundMakeup;
    sound->Index = int(FHWSoundInfos.size());
    // Taken before the move below, which leaves the local owner empty.
    THWSoundInfo* raw = sound.get();
    FHWSoundInfos.push_back(std::move(sound));
    // The first one added for a makeup is the one a linear search would find.
    if (!FHWSoundByMakeup.contains(ByHWSoundMakeup))
        FHWSoundByMakeup.insert(ByHWSoundMakeup, raw);
    return raw;
}

void THWCheckRET::FillHWSoundMakeupByHWYinMakeup(const QList<int>& ByHWYinMakeup, QStringView HWYin,
                                                 QList<int>& HWSoundMakeup)
{
    if (ByHWYinMakeup.isEmpty())
        return;
    // Uses the same separator as GetMakeupOfHWYin, so part i is the text behind index i.
    const QList<QStringView> parts = HWYin.split(QLatin1Char(' '));
    for (qsizetype i = 0; i < ByHWYinMakeup.size(); ++i)
        HWSoundMakeup.append(SoundOfPart(ByHWYinMakeup[i], i < parts.size() ? parts[i] : QStringView()));
}

int THWCheckRET::SoundOfPart(int HCYinIndex, QStringView Part)
{
    if (HCYinIndex >= 0)
        return FDict.GetSoundOfHCYin(HCYinIndex);
    // Combined sounds are never negative; -1 is left unused so that no code looks like "none".
    auto it = FForeignParts.constFind(Part.toString());
    if (it != FForeignParts.cend())
        return it.value();
    // The first unknown part gets -2 and the next new one -3. The same text gets the same code
    // again, so unknown syllables match only when spelled alike.
    const int code = -2 - int(FForeignParts.size());
    FForeignParts.insert(Part.toString(), code);
    return code;
}

QList<QList<int>> AutoGenSanInfosOfXingmingYin(const QStringList& 姓名List, const QStringList& 读音List,
                                               THanDict& Dict)
{
    const THWCheckRET check(姓名List, 读音List, Dict);
    QList<QList<int>> groups;
    for (const THWCheckRET::THWSoundInfo* sound : check.易混组List()) {
        const int first = sound->Items.first()->Index;
        // Only an empty reading has an empty makeup, so if the first member's reading is empty,
        // the whole group's is. People without a reading are thus not reported as sounding alike.
        if (读音List[first].isEmpty())
            continue;
        QList<int> members;
        members.reserve(sound->Items.size());
        // Items were added in input order, so the row numbers of a group ascend.
        for (const THWCheckRET::TItem* item : sound->Items)
            members.append(item->Index);
        groups.append(members);
    }
    return groups;
}
