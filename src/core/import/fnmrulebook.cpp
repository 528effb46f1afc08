/*
 * Keeps the ordered list of rules it owns and lets the first enabled rule that matches decide a
 * title's kind and field name. Edits that take a rule pointer go through CheckedIndex first, so a
 * rule of another book is refused before anything changes. Edits touch memory only:
 * UpdateRulesToDB writes the whole list and LoadRulesFromDB replaces it whole. The position in the
 * list is the priority, and it is stored as ItemIndex.
 */
#include "core/import/fnmrulebook.h"

#include "core/common/messagesink.h"
#include "core/common/zeberror.h"
#include "core/storage/dbconnection.h"

#include <QSqlQuery>
#include <QVariant>

// Compares addresses, not contents, so two rules with equal flags stay distinct; nullptr gives -1.
int TFNMRuleBook::IndexOf(const TFNMRule* rule) const
{
    for (size_t i = 0; i < FRules.size(); ++i)
        if (FRules[i].get() == rule)
            return static_cast<int>(i);
    return -1;
}

// When the lookup fails, a non-null rule is still read for its flag, so the pointer must refer to
// a living rule, not to one already removed.
size_t TFNMRuleBook::CheckedIndex(const TFNMRule* rule, const char* operation) const
{
    const int i = IndexOf(rule);
    if (i < 0)
        throw EZebError(QStringLiteral("TFNMRuleBook.%1(%2)")
                            .arg(QLatin1String(operation), rule ? rule->Flag() : QStringLiteral("nil")));
    return static_cast<size_t>(i);
}

// Scans in priority order; rule is left untouched when nothing matches.
bool TFNMRuleBook::FindFirstRuleByWaitString(const QString& waitStr, TFNMRule*& rule, bool onlyEnabled) const
{
    for (const auto& r : FRules) {
        if (onlyEnabled && !r->Enabled())
            continue;
        if (r->CheckWaitStrIs敏感(waitStr)) {
            rule = r.get();
            return true;
        }
    }
    return false;
}

bool TFNMRuleBook::TryGetMappingResult(const QString& waitStr, TStudentFieldKind& defaultFieldKind,
                                       QString& defaultFieldNameWhenNotXBWB) const
{
    TFNMRule* rule = nullptr;
    if (!FindFirstRuleByWaitString(waitStr, rule, true))
        return false;
    defaultFieldKind = rule->DefaultFieldKind();
    if (IsXBWBKind(defaultFieldKind)) {
        // The name is cleared because fixed-name kinds are named by their own text, which
        // MapImportColumns fills in.
        defaultFieldNameWhenNotXBWB.clear();
    } else if (rule->NoFlagWhenNotXBWB() && !rule->Flag().isEmpty()) {
        QString name = waitStr;
        // Every occurrence goes, whatever the flag position: flag "成绩" turns "成绩语文成绩" into "语文". A
        // title that equals the flag gives an empty name, which CheckImportColumns2 refuses later.
        name.remove(rule->Flag(), Qt::CaseInsensitive);
        defaultFieldNameWhenNotXBWB = name;
    } else {
        defaultFieldNameWhenNotXBWB = waitStr;
    }
    return true;
}

TFNMRule* TFNMRuleBook::InsertNewRule(int itemIndex, const QString& flag, TFNMRuleFlagPos flagPos,
                                      TStudentFieldKind defaultFieldKind, bool noFlagWhenNotXBWB)
{
    // itemIndex may equal Count(), which appends; AppendNewRule relies on that.
    if (itemIndex < 0 || itemIndex > Count())
        throw EZebError(QStringLiteral("TFNMRuleBook.InsertNewRule(%1)").arg(itemIndex));
    auto rule = std::make_unique<TFNMRule>(this, flag, flagPos, defaultFieldKind, noFlagWhenNotXBWB);
    // Taken before the move. It stays valid while the vector grows or reorders, because only the
    // unique_ptr moves and not the rule itself.
    TFNMRule* raw = rule.get();
    FRules.insert(FRules.begin() + itemIndex, std::move(rule));
    return raw;
}

TFNMRule* TFNMRuleBook::AppendNewRule(const QString& flag, TFNMRuleFlagPos flagPos,
                                      TStudentFieldKind defaultFieldKind, bool noFlagWhenNotXBWB,
                                      bool enabled)
{
    TFNMRule* rule = InsertNewRule(Count(), flag, flagPos, defaultFieldKind, noFlagWhenNotXBWB);
    rule->FEnabled = enabled;
    return rule;
}

void TFNMRuleBook::UpdateExistRule(TFNMRule* rule, const QString& flag, TFNMRuleFlagPos flagPos,
                                   TStudentFieldKind defaultFieldKind, bool noFlagWhenNotXBWB)
{
    // Called for its exception only; the index is not needed.
    CheckedIndex(rule, "UpdateExistRule");
    rule->SetValues(flag, flagPos, noFlagWhenNotXBWB, defaultFieldKind);
}

void TFNMRuleBook::RemoveExistRule(TFNMRule* rule)
{
    // Erasing destroys the rule, so the caller's pointer must not be used afterwards.
    FRules.erase(FRules.begin() + static_cast<std::ptrdiff_t>(CheckedIndex(rule, "RemoveExistRule")));
}

void TFNMRuleBook::MakeRuleEnabled(TFNMRule* rule)
{
    CheckedIndex(rule, "MakeRuleEnabled");
    rule->FEnabled = true;
}

void TFNMRuleBook::MakeRuleDisabled(TFNMRule* rule)
{
    CheckedIndex(rule, "MakeRuleDisabled");
    rule->FEnabled = false;
}

void TFNMRuleBook::MakeRule优先级提升(TFNMRule* rule)
{
    const size_t i = CheckedIndex(rule, "MakeRule优先级提升");
    if (i > 0)
        std::swap(FRules[i], FRules[i - 1]);
}

void TFNMRuleBook::MakeRule优先级降低(TFNMRule* rule)
{
    const size_t i = CheckedIndex(rule, "MakeRule优先级降低");
    if (i + 1 < FRules.size())
        std::swap(FRules[i], FRules[i + 1]);
}

void TFNMRuleBook::MoveRule(TFNMRule* rule, int newIndex)
{
    const size_t i = CheckedIndex(rule, "MoveRule");
    if (newIndex < 0 || newIndex >= Count())
        throw EZebError(QStringLiteral("TFNMRuleBook.MoveRule(%1)").arg(newIndex));
    std::unique_ptr<TFNMRule> owned = std::move(FRules[i]);
    FRules.erase(FRules.begin() + static_cast<std::ptrdiff_t>(i));
    // newIndex counts positions after the removal: moving A to 2 in A, B, C leaves B, C and then
    // gives B, C, A. The largest allowed index, Count() - 1 before the removal, is then the end of
    // the list.
    FRules.insert(FRules.begin() + newIndex, std::move(owned));
}

bool TFNMRuleBook::LoadRulesFromDB(QString* error)
{
    TDBConnection conn;
    if (!conn.Open(true, error))
        return false;
    auto q = conn.Select(
        QStringLiteral("SELECT \"Flag\", \"FlagPos\", \"DefaultFieldKind\", \"NoFlagWhenNotXBWB\", "
                       "\"Enabled\" FROM \"FNMRules\" ORDER BY \"ItemIndex\""),
        {}, error);
    if (!q) {
        conn.Close();
        return false;
    }
    // Rows are collected in a separate book, so a bad row halfway through leaves the current rules
    // as they were.
    TFNMRuleBook read;
    while (q->next()) {
        const QString flag = q->value(0).toString();
        TFNMRuleFlagPos pos = fpSameToFlag;
        TStudentFieldKind kind = sfkNote;
        // Position and kind texts are trimmed because they are compared exactly; the flag is kept
        // as stored, since its spaces take part in matching.
        if (!TryStringToFNMRuleFlagPos(q->value(1).toString().trimmed(), pos)) {
            if (error)
                *error = QStringLiteral("FNMRuleFlagPosToString(%1)").arg(q->value(1).toString());
            // The query is released before its connection is closed, here and on the other paths.
            q.reset();
            conn.Close();
            return false;
        }
        if (!TryStringToStudentFieldKind(q->value(2).toString().trimmed(), kind)) {
            if (error)
                *error = QStringLiteral("StringToStudentFieldKind(%1)").arg(q->value(2).toString());
            q.reset();
            conn.Close();
            return false;
        }
        read.AppendNewRule(flag, pos, kind, q->value(3).toBool(), q->value(4).toBool());
    }
    q.reset();
    conn.Close();
    // The rules were created with the local book as their owner, so after the move each back
    // pointer must be turned to this book before the local one is destroyed.
    FRules = std::move(read.FRules);
    for (auto& r : FRules)
        r->FRuleBook = this;
    return true;
}

bool TFNMRuleBook::UpdateRulesToDB(bool dialogIfNotOk, QString* error) const
{
    TDBConnection conn;
    // Each step runs only if the one before succeeded, and the loop below stops at the first
    // failed insert, so a partly written list is not committed.
    bool ok = conn.Open(true, error) && conn.BeginTransaction(error) &&
              conn.Exec(QStringLiteral("DELETE FROM \"FNMRules\""), {}, error);
    for (size_t i = 0; ok && i < FRules.size(); ++i) {
        const TFNMRule& r = *FRules[i];
        // For fixed-name kinds the option has no effect, so NULL is stored; loading reads it back
        // as false.
        const QVariant noFlag = IsXBWBKind(r.DefaultFieldKind()) ? QVariant(QMetaType::fromType<bool>())
                                                                 : QVariant(r.NoFlagWhenNotXBWB());
        ok = conn.Exec(QStringLiteral("INSERT INTO \"FNMRules\" (\"ItemIndex\", \"Flag\", \"FlagPos\", "
                                      "\"DefaultFieldKind\", \"NoFlagWhenNotXBWB\", \"Enabled\") "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       {static_cast<int>(i), r.Flag(), FNMRuleFlagPosToString(r.FlagPos()),
                        StudentFieldKindToString(r.DefaultFieldKind()), noFlag, r.Enabled()},
                       error);
    }
    ok = ok && conn.Commit(error);
    if (!ok)
        conn.Rollback();
    conn.Close();
    if (!ok && dialogIfNotOk)
        ShowHint(QStringLiteral("提交规则列表失败！"));
    return ok;
}
