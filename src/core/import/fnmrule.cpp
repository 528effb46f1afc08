/*
 * Matches one rule's flag against a column title and turns flag positions into their Chinese texts
 * and back. The rule book asks CheckWaitStrIs敏感 about each title, and it stores and reads
 * positions by these same texts, so they serve both as display wording and as the database format.
 * A rule is plain values plus a back pointer to its book, used here only to look up its own
 * position.
 */
#include "core/import/fnmrule.h"

#include "core/common/zeberror.h"
#include "core/import/fnmrulebook.h"

namespace {
// Indexed by TFNMRuleFlagPos, so the order must follow the enum, from fpSameToFlag at 0 to
// fpContainsFlag at 3. Rewording an entry makes rows already stored with the old text fail to
// load.
const char16_t* const kFlagPosTexts[] = {u"等于", u"开头为", u"结尾为", u"包含"};

// Equality that folds only the ASCII letters, as column titles are compared for "等于".
bool SameTextAscii(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        // Only a to z move down by 32, so "Name" equals "NAME" while "é" and "É" stay different.
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}
} // namespace

QString FNMRuleFlagPosToString(TFNMRuleFlagPos pos)
{
    return QString::fromUtf16(kFlagPosTexts[pos]);
}

bool TryStringToFNMRuleFlagPos(const QString& text, TFNMRuleFlagPos& pos)
{
    // The comparison is exact, so callers trim first; pos keeps its old value when no text
    // matches.
    for (int i = fpSameToFlag; i <= fpContainsFlag; ++i) {
        if (text == QString::fromUtf16(kFlagPosTexts[i])) {
            pos = static_cast<TFNMRuleFlagPos>(i);
            return true;
        }
    }
    return false;
}

TFNMRuleFlagPos StringToFNMRuleFlagPos(const QString& text)
{
    TFNMRuleFlagPos pos;
    if (!TryStringToFNMRuleFlagPos(text, pos))
        throw EZebError(QStringLiteral("FNMRuleFlagPosToString(%1)").arg(text));
    return pos;
}

bool IsXBWBKind(TStudentFieldKind kind)
{
    return kind == sfkXingming || kind == sfkBWK || kind == sfkSettledBan || kind == sfkWantBan;
}

TFNMRule::TFNMRule(TFNMRuleBook* ruleBook, const QString& flag, TFNMRuleFlagPos flagPos,
                   TStudentFieldKind defaultFieldKind, bool noFlagWhenNotXBWB)
    : FRuleBook(ruleBook), FFlag(flag), FFlagPos(flagPos), FDefaultFieldKind(defaultFieldKind),
      FNoFlagWhenNotXBWB(noFlagWhenNotXBWB)
{
}

void TFNMRule::SetValues(const QString& flag, TFNMRuleFlagPos flagPos, bool noFlagWhenNotXBWB,
                         TStudentFieldKind defaultFieldKind)
{
    FFlag = flag;
    FFlagPos = flagPos;
    FNoFlagWhenNotXBWB = noFlagWhenNotXBWB;
    FDefaultFieldKind = defaultFieldKind;
}

int TFNMRule::Index() const
{
    // Without a book the index is -1, which makes SN1 0.
    return FRuleBook ? FRuleBook->IndexOf(this) : -1;
}

QString TFNMRule::TitleOfEnabled() const
{
    return FEnabled ? QStringLiteral("启用") : QStringLiteral("禁用");
}

QString TFNMRule::Description() const
{
    return QStringLiteral("如果列名") + FNMRuleFlagPosToString(FFlagPos) + QLatin1Char('\'') + FFlag +
           QStringLiteral("',则默认映射为") + StudentFieldKindToString(FDefaultFieldKind) +
           QStringLiteral("字段");
}

bool TFNMRule::CheckWaitStrIs敏感(const QString& waitStr) const
{
    // An empty flag matches any non-empty title for the last three positions, but only an empty
    // title for fpSameToFlag.
    switch (FFlagPos) {
    case fpSameToFlag:
        return SameTextAscii(waitStr, FFlag);
    case fpStartsAsFlag:
        return waitStr.size() >= FFlag.size() && waitStr.startsWith(FFlag, Qt::CaseInsensitive);
    case fpEndsAsFlag:
        return waitStr.endsWith(FFlag, Qt::CaseInsensitive);
    case fpContainsFlag:
        // Unicode upper-casing is used here, so "é" matches "É", unlike under fpSameToFlag.
        return waitStr.toUpper().contains(FFlag.toUpper());
    }
    return false;
}
