#include "handadjustpreview.h"

#include "division/evbook.h"
#include "division/inst.h"
#include "division/switch2.h"

#include <algorithm>

std::vector<T调班试算> Get已决学生调班试算(TInst& inst, TStudent* 待调学生, TBan* 目标班级)
{
    std::vector<T调班试算> trials;
    if (!inst.Executed() || !待调学生 || !目标班级 || !待调学生->SettledBan() ||
        待调学生->SettledBan() == 目标班级)
        return trials;

    const TEVBook& book = inst.EVBook();
    std::vector<double> before;
    for (const auto& item : book.Items())
        before.push_back(item->Evaluation());

    TSwitch2GroupList groups(&inst);
    groups.BuldList已决学生调班(待调学生, 目标班级);
    for (std::size_t g = 0; g < groups.Count(); ++g) {
        TStudent* a = groups.Item0(g);
        TStudent* b = groups.Item1(g);
        a->ExchangeWithAnother(b);
        T调班试算 t;
        t.Partner = b;
        t.Evaluation = book.Evaluation();
        for (std::size_t i = 0; i < book.Items().size(); ++i) {
            t.ItemEvaluations.push_back(book.Items()[i]->Evaluation());
            t.ItemChanges.push_back(t.ItemEvaluations.back() - before[i]);
        }
        a->ExchangeWithAnother(b);
        trials.push_back(std::move(t));
    }
    // A stable sort keeps the target class's order among equal evaluations, as the
    // suggestion list does.
    std::stable_sort(trials.begin(), trials.end(),
                     [](const T调班试算& x, const T调班试算& y) { return x.Evaluation > y.Evaluation; });
    return trials;
}
