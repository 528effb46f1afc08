#pragma once

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// Selects the constructor that deep-copies a plan (see TEditPlan::Clone of the derived plans).
struct TEditPlanCloneTag
{
};

// A pending edit of an ordered list of items (segments of a side, dispersion groups), applied
// in one step: new descriptions, deleted items, and continuing items each paired with the
// description it has after the edit. The plan owns every description in Items; the items
// themselves belong to their list.
//
// A plan is never copied implicitly: a copy would share or double-free its descriptions. A
// dialog that edits a copy asks the derived plan for a Clone, which owns copies of every
// description and refers to the same items. Apply one of the two only: once a plan is applied,
// the other describes a state that no longer exists and is to be dropped.
//
// TItem needs Index(), DoChange(const TInfo&) and a free function PlanInfoOf(const TItem*)
// giving its current description; TInfo needs CheckIsEqualToAnother(const TInfo&) and a copy
// constructor.
template <typename TItem, typename TInfo> class TEditPlan
{
public:
    TEditPlan(const TEditPlan&) = delete;
    TEditPlan& operator=(const TEditPlan&) = delete;
    virtual ~TEditPlan() = default;

    int Count() const { return static_cast<int>(FItems.size()); }
    TInfo* Item(int i) const { return FItems[static_cast<std::size_t>(i)].get(); }
    // Every description in the wanted final order.
    const std::vector<std::unique_ptr<TInfo>>& Items() const { return FItems; }
    const std::vector<TInfo*>& NewItems() const { return FNewItems; }
    const std::vector<TItem*>& DelItems() const { return FDelItems; }

    int IndexOfItem(const TInfo* info) const
    {
        auto it =
            std::find_if(FItems.begin(), FItems.end(), [info](const auto& p) { return p.get() == info; });
        return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
    }

    // Appends a new description; the plan takes ownership.
    TInfo* AddItem(std::unique_ptr<TInfo> info)
    {
        TInfo* raw = info.get();
        FNewItems.push_back(raw);
        FItems.push_back(std::move(info));
        return raw;
    }

    // Drops a description: a new one simply goes, a continuing one marks its item for deletion.
    // The description is freed.
    void DelItem(TInfo* info)
    {
        auto inNew = std::find(FNewItems.begin(), FNewItems.end(), info);
        if (inNew != FNewItems.end()) {
            FNewItems.erase(inNew);
        } else if (TItem* item = AfterInfoToItem(info)) {
            FDelItems.push_back(item);
            FItemToInfo.erase(item);
            FInfoToItem.erase(info);
        }
        const int i = IndexOfItem(info);
        if (i >= 0)
            FItems.erase(FItems.begin() + i);
    }

    // Moves the descriptions at i and j to each other's place in the wanted order.
    void ExchangeItems(int i, int j)
    {
        std::swap(FItems[static_cast<std::size_t>(i)], FItems[static_cast<std::size_t>(j)]);
    }

    TItem* AfterInfoToItem(const TInfo* info) const
    {
        auto it = FInfoToItem.find(info);
        return it == FInfoToItem.end() ? nullptr : it->second;
    }
    TInfo* ItemToAfterInfo(const TItem* item) const
    {
        auto it = FItemToInfo.find(item);
        return it == FItemToInfo.end() ? nullptr : it->second;
    }

    bool Check存续Item内容Changed(const TItem* item) const
    {
        const TInfo* after = ItemToAfterInfo(item);
        return after && !after->CheckIsEqualToAnother(PlanInfoOf(item));
    }
    bool Check存续Items内容Changed() const
    {
        for (const auto& [item, info] : FItemToInfo)
            if (!info->CheckIsEqualToAnother(PlanInfoOf(item)))
                return true;
        return false;
    }
    bool Check存续Items排列Changed() const
    {
        for (const auto& [item, info] : FItemToInfo)
            if (IndexOfItem(info) != item->Index())
                return true;
        return false;
    }
    bool CheckChanged() const
    {
        return !FNewItems.empty() || !FDelItems.empty() || Check存续Items内容Changed() ||
               Check存续Items排列Changed();
    }

    // After an apply: the created items continue the new descriptions. An apply creates them
    // in the order of Items, which differs from the order of addition once new descriptions
    // have been reordered; they are paired in the order of Items.
    void DoAfterApply(const std::vector<TItem*>& created)
    {
        std::vector<TInfo*> inOrder;
        for (const auto& info : FItems)
            if (std::find(FNewItems.begin(), FNewItems.end(), info.get()) != FNewItems.end())
                inOrder.push_back(info.get());
        for (std::size_t i = 0; i < created.size() && i < inOrder.size(); ++i) {
            FItemToInfo[created[i]] = inOrder[i];
            FInfoToItem[inOrder[i]] = created[i];
        }
        FNewItems.clear();
        FDelItems.clear();
    }

    // Drops every unapplied change and starts again from the current items.
    void DoCancel()
    {
        FItems.clear();
        FNewItems.clear();
        FItemToInfo.clear();
        FInfoToItem.clear();
        FDelItems.clear();
        LoadOriginalItems();
    }

    // A copy of every current item's description, paired with the item, in list order.
    void LoadOriginalItems()
    {
        for (TItem* item : CurrentItems()) {
            auto copy = std::make_unique<TInfo>(PlanInfoOf(item));
            FItemToInfo[item] = copy.get();
            FInfoToItem[copy.get()] = item;
            FItems.push_back(std::move(copy));
        }
    }

protected:
    TEditPlan() = default;
    // Copies every description; the copies keep their places, pairings and new/continuing roles.
    TEditPlan(const TEditPlan& other, TEditPlanCloneTag) : FDelItems(other.FDelItems)
    {
        std::unordered_map<const TInfo*, TInfo*> copyOf;
        FItems.reserve(other.FItems.size());
        for (const auto& info : other.FItems) {
            FItems.push_back(std::make_unique<TInfo>(*info));
            copyOf[info.get()] = FItems.back().get();
        }
        for (const TInfo* info : other.FNewItems)
            FNewItems.push_back(copyOf.at(info));
        for (const auto& [info, item] : other.FInfoToItem) {
            TInfo* copy = copyOf.at(info);
            FItemToInfo[item] = copy;
            FInfoToItem[copy] = item;
        }
    }

    virtual std::vector<TItem*> CurrentItems() const = 0;

private:
    std::vector<std::unique_ptr<TInfo>> FItems;
    // The following refer to descriptions in FItems (or to items of the list), never own.
    std::vector<TInfo*> FNewItems;
    std::unordered_map<const TItem*, TInfo*> FItemToInfo;
    std::unordered_map<const TInfo*, TItem*> FInfoToItem;
    std::vector<TItem*> FDelItems;
};

// Applies a plan to its list: removes the deleted items, then for each position of the plan
// creates the new item there, or re-describes a changed continuing item and swaps it into place.
// TList needs Remove(item), Add(info, index) and Exchange(i, j).
template <typename TList, typename TItem, typename TInfo>
void ApplyEditPlan(TList& list, TEditPlan<TItem, TInfo>& plan, std::vector<TItem*>& created)
{
    for (TItem* del : plan.DelItems())
        list.Remove(del);
    for (int i = 0; i < plan.Count(); ++i) {
        TInfo* info = plan.Item(i);
        TItem* existing = plan.AfterInfoToItem(info);
        if (!existing) {
            created.push_back(list.Add(*info, i));
            continue;
        }
        if (plan.Check存续Item内容Changed(existing))
            existing->DoChange(*info);
        const int at = existing->Index();
        if (at != i)
            list.Exchange(at, i);
    }
}
