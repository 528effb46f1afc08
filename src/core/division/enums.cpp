/*
 * Converts the division enums to the Chinese texts that stand for them and back. The parsers of
 * balancing style and column kind come in pairs: a Try form that reports failure by its result,
 * and a raising form built on it. Column texts come from one table, which the parser also
 * searches, so both directions agree on the wording.
 */
#include "core/division/enums.h"

#include "core/common/zeberror.h"

QString BWKToString(TBanWantKind kind)
{
    switch (kind) {
    case bwkForced:
        return QStringLiteral("限定");
    case bwkWish:
        return QStringLiteral("优先");
    case bwkUnmeaning:
        break;
    }
    // The empty text reads back as bwkUnmeaning in StringToBWK, so the three kinds survive a round
    // trip.
    return QString();
}

TBanWantKind StringToBWK(const QString& text)
{
    if (text == QStringLiteral("限定"))
        return bwkForced;
    if (text == QStringLiteral("优先"))
        return bwkWish;
    if (text.isEmpty())
        return bwkUnmeaning;
    throw EZebError(QStringLiteral("StringToBWK(%1)").arg(text));
}

QString PBStyleToString(TPBStyle style)
{
    // Any value other than pbs分值 comes out as 名次.
    return style == pbs分值 ? QStringLiteral("分值") : QStringLiteral("名次");
}

bool TryStringToPBStyle(const QString& text, TPBStyle& style)
{
    if (text == QStringLiteral("分值")) {
        style = pbs分值;
        return true;
    }
    if (text == QStringLiteral("名次")) {
        style = pbs名次;
        return true;
    }
    // On failure style keeps the caller's value.
    return false;
}

TPBStyle StringToPBStyle(const QString& text)
{
    // Left unset until the parse succeeds; the throw below keeps it from being read before that.
    TPBStyle style;
    if (!TryStringToPBStyle(text, style))
        throw EZebError(QStringLiteral("StringToPBStyle"));
    return style;
}

QString PVStyleToString(TPVStyle style)
{
    return style == pvs计数 ? QStringLiteral("计数") : QStringLiteral("拟值");
}

QChar MextremeKindToCHChar(TMextremeKind kind)
{
    if (kind == meH)
        return QChar(0x9AD8); // 高
    if (kind == meL)
        return QChar(0x4F4E); // 低
    throw EZebError(QStringLiteral("MextremeKindToCHChar(me0)"));
}

QChar MextremeKindToENChar(TMextremeKind kind)
{
    if (kind == meH)
        return QLatin1Char('H');
    if (kind == meL)
        return QLatin1Char('L');
    throw EZebError(QStringLiteral("MextremeKindToENChar(me0)"));
}

namespace {
// Indexed by TStudentFieldKind, so the order must follow the enum: sfkBWK is 3 and finds 预设标识. A
// new kind needs its text at the same position.
const char16_t* const kFieldKindTexts[] = {u"序号",     u"姓名", u"读音",     u"预设标识", u"录取班级",
                                           u"预设班级", u"分值", u"自动分值", u"分类",     u"备注"};
}

QString StudentFieldKindToString(TStudentFieldKind kind)
{
    return QString::fromUtf16(kFieldKindTexts[kind]);
}

bool TryStringToStudentFieldKind(const QString& text, TStudentFieldKind& kind)
{
    // sfkXingmingYin is left out, so its text 读音 converts from the kind but not back to it. As the
    // texts all differ, the order here does not affect the result.
    static const TStudentFieldKind order[] = {sfkSN1,        sfkBWK,      sfkSettledBan,
                                              sfkWantBan,    sfkXingming, sfkMSubjectDK,
                                              sfkMSubjectXK, sfkDSubject, sfkNote};
    for (TStudentFieldKind k : order) {
        if (text.compare(StudentFieldKindToString(k), Qt::CaseInsensitive) == 0) {
            kind = k;
            return true;
        }
    }
    return false;
}

TStudentFieldKind StringToStudentFieldKind(const QString& text)
{
    TStudentFieldKind kind;
    if (!TryStringToStudentFieldKind(text, kind))
        throw EZebError(QStringLiteral("StringToStudentFieldKind(%1)").arg(text));
    return kind;
}
