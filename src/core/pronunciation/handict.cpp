/*
 * Loads the syllable rows into lists that refer to each other by position, then sorts initials and
 * finals into sound classes, and answers questions about readings from the result. A query runs
 * from a name to character indexes, from those to syllable indexes, and from a syllable to its
 * combined sound. The classes need the loaded tables, so loading comes first. Combined sounds are
 * added as syllables are asked for, so their numbers depend on the order of the questions.
 */
#include "core/pronunciation/handict.h"

#include "core/common/messagesink.h"
#include "core/common/zeberror.h"
#include "core/pronunciation/xmsoundsdefine.h"

#include <QSet>

namespace {

bool IsCapital(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

// The leading capitals form the initial, the rest the final.
void SplitYin(const QString& Yin, QString& SM, QString& YM)
{
    // The split falls at the first character outside A to Z: "ZHang" gives "ZH" and "ang", while
    // "an" gives an empty initial and "an".
    qsizetype n = 0;
    while (n < Yin.size() && IsCapital(Yin[n]))
        ++n;
    SM = Yin.left(n);
    YM = Yin.mid(n);
}

// The group list must not be empty, no group may be empty, every member must be in the table
// and no member may occur twice.
bool CheckSoundsDefine(const TXMSoundsDefine& Define, const QStringList& Table)
{
    // An empty list fails here, so the constructor raises for a definition without groups instead
    // of treating each sound as distinct.
    if (Define.Count() == 0)
        return false;
    // One set serves all groups, so a member repeated in another group fails too.
    // BuildSoundClasses relies on this, because an initial or final can store only one class
    // index.
    QSet<QString> seen;
    for (const QStringList& group : Define.Items()) {
        if (group.isEmpty())
            return false;
        for (const QString& member : group) {
            if (!Table.contains(member) || seen.contains(member))
                return false;
            seen.insert(member);
        }
    }
    return true;
}

// Builds the classes of one table: first a single class per ungrouped member in table order,
// then one merged class per group.
template <typename TSoundInfo, typename TYinInfo>
void BuildSoundClasses(const TXMSoundsDefine& Define, const QStringList& Table, QList<TSoundInfo>& Sounds,
                       QList<TYinInfo>& YinInfos)
{
    QSet<QString> grouped;
    for (const QStringList& group : Define.Items())
        for (const QString& member : group)
            grouped.insert(member);
    // With the default initial groups, 11 of the 23 initials are grouped. The other 12 take
    // classes 0 to 11 in table order, and the group N,L,R becomes class 12.
    for (int i = 0; i < Table.size(); ++i) {
        if (grouped.contains(Table[i]))
            continue;
        TSoundInfo sound;
        sound.SoundKind = sk单;
        sound.YinIndexes.append(i);
        YinInfos[i].SoundIndex = int(Sounds.size());
        Sounds.append(sound);
    }
    for (const QStringList& group : Define.Items()) {
        TSoundInfo sound;
        sound.SoundKind = sk混;
        const int soundIndex = int(Sounds.size());
        for (const QString& member : group) {
            // The lookup cannot miss, since CheckSoundsDefine has already found every member in
            // the same table.
            const int i = int(Table.indexOf(member));
            sound.YinIndexes.append(i);
            YinInfos[i].SoundIndex = soundIndex;
        }
        Sounds.append(sound);
    }
}

} // namespace

THanDict::THanDict(const TXMSoundsDefine& 混SMSoundsDefine, const TXMSoundsDefine& 混YMSoundsDefine,
                   std::span<const THanYinRow> HCYinRows)
{
    // This order is required: SoundPrepare checks the groups against the tables loaded here and
    // writes into info lists that are sized here.
    LoadConsts(HCYinRows);
    SoundPrepare(混SMSoundsDefine, 混YMSoundsDefine);
}

void THanDict::ClearConsts()
{
    FSMYinList.clear();
    FYMYinList.clear();
    FHCYinList.clear();
    FHCYinInfoList.clear();
    FHCList.clear();
    FHCInfoList.clear();
    FSMYinInfoList.clear();
    FYMYinInfoList.clear();
    FSMSoundInfoList.clear();
    FYMSoundInfoList.clear();
    FHCSoundInfoList.clear();
    FHCIndexByHC.clear();
    FHCYinIndexByYin.clear();
    FSoundOfHCYin.clear();
}

void THanDict::LoadConsts(std::span<const THanYinRow> HCYinRows)
{
    ClearConsts();
    FSMYinList = SMYinTable();
    FYMYinList = YMYinTable();
    // Sized now because BuildSoundClasses assigns to these entries by table index and never
    // appends to them.
    FSMYinInfoList.resize(FSMYinList.size());
    FYMYinInfoList.resize(FYMYinList.size());

    for (const THanYinRow& row : HCYinRows) {
        const QString yin = QString::fromUtf16(row.Yin);
        QString sm, ym;
        SplitYin(yin, sm, ym);
        THCYinInfo info;
        if (!sm.isEmpty()) {
            // indexOf gives -1 for an unknown initial, which then counts as having none when the
            // combined sound is formed.
            info.SMYinIndex = int(FSMYinList.indexOf(sm));
            if (info.SMYinIndex < 0)
                ShowHint(sm);
        }
        if (!ym.isEmpty()) {
            info.YMYinIndex = int(FYMYinList.indexOf(ym));
            if (info.YMYinIndex < 0)
                ShowHint(ym);
        }
        if (sm.isEmpty() && ym.isEmpty())
            ShowHint(yin);
        // Each row is appended even after a hint, so syllable index and row index stay equal; the
        // loop below reads HCYinRows[j] on that basis.
        FHCYinInfoList.append(info);
        FHCYinList.append(yin);
        FHCYinIndexByYin.insert(yin, int(FHCYinList.size() - 1));
    }

    // Characters are numbered in order of first appearance. One listed under rows 3 and 7 gets a
    // single entry whose YinIndexes are 3 and 7, and both rows point back to it.
    for (int j = 0; j < FHCYinList.size(); ++j) {
        ForEachHC(QStringView(HCYinRows[j].HCs), [&](char32_t hc) {
            auto it = FHCIndexByHC.constFind(hc);
            int hcIndex;
            if (it == FHCIndexByHC.cend()) {
                hcIndex = int(FHCList.size());
                FHCList.append(hc);
                FHCInfoList.append(THCInfo());
                FHCIndexByHC.insert(hc, hcIndex);
            } else {
                hcIndex = it.value();
            }
            FHCYinInfoList[j].HCIndexes.append(hcIndex);
            FHCInfoList[hcIndex].YinIndexes.append(j);
        });
    }
    FSoundOfHCYin.assign(std::size_t(FHCYinList.size()), -2);
}

void THanDict::SoundPrepare(const TXMSoundsDefine& 混SMSoundsDefine, const TXMSoundsDefine& 混YMSoundsDefine)
{
    // Both definitions are checked before any class is built, so a faulty list of finals raises
    // while the class lists are still empty.
    if (!CheckSoundsDefine(混SMSoundsDefine, FSMYinList))
        throw EZebError(QStringLiteral("Check混SMSoundsDefine"));
    if (!CheckSoundsDefine(混YMSoundsDefine, FYMYinList))
        throw EZebError(QStringLiteral("Check混YMSoundsDefine"));
    BuildSoundClasses(混SMSoundsDefine, FSMYinList, FSMSoundInfoList, FSMYinInfoList);
    BuildSoundClasses(混YMSoundsDefine, FYMYinList, FYMSoundInfoList, FYMYinInfoList);
}

int THanDict::HCIndexOf(char32_t HC) const
{
    return FHCIndexByHC.value(HC, -1);
}

int THanDict::HCYinIndexOf(QStringView Yin) const
{
    return FHCYinIndexByYin.value(Yin.toString(), -1);
}

void THanDict::GetMakeupOfHW(QStringView HW, QList<int>& HWMakeup) const
{
    ForEachHC(HW, [&](char32_t hc) {
        const int i = HCIndexOf(hc);
        // Unknown characters are skipped without a placeholder, so positions in the result need
        // not match positions in the name.
        if (i >= 0)
            HWMakeup.append(i);
    });
}

void THanDict::GetYinsOfHW(QStringView HW, QStringList& HWYins) const
{
    QList<int> hcs;
    GetMakeupOfHW(HW, hcs);
    // Without this exit the empty product of 1 would add one empty reading for a name with no
    // known character.
    if (hcs.isEmpty())
        return;
    // Combination p picks, for character i, reading (p / C_i) mod m_i, where C_i is the product
    // of the reading counts before i: the first character varies fastest.
    qsizetype total = 1;
    for (int hc : hcs) {
        // The cap is tested after each factor, so total is below 4096 before every multiplication
        // and a long text cannot overflow it. No factor is zero, as a character enters the list
        // together with its first syllable.
        total *= FHCInfoList[hc].YinIndexes.size();
        if (total >= MaxHWYins) {
            total = MaxHWYins;
            break;
        }
    }
    QList<int> makeup(hcs.size());
    for (qsizetype p = 0; p < total; ++p) {
        // Reading counts 2 and 3 give 6 combinations. For p = 3 the first character takes 3 % 2 =
        // 1, rest becomes 1, and the second takes 1 % 3 = 1.
        qsizetype rest = p;
        for (qsizetype i = 0; i < hcs.size(); ++i) {
            const QList<int>& yins = FHCInfoList[hcs[i]].YinIndexes;
            makeup[i] = yins[rest % yins.size()];
            rest /= yins.size();
        }
        HWYins.append(MakeupToHWYin(makeup));
    }
}

QString THanDict::MakeupToHWYin(const QList<int>& Makeup) const
{
    QString result;
    for (qsizetype i = 0; i < Makeup.size(); ++i) {
        // A -1 that GetMakeupOfHWYin stored for an unknown part is refused here, so its result can
        // be turned back into text only when every part was known.
        if (Makeup[i] < 0 || Makeup[i] >= FHCYinList.size())
            throw EZebError(QStringLiteral("THanDict.MakeupToHWYin(%1)").arg(Makeup[i]));
        if (i > 0)
            result += QLatin1Char(' ');
        result += FHCYinList[Makeup[i]];
    }
    return result;
}

void THanDict::GetMakeupOfHWYin(QStringView HWYin, QList<int>& Makup) const
{
    // Splitting an empty text would yield one empty part and so add an entry for a reading that
    // has none.
    if (HWYin.isEmpty())
        return;
    // Empty parts are kept, so two spaces in a row produce an extra entry between their
    // neighbours.
    for (QStringView part : HWYin.split(QLatin1Char(' ')))
        Makup.append(HCYinIndexOf(part));
}

bool THanDict::FindHCSound(int SMSoundIndex, int YMSoundIndex, int& AHCSoundIndex) const
{
    for (int i = 0; i < FHCSoundInfoList.size(); ++i) {
        const THCSoundInfo& s = FHCSoundInfoList[i];
        if (s.SMSoundIndex == SMSoundIndex && s.YMSoundIndex == YMSoundIndex) {
            AHCSoundIndex = i;
            return true;
        }
    }
    return false;
}

int THanDict::AddHCSound(int SMSoundIndex, int YMSoundIndex)
{
    // Does not look for an existing pair; GetSoundOfHCYin calls FindHCSound first to keep each
    // pair unique.
    FHCSoundInfoList.append(THCSoundInfo{SMSoundIndex, YMSoundIndex});
    return int(FHCSoundInfoList.size() - 1);
}

int THanDict::GetSoundOfHCYin(int HCYinIndex)
{
    if (HCYinIndex < 0 || HCYinIndex >= FHCYinList.size())
        throw EZebError(QStringLiteral("THanDict.GetSoundOfHCYin(%1)").arg(HCYinIndex));
    // The reference stays valid until the write below, because finding or adding a sound never
    // touches this vector.
    int& cached = FSoundOfHCYin[std::size_t(HCYinIndex)];
    if (cached >= 0)
        return cached;
    const THCYinInfo& info = FHCYinInfoList[HCYinIndex];
    // A missing part keeps -1 as its class, so it matches only another missing part. With the
    // default groups "Zan" and "ZHang" get the same pair, since Z and ZH share a class and so do
    // an and ang.
    const int sm = info.SMYinIndex >= 0 ? FSMYinInfoList[info.SMYinIndex].SoundIndex : -1;
    const int ym = info.YMYinIndex >= 0 ? FYMYinInfoList[info.YMYinIndex].SoundIndex : -1;
    int sound;
    if (!FindHCSound(sm, ym, sound))
        sound = AddHCSound(sm, ym);
    cached = sound;
    return sound;
}

THanDict& TheHanDict()
{
    // The two definitions are needed only while the constructor runs; the dictionary keeps indexes
    // built from them and no reference.
    static THanDict dict = [] {
        TXMSoundsDefine sm;
        sm.LoadItemsFromText(Default混SMSoundsDefineText());
        TXMSoundsDefine ym;
        ym.LoadItemsFromText(Default混YMSoundsDefineText());
        return THanDict(sm, ym);
    }();
    return dict;
}
