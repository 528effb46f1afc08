// The task's owning student list and its typed student columns.
#include "support/taskfactory.h"

#include "core/common/zeberror.h"
#include "core/division/studentfield.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace testsupport;

// The owning list is changed only through its own members, never through a vector's.
static_assert(!std::is_base_of_v<std::vector<TStudent*>, TStudents>);
// The list owns its students, so a copy would leave two lists owning the same pointers.
static_assert(!std::is_copy_constructible_v<TStudents>);

// Index counts from 0 and SN1 from 1. Three rows and one added student make four, so the valid SN1
// values are 1 to 4, and 0 and 5 lie just outside on either side.
TEST(Students, IndexSN1AndLookUpFollowTheList)
{
    TStudentRows rows;
    for (int i = 0; i < 3; ++i)
        rows.Rows.append(Row(QStringLiteral("生%1").arg(i)));
    auto inst = MakeTask(2, {}, {}, rows);
    TStudents& st = inst->Students();
    TStudent* added = st.AddEmpty();
    ASSERT_EQ(st.GetNOS(), 4);
    EXPECT_EQ(st.back(), added);
    std::size_t k = 0;
    for (TStudent* s : st) {
        EXPECT_EQ(s, st[k]);
        EXPECT_EQ(s, st.Items()[k]);
        EXPECT_EQ(s->Index(), static_cast<int>(k));
        EXPECT_EQ(st.GetBySN1(s->SN1()), s);
        ++k;
    }
    // Starts null so that the check after the two failed lookups shows that neither of them put a
    // student into it.
    TStudent* found = nullptr;
    EXPECT_FALSE(st.FindBySN1(0, found));
    EXPECT_FALSE(st.FindBySN1(5, found));
    EXPECT_EQ(found, nullptr);
    // FindBySN1 answers false for a number out of range, while GetBySN1 throws for the same
    // number.
    EXPECT_THROW(st.GetBySN1(5), EZebError);

    // The list owned the students, so neither added nor a pointer taken in the loop is used after
    // this. Numbering starts again: the next student added gets Index 0.
    st.ClearItems();
    EXPECT_TRUE(st.empty());
    EXPECT_TRUE(st.Items().empty());
    EXPECT_EQ(st.AddEmpty()->Index(), 0);
}

TEST(StudentFields, TheLinkedObjectIsTypedAndMustFitTheKind)
{
    TInst inst;
    TMSubject* math = inst.MSubjects().NewItem(QStringLiteral("数学"));
    TDSubject* sex = inst.DSubjects().NewItem(QStringLiteral("性别"));
    TNote* note = inst.Notes().NewItem(QStringLiteral("住址"));
    TStudentFieldInfos& fields = inst.StudentFieldInfos();

    // A fixed column takes no linked object and brings its own name; the three linked columns
    // below take theirs from the object.
    TStudentFieldInfo* sn1 = fields.AddItem(sfkSN1);
    TStudentFieldInfo* mark = fields.AddItem(sfkMSubjectDK, math);
    TStudentFieldInfo* division = fields.AddItem(sfkDSubject, sex);
    TStudentFieldInfo* memo = fields.AddItem(sfkNote, note);
    EXPECT_EQ(mark->MSubject(), math);
    EXPECT_EQ(division->DSubject(), sex);
    EXPECT_EQ(memo->Note(), note);
    EXPECT_EQ(mark->Name(), QStringLiteral("数学"));
    EXPECT_EQ(division->Name(), QStringLiteral("性别"));
    EXPECT_EQ(memo->Name(), QStringLiteral("住址"));
    EXPECT_EQ(sn1->Name(), QStringLiteral("序号"));
    // Asking a column for an object of another kind gives nothing rather than a wrong cast.
    EXPECT_EQ(division->MSubject(), nullptr);
    EXPECT_EQ(mark->DSubject(), nullptr);
    EXPECT_EQ(mark->Note(), nullptr);
    EXPECT_EQ(sn1->MSubject(), nullptr);

    struct Misfit
    {
        TStudentFieldKind kind;
        TStudentFieldLink link;
        const char* what;
    };
    // The null in the third row is cast so that it keeps the type TDSubject*. It therefore tests a
    // link of the right type without an object, which differs from the empty link in the row above
    // it.
    const Misfit misfits[] = {
        {sfkMSubjectDK, sex, "a division subject in a mark column"},
        {sfkMSubjectXK, TStudentFieldLink{}, "a composite mark column without its subject"},
        {sfkDSubject, static_cast<TDSubject*>(nullptr), "a null division subject"},
        {sfkNote, math, "a subject in a note column"},
        {sfkXingming, note, "an object in a fixed column"},
    };
    // Both ways of adding a column must refuse before they change the list, so the count taken
    // here must still hold after all ten attempts.
    const int before = fields.Count();
    for (const Misfit& m : misfits) {
        EXPECT_THROW(fields.AddItem(m.kind, m.link), EZebError) << m.what;
        EXPECT_THROW(inst.InsertSField(0, m.kind, m.link), EZebError) << m.what;
    }
    EXPECT_EQ(fields.Count(), before);
}
