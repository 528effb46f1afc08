#pragma once

#include "core/division/enums.h"

#include <QString>

#include <memory>
#include <variant>
#include <vector>

class TInst;
class TStudentFieldInfos;
class TMSubject;
class TDSubject;
class TNote;

// What a student column shows besides the fixed fields: the TMSubject of a mark column
// (sfkMSubjectDK, sfkMSubjectXK), the TDSubject of a division column (sfkDSubject), the TNote
// of a note column (sfkNote); nothing (monostate) for the fixed kinds. Not owned.
using TStudentFieldLink = std::variant<std::monostate, TMSubject*, TDSubject*, TNote*>;

// One column of a task's student list, with the object its kind links to.
class TStudentFieldInfo
{
public:
    // Raises "TStudentFieldInfo(<kind>)" when the link does not fit the kind (a null or
    // missing object for a linked kind, an object for a fixed kind).
    TStudentFieldInfo(TInst* inst, TStudentFieldInfos* collection, TStudentFieldKind kind,
                      TStudentFieldLink linkedObject = {});
    TInst* Inst() const { return FInst; }
    TStudentFieldKind StudentFieldKind() const { return FKind; }
    // The linked subject or note; null when the column is of another kind.
    TMSubject* MSubject() const;
    TDSubject* DSubject() const;
    TNote* Note() const;
    int Index() const;
    // The kind's text for the fixed kinds, else the linked subject's or note's name.
    QString Name() const;

private:
    TInst* FInst;
    TStudentFieldInfos* FCollection;
    TStudentFieldKind FKind;
    TStudentFieldLink FLinkedObject;
};

// The ordered, owned student columns, with direct references to the special ones.
class TStudentFieldInfos
{
public:
    explicit TStudentFieldInfos(TInst* inst) : FInst(inst) {}

    int Count() const { return static_cast<int>(FItems.size()); }
    TStudentFieldInfo* operator[](int i) const { return FItems[i].get(); }
    int IndexOf(const TStudentFieldInfo* item) const;

    // Both raise as the column's constructor does when the link does not fit the kind.
    TStudentFieldInfo* AddItem(TStudentFieldKind kind, TStudentFieldLink linkedObject = {});
    TStudentFieldInfo* InsertItem(int index, TStudentFieldKind kind, TStudentFieldLink linkedObject = {});
    void RemoveItem(TStudentFieldInfo* item);
    void ClearItems();

    bool FindItemByName(const QString& name, TStudentFieldInfo*& item) const;
    TStudentFieldInfo* GetItemByName(const QString& name) const; // raises with the name
    TStudentFieldInfo* GetSpecialKindFieldInfo(TStudentFieldKind kind) const;
    int Get最前MSubject的位置() const;
    bool TryGet总分FieldInfo(TStudentFieldInfo*& item) const;

    TStudentFieldInfo* SN1Item = nullptr;
    TStudentFieldInfo* XingmingItem = nullptr;
    TStudentFieldInfo* XingmingYinItem = nullptr;
    TStudentFieldInfo* BWKItem = nullptr;
    TStudentFieldInfo* SettledBanItem = nullptr;
    TStudentFieldInfo* WantBanItem = nullptr;

private:
    void NoteSpecial(TStudentFieldInfo* item);
    TInst* FInst;
    std::vector<std::unique_ptr<TStudentFieldInfo>> FItems;
};
