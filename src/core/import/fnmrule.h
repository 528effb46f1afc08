#pragma once

#include "core/division/enums.h"

#include <QString>

class TFNMRuleBook;

// Where a rule's flag must stand in a column title.
enum TFNMRuleFlagPos { fpSameToFlag, fpStartsAsFlag, fpEndsAsFlag, fpContainsFlag };

// "等于", "开头为", "结尾为", "包含".
QString FNMRuleFlagPosToString(TFNMRuleFlagPos pos);
bool TryStringToFNMRuleFlagPos(const QString& text, TFNMRuleFlagPos& pos);
// Raises EZebError "FNMRuleFlagPosToString(%s)" for any other text.
TFNMRuleFlagPos StringToFNMRuleFlagPos(const QString& text);

// Whether a kind is named by its own text (姓名, 预设标识, 录取班级, 预设班级), whatever the column.
bool IsXBWBKind(TStudentFieldKind kind);

// One field-name rule: a title that equals, starts with, ends with or contains the flag is taken
// as a field of the default kind. Owned by its rule book.
class TFNMRule
{
public:
    TFNMRule(TFNMRuleBook* ruleBook, const QString& flag, TFNMRuleFlagPos flagPos,
             TStudentFieldKind defaultFieldKind, bool noFlagWhenNotXBWB);

    const QString& Flag() const { return FFlag; }
    TFNMRuleFlagPos FlagPos() const { return FFlagPos; }
    TStudentFieldKind DefaultFieldKind() const { return FDefaultFieldKind; }
    // For kinds that are not fixed-name kinds: the field name is the title without the flag.
    bool NoFlagWhenNotXBWB() const { return FNoFlagWhenNotXBWB; }
    void SetValues(const QString& flag, TFNMRuleFlagPos flagPos, bool noFlagWhenNotXBWB,
                   TStudentFieldKind defaultFieldKind);

    int Index() const; // 0-based position in the book
    int SN1() const { return Index() + 1; }
    bool Enabled() const { return FEnabled; }
    QString TitleOfEnabled() const; // "启用" / "禁用"
    // 如果列名包含'成绩',则默认映射为分值字段
    QString Description() const;

    // Whether the rule's condition holds for a column title.
    bool CheckWaitStrIs敏感(const QString& waitStr) const;

private:
    friend class TFNMRuleBook;
    TFNMRuleBook* FRuleBook;
    QString FFlag;
    TFNMRuleFlagPos FFlagPos;
    TStudentFieldKind FDefaultFieldKind;
    bool FNoFlagWhenNotXBWB;
    bool FEnabled = false;
};
