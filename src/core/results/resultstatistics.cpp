/*
 * Gathers the figures of a task's current placement into one TResultStatistics, by walking its
 * subjects, its division items, its students and the evaluation book. Collect runs the four
 * collecting steps in a fixed order, because the book's step takes the wish item's class figures
 * from what CollectWish has counted. Lists per class are in class order and stay unrounded; the
 * two functions at the end serve display only.
 */
#include "core/results/resultstatistics.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"

#include <algorithm>
#include <cmath>

namespace {

// An empty list gives 0, since minmax_element would then return end iterators that must not be
// read.
double Range(const std::vector<double>& values)
{
    if (values.empty())
        return 0;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    return *hi - *lo;
}

// A class without any student of the subject shows 0, whatever average it held before.
std::vector<double> ClassAveragesOf(const TEV班均序列& item)
{
    // AverageOfBan is asked for each class instead of copying the array, because the array may
    // still hold an average for a class that has no such student any more.
    std::vector<double> out;
    for (std::size_t i = 0; i < item.Settled各班均值Array().size(); ++i)
        out.push_back(item.AverageOfBan(static_cast<int>(i)));
    return out;
}

// Without an item the result is one zero per class, so a column always has as many cells as there
// are classes.
std::vector<double> AmountsOf(const TEV班积序列* item, std::size_t classes)
{
    return item ? item->Settled各班积数Array() : std::vector<double>(classes, 0.0);
}

void CollectMSubjects(const TInst& inst, TResultStatistics& st)
{
    const auto classes = static_cast<std::size_t>(inst.TrackCount());
    for (int i = 0; i < inst.MSubjects().Count(); ++i) {
        TMSubject* subject = inst.MSubjects()[i];
        TMSubjectFigures f;
        f.MSubject = subject;
        f.Maverage = subject->Maverage();
        // A subject may have no evaluation object or no mean item; then the averages are zeros and
        // AD and MaxDifference keep their default 0.
        TEVMaverage* ev = subject->EV() ? subject->EV()->Maverage : nullptr;
        if (ev) {
            f.ClassAverages = ClassAveragesOf(*ev);
            f.AD = ev->GetADOfSettled各班均值Array();
            f.MaxDifference = ev->GetMaxDValueOfSettled各班均值Array();
        } else {
            f.ClassAverages.assign(classes, 0.0);
        }
        st.MSubjects.push_back(std::move(f));

        // The parameter columns exist for subjects counted by heads only; other subjects end here
        // with their mean figures.
        if (subject->PVStyle() != pvs计数)
            continue;
        // High side before low side is the column order promised by the Mexparas field.
        for (TMextremeKind kind : {meH, meL}) {
            const TMexparas& params = subject->MextremeHLSides(kind)->Mexparas();
            for (int k = 0; k < params.Count(); ++k) {
                TMexparaFigures m;
                m.MSubject = subject;
                m.MextremeKind = kind;
                m.Mexpara = params[k];
                // NeedEV is asked first, so EV() is not called for a parameter that needs no
                // evaluation.
                const TEVMexpara* pev = params[k]->NeedEV() ? params[k]->EV() : nullptr;
                m.Evaluated = pev != nullptr;
                m.ClassAmounts = AmountsOf(pev, classes);
                st.Mexparas.push_back(std::move(m));
            }
        }
    }
}

void CollectDivisionItems(const TInst& inst, TResultStatistics& st)
{
    const auto classes = static_cast<std::size_t>(inst.TrackCount());
    for (int j = 0; j < inst.DSubjects().Count(); ++j) {
        TDSubject* subject = inst.DSubjects()[j];
        std::vector<TDivisionItem*> items;
        subject->GetEVDivisionItems(items);
        for (TDivisionItem* item : items) {
            TDivisionFigures d;
            d.DSubject = subject;
            d.DivisionItem = item;
            // The item is created on first use by the run; reading must not add it to the book.
            d.ClassAmounts = AmountsOf(item->HasEV() ? item->EV() : nullptr, classes);
            st.DivisionItems.push_back(std::move(d));
        }
    }
}

void CollectWish(const TInst& inst, TResultStatistics& st)
{
    const auto classes = static_cast<std::size_t>(inst.TrackCount());
    st.Wish.NOSWish = inst.NOSWish();
    st.Wish.ClassWished.assign(classes, 0);
    st.Wish.ClassUnmet.assign(classes, 0);
    for (const TStudent* s : inst.Students()) {
        // An unplaced wished student has no class to be counted under, so he adds neither to
        // ClassWished nor to Unmet, and the sum of ClassWished can be below NOSWish.
        if (s->BWK() != bwkWish || !s->SettledBan())
            continue;
        const auto c = static_cast<std::size_t>(s->SettledBan()->Index());
        ++st.Wish.ClassWished[c];
        if (s->SettledBan() != s->WantBan()) {
            ++st.Wish.ClassUnmet[c];
            ++st.Wish.Unmet;
        }
    }
}

void CollectEVItems(const TInst& inst, TResultStatistics& st)
{
    for (const auto& owned : inst.EVBook().Items()) {
        TEVItem* item = owned.get();
        TEVItemFigures f;
        f.Item = item;
        f.Kind = item->Kind();
        f.Name = item->Name();
        f.相对偏差 = item->相对偏差();
        f.Evaluation = item->Evaluation();
        // The item's class decides where its figures come from. What is neither a mean nor an
        // amount item is taken for the wish item, so a new kind of item would need its own branch
        // here.
        if (auto* avg = dynamic_cast<TEV班均序列*>(item)) {
            f.PerClass = ClassAveragesOf(*avg);
            // The spread is asked from the item and not taken as Range of PerClass, because the
            // two may treat a class without students of the subject differently.
            f.LargestDifference = avg->GetMaxDValueOfSettled各班均值Array();
        } else if (auto* amounts = dynamic_cast<TEV班积序列*>(item)) {
            f.PerClass = amounts->Settled各班积数Array();
            f.LargestDifference = Range(f.PerClass);
        } else {
            // Reads the counts of CollectWish, which must therefore have run before.
            f.PerClass.assign(st.Wish.ClassUnmet.begin(), st.Wish.ClassUnmet.end());
            f.LargestDifference = Range(f.PerClass);
        }
        st.EVItems.push_back(std::move(f));
    }
}

} // namespace

TResultStatistics TResultStatistics::Collect(const TInst& inst)
{
    TResultStatistics st;
    for (int c = 0; c < inst.Bans().Count(); ++c) {
        st.BanNames.append(inst.Bans()[c]->Name());
        st.BanNOS.push_back(inst.Bans()[c]->NOS());
    }
    CollectMSubjects(inst, st);
    CollectDivisionItems(inst, st);
    CollectWish(inst, st);
    CollectEVItems(inst, st);
    st.Evaluation = inst.EVBook().Evaluation();
    return st;
}

// With two decimals 0.125 becomes 12.5, then 12, and gives 0.12, while 0.375 becomes 37.5, then
// 38, and gives 0.38.
double RoundHalfEvenTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // nearbyint rounds in the default mode, to nearest with ties to even.
    return std::nearbyint(value * scale) / scale;
}

QString FormatFigure00(double value)
{
    return QString::number(value, 'f', 2);
}
