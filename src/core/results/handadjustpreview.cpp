/*
 * Tries out the exchanges that would bring a settled student into another class and reports what
 * each would do to the evaluation. Every exchange is really carried out on the task, measured
 * through its evaluation book and then undone, so the task is in a changed state while a trial is
 * being read. Readings list the book's items in book order, which lets the before and after values
 * be paired by index.
 */
#include "core/results/handadjustpreview.h"

#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "core/division/switch2.h"

#include <algorithm>
#include <cmath>

namespace {

// Only an extreme-paragraph item needs a closer look: its own side's style decides between a count
// and an amount.
T调班试算单位 UnitOf(const TEVItem& item)
{
    switch (item.Kind()) {
    case TEVKind::Maverage:
        return T调班试算单位::Average;
    case TEVKind::Mexpara: {
        const auto& m = static_cast<const TEVMexpara&>(item);
        return m.MSubject()->MextremeHLSides(m.MextremeKind())->PVStyle() == pvs计数 ? T调班试算单位::Count
                                                                                     : T调班试算单位::Amount;
    }
    case TEVKind::WishMeet:
    case TEVKind::DivisionItem:
    case TEVKind::San:
        break;
    }
    return T调班试算单位::Count;
}

// The wish item keeps totals only; its class figure is counted from the class list.
double UnmetWishesOf(const TBan& ban)
{
    int unmet = 0;
    for (const TStudent* s : ban.Students())
        if (s->BWK() == bwkWish && s->WantBan() != &ban)
            ++unmet;
    return unmet;
}

// The casts are unchecked and rely on Kind matching the item's class. Kinds that break out of the
// switch are read as 班积序列, so a new kind of another class needs its own case.
double ClassFigureOf(const TEVItem& item, const TBan& ban)
{
    switch (item.Kind()) {
    case TEVKind::WishMeet:
        return UnmetWishesOf(ban);
    case TEVKind::Maverage:
        return static_cast<const TEV班均序列&>(item).AverageOfBan(ban.Index());
    case TEVKind::Mexpara:
    case TEVKind::DivisionItem:
    case TEVKind::San:
        break;
    }
    return static_cast<const TEV班积序列&>(item)
        .Settled各班积数Array()[static_cast<std::size_t>(ban.Index())];
}

// Figures are sums of marks; taking a mark out and putting the same mark in can leave a trace
// in the last bits.
bool Moved(double before, double after)
{
    // The tolerance grows with the figure but never drops below 1e-9: for 50000 it is 0.00005, for
    // 0 it is 1e-9.
    return std::abs(after - before) > 1e-9 * std::max(1.0, std::abs(before));
}

// One item's reading; Figures follows the order of the bans array, the student's present class
// first, then the target.
struct TItemState
{
    std::array<double, 2> Figures;
    double Evaluation;
};

std::vector<TItemState> ReadItems(const TEVBook& book, const std::array<const TBan*, 2>& bans)
{
    std::vector<TItemState> out;
    out.reserve(book.Items().size());
    for (const auto& item : book.Items())
        out.push_back({{ClassFigureOf(*item, *bans[0]), ClassFigureOf(*item, *bans[1])}, item->Evaluation()});
    return out;
}

} // namespace

std::vector<T调班试算> Get已决学生调班试算(TInst& inst, TStudent* 待调学生, TBan* 目标班级)
{
    std::vector<T调班试算> trials;
    // An empty result also covers a student who is not settled yet or is already in the target
    // class.
    if (!inst.Executed() || !待调学生 || !目标班级 || !待调学生->SettledBan() ||
        待调学生->SettledBan() == 目标班级)
        return trials;

    const TEVBook& book = inst.EVBook();
    // Both classes are fixed before the first exchange, so index 0 means the class the student
    // started in for every reading.
    const std::array<const TBan*, 2> bans{待调学生->SettledBan(), 目标班级};
    // Read once and used as the baseline of all trials, which holds only because each trial
    // restores the task.
    const std::vector<TItemState> before = ReadItems(book, bans);
    const double evaluationBefore = book.Evaluation();

    TSwitch2GroupList groups(&inst);
    groups.BuldList已决学生调班(待调学生, 目标班级);
    for (std::size_t g = 0; g < groups.Count(); ++g) {
        TStudent* a = groups.Item0(g);
        TStudent* b = groups.Item1(g);
        a->ExchangeWithAnother(b);
        T调班试算 t;
        t.Partner = b;
        t.EvaluationBefore = evaluationBefore;
        t.Evaluation = book.Evaluation();
        const std::vector<TItemState> after = ReadItems(book, bans);
        for (std::size_t i = 0; i < after.size(); ++i) {
            // These two lists get an entry for every item, moved or not, so their indexes match
            // the book's; Changes holds only the items that moved.
            t.ItemEvaluations.push_back(after[i].Evaluation);
            t.ItemChanges.push_back(after[i].Evaluation - before[i].Evaluation);
            // An item is left out only if both class figures and its evaluation stayed put. Class
            // figures that shift without altering the evaluation are still reported.
            if (!Moved(before[i].Figures[0], after[i].Figures[0]) &&
                !Moved(before[i].Figures[1], after[i].Figures[1]) &&
                !Moved(before[i].Evaluation, after[i].Evaluation))
                continue;
            T调班试算变化 c;
            c.ItemIndex = static_cast<int>(i);
            // A plain pointer to an item the book owns, so the trials must not be used after the
            // book drops its items.
            c.Item = book.Items()[i].get();
            c.Unit = UnitOf(*c.Item);
            c.Before = before[i].Figures;
            c.After = after[i].Figures;
            c.EvaluationBefore = before[i].Evaluation;
            c.EvaluationAfter = after[i].Evaluation;
            t.Changes.push_back(c);
        }
        // The same exchange again puts both students back; it has to come after the last reading
        // and before the next pair.
        a->ExchangeWithAnother(b);
        trials.push_back(std::move(t));
    }
    // A stable sort keeps the target class's order among equal evaluations, as the
    // suggestion list does.
    std::stable_sort(trials.begin(), trials.end(),
                     [](const T调班试算& x, const T调班试算& y) { return x.Evaluation > y.Evaluation; });
    return trials;
}
