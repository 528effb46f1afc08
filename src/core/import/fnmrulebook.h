#pragma once

#include "core/import/fnmrule.h"

#include <QString>

#include <memory>
#include <vector>

// The ordered field-name rules (first = highest priority) and which of them are enabled. Rules
// handed in or out by pointer must belong to this book; a foreign rule raises EZebError with the
// operation's name.
class TFNMRuleBook
{
public:
    TFNMRuleBook() = default;
    TFNMRuleBook(const TFNMRuleBook&) = delete;
    TFNMRuleBook& operator=(const TFNMRuleBook&) = delete;

    int Count() const { return static_cast<int>(FRules.size()); }
    TFNMRule* operator[](int i) const { return FRules[static_cast<size_t>(i)].get(); }
    int IndexOf(const TFNMRule* rule) const;

    // The first rule (enabled, when asked) whose condition holds for the title; disabled
    // matching rules do not stop the search.
    bool FindFirstRuleByWaitString(const QString& waitStr, TFNMRule*& rule, bool onlyEnabled) const;
    // The kind the first enabled matching rule gives the title, and for kinds that are not
    // fixed-name kinds the field name (the title, without every occurrence of the flag when the
    // rule says so). False when no enabled rule matches.
    bool TryGetMappingResult(const QString& waitStr, TStudentFieldKind& defaultFieldKind,
                             QString& defaultFieldNameWhenNotXBWB) const;

    // Inserted at itemIndex (0..Count), not enabled. Raises "TFNMRuleBook.InsertNewRule(%d)".
    TFNMRule* InsertNewRule(int itemIndex, const QString& flag, TFNMRuleFlagPos flagPos,
                            TStudentFieldKind defaultFieldKind, bool noFlagWhenNotXBWB);
    TFNMRule* AppendNewRule(const QString& flag, TFNMRuleFlagPos flagPos, TStudentFieldKind defaultFieldKind,
                            bool noFlagWhenNotXBWB, bool enabled);
    void UpdateExistRule(TFNMRule* rule, const QString& flag, TFNMRuleFlagPos flagPos,
                         TStudentFieldKind defaultFieldKind, bool noFlagWhenNotXBWB);
    void RemoveExistRule(TFNMRule* rule);
    void ClearRules() { FRules.clear(); }
    void MakeRuleEnabled(TFNMRule* rule);
    void MakeRuleDisabled(TFNMRule* rule);
    // Swap with the predecessor / successor; nothing at the ends.
    void MakeRule优先级提升(TFNMRule* rule);
    void MakeRule优先级降低(TFNMRule* rule);
    // Moves a rule to another position (0..Count-1), as dragging a line in the rule list does.
    void MoveRule(TFNMRule* rule, int newIndex);

    // Replaces the rules by the rows of FNMRules in ascending ItemIndex (process-wide database
    // settings; one connection, closed on every path). Fails, keeping the current rules, when the
    // database cannot be read or a row holds a text that is no flag position or no kind; the
    // connection failure is shown, error (when given) holds the reason.
    bool LoadRulesFromDB(QString* error = nullptr);
    // Replaces every row of FNMRules by the rules in list order, in one transaction rolled back
    // on any error. On failure shows "提交规则列表失败！" when asked.
    bool UpdateRulesToDB(bool dialogIfNotOk, QString* error = nullptr) const;

private:
    size_t CheckedIndex(const TFNMRule* rule, const char* operation) const;
    std::vector<std::unique_ptr<TFNMRule>> FRules;
};
