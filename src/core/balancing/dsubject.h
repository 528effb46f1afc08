/*
 * Declares the model of categorical columns: a list of subjects, each holding a list of its
 * values, each value with its count, share, deviation and optional evaluation entry. Ownership
 * runs downwards through unique pointers, while the pointers back up to list, subject and instance
 * own nothing. An index is searched for on demand and not stored, so it follows additions and
 * removals by itself. Counts have to be calculated before deviations, weights or the question
 * whether a value is evaluated mean anything.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TInst;
class TDSubjects;
class TDSubject;
class TDivisionItems;
class TEVDivisionItem;

// One row of weights: an entry for each value of a subject, in the order of its value list, with
// their sum in Total.
struct TFTDSubject
{
    double Total = 0;
    std::vector<double> DivisionItems;
};
// The weights of one subject for every kind of student: RestlessWhenAgreeOne[i] for one who
// carries value i, RestlessWhenAllNotAgree for one who carries none of the values.
struct TDSubjectRSDict
{
    TFTDSubject RestlessWhenAllNotAgree;
    std::vector<TFTDSubject> RestlessWhenAgreeOne;
};

// One value of a division subject, e.g. 男.
class TDivisionItem
{
public:
    TDivisionItem(TInst* inst, TDSubject* subject, TDivisionItems* collection, const QString& division);
    ~TDivisionItem();
    int Index() const;
    const QString& Division() const { return FDivision; }
    int NOA() const { return FNOA; }
    double NOAPercapita() const { return FNOAPercapita; }
    double SD() const { return FSD; }
    // Evaluated when at least ceil(class count × division threshold) students carry it.
    bool NeedEV() const;
    // The evaluation item, created on first use; raises "TDivisionItem.GetEV" when not evaluated.
    TEVDivisionItem* EV();
    // Tells whether the entry exists without creating it, unlike EV().
    bool HasEV() const { return FEV != nullptr; }
    void CalcSD();
    double CalcRestlessWhenAgree();
    // Constant 0, so in a subject's table only the value a student carries adds to the total.
    double CalcRestlessWhenNotAgree() const { return 0; }
    TDSubject* DSubject() const { return FDSubject; }

private:
    // TDSubject counts the students of all its values in one pass and writes FNOA and
    // FNOAPercapita directly.
    friend class TDSubject;
    TInst* FInst;
    TDSubject* FDSubject;
    TDivisionItems* FCollection;
    QString FDivision;
    int FNOA = 0;
    // Share of all students who carry the value, from 0 to 1; -1 until it is calculated, and also
    // when there are no students.
    double FNOAPercapita = -1.0;
    double FSD = 0;
    TEVDivisionItem* FEV = nullptr; // owned by the evaluation book
};

class TDivisionItems
{
public:
    TDivisionItems(TInst* inst, TDSubject* subject) : FInst(inst), FDSubject(subject) {}
    ~TDivisionItems() { ClearItems(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    // The index is not checked; it must lie between 0 and Count() - 1.
    TDivisionItem* operator[](int i) const { return FItems[i].get(); }
    int IndexOf(const TDivisionItem* item) const;
    TDivisionItem* AddItem(const QString& division);
    bool FindItem(const QString& division, TDivisionItem*& item) const;
    bool FindItem(const QString& division) const;
    TDivisionItem* GetItem(const QString& division) const; // raises "TDivisionItems.GetItem(%s)"
    void RemoveItem(TDivisionItem* item);
    void ClearItems();

private:
    TInst* FInst;
    TDSubject* FDSubject;
    // Values are held by pointer, so the addresses that students and the evaluation book refer to
    // stay valid when the vector grows.
    std::vector<std::unique_ptr<TDivisionItem>> FItems;
};

// A categorical column such as 性别 whose values are spread evenly over the classes.
class TDSubject
{
public:
    TDSubject(TInst* inst, TDSubjects* collection, const QString& name);
    int Index() const;
    const QString& Name() const { return FName; }
    TDivisionItems& DivisionItems() { return FDivisionItems; }
    const TDivisionItems& DivisionItems() const { return FDivisionItems; }
    TInst* Inst() const { return FInst; }

    void BuildDivisionItemsOfNewInst();
    void Calc各DivisionItemNOA全体加总及平均();
    void CalcSD();
    void GetRSDict(TDSubjectRSDict& dict);
    bool GetEVDivisionItems(std::vector<TDivisionItem*>& list) const;

    static bool TryStringToDivisionItemValueStrins(const QString& compact, QStringList& values);

private:
    TInst* FInst;
    TDSubjects* FCollection;
    QString FName;
    TDivisionItems FDivisionItems;
};

// The ordered list of subjects. Its order is shared with every student's DSubjects(), so add and
// remove subjects only through this class.
class TDSubjects
{
public:
    explicit TDSubjects(TInst* inst) : FInst(inst) {}
    ~TDSubjects();
    int Count() const { return static_cast<int>(FItems.size()); }
    TDSubject* operator[](int i) const { return FItems[i].get(); }
    int IndexOf(const TDSubject* item) const;
    TDSubject* NewItem(const QString& name);
    // Destroys the subject together with its values; a subject that is not in the list is ignored.
    void RemoveItem(TDSubject* item);
    void ClearItems();
    bool FindDSubject(const QString& name, TDSubject*& subject) const;
    TDSubject* GetDSubject(const QString& name) const; // raises "TDSubjects.GetDSubject(%s)"
    void GetRSDicts(std::vector<TDSubjectRSDict>& dicts);

private:
    TInst* FInst;
    std::vector<std::unique_ptr<TDSubject>> FItems;
};
