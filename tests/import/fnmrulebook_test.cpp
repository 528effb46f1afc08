/*
 * Checks how column titles are mapped to a student field kind and a name, from a single rule's
 * condition up to the seeded default book. A rule pairs a flag text with the position where a
 * title must carry it; the book searches its rules in index order and takes the first enabled
 * match. The tests keep the rule pointers the book hands out and watch lookups and indices change
 * as rules are switched, edited, moved or removed. Order therefore matters throughout: the same
 * rules in another sequence can give another result.
 */
#include "core/import/fnmrulebook.h"

#include "core/common/zeberror.h"
#include "core/import/thefnmrulebook.h"

#include "importtestutil.h"

#include <gtest/gtest.h>

using namespace importtest;

namespace {

TEST(FNMRuleFlagPos, TextsConvertBothWaysAndOtherTextsRaise)
{
    // The enum value is used as the index here, so these texts must stand in enum order, starting
    // at 0.
    const QStringList texts = L({"等于", "开头为", "结尾为", "包含"});
    for (int i = fpSameToFlag; i <= fpContainsFlag; ++i) {
        EXPECT_EQ(FNMRuleFlagPosToString(static_cast<TFNMRuleFlagPos>(i)), texts[i]);
        EXPECT_EQ(StringToFNMRuleFlagPos(texts[i]), static_cast<TFNMRuleFlagPos>(i));
    }
    try {
        StringToFNMRuleFlagPos(U("大于"));
        FAIL() << "no error";
    } catch (const EZebError& e) {
        // The message carries the rejected text in brackets, which shows which value failed to
        // convert.
        EXPECT_EQ(e.Message(), U("FNMRuleFlagPosToString(大于)"));
    }
}

struct ConditionCase
{
    TFNMRuleFlagPos pos;
    const char* flag;
    const char* title;
    bool holds;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ConditionCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ConditionCase& c, std::ostream* os)
{
    *os << c.pos << " " << c.flag << " / " << c.title;
}

class RuleCondition : public testing::TestWithParam<ConditionCase>
{
};

TEST_P(RuleCondition, Holds)
{
    const ConditionCase c = GetParam();
    TFNMRuleBook book;
    // The condition is asked of the rule directly, so the kind sfkNote is mere filler. The last
    // two arguments keep the flag in the name and enable the rule.
    TFNMRule* rule = book.AppendNewRule(U(c.flag), c.pos, sfkNote, false, true);
    EXPECT_EQ(rule->CheckWaitStrIs敏感(U(c.title)), c.holds) << c.flag << " / " << c.title;
}

// The flag is looked for in the title, not the other way round: "语文成绩" fails against the shorter
// "语文". A partial hit is not enough either, as "学生性" holds only the first character of "性别". An
// empty flag under the equal position matches an empty title but not "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, RuleCondition,
    testing::Values(ConditionCase{fpSameToFlag, "Name", "NAME", true},
                    ConditionCase{fpSameToFlag, "name", "Name", true},
                    ConditionCase{fpSameToFlag, "姓名", "姓名", true},
                    ConditionCase{fpSameToFlag, "姓名", "姓名1", false},
                    ConditionCase{fpSameToFlag, "", "", true}, ConditionCase{fpSameToFlag, "", "a", false},
                    ConditionCase{fpSameToFlag, "Ä", "ä", false}, // only ASCII letters fold
                    ConditionCase{fpStartsAsFlag, "score", "SCORE语文", true},
                    ConditionCase{fpStartsAsFlag, "语文", "语文成绩", true},
                    ConditionCase{fpStartsAsFlag, "语文成绩", "语文", false},
                    ConditionCase{fpEndsAsFlag, "成绩", "语文成绩", true},
                    ConditionCase{fpEndsAsFlag, "Mark", "chinese mark", true},
                    ConditionCase{fpEndsAsFlag, "成绩", "成绩单", false},
                    ConditionCase{fpContainsFlag, "分", "总分", true},
                    ConditionCase{fpContainsFlag, "abc", "xxABCxx", true},
                    ConditionCase{fpContainsFlag, "性别", "学生性", false}));

TEST(FNMRuleBook, ADisabledMatchingRuleDoesNotStopTheSearch)
{
    TFNMRuleBook book;
    TFNMRule* first = book.AppendNewRule(U("分"), fpContainsFlag, sfkMSubjectDK, false, false);
    TFNMRule* second = book.AppendNewRule(U("分"), fpContainsFlag, sfkDSubject, false, true);
    // Starts as a kind that neither rule yields, so the check below proves that the lookup wrote
    // it.
    TStudentFieldKind kind = sfkNote;
    QString name;
    ASSERT_TRUE(book.TryGetMappingResult(U("总分"), kind, name));
    EXPECT_EQ(kind, sfkDSubject);
    EXPECT_EQ(name, U("总分"));

    TFNMRule* found = nullptr;
    // With false as the last argument disabled rules count too, so the first rule is found; with
    // true the search passes over it to the second.
    ASSERT_TRUE(book.FindFirstRuleByWaitString(U("总分"), found, false));
    EXPECT_EQ(found, first);
    ASSERT_TRUE(book.FindFirstRuleByWaitString(U("总分"), found, true));
    EXPECT_EQ(found, second);

    // Now both rules are disabled and the lookup fails. Enabling the first brings its own kind
    // back, while the second stays off.
    book.MakeRuleDisabled(second);
    EXPECT_FALSE(book.TryGetMappingResult(U("总分"), kind, name));
    book.MakeRuleEnabled(first);
    ASSERT_TRUE(book.TryGetMappingResult(U("总分"), kind, name));
    EXPECT_EQ(kind, sfkMSubjectDK);
}

TEST(FNMRuleBook, TheFlagIsRemovedFromTheNameOnlyWhenTheRuleSaysSo)
{
    TFNMRuleBook book;
    // The fourth argument asks for the flag to be cut from the name: "语文成绩" without "成绩" leaves
    // "语文".
    TFNMRule* rule = book.AppendNewRule(U("成绩"), fpEndsAsFlag, sfkMSubjectDK, true, true);
    TStudentFieldKind kind = sfkNote;
    QString name;
    ASSERT_TRUE(book.TryGetMappingResult(U("语文成绩"), kind, name));
    EXPECT_EQ(kind, sfkMSubjectDK);
    EXPECT_EQ(name, U("语文"));
    // The cut ignores ASCII case as the match does, so "score" comes off "MathScore" and leaves
    // "Math". The rule goes on matching after the update, so editing it does not disable it.
    book.UpdateExistRule(rule, U("score"), fpEndsAsFlag, sfkMSubjectDK, true);
    ASSERT_TRUE(book.TryGetMappingResult(U("MathScore"), kind, name));
    EXPECT_EQ(name, U("Math"));
    book.UpdateExistRule(rule, U("成绩"), fpEndsAsFlag, sfkMSubjectDK, false);
    ASSERT_TRUE(book.TryGetMappingResult(U("语文成绩"), kind, name));
    EXPECT_EQ(name, U("语文成绩"));
}

TEST(FNMRuleBook, FixedNameKindsLeaveTheNameToTheCaller)
{
    TFNMRuleBook book;
    book.AppendNewRule(U("name"), fpSameToFlag, sfkXingming, true, true);
    for (const char* title : {"Name", "NAME"}) {
        TStudentFieldKind kind = sfkNote;
        // Filled beforehand so that the empty result shows the lookup cleared the name and did not
        // merely leave it alone.
        QString name = U("x");
        ASSERT_TRUE(book.TryGetMappingResult(U(title), kind, name));
        EXPECT_EQ(kind, sfkXingming);
        EXPECT_TRUE(name.isEmpty());
    }
}

TEST(FNMRuleBook, InsertUpdateRemoveAndPriorityMoves)
{
    TFNMRuleBook book;
    TFNMRule* a = book.InsertNewRule(0, U("a"), fpSameToFlag, sfkNote, false);
    TFNMRule* c = book.InsertNewRule(1, U("c"), fpSameToFlag, sfkNote, false);
    // Inserting at 1 pushes c from index 1 to 2, giving a, b, c. SN1 counts from one, so b at
    // index 1 reports 2.
    TFNMRule* b = book.InsertNewRule(1, U("b"), fpSameToFlag, sfkNote, false);
    // InsertNewRule takes no enabled argument and leaves the rule disabled, whereas AppendNewRule
    // is told the state.
    EXPECT_FALSE(b->Enabled());
    EXPECT_EQ(b->TitleOfEnabled(), U("禁用"));
    EXPECT_EQ(a->Index(), 0);
    EXPECT_EQ(b->SN1(), 2);
    EXPECT_EQ(c->Index(), 2);

    book.MakeRule优先级提升(a); // first: nothing
    book.MakeRule优先级降低(c); // last: nothing
    EXPECT_EQ(a->Index(), 0);
    EXPECT_EQ(c->Index(), 2);
    // From a, b, c, raising c gives a, c, b; lowering a then gives c, a, b; moving b to 0 gives b,
    // c, a. Each step relies on the order left by the one before.
    book.MakeRule优先级提升(c);
    EXPECT_EQ(c->Index(), 1);
    EXPECT_EQ(b->Index(), 2);
    book.MakeRule优先级降低(a);
    EXPECT_EQ(book[0], c);
    EXPECT_EQ(book[1], a);
    book.MoveRule(b, 0);
    EXPECT_EQ(book[0], b);
    EXPECT_EQ(book[1], c);
    EXPECT_EQ(book[2], a);

    book.MakeRuleEnabled(b);
    EXPECT_EQ(b->TitleOfEnabled(), U("启用"));
    // The rules behind the removed one close up, so c drops from index 1 to 0.
    book.RemoveExistRule(b);
    EXPECT_EQ(book.Count(), 2);
    EXPECT_EQ(c->Index(), 0);

    TFNMRuleBook other;
    TFNMRule* foreign = other.AppendNewRule(U("x"), fpSameToFlag, sfkNote, false, true);
    // Index 0 exists in both books, yet the removal is refused: a rule must belong to the book it
    // is removed from.
    EXPECT_THROW(book.RemoveExistRule(foreign), EZebError);
    EXPECT_THROW(book.InsertNewRule(5, U("x"), fpSameToFlag, sfkNote, false), EZebError);
    // Two rules remain, so the highest target is 1; a move to the position just past the end
    // raises.
    EXPECT_THROW(book.MoveRule(c, 2), EZebError);
}

TEST(FNMRule, Description)
{
    TFNMRuleBook book;
    // The sentence is put together from the position text, the quoted flag and the kind's text, so
    // a change to any of those wordings shows up here.
    EXPECT_EQ(book.AppendNewRule(U("成绩"), fpContainsFlag, sfkMSubjectDK, false, true)->Description(),
              U("如果列名包含'成绩',则默认映射为分值字段"));
    EXPECT_EQ(book.AppendNewRule(U("姓名"), fpSameToFlag, sfkXingming, false, true)->Description(),
              U("如果列名等于'姓名',则默认映射为姓名字段"));
}

TEST(DefaultFNMRuleBook, HoldsTheSeededRulesInOrder)
{
    EnsureApp();
    const std::unique_ptr<TFNMRuleBook> book = DefaultFNMRuleBook();
    // An assertion that stops the test, because the next check reads element 0.
    ASSERT_GE(book->Count(), 4);
    EXPECT_EQ((*book)[0]->Description(), U("如果列名等于'姓名',则默认映射为姓名字段"));
    for (int i = 0; i < book->Count(); ++i)
        EXPECT_TRUE((*book)[i]->Enabled());
    // Folds a lookup into one comparable list: the kind's text and the name, or the single word
    // "none" when no rule matches.
    const auto map = [&](const char* title) {
        TStudentFieldKind kind = sfkSN1;
        QString name;
        if (!book->TryGetMappingResult(U(title), kind, name))
            return QStringList{U("none")};
        return QStringList{StudentFieldKindToString(kind), name};
    };
    EXPECT_EQ(map("姓名"), L({"姓名", ""}));
    // The whole title is kept as the name here, while "物理成绩" below loses its "成绩" and becomes
    // "物理". Fixed kinds such as "姓名" return an empty name.
    EXPECT_EQ(map("学生性别"), L({"分类", "学生性别"}));
    EXPECT_EQ(map("语文"), L({"分值", "语文"}));
    EXPECT_EQ(map("物理成绩"), L({"分值", "物理"}));
    EXPECT_EQ(map("总分"), L({"分值", "总分"}));
    EXPECT_EQ(map("预设班级"), L({"预设班级", ""}));
    EXPECT_EQ(map("家庭住址"), L({"none"}));
}

} // namespace
