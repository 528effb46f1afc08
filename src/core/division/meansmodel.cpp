// The model of class averages that the polishing phase weighs exchanges in.
#include "core/division/meansmodel.h"

#include "core/common/numeric.h"
#include "core/division/ban.h"
#include "core/division/evbook.h"
#include "core/division/student.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

// Pairs each count the student adds to with the amount he adds. Counts that give no amount or an
// amount of 0 are left out, so a missing entry and adding nothing mean the same. Without
// withDivisions, items of kind DivisionItem are left out too.
std::vector<std::pair<const TEVItem*, double>> CountAmounts(TStudent* s, bool withDivisions)
{
    std::vector<std::pair<const TEVItem*, double>> out;
    for (const TEVItem* item : s->EVVisits()) {
        double amount = 0;
        if (const auto* counts = dynamic_cast<const TEV班积序列*>(item);
            counts && (withDivisions || item->Kind() != TEVKind::DivisionItem) &&
            counts->GetStudentAmount(s, amount) && amount != 0)
            out.emplace_back(item, amount);
    }
    // The order is by item address, so it is fixed within a run but has no meaning of its own.
    // Code that needs the book's order has to sort again by index, as the constructor does.
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

// The eigenvalues and unit eigenvectors (columns of vectors, row-major) of the symmetric n×n
// matrix a, by Jacobi rotations.
void SymmetricEigen(std::vector<double> a, std::size_t n, std::vector<double>& values,
                    std::vector<double>& vectors)
{
    vectors.assign(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        vectors[i * n + i] = 1;
    // Each sweep zeroes every off-diagonal element once. A later rotation can make an earlier zero
    // non-zero again, though smaller, so the sweeps repeat; the limit of 100 bounds the work if
    // the test below is never met.
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0, diagonal = 0;
        for (std::size_t i = 0; i < n; ++i) {
            diagonal += a[i * n + i] * a[i * n + i];
            for (std::size_t j = i + 1; j < n; ++j)
                off += a[i * n + j] * a[i * n + j];
        }
        // Both sums are of squares, so 1e-30 means the off-diagonal part is about 1e-15 of the
        // diagonal, near the precision of a double.
        if (off <= 1e-30 * diagonal || off == 0)
            break;
        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t q = p + 1; q < n; ++q) {
                const double apq = a[p * n + q];
                if (apq == 0)
                    continue;
                const double theta = (a[q * n + q] - a[p * n + p]) / (2 * apq);
                // t is the tangent of the smaller of the two angles that zero a[p][q], at most 45
                // degrees, which keeps the iteration stable. For the matrix 2 1 / 1 2, theta is 0,
                // t is 1, c and s are both 0.707, and the diagonal becomes 1 and 3.
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                // The columns are rotated first and the rows after them, on the values the columns
                // left. Only both together keep the matrix symmetric and its eigenvalues
                // unchanged.
                for (std::size_t k = 0; k < n; ++k) {
                    const double akp = a[k * n + p], akq = a[k * n + q];
                    a[k * n + p] = c * akp - s * akq;
                    a[k * n + q] = s * akp + c * akq;
                }
                for (std::size_t k = 0; k < n; ++k) {
                    const double apk = a[p * n + k], aqk = a[q * n + k];
                    a[p * n + k] = c * apk - s * aqk;
                    a[q * n + k] = s * apk + c * aqk;
                }
                // The eigenvectors gather the column rotations alone, so column k goes on
                // belonging to diagonal element k.
                for (std::size_t k = 0; k < n; ++k) {
                    const double vkp = vectors[k * n + p], vkq = vectors[k * n + q];
                    vectors[k * n + p] = c * vkp - s * vkq;
                    vectors[k * n + q] = s * vkp + c * vkq;
                }
            }
    }
    // The values come out in no particular order; values[k] belongs to column k of vectors.
    values.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = a[i * n + i];
}

} // namespace

// Sets up the subjects, the counts and the students who may be exchanged, then loads the class
// figures and derives the averages from them. The items and students are held by pointer and must
// outlive the model. Per-student tables are flat, with the entry of student m and subject i at m *
// items + i.
TMeansModel::TMeansModel(const TEVBook& book, const TStudentList& free, int classes) : FK(classes)
{
    std::map<const TEVItem*, int> countIndex;
    for (const auto& item : book.Items()) {
        if (item->Kind() == TEVKind::Maverage) {
            const auto* mean = static_cast<const TEVMaverage*>(item.get());
            // Every deviation is divided by this figure later on, so an item where it is not
            // positive must stay out of the model.
            if (mean->Visited涉评人数() > 0 && mean->GetPC0() > 0)
                FItems.push_back(mean);
        } else if (const auto* counts = dynamic_cast<const TEV班积序列*>(item.get())) {
            // The index equals the item's place in FCountItems, and FCountSums is laid out by the
            // same index.
            countIndex.emplace(counts, static_cast<int>(FCountItems.size()));
            FCountItems.push_back(counts);
        }
    }
    const std::size_t items = FItems.size();
    for (const TEVMaverage* item : FItems)
        FPC0.push_back(item->GetPC0());
    FRef.assign(items, 0.0);
    FMembers.resize(static_cast<std::size_t>(FK));
    std::map<std::vector<std::pair<int, double>>, int> groups;
    for (TStudent* s : free) {
        // A student left out here still weighs in the averages, since the class figures come from
        // the items and not from this list. He just can't be exchanged.
        if (s->BWK() == bwkWish || !s->SettledBan())
            continue;
        std::vector<std::pair<int, double>> key;
        for (const auto& [item, amount] : CountAmounts(s, true))
            key.emplace_back(countIndex.at(item), amount);
        // CountAmounts sorts by address, but DifferingCounts and TradesCounts walk two keys side
        // by side and need them ascending by index.
        std::sort(key.begin(), key.end());
        // Students with equal keys get the same group number: emplace leaves an existing key alone
        // and returns its entry. Keys A, B, A give the groups 0, 1, 0.
        FGroup.push_back(groups.emplace(key, static_cast<int>(groups.size())).first->second);
        // One bit for each count the student adds to, by index modulo 64. Counts 3 and 67 share
        // bit 3; such a clash only makes PairPass check a pair again for nothing, it never hides a
        // change.
        std::uint64_t mask = 0;
        for (const auto& [count, amount] : key)
            mask |= std::uint64_t{1} << (static_cast<unsigned>(count) % 64);
        FKeyMask.push_back(mask);
        FKey.push_back(std::move(key));
        FStudents.push_back(s);
        for (const TEVMaverage* item : FItems) {
            double v = 0;
            FConcerned.push_back(item->Concerns(s) ? 1 : 0);
            FValue.push_back(item->GetStudentValue(s, v) ? v : 0.0);
        }
    }
    // -1 means the group has no local number. PairPass relies on finding it so and restores it
    // before it returns.
    FLocalP.assign(groups.size(), -1);
    FLocalQ.assign(groups.size(), -1);
    FBan.resize(FStudents.size());
    FPos.resize(FStudents.size());
    FN.resize(items * static_cast<std::size_t>(FK));
    FInvN.resize(FN.size());
    FS.resize(FN.size());
    FA.resize(FN.size());
    FSumA.resize(items);
    FSumA2.resize(items);
    FR3.resize(items);
    FRange3.resize(items);
    FHigh.resize(items);
    FLow.resize(items);
    FView.resize(items);
    FRestSum.resize(items);
    FRestSum2.resize(items);
    FHighOther.resize(items);
    FLowOther.resize(items);
    // With fewer than two classes there is nothing to compare: the figures stay zero and the
    // member lists empty, so Energy() is 0 and PairPass finds nobody.
    if (FK < 2)
        return;
    TakeFigures();
    // The grade's average of each subject, from the class figures.
    for (std::size_t i = 0; i < items; ++i) {
        // The total is divided by all the counted students, so large classes weigh more than in a
        // mean of class averages. Sums of 160 from 2 students and 270 from 3 give 430 / 5 = 86.
        double sum = 0;
        long long n = 0;
        for (int c = 0; c < FK; ++c) {
            sum += FS[At(i, c)];
            n += FN[At(i, c)];
        }
        FRef[i] = n ? sum / static_cast<double>(n) : 0;
        Resum(i);
    }
}

// Adds up, over the subjects, the cubed relative spread of the class averages and the weighted
// cube of their relative range. Both are kept up to date by Exchanged, so nothing is recomputed
// here.
double TMeansModel::Energy() const
{
    double sum = 0;
    for (std::size_t i = 0; i < FR3.size(); ++i)
        sum += FR3[i] + kRangeWeight * FRange3[i];
    return sum;
}

// One pass of exchanges between two different classes. It makes the cheapest open exchange again
// and again, even when that raises the energy, moves each student at most once, and at the end
// undoes everything after the best point. So it can cross a small rise that a plain descent would
// stop at. Returns the change in energy of what was kept, 0 if nothing was; weighed grows by the
// number of pairs weighed.
double TMeansModel::PairPass(int p, int q, long long& weighed)
{
    // The classes' lists as the pass starts (the exchanges change them).
    const std::vector<int>& inP = FPassP = FMembers[static_cast<std::size_t>(p)];
    const std::vector<int>& inQ = FPassQ = FMembers[static_cast<std::size_t>(q)];
    if (inP.empty() || inQ.empty())
        return 0;
    // Every pair, whether its two add the same to every count, and the pairs whose exchange keeps
    // the counts. That changes only after an exchange of students who add different amounts to
    // some count, and only for pairs who have one of those counts.
    // Whether an exchange keeps the counts depends on the two students' groups alone: it is
    // worked out once for two groups, in a table of the groups of p against those of q.
    const auto local = [&](const std::vector<int>& in, std::vector<int>& of, std::vector<int>& groups,
                           std::vector<int>& ids) {
        // Gives the groups that occur in one class dense numbers in order of appearance, to keep
        // the table small. Groups 7, 2, 7 give the ids 0, 1, 0 and the list 7, 2.
        groups.clear();
        ids.clear();
        for (int m : in) {
            int& id = of[static_cast<std::size_t>(FGroup[static_cast<std::size_t>(m)])];
            if (id < 0) {
                id = static_cast<int>(groups.size());
                groups.push_back(FGroup[static_cast<std::size_t>(m)]);
            }
            ids.push_back(id);
        }
    };
    local(inP, FLocalP, FGroupsP, FIdP);
    local(inQ, FLocalQ, FGroupsQ, FIdQ);
    const std::size_t columns = FGroupsQ.size();
    FKeepTable.assign(FGroupsP.size() * columns, -1);
    const auto keeps = [&](std::size_t i, std::size_t j) {
        signed char& known =
            FKeepTable[static_cast<std::size_t>(FIdP[i]) * columns + static_cast<std::size_t>(FIdQ[j])];
        // Worked out on first use. The answer for one pair stands for all pairs of the same two
        // groups, but only as long as the count sums of p and q stay as they are.
        if (known < 0)
            known = TradesCounts(inP[i], inQ[j], p, q) ? 1 : 0;
        return known == 1;
    };
    std::vector<TCandidate>& all = FAll;
    all.clear();
    all.reserve(inP.size() * inQ.size());
    for (std::size_t i = 0; i < inP.size(); ++i)
        for (std::size_t j = 0; j < inQ.size(); ++j) {
            const bool same =
                FGroup[static_cast<std::size_t>(inP[i])] == FGroup[static_cast<std::size_t>(inQ[j])];
            // Two of the same group leave all sums as they are, so they need no look at the table
            // and stay allowed for the whole pass.
            all.push_back(
                {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), same, same || keeps(i, j)});
        }
    std::vector<char>& movedP = FMovedP;
    std::vector<char>& movedQ = FMovedQ;
    movedP.assign(inP.size(), 0);
    movedQ.assign(inQ.size(), 0);
    // This holds pointers into all, so all must not grow or be reordered once findOpen has run.
    std::vector<const TCandidate*>& open = FOpen;
    // The candidates are in rows, one per student of p, a column per student of q.
    const std::size_t columnsQ = inQ.size();
    auto findOpen = [&] {
        open.clear();
        for (std::size_t i = 0; i < inP.size(); ++i) {
            if (movedP[i])
                continue;
            const TCandidate* row = &all[i * columnsQ];
            for (std::size_t j = 0; j < columnsQ; ++j)
                if (row[j].Keeps && !movedQ[j])
                    open.push_back(&row[j]);
        }
    };
    FMaskQ.clear();
    for (int m : inQ)
        FMaskQ.push_back(FKeyMask[static_cast<std::size_t>(m)]);
    findOpen();
    std::vector<std::pair<int, int>>& made = FMade;
    made.clear();
    // The first gain has to exceed kTolerance to count, so rounding alone can't make a pass look
    // useful.
    const double startJ = SubjectsPart();
    double energy = 0, best = -kTolerance;
    std::size_t bestLength = 0;
    // Besides the depth limit, the pass ends once kPassStall exchanges have gone by since the best
    // point. With the best after 5 exchanges, it stops when 5 + kPassStall are made.
    for (int step = 0; step < kPairDepth && !open.empty() && made.size() < bestLength + kPassStall; ++step) {
        // Delta reads what View stores for p and q, and the exchange of the step before has
        // changed it.
        View(p, q);
        const TCandidate* chosen = nullptr;
        double low = 0;
        // The least change is taken even if it is positive. Among equal ones the first in row
        // order wins, which keeps the pass repeatable.
        for (const TCandidate* c : open) {
            const double d = Delta(inP[c->I], inQ[c->J]);
            if (!chosen || d < low) {
                low = d;
                chosen = c;
            }
        }
        weighed += static_cast<long long>(open.size());
        const std::size_t ia = chosen->I, ib = chosen->J;
        const bool moved = !chosen->Same;
        const std::uint64_t movedMask = moved ? DifferingCounts(inP[ia], inQ[ib]) : 0;
        Exchanged(inP[ia], inQ[ib]);
        movedP[ia] = movedQ[ib] = 1;
        made.emplace_back(inP[ia], inQ[ib]);
        energy += low;
        // A lower energy alone is not enough: either WithinCap() holds, or the subjects' part
        // without the ranges lies below where the pass began. Otherwise the pass goes on but this
        // point is not one to return to.
        if (energy < best && (WithinCap() || SubjectsPart() < startJ)) {
            best = energy;
            bestLength = made.size();
        }
        // When the two are of one group, no count sum changes and it is enough to drop the pairs
        // of the two students. Otherwise pairs may become allowed as well as forbidden, so the
        // open list is built anew.
        if (moved) {
            // p's and q's sums of the counts the exchange moved traded places: only pairs
            // that differ in one of those may have changed.
            std::fill(FKeepTable.begin(), FKeepTable.end(), static_cast<signed char>(-1));
            // TradesCounts looks only at counts in which the pair differs, and each of those has
            // its bit in one of the two masks. A pair without a bit in movedMask therefore keeps
            // its old answer.
            for (std::size_t i = 0; i < inP.size(); ++i) {
                if (movedP[i])
                    continue;
                const std::uint64_t maskP = FKeyMask[static_cast<std::size_t>(inP[i])];
                TCandidate* row = &all[i * columnsQ];
                for (std::size_t j = 0; j < columnsQ; ++j)
                    if (!row[j].Same && !movedQ[j] && ((maskP | FMaskQ[j]) & movedMask))
                        row[j].Keeps = keeps(i, j);
            }
            findOpen();
        } else
            open.erase(std::remove_if(open.begin(), open.end(),
                                      [&](const TCandidate* c) { return c->I == ia || c->J == ib; }),
                       open.end());
    }
    // Exchanging two students again takes them back.
    for (std::size_t k = made.size(); k > bestLength; --k)
        Exchanged(made[k - 1].first, made[k - 1].second);
    // Resets only the entries this pass has set, so the cost depends on the two classes and not on
    // the number of groups.
    for (int g : FGroupsP)
        FLocalP[static_cast<std::size_t>(g)] = -1;
    for (int g : FGroupsQ)
        FLocalQ[static_cast<std::size_t>(g)] = -1;
    // If no point was kept, best is still the starting threshold and not a real change.
    return bestLength ? best : 0.0;
}

// Starts recording exchanges so that Rewind can take them back. There is one mark at a time:
// marking again forgets the earlier one.
void TMeansModel::Mark()
{
    FJournal.clear();
    FJournaling = true;
}

// Takes back every exchange since Mark, last one first. The order matters when a student moved
// twice: after a with b and then b with c, undoing a with b first would leave all three in the
// wrong classes.
void TMeansModel::Rewind()
{
    // Must come before the loop, as Exchanged would otherwise append to the journal being walked.
    FJournaling = false;
    for (auto it = FJournal.rbegin(); it != FJournal.rend(); ++it)
        Exchanged(it->first, it->second);
    FJournal.clear();
}

// Ends the recording and keeps the exchanges made.
void TMeansModel::Unmark()
{
    FJournaling = false;
    FJournal.clear();
}

// Exchanges a random student of p with a random one of the same group in q, whatever it does to
// the averages. Sharing a group means that no count sum changes. Returns false and changes nothing
// if p is empty or q has nobody of that group.
bool TMeansModel::KickBetween(int p, int q)
{
    const auto& inP = FMembers[static_cast<std::size_t>(p)];
    if (inP.empty())
        return false;
    const int a = inP[static_cast<std::size_t>(RandomInt(static_cast<int>(inP.size())))];
    std::vector<int> kin;
    for (int b : FMembers[static_cast<std::size_t>(q)])
        if (FGroup[static_cast<std::size_t>(b)] == FGroup[static_cast<std::size_t>(a)])
            kin.push_back(b);
    if (kin.empty())
        return false;
    Exchanged(a, kin[static_cast<std::size_t>(RandomInt(static_cast<int>(kin.size())))]);
    return true;
}

// Loads classes, lists and sums from the settled state. It leaves the averages and extremes alone,
// so Resum has to follow for each subject. From here on, student m stands at place FPos[m] of the
// list of class FBan[m], which Exchanged preserves.
void TMeansModel::TakeFigures()
{
    for (auto& list : FMembers)
        list.clear();
    for (std::size_t m = 0; m < FStudents.size(); ++m) {
        FBan[m] = FStudents[m]->SettledBan()->Index();
        auto& list = FMembers[static_cast<std::size_t>(FBan[m])];
        FPos[m] = list.size();
        list.push_back(static_cast<int>(m));
    }
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        const auto& n = FItems[i]->Settled各班涉评人数Array();
        const auto& s = FItems[i]->Settled各班积值Array();
        for (int c = 0; c < FK; ++c) {
            FN[At(i, c)] = n[static_cast<std::size_t>(c)];
            FS[At(i, c)] = s[static_cast<std::size_t>(c)];
        }
    }
    FCountSums.assign(FCountItems.size() * static_cast<std::size_t>(FK), 0.0);
    for (std::size_t i = 0; i < FCountItems.size(); ++i) {
        const auto& sums = FCountItems[i]->Settled各班积数Array();
        // An item's array may be shorter than the number of classes; the classes beyond it keep
        // the sum 0.
        for (int c = 0; c < FK && c < static_cast<int>(sums.size()); ++c)
            FCountSums[At(i, c)] = sums[static_cast<std::size_t>(c)];
    }
}

// Takes the spread of the class averages from their sum and sum of squares, without going over the
// classes. Averages 80 and 84 give 13456 / 2 - 82 * 82 = 4, a deviation of 2; with a divisor of 50
// that is 0.04, cubed 0.000064. Rounding can push the difference just below 0 when the averages
// are equal, and the square root would then give NaN; hence the max.
double TMeansModel::Cube(std::size_t item, double sum, double sum2) const
{
    const double mean = sum / FK;
    return Cubed(std::sqrt(std::max(0.0, sum2 / FK - mean * mean)) / FPC0[item]);
}

// Marks the counts to which a and b add different amounts, a count on one key only included, with
// the same modulo-64 bits as FKeyMask. Keys {1: 1, 4: 2} and {4: 3} give bits 1 and 4.
std::uint64_t TMeansModel::DifferingCounts(int a, int b) const
{
    const auto& ka = FKey[static_cast<std::size_t>(a)];
    const auto& kb = FKey[static_cast<std::size_t>(b)];
    const auto bit = [](int count) { return std::uint64_t{1} << (static_cast<unsigned>(count) % 64); };
    std::uint64_t mask = 0;
    std::size_t i = 0, j = 0;
    while (i < ka.size() || j < kb.size()) {
        if (j == kb.size() || (i < ka.size() && ka[i].first < kb[j].first)) {
            mask |= bit(ka[i++].first);
        } else if (i == ka.size() || kb[j].first < ka[i].first) {
            mask |= bit(kb[j++].first);
        } else {
            if (ka[i].second != kb[j].second)
                mask |= bit(ka[i].first);
            ++i;
            ++j;
        }
    }
    return mask;
}

// Tells whether exchanging a of p with b of q at most swaps the two classes' sums of each count,
// so that the set of class sums stays the same. That holds when the sum of p exceeds that of q by
// just what a adds more than b. With sums 5 and 4, a adding 1 and b nothing, they become 4 and 5.
// The comparison is exact, so it suits amounts that add up without rounding.
bool TMeansModel::TradesCounts(int a, int b, int p, int q) const
{
    const auto& ka = FKey[static_cast<std::size_t>(a)];
    const auto& kb = FKey[static_cast<std::size_t>(b)];
    const auto trades = [&](int item, double difference) {
        return FCountSums[At(static_cast<std::size_t>(item), p)] -
                   FCountSums[At(static_cast<std::size_t>(item), q)] ==
               difference;
    };
    std::size_t i = 0, j = 0;
    while (i < ka.size() || j < kb.size()) {
        if (j == kb.size() || (i < ka.size() && ka[i].first < kb[j].first)) {
            if (!trades(ka[i].first, ka[i].second))
                return false;
            ++i;
        } else if (i == ka.size() || kb[j].first < ka[i].first) {
            // Here a adds nothing, so the difference is minus b's amount: if b adds 1, p must be 1
            // below q.
            if (!trades(kb[j].first, -kb[j].second))
                return false;
            ++j;
        } else {
            if (ka[i].second != kb[j].second && !trades(ka[i].first, ka[i].second - kb[j].second))
                return false;
            ++i;
            ++j;
        }
    }
    return true;
}

// The change in subject i's share of the energy if p and q came to the averages ap and aq. It
// relies on View having been called for these classes since the last exchange.
double TMeansModel::SubjectDelta(std::size_t i, double ap, double aq) const
{
    const double invK = 1.0 / FK;
    const double sum = FRestSum[i] + ap + aq;
    const double sum2 = FRestSum2[i] + ap * ap + aq * aq;
    const double mean = sum * invK;
    const double r = std::sqrt(std::max(0.0, sum2 * invK - mean * mean)) / FPC0[i];
    const double range =
        (std::max(std::max(ap, aq), FHighOther[i]) - std::min(std::min(ap, aq), FLowOther[i])) / FPC0[i];
    return Cubed(r) - FR3[i] + kRangeWeight * (Cubed(range) - FRange3[i]);
}

#if defined(__SSE2__) || defined(_M_X64)
namespace {
__m128d CubedPair(__m128d x)
{
    return _mm_mul_pd(_mm_mul_pd(x, x), x);
}
} // namespace
#endif

// The change in energy if a of p and b of q were exchanged, without making the exchange. View(p,
// q) must have run on the present figures, with a in the first class and b in the second.
double TMeansModel::Delta(int a, int b) const
{
    const std::size_t items = FItems.size();
    const double* va = &FValue[static_cast<std::size_t>(a) * items];
    const double* vb = &FValue[static_cast<std::size_t>(b) * items];
    const int* ca = &FConcerned[static_cast<std::size_t>(a) * items];
    const int* cb = &FConcerned[static_cast<std::size_t>(b) * items];
    // The averages of the two classes after the exchange, per subject; a subject where the two
    // students count and score alike changes nothing.
    const auto averages = [&](std::size_t i, double& ap, double& aq) {
        // What class p gains; q loses the same. dc is 1 if only b counts in this subject, and -1
        // if only a does.
        const int dc = cb[i] - ca[i];
        const double dv = vb[i] - va[i];
        if (dc == 0 && dv == 0)
            return false;
        const TItemView& v = FView[i];
        // With the headcount unchanged the average just shifts by dv / n, which saves a division.
        // With dv = 10, a class of 40 rises by 0.25 and one of 50 falls by 0.2.
        if (dc == 0) {
            ap = v.Ap + dv * v.InvNp;
            aq = v.Aq - dv * v.InvNq;
        } else {
            ap = Average(i, v.Np + dc, v.Sp + dv);
            aq = Average(i, v.Nq - dc, v.Sq - dv);
        }
        return true;
    };
    double delta = 0;
    std::size_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // Two subjects at a time, one in each lane: every lane takes SubjectDelta's steps, in its
    // order and with its roundings (std::max(x, y) is _mm_max_pd(y, x), and so for the least),
    // and the changes are added in the order of the subjects.
    const __m128d invK = _mm_set1_pd(1.0 / FK);
    const __m128d zero = _mm_setzero_pd();
    const __m128d weight = _mm_set1_pd(kRangeWeight);
    for (; i < items; i += 2) {
        // With an odd number of subjects the last one takes both lanes.
        const std::size_t j = i + 1 < items ? i + 1 : i;
        double ap0 = 0, aq0 = 0, ap1 = 0, aq1 = 0;
        // A lane whose subject does not change keeps averages of 0. Its result is meaningless and
        // is left out of delta below.
        const bool first = averages(i, ap0, aq0);
        const bool second = j != i && averages(j, ap1, aq1);
        if (!first && !second)
            continue;
        const auto load = [i, j](const std::vector<double>& v) {
            // Loading two values at the last of an odd number of subjects would read past the end
            // of the vector.
            return j != i ? _mm_loadu_pd(&v[i]) : _mm_load1_pd(&v[i]);
        };
        // _mm_set_pd takes the upper lane first, so subject j comes before subject i.
        const __m128d vap = _mm_set_pd(ap1, ap0), vaq = _mm_set_pd(aq1, aq0);
        const __m128d sum = _mm_add_pd(_mm_add_pd(load(FRestSum), vap), vaq);
        const __m128d sum2 =
            _mm_add_pd(_mm_add_pd(load(FRestSum2), _mm_mul_pd(vap, vap)), _mm_mul_pd(vaq, vaq));
        const __m128d mean = _mm_mul_pd(sum, invK);
        const __m128d pc0 = load(FPC0);
        const __m128d variance = _mm_sub_pd(_mm_mul_pd(sum2, invK), _mm_mul_pd(mean, mean));
        const __m128d r = _mm_div_pd(_mm_sqrt_pd(_mm_max_pd(variance, zero)), pc0);
        const __m128d high = _mm_max_pd(load(FHighOther), _mm_max_pd(vaq, vap));
        const __m128d low = _mm_min_pd(load(FLowOther), _mm_min_pd(vaq, vap));
        const __m128d range = _mm_div_pd(_mm_sub_pd(high, low), pc0);
        const __m128d change = _mm_add_pd(_mm_sub_pd(CubedPair(r), load(FR3)),
                                          _mm_mul_pd(weight, _mm_sub_pd(CubedPair(range), load(FRange3))));
        if (first)
            delta += _mm_cvtsd_f64(change);
        if (second)
            delta += _mm_cvtsd_f64(_mm_unpackhi_pd(change, change));
    }
#endif
    // Does all the subjects where SSE2 is not available. After the loop above, i is already at or
    // past items and nothing is left to do.
    for (; i < items; ++i) {
        double ap = 0, aq = 0;
        if (averages(i, ap, aq))
            delta += SubjectDelta(i, ap, aq);
    }
    return delta;
}

// Gathers per subject what Delta needs about p and q, and what the other classes contribute, so
// that weighing a pair doesn't depend on the number of classes. Any exchange that touches the
// figures makes it stale.
void TMeansModel::View(int p, int q)
{
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        TItemView& v = FView[i];
        const std::size_t kp = At(i, p), kq = At(i, q);
        v.Ap = FA[kp];
        v.Aq = FA[kq];
        v.InvNp = FInvN[kp];
        v.InvNq = FInvN[kq];
        v.Np = FN[kp];
        v.Nq = FN[kq];
        v.Sp = FS[kp];
        v.Sq = FS[kq];
        FRestSum[i] = FSumA[i] - FA[kp] - FA[kq];
        FRestSum2[i] = FSumA2[i] - FA[kp] * FA[kp] - FA[kq] * FA[kq];
        // With only two classes there are no others; the infinities then drop out of the max and
        // min in SubjectDelta.
        FHighOther[i] = -std::numeric_limits<double>::infinity();
        FLowOther[i] = std::numeric_limits<double>::infinity();
        // At most two of the three listed classes can be p and q, so the first that is neither is
        // the highest of the rest. With the list 2, 5, 1 and the classes 2 and 5 exchanging, it is
        // class 1.
        for (int c : FHigh[i])
            if (c >= 0 && c != p && c != q) {
                FHighOther[i] = FA[At(i, c)];
                break;
            }
        for (int c : FLow[i])
            if (c >= 0 && c != p && c != q) {
                FLowOther[i] = FA[At(i, c)];
                break;
            }
    }
}

// Swaps the classes of a and b and brings all figures up to date, at a cost that mostly doesn't
// grow with the number of classes. It checks nothing about the counts; that is up to the caller.
// Calling it again with the same two undoes it.
void TMeansModel::Exchanged(int a, int b)
{
    if (FJournaling)
        FJournal.emplace_back(a, b);
    const int p = Ban(a), q = Ban(b);
    const std::size_t items = FItems.size();
    const std::size_t ra = static_cast<std::size_t>(a) * items, rb = static_cast<std::size_t>(b) * items;
    // The running sums gather a little rounding with each update, so every kResumEvery exchanges
    // the subjects touched are summed afresh.
    const bool resum = ++FSinceResum >= kResumEvery;
    if (resum)
        FSinceResum = 0;
    for (std::size_t i = 0; i < items; ++i) {
        const int dc = FConcerned[rb + i] - FConcerned[ra + i];
        const double dv = FValue[rb + i] - FValue[ra + i];
        if (dc == 0 && dv == 0)
            continue;
        const std::size_t kp = At(i, p), kq = At(i, q);
        FN[kp] += dc;
        FS[kp] += dv;
        FN[kq] -= dc;
        FS[kq] -= dv;
        if (resum) {
            Resum(i);
            continue;
        }
        FInvN[kp] = FN[kp] ? 1.0 / FN[kp] : 0.0;
        FInvN[kq] = FN[kq] ? 1.0 / FN[kq] : 0.0;
        const double ap = Average(i, FN[kp], FS[kp]);
        const double aq = Average(i, FN[kq], FS[kq]);
        // Both sums need the old averages, so FA may be overwritten only after them; Cube and
        // UpdateExtremes then need the new ones.
        FSumA[i] += ap + aq - FA[kp] - FA[kq];
        FSumA2[i] += ap * ap + aq * aq - FA[kp] * FA[kp] - FA[kq] * FA[kq];
        FA[kp] = ap;
        FA[kq] = aq;
        FR3[i] = Cube(i, FSumA[i], FSumA2[i]);
        UpdateExtremes(i, p, q);
    }
    // Amounts that a and b share cancel out over the two loops, so two of one group leave the sums
    // as they were.
    for (const auto& [item, amount] : FKey[static_cast<std::size_t>(a)]) {
        FCountSums[At(static_cast<std::size_t>(item), p)] -= amount;
        FCountSums[At(static_cast<std::size_t>(item), q)] += amount;
    }
    for (const auto& [item, amount] : FKey[static_cast<std::size_t>(b)]) {
        FCountSums[At(static_cast<std::size_t>(item), q)] -= amount;
        FCountSums[At(static_cast<std::size_t>(item), p)] += amount;
    }
    // a takes b's place in q's list and b a's in p's.
    const std::size_t pa = FPos[static_cast<std::size_t>(a)], pb = FPos[static_cast<std::size_t>(b)];
    // Swapping places, rather than erasing and appending, leaves everybody else's FPos valid.
    FMembers[static_cast<std::size_t>(p)][pa] = b;
    FMembers[static_cast<std::size_t>(q)][pb] = a;
    FPos[static_cast<std::size_t>(a)] = pb;
    FPos[static_cast<std::size_t>(b)] = pa;
    std::swap(FBan[static_cast<std::size_t>(a)], FBan[static_cast<std::size_t>(b)]);
}

// Rebuilds everything derived for subject i from its headcounts and sums per class. A class
// without counted students gets the inverse 0, which avoids dividing by 0.
void TMeansModel::Resum(std::size_t i)
{
    double sum = 0, sum2 = 0;
    for (int c = 0; c < FK; ++c) {
        const std::size_t k = At(i, c);
        FInvN[k] = FN[k] ? 1.0 / FN[k] : 0.0;
        FA[k] = Average(i, FN[k], FS[k]);
        sum += FA[k];
        sum2 += FA[k] * FA[k];
    }
    FSumA[i] = sum;
    FSumA2[i] = sum2;
    FR3[i] = Cube(i, sum, sum2);
    FindExtremes(i);
}

// Brings the three highest and three lowest up to date after the averages of p and q changed.
void TMeansModel::UpdateExtremes(std::size_t i, int p, int q)
{
    auto& high = FHigh[i];
    auto& low = FLow[i];
    auto on = [&](const std::array<int, 3>& list) {
        for (int c : list)
            if (c < 0 || c == p || c == q)
                return true;
        return false;
    };
    // If a listed class has changed, one on neither list may now belong there, and only a full
    // search finds it. With fewer than three classes a slot is always -1, so the search runs each
    // time.
    if (on(high) || on(low)) {
        FindExtremes(i);
        return;
    }
    // Neither class is listed, so the entries still hold and the two can only push in among them.
    for (int c : {p, q})
        PlaceAmongExtremes(i, c);
    FRange3[i] = Cubed((FA[At(i, high[0])] - FA[At(i, low[0])]) / FPC0[i]);
}

void TMeansModel::FindExtremes(std::size_t i)
{
    auto& high = FHigh[i];
    auto& low = FLow[i];
    high.fill(-1);
    low.fill(-1);
    int c = 0;
    // Each class placed fills one slot of either list, so this ends after three classes, or
    // earlier if there are fewer.
    for (; c < FK && (high[2] < 0 || low[2] < 0); ++c)
        PlaceAmongExtremes(i, c);
    // Once both lists are full, a class goes on one only beyond its third: the test of
    // PlaceAmongExtremes, with the two thresholds at hand.
    const double* a = &FA[At(i, 0)];
    // If the classes have run out, a third slot may still be -1 and must not be used as an index.
    double third = c < FK ? a[high[2]] : 0, thirdLow = c < FK ? a[low[2]] : 0;
    for (; c < FK; ++c) {
        const double v = a[c];
        if (!(v > third) && !(v < thirdLow))
            continue;
        PlaceAmongExtremes(i, c);
        third = a[high[2]];
        thirdLow = a[low[2]];
    }
    FRange3[i] = Cubed((FA[At(i, high[0])] - FA[At(i, low[0])]) / FPC0[i]);
}

// Puts class c on the lists of the highest and lowest if it belongs there. It must not be on them
// already, or it could appear twice.
void TMeansModel::PlaceAmongExtremes(std::size_t i, int c)
{
    const double v = FA[At(i, c)];
    // Between the third highest and the third lowest: on neither list.
    const int third = FHigh[i][2], thirdLow = FLow[i][2];
    if (third >= 0 && thirdLow >= 0 && !(v > FA[At(i, third)]) && !(v < FA[At(i, thirdLow)]))
        return;
    // h is the class being carried down the list. Once c has found its slot, the class it
    // displaced moves on to the next one: v still exceeds every average further down, so comparing
    // with v stays right. A class at 87 entering 90, 85, 80 gives 90, 87, 85. An equal average
    // does not displace one already there.
    int h = c;
    for (int& slot : FHigh[i])
        if (h >= 0 && (slot < 0 || v > FA[At(i, slot)]))
            std::swap(slot, h);
    int l = c;
    for (int& slot : FLow[i])
        if (l >= 0 && (slot < 0 || v < FA[At(i, slot)]))
            std::swap(slot, l);
}

double TMeansModel::SubjectsPart() const
{
    double sum = 0;
    for (double r3 : FR3)
        sum += r3;
    return sum;
}

// The gap between the highest and the lowest class average, in the subject's own units and not
// divided by FPC0.
double TMeansModel::RangeOf(int i) const
{
    const auto item = static_cast<std::size_t>(i);
    return FA[At(item, FHigh[item][0])] - FA[At(item, FLow[item][0])];
}

// Adds up the class's averages over the subjects, each divided by its FPC0 so that subjects on
// different scales can be added.
double TMeansModel::Lean(int c) const
{
    double sum = 0;
    for (std::size_t i = 0; i < FItems.size(); ++i)
        sum += FA[At(i, c)] / FPC0[i];
    return sum;
}

// Whether a and b may be exchanged as far as the counts go. Two of the same class never qualify,
// as nothing would change.
bool TMeansModel::KeepsCounts(int a, int b)
{
    if (Ban(a) == Ban(b))
        return false;
    return FGroup[static_cast<std::size_t>(a)] == FGroup[static_cast<std::size_t>(b)] ||
           TradesCounts(a, b, Ban(a), Ban(b));
}

// Sets the view for this one pair and so replaces the one of any other pair of classes; code that
// calls Delta for those must call View again.
double TMeansModel::ExchangeDelta(int a, int b)
{
    View(Ban(a), Ban(b));
    return Delta(a, b);
}

// Reduces the deviations of the students with missing marks to the directions in which the
// complete students hardly vary, and sets each one's size to the squared length of what is left.
// The mean and the directions come from the complete students alone. Rows of complete students are
// not altered.
void TMeansModel::ToBlindResiduals(std::vector<double>& deviation,
                                   std::vector<std::pair<double, int>>& missing) const
{
    const std::size_t items = FItems.size();
    std::vector<double> mean(items, 0.0), cov(items * items, 0.0);
    std::vector<char> gap(FStudents.size(), 0);
    for (const auto& entry : missing)
        gap[static_cast<std::size_t>(entry.second)] = 1;
    double complete = 0;
    for (std::size_t m = 0; m < FStudents.size(); ++m)
        if (!gap[m]) {
            complete += 1;
            for (std::size_t i = 0; i < items; ++i)
                mean[i] += deviation[m * items + i];
        }
    // With too few complete students the directions would mean little: 6 subjects need 12.
    // Deviations and sizes then stay as they came in, and so they do if no direction is blind.
    if (complete < 2 * static_cast<double>(items))
        return;
    for (double& x : mean)
        x /= complete;
    for (std::size_t m = 0; m < FStudents.size(); ++m)
        if (!gap[m])
            for (std::size_t i = 0; i < items; ++i)
                for (std::size_t j = 0; j < items; ++j)
                    cov[i * items + j] +=
                        (deviation[m * items + i] - mean[i]) * (deviation[m * items + j] - mean[j]);
    std::vector<double> values, vectors;
    // The matrix is not divided by the number of students, since only the ratios of its
    // eigenvalues matter below.
    SymmetricEigen(cov, items, values, vectors);
    const double largest = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    std::vector<std::size_t> blind;
    for (std::size_t k = 0; k < items; ++k)
        if (values[k] <= kBlindShare * largest)
            blind.push_back(k);
    if (blind.empty() || largest <= 0)
        return;
    for (auto& entry : missing) {
        double* u = &deviation[static_cast<std::size_t>(entry.second) * items];
        // The parts are gathered apart because u is still read for the next direction. For a
        // direction (0.6, -0.8) and a difference (1, 0.5), along is 0.2, the part (0.12, -0.16)
        // and the size 0.04.
        std::vector<double> r(items, 0.0);
        for (std::size_t k : blind) {
            double along = 0;
            for (std::size_t i = 0; i < items; ++i)
                along += (u[i] - mean[i]) * vectors[i * items + k];
            for (std::size_t i = 0; i < items; ++i)
                r[i] += along * vectors[i * items + k];
        }
        double size = 0;
        for (std::size_t i = 0; i < items; ++i) {
            u[i] = r[i];
            size += r[i] * r[i];
        }
        entry.first = size;
    }
}

// Spreads the students who lack a mark in some subject so that their deviations cancel out within
// the classes. The classes are first chosen on paper, in target and sum, and then improved; only
// the last loop exchanges anybody. Returns how many students were moved.
int TMeansModel::PlaceMissingMarks()
{
    const std::size_t items = FItems.size();
    std::vector<std::pair<double, int>> missing; // size of the deviations, student
    std::vector<double> deviation(FStudents.size() * items, 0.0);
    for (std::size_t m = 0; m < FStudents.size(); ++m) {
        bool gap = false;
        double size = 0;
        for (std::size_t i = 0; i < items; ++i) {
            // The deviation stays 0, as if he stood at the grade's average in this subject.
            if (!FConcerned[m * items + i]) {
                gap = true;
                continue;
            }
            const double d = (FValue[m * items + i] - FRef[i]) / FPC0[i];
            deviation[m * items + i] = d;
            size += d * d;
        }
        if (gap)
            missing.emplace_back(size, static_cast<int>(m));
    }
    if (missing.size() < 2 && FK < 2)
        return 0;
    ToBlindResiduals(deviation, missing);
    // The largest first; among equal ones, in list order.
    std::stable_sort(missing.begin(), missing.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    std::vector<double> sum(static_cast<std::size_t>(FK) * items, 0.0);
    std::vector<int> held(static_cast<std::size_t>(FK), 0);
    // First each one's class, one after the other.
    std::vector<int> target;
    for (const auto& entry : missing) {
        // A plain name, not a structured binding: the lambda below captures it.
        const int m = entry.second;
        const double* u = &deviation[static_cast<std::size_t>(m) * items];
        // What the class's sum of deviations gains in square, class by class: the least wins,
        // then the class holding fewer of these students, then his own class.
        int best = -1;
        double bestCost = 0;
        for (int c = 0; c < FK; ++c) {
            double cost = 0;
            const double* s = &sum[static_cast<std::size_t>(c) * items];
            // This is the squared length of s + u less that of s. With s = 1 and u = -0.5 it is -1
            // + 0.25 = -0.75, so a class leaning the other way attracts him.
            for (std::size_t i = 0; i < items; ++i)
                cost += 2 * s[i] * u[i] + u[i] * u[i];
            // For the first student all sums are 0, so every class ties and he is given his own.
            const auto better = [&] {
                if (best < 0 || cost < bestCost - kTolerance)
                    return true;
                if (cost > bestCost + kTolerance)
                    return false;
                if (held[static_cast<std::size_t>(c)] != held[static_cast<std::size_t>(best)])
                    return held[static_cast<std::size_t>(c)] < held[static_cast<std::size_t>(best)];
                return c == Ban(m);
            };
            if (better()) {
                best = c;
                bestCost = cost;
            }
        }
        target.push_back(best);
        ++held[static_cast<std::size_t>(best)];
        for (std::size_t i = 0; i < items; ++i)
            sum[static_cast<std::size_t>(best) * items + i] += u[i];
    }
    // Then, one after the other, the classes that lower the sum over the classes of the fourth
    // power of their summed deviations (the worst class weighs most, as it makes the ranges):
    // one of them to another class, or two trading classes, while one does.
    const auto weight = [&](int c) {
        // Sums of length 3 and 1 weigh 81 + 1 = 82, two of length 2 only 32, so evening out pays
        // more than it would with plain squares.
        double q = 0;
        for (std::size_t i = 0; i < items; ++i)
            q += sum[static_cast<std::size_t>(c) * items + i] * sum[static_cast<std::size_t>(c) * items + i];
        return q * q;
    };
    const auto shift = [&](std::size_t k, int to, double sign) {
        const double* u = &deviation[static_cast<std::size_t>(missing[k].second) * items];
        for (std::size_t i = 0; i < items; ++i) {
            sum[static_cast<std::size_t>(target[k]) * items + i] -= sign * u[i];
            sum[static_cast<std::size_t>(to) * items + i] += sign * u[i];
        }
    };
    // shift takes the student out of target[k], so target may change only afterwards.
    const auto moveTo = [&](std::size_t k, int to) {
        shift(k, to, 1);
        target[k] = to;
    };
    for (int round = 0; round < kMissingRounds; ++round) {
        bool better = false;
        for (std::size_t k = 0; k < missing.size(); ++k) {
            for (int c = 0; c < FK; ++c) {
                // Read anew for each class, as a move just accepted has changed it.
                const int from = target[k];
                if (c == from)
                    continue;
                // Only these two classes change, so comparing their weights is enough to judge the
                // whole sum.
                const double before = weight(from) + weight(c);
                moveTo(k, c);
                // The margin keeps rounding from passing as a gain and sending a student back and
                // forth.
                if (weight(from) + weight(c) < before * (1 - 1e-9)) {
                    better = true;
                } else {
                    moveTo(k, from);
                }
            }
            // A trade can help where either move alone would make things worse.
            for (std::size_t l = k + 1; l < missing.size(); ++l) {
                const int x = target[k], y = target[l];
                if (x == y)
                    continue;
                const double before = weight(x) + weight(y);
                moveTo(k, y);
                moveTo(l, x);
                if (weight(x) + weight(y) < before * (1 - 1e-9)) {
                    better = true;
                } else {
                    moveTo(l, y);
                    moveTo(k, x);
                }
            }
        }
        if (!better)
            break;
    }
    // Then the moves: each to his class by an exchange with the kin there whose exchange costs
    // least (none: he stays).
    int moved = 0;
    for (std::size_t k = 0; k < missing.size(); ++k) {
        const int m = missing[k].second;
        if (target[k] == Ban(m))
            continue;
        int partner = -1;
        double least = 0;
        for (int b : FMembers[static_cast<std::size_t>(target[k])]) {
            if (!KeepsCounts(m, b))
                continue;
            // A partner who lacks a mark himself has a target of his own, and the exchange would
            // pull him away from it. So each of these students moves only in his own turn.
            bool alsoMissing = false;
            for (std::size_t i = 0; i < items; ++i)
                alsoMissing = alsoMissing || !FConcerned[static_cast<std::size_t>(b) * items + i];
            if (alsoMissing)
                continue;
            const double d = ExchangeDelta(m, b);
            if (partner < 0 || d < least) {
                partner = b;
                least = d;
            }
        }
        // The exchange is made even if it raises the energy, since the aim here is the spread of
        // these students.
        if (partner >= 0) {
            Exchanged(m, partner);
            ++moved;
        }
    }
    return moved;
}
