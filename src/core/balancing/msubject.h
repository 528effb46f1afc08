/*
 * Holds the mark side of the balancing model as a chain of ownership: the subject list owns its
 * subjects, and each subject owns its distinct marks and its high and low sides. Students,
 * segments and the genes of composite subjects are plain pointers to objects owned elsewhere. Most
 * figures start at zero or me0 and become meaningful only after SetUpWithStudents, which fills
 * them in a fixed order. Mark items and subjects are kept through unique_ptr, so their addresses
 * stay valid while the lists grow.
 */
#pragma once

#include "core/division/enums.h"

#include <QString>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

class TInst;
class TStudent;
class TMSubjects;
class TMarkItems;
class TMexpara;
class TMextremeSide;
struct TEVMSubject;
struct TFTMSubject;

// NewItem picks mskXK when terms are given and mskDK otherwise. For mskXK, SetUpWithStudents
// overwrites the students' marks with computed ones.
enum TMSubjectKind { mskDK, mskXK };

// One term of a composite subject: GeneMSubject × Coefficient.
struct TXKMSubjectCalcTerm
{
    class TMSubject* GeneMSubject = nullptr; // not owned
    double Coefficient = 1.0;
};
using TXKCalcTerms = std::vector<TXKMSubjectCalcTerm>;

// One distinct mark of a subject and the students who share it.
class TMarkItem
{
public:
    TMarkItem(TInst* inst, TMSubject* subject, TMarkItems* collection, double mark);

    double Mark() const { return FMark; }
    // Both ranks start at 1 once calculated; 0 means that the ranking has not run yet.
    int OrderHL() const { return FHLOrders[meH]; }
    int OrderLH() const { return FHLOrders[meL]; }
    // The rank toward the item's own extreme; raises "TMarkItem.GetMEOrder" for me0.
    int OrderMEX() const;
    TMextremeKind MextremeKind() const { return FMextremeKind; }
    // Signed distance of the mark from the subject's mean, positive on the high side.
    double Mextreme() const { return FMextreme; }
    std::vector<TStudent*>& TiedItems() { return FTiedItems; }
    const std::vector<TStudent*>& TiedItems() const { return FTiedItems; }
    std::vector<TMexpara*>& Mexparas() { return FMexparas; }
    const std::vector<TMexpara*>& Mexparas() const { return FMexparas; }
    bool InMexpara(const TMexpara* p) const;
    int GetFreeCount() const;
    TMSubject* MSubject() const { return FMSubject; }

private:
    friend class TMarkItems;
    friend class TMSubject;
    TInst* FInst;
    TMSubject* FMSubject;
    TMarkItems* FCollection;
    // Indexed by TMextremeKind; the me0 slot is never given a rank.
    std::array<int, 3> FHLOrders{0, 0, 0};
    double FMark;
    TMextremeKind FMextremeKind = me0;
    double FMextreme = 0;
    std::vector<TStudent*> FTiedItems;
    std::vector<TMexpara*> FMexparas;
};

// The mark items of one subject, sorted by mark strictly descending.
class TMarkItems
{
public:
    TMarkItems(TInst* inst, TMSubject* subject) : FInst(inst), FMSubject(subject) {}
    int Count() const { return static_cast<int>(FItems.size()); }
    // The index is not checked, so it must lie between 0 and Count() - 1.
    TMarkItem* operator[](int i) const { return FItems[i].get(); }

    bool FindItem(double markValue, TMarkItem*& item, int& posToInsert) const;
    bool FindItem(double markValue, TMarkItem*& item) const;
    bool FindItem(double markValue) const;
    TMarkItem* InsertMark(int insertPos, double mark);
    // Raises "TMarkItems.GetItem(%s)" when missing and not allowed to insert.
    TMarkItem* GetItem(double markValue, bool insertNewIfNotFind);
    void CalcOrderHL();
    void CalcOrderLH();
    void GetMextreme();
    // Restlessness record of every item (the caller owns the map's values).
    void GetMarkRSDict(std::unordered_map<const TMarkItem*, TFTMSubject>& dict) const;
    // Destroys the items, so pointers to them held elsewhere, such as in a segment's MarkItems,
    // become invalid.
    void Clear() { FItems.clear(); }

private:
    TInst* FInst;
    TMSubject* FMSubject;
    std::vector<std::unique_ptr<TMarkItem>> FItems;
};

// A mark subject: plain ("分值") or composite ("自动分值", e.g. the total 总分).
class TMSubject
{
public:
    TMSubject(TInst* inst, TMSubjects* collection, const QString& name, TMSubjectKind kind);
    // Declared here and defined in the source file, since TMextremeSide is incomplete at this
    // point.
    ~TMSubject();

    int Index() const { return FIndex; }
    const QString& Name() const { return FName; }
    void SetName(const QString& name) { FName = name; }
    TMSubjectKind MSubjectKind() const { return FMSubjectKind; }
    const TXKCalcTerms& XKCalcTerms() const { return FXKCalcTerms; }
    void SetXKCalcTerms(const TXKCalcTerms& terms);
    QString XKCalcTermsAsString() const;
    // Direct users only; CheckAnotherMSubjectBasedMe follows the indirect ones.
    std::vector<TMSubject*>& XKsDirectBasedMe() { return FXKsDirectBasedMe; }
    // Tests the current terms, not the kind given at construction.
    bool IsXK() const { return !FXKCalcTerms.empty(); }
    double MarkSUM() const { return FMarkSUM; }
    double Maverage() const { return FMaverage; }
    int NOS() const { return static_cast<int>(FStudents.size()); }
    // Recalculated from the current students and track count on each call, and not const because
    // it also stores the result.
    double 单班理想涉评人数();
    TMextremeSide* MextremeHLSides(TMextremeKind kind) const { return FMextremeHLSides[kind].get(); }
    TMarkItems& MarkItems() { return FMarkItems; }
    const TMarkItems& MarkItems() const { return FMarkItems; }
    std::vector<TStudent*>& Students() { return FStudents; }
    const std::vector<TStudent*>& Students() const { return FStudents; }
    TEVMSubject* EV() const;
    bool IsZK() const;
    TPVStyle PVStyle() const;
    TInst* Inst() const { return FInst; }

    void BuildMarkItems();
    void CalcXKMarks();
    void CalcMark全体加总及平均();
    void CalcMarkSd();
    void GetADoublesOfMark(std::vector<double>& values) const;
    // Changes the sum alone; the mean stays as it was until CalcMark全体加总及平均, which restarts the
    // sum from 0.
    void MarkAdd(double value) { FMarkSUM += value; }
    bool CheckAnotherMSubjectBasedMe(const TMSubject* another) const;
    // The whole set-up after the students are bound (composite marks … side totals).
    void SetUpWithStudents();

    static bool TryStringToXKCalcTerms(const TMSubjects& subjects, const QString& compact,
                                       TXKCalcTerms& terms);
    static bool CompareXKCalcTerms(const TXKCalcTerms& terms1, const TXKCalcTerms& terms2,
                                   std::vector<int>& newGeneTermIndexesIn2,
                                   std::vector<int>& deletedGeneTermIndexesIn1,
                                   std::vector<int>& coefficientUpdatedTermIndexesIn1,
                                   std::vector<int>& coefficientUpdatedTermIndexesIn2);
    static bool FindGeneInXKMSubjectCalcTerms(const TXKCalcTerms& terms, const TMSubject* subject,
                                              int& termIndex);

private:
    friend class TMSubjects;
    TInst* FInst;
    TMSubjects* FCollection;
    // Position in the owning TMSubjects, and also the position of this subject's record in each
    // student's list and of its entry in the book. Only TMSubjects changes it, when it adds or
    // removes a subject.
    int FIndex = 0;
    TMSubjectKind FMSubjectKind;
    TXKCalcTerms FXKCalcTerms;
    // The reverse of the terms: composites that name this subject as a gene. SetXKCalcTerms adds
    // and removes the links, and RemoveItem drops those of a removed composite, so a direct edit
    // would put the two directions out of step.
    std::vector<TMSubject*> FXKsDirectBasedMe;
    QString FName;
    double FMarkSUM = 0;
    double FMarkSd = 0;
    double FMaverage = 0;
    // Indexed by TMextremeKind, with objects for meH and meL only.
    std::array<std::unique_ptr<TMextremeSide>, 3> FMextremeHLSides;
    TMarkItems FMarkItems;
    std::vector<TStudent*> FStudents;
    double F单班理想涉评人数 = 0;
};

// Owns the subjects and keeps their indexes running from 0 without gaps. Adding or removing a
// subject also resizes the per-subject lists of the students and tells the instance that the
// structure has changed.
class TMSubjects
{
public:
    explicit TMSubjects(TInst* inst) : FInst(inst) {}
    ~TMSubjects();
    int Count() const { return static_cast<int>(FItems.size()); }
    TMSubject* operator[](int i) const { return FItems[i].get(); }

    // A composite subject when the terms are not empty, else a plain one.
    TMSubject* NewItem(const QString& name, const TXKCalcTerms& terms = {});
    void RemoveItem(TMSubject* item);
    void ClearItems();
    // Returns false on a miss, where GetMSubject throws instead.
    bool FindMSubject(const QString& name, TMSubject*& subject) const;
    TMSubject* GetMSubject(const QString& name) const; // raises "TMSubjects.GetMSubject(%s)"
    void GetMarkRSDicts(std::vector<std::unordered_map<const TMarkItem*, TFTMSubject>>& dicts) const;

private:
    TInst* FInst;
    std::vector<std::unique_ptr<TMSubject>> FItems;
};
