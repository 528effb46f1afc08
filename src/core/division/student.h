#pragma once

#include "core/division/enums.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TInst;
class TBan;
class TMarkItem;
class TDivisionItem;
class TSan;
class TEVItem;
class TStudentRowSource;
class TStudents;
struct TRSDicts;

// A student's record for one mark subject.
struct TStudentMSubject
{
    bool MarkIsNull = true;
    double MarkValue = 0;
    TMarkItem* MarkItem = nullptr; // not owned
};

// A student's record for one division subject.
struct TStudentDSubject
{
    QString DivisionedItemAsString;
    TDivisionItem* DivisionedItem = nullptr; // not owned
};

struct TStudentSan
{
    bool Agree = false;
};

struct TStudentNote
{
    QString Value;
};

// How an evaluation item follows a student's moves: the wish, per-class averages of a value,
// or per-class sums of an amount.
enum class TEVVisitKind : std::uint8_t { WishMeet, Averages, Sums };

// One evaluation item a student's placement goes through, with the student's value or amount
// for it (HasAmount false when he brings none), as the item itself would read it.
struct TEVVisit
{
    TEVItem* Item;
    double Amount;
    TEVVisitKind Kind;
    bool HasAmount;
};

class TStudent
{
public:
    TStudent(TInst* inst, TStudents* collection, int index);

    // Sizes the per-subject arrays to the task's current counts, then reads the current row.
    static std::unique_ptr<TStudent> CreateReadFromXMRecord(TInst* inst, TStudents* collection, int index,
                                                            TStudentRowSource& rows);
    void ReadFromXMRecord(TStudentRowSource& rows);

    int Index() const { return FIndex; }
    // The serial number "序号": his place plus one as imported; students added to a divided task
    // continue after the last number, and a number whose student left is not given again, so the
    // numbers rise through the list but may skip.
    int SN1() const { return FSN1 > 0 ? FSN1 : FIndex + 1; }
    void SetSN1(int sn1) { FSN1 = sn1; }
    TInst* Inst() const { return FInst; }
    TBanWantKind BWK() const { return FBWK; }
    const QString& Xingming() const { return FXingming; }
    const QString& XingmingYin() const { return FXingmingYin; }
    void SetXingmingYin(const QString& yin) { FXingmingYin = yin; }
    TBan* WantBan() const { return FWantBan; }
    TBan* SettledBan() const { return FSettledBan; }
    bool IsFree() const { return FBWK != bwkForced; }

    std::vector<TStudentMSubject>& MSubjects() { return FMSubjects; }
    const std::vector<TStudentMSubject>& MSubjects() const { return FMSubjects; }
    std::vector<TStudentDSubject>& DSubjects() { return FDSubjects; }
    const std::vector<TStudentDSubject>& DSubjects() const { return FDSubjects; }
    std::vector<TStudentNote>& Notes() { return FNotes; }
    const std::vector<TStudentNote>& Notes() const { return FNotes; }
    // The student's flag for a dispersion group: Agree is true for members.
    TStudentSan Sans(const TSan* san) const;

    void BandMSubjectMarkItem(int mSubjectIndex);
    void BandDivisionItem(int dSubjectIndex);

    // Sets the class reference only: no list, no evaluation.
    void SetBan(TBan* ban) { FSettledBan = ban; }
    // Places an unplaced student; with doEvaluation the book recalculates afterwards.
    void SettleTo(TBan* ban, bool doEvaluation);
    // Moves a placed student to another class and recalculates the evaluation.
    void MoveTo(TBan* newBan);
    // Swaps the classes of two placed students and recalculates the evaluation. Raises
    // "TStudent.ExchangeWithAnother(SN1)" when another is this student.
    void ExchangeWithAnother(TStudent* another);

    // How much placing this student matters to the evaluation: the sum, over the wish and
    // every balanced quantity, of the part the student's own values select from dicts.
    double CalcRS(const TRSDicts& dicts) const;

    // The evaluation items this student's placement touches, in the order they are visited.
    const std::vector<TEVItem*>& EVVisits();
    // The same items with what the student brings to each, read once per change of the task's
    // structure instead of at every move.
    const std::vector<TEVVisit>& EVVisitRecords()
    {
        EVVisits();
        return FEVVisitRecords;
    }

    // For tests and the import: direct setters used while building a task by hand.
    void SetPreset(TBanWantKind kind, TBan* wantBan)
    {
        FBWK = kind;
        FWantBan = wantBan;
    }

private:
    friend class TStudents;
    TInst* FInst;
    TStudents* FCollection;
    int FIndex;
    int FSN1 = 0; // 0: Index + 1
    QString FXingming;
    QString FXingmingYin;
    TBanWantKind FBWK = bwkUnmeaning;
    TBan* FWantBan = nullptr;
    TBan* FSettledBan = nullptr;
    std::vector<TStudentMSubject> FMSubjects;
    std::vector<TStudentDSubject> FDSubjects;
    std::vector<TStudentNote> FNotes;

    std::vector<TEVItem*> FEVVisits;
    std::vector<TEVVisit> FEVVisitRecords;
    quint64 FEVVisitsVersion = ~quint64{0};
};

// A non-owning ordered list of students.
class TStudentList : public std::vector<TStudent*>
{
public:
    using std::vector<TStudent*>::vector;
    TStudentList() = default;
    explicit TStudentList(const std::vector<TStudent*>& students) : std::vector<TStudent*>(students) {}
    bool FindBySN1(int sn1, TStudent*& item) const;
    TStudent* GetBySN1(int sn1) const; // raises "TStudentList.GetBySN1"
    // Sorts by restlessness, largest first; students of equal restlessness keep their order.
    void SortByRestlessDESCAll(const std::unordered_map<const TStudent*, double>& byRSDict);
    void RemoveStudent(const TStudent* s);
};

// The task's students, owned, in task order: a student's Index is his place here. The list
// is changed only through the members below, which keep the students and their indices in step.
class TStudents
{
public:
    using const_iterator = std::vector<TStudent*>::const_iterator;

    explicit TStudents(TInst* inst) : FInst(inst) {}
    TStudents(const TStudents&) = delete;
    TStudents& operator=(const TStudents&) = delete;

    std::size_t size() const { return FItems.size(); }
    bool empty() const { return FItems.empty(); }
    TStudent* operator[](std::size_t i) const { return FItems[i]; }
    TStudent* front() const { return FItems.front(); }
    TStudent* back() const { return FItems.back(); }
    const_iterator begin() const { return FItems.begin(); }
    const_iterator end() const { return FItems.end(); }
    // Every student in task order, as a non-owning list.
    const std::vector<TStudent*>& Items() const { return FItems; }

    bool FindBySN1(int sn1, TStudent*& item) const;
    TStudent* GetBySN1(int sn1) const; // raises "TStudentList.GetBySN1"

    int GetNOS() const { return static_cast<int>(FItems.size()); }
    int GetNOSForced() const;
    int GetNOSWish() const;
    void GetNotForcedStudents(TStudentList& list) const;

    void NewItemsByXMTable(TStudentRowSource& rows);
    TStudent* NewItemByXMRecord(TStudentRowSource& rows);
    // Appends an empty student (sized to the task's subjects); for building tasks in code.
    TStudent* AddEmpty();
    // Frees every student, from the last to the first.
    void ClearItems();

    void BandMSubjectMarkItems(int mSubjectIndex);
    void BandDivisionItems(int dSubjectIndex);

private:
    TStudent* Append(std::unique_ptr<TStudent> s);

    TInst* FInst;
    std::vector<std::unique_ptr<TStudent>> FOwned;
    std::vector<TStudent*> FItems; // FOwned's students in the same order, for list-shaped reads
};
