#pragma once

#include <QString>

// Preset kind of a student: forced into his preset class, wishing for it, or no preset.
enum TBanWantKind { bwkForced, bwkWish, bwkUnmeaning };
// Whether balancing segments are bounded by marks or by ranks.
enum TPBStyle { pbs分值, pbs名次 };
// Balancing style of the total subject: count per segment, or point by point.
enum TPVStyle { pvs计数, pvs拟值 };
// Side of a mark subject: above the mean, at it, below it.
enum TMextremeKind { meH, me0, meL };
// Kind of a student column.
enum TStudentFieldKind {
    sfkSN1,
    sfkXingming,
    sfkXingmingYin,
    sfkBWK,
    sfkSettledBan,
    sfkWantBan,
    sfkMSubjectDK,
    sfkMSubjectXK,
    sfkDSubject,
    sfkNote
};
enum TSorSCKind { sckASC, sckDESC };

// Text forms and conversions. The raising forms throw EZebError with the operation's name.
QString BWKToString(TBanWantKind kind);
TBanWantKind StringToBWK(const QString& text); // exact: "限定", "优先", "" — else "StringToBWK(%s)"
QString PBStyleToString(TPBStyle style);
TPBStyle StringToPBStyle(const QString& text); // exact: "分值", "名次" — else "StringToPBStyle"
bool TryStringToPBStyle(const QString& text, TPBStyle& style);
QString PVStyleToString(TPVStyle style);
QChar MextremeKindToCHChar(TMextremeKind kind); // 高 / 低; me0 raises
QChar MextremeKindToENChar(TMextremeKind kind); // H / L; me0 raises
QString StudentFieldKindToString(TStudentFieldKind kind);
// Case-insensitive over nine texts; "读音" is not among them.
bool TryStringToStudentFieldKind(const QString& text, TStudentFieldKind& kind);
TStudentFieldKind StringToStudentFieldKind(const QString& text);
