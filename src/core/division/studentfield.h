#pragma once

#include "division/enums.h"

#include <QString>

#include <memory>
#include <vector>

class TInst;
class TStudentFieldInfos;

// One column of a task's student list. The linked object is the TMSubject of a mark column,
// the TDSubject of a division column, the TNote of a note column, and null otherwise.
class TStudentFieldInfo
{
public:
    TStudentFieldInfo(TInst* inst, TStudentFieldInfos* collection, TStudentFieldKind kind, void* linkedObject)
        : FInst(inst), FCollection(collection), FKind(kind), FLinkedObject(linkedObject)
    {
    }
    TInst* Inst() const { return FInst; }
    TStudentFieldKind StudentFieldKind() const { return FKind; }
    void* LinkedObject() const { return FLinkedObject; }
    int Index() const;
    // The kind's text for the fixed kinds, else the linked subject's or note's name.
    QString Name() const;

private:
    TInst* FInst;
    TStudentFieldInfos* FCollection;
    TStudentFieldKind FKind;
    void* FLinkedObject;
};

// The ordered, owned student columns, with direct references to the special ones.
class TStudentFieldInfos
{
public:
    explicit TStudentFieldInfos(TInst* inst) : FInst(inst) {}

    int Count() const { return static_cast<int>(FItems.size()); }
    TStudentFieldInfo* operator[](int i) const { return FItems[i].get(); }
    int IndexOf(const TStudentFieldInfo* item) const;

    TStudentFieldInfo* AddItem(TStudentFieldKind kind, void* linkedObject);
    TStudentFieldInfo* InsertItem(int index, TStudentFieldKind kind, void* linkedObject);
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
