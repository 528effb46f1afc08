#include "core/division/switch2.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/common/numeric.h"
#include "core/common/progress.h"
#include "core/common/zeberror.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

static_assert(kMaxNOSOfInst <= 65536, "a pair record holds task indices in 16 bits");

namespace {
// Task indices beyond 16 bits cannot be held in a pair record; such a task is refused before
// any division (CheckNOSWithinLimit), so this guards only against a caller that skipped it.
void CheckPairIndexRange(const TInst* inst)
{
    if (inst->Students().GetNOS() > 65536)
        throw EZebError(QStringLiteral("TSwitch2GroupList(%1)").arg(inst->Students().GetNOS()));
}
} // namespace

namespace {

// A code of 12 bits that orders as non-negative differences do: where two codes differ, so do the
// differences, the same way round (rounding to single precision keeps the order or makes equal;
// the bit pattern of a non-negative float orders as its value).
std::uint32_t OrderCode(double difference)
{
    const float f = static_cast<float>(difference);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits >> 19;
}

// The partition procedure of the sort (pivot from the left end) over any store of pairs, as far as
// the first `needed` places: the ranges it recurses into are disjoint, so the smaller one is
// sorted by recursion and the larger one in the loop (stack depth at most log2(n)), and a range
// that begins at or after the places asked for is left as it is. Store gives Pivot(k), Less(k,
// pivot), Greater(k, pivot), Swap(i, j); small(left, right) may take a range over and return true.
// report(n) counts pairs placed for good.
template <typename Store, typename Report, typename Small>
void SortPrefix(Store& store, long long left0, long long right0, long long needed, Report& report,
                Small& small)
{
    auto partition = [&store](long long left, long long right) {
        const auto p = store.Pivot(left);
        long long i = left, j = right;
        while (j >= i) {
            while (store.Less(i, p) && i < right)
                ++i;
            while (store.Greater(j, p) && j > left)
                --j;
            if (j >= i) {
                store.Swap(i, j);
                ++i;
                --j;
            }
        }
        return std::pair<long long, long long>(i, j);
    };
    auto sort = [&](auto&& self, long long left, long long right) -> void {
        while (true) {
            if (small(left, right))
                return;
            auto [i, j] = partition(left, right);
            const bool aSort = left < j, bSort = i < right && i < needed;
            // The two ranges are disjoint: what neither of them takes on is in place.
            report((right - left + 1) - (aSort ? j - left + 1 : 0) - (bSort ? right - i + 1 : 0));
            if (aSort && bSort) {
                if (j - left < right - i) {
                    self(self, left, j);
                    left = i;
                } else {
                    self(self, i, right);
                    right = j;
                }
            } else if (aSort) {
                right = j;
            } else if (bSort) {
                left = i;
            } else {
                return;
            }
        }
    };
    sort(sort, left0, right0);
}

// Full records: the differences are at hand.
struct TItemStore
{
    TSwitch2Group* Items;
    double Pivot(long long k) const { return Items[k].Difference; }
    bool Less(long long k, double p) const { return Items[k].Difference < p; }
    bool Greater(long long k, double p) const { return Items[k].Difference > p; }
    void Swap(long long i, long long j) const { std::swap(Items[i], Items[j]); }
};

// A range of the compact list taken out with its differences, sorted as full records would be
// (12 bytes a pair, as a full record; the difference is read by value).
#pragma pack(push, 4)
struct TExactPair
{
    double Difference;
    std::uint32_t Place;
};
#pragma pack(pop)
static_assert(sizeof(TExactPair) == 12);

struct TExactStore
{
    TExactPair* Items;
    double Pivot(long long k) const { return Items[k].Difference; }
    bool Less(long long k, double p) const { return Items[k].Difference < p; }
    bool Greater(long long k, double p) const { return Items[k].Difference > p; }
    void Swap(long long i, long long j) const { std::swap(Items[i], Items[j]); }
};

// Ranges of the compact list up to this many pairs are sorted with their differences taken out
// (12 bytes a pair while it lasts): there codes are equal too often.
constexpr long long kExactRange = 1 << 20;

} // namespace

TSwitch2GroupList::TSwitch2GroupList(TInst* inst) : FInst(inst) {}

TSwitch2GroupList::~TSwitch2GroupList() = default;

void TSwitch2GroupList::Positions(std::uint32_t place, std::size_t& a, std::size_t& b) const
{
    // Built row by row for a from n - 2 down to 0, each row the pairs (a, a + 1 … n - 1): the row
    // of r = n - 1 - a pairs begins at r (r - 1) / 2.
    const auto n = static_cast<long long>(FIndex.size());
    auto r = static_cast<long long>((1 + std::sqrt(1.0 + 8.0 * static_cast<double>(place))) / 2);
    while (r * (r - 1) / 2 > static_cast<long long>(place))
        --r;
    while ((r + 1) * r / 2 <= static_cast<long long>(place))
        ++r;
    const long long row = n - 1 - r;
    a = static_cast<std::size_t>(row);
    b = static_cast<std::size_t>(row + 1 + (static_cast<long long>(place) - r * (r - 1) / 2));
}

double TSwitch2GroupList::PackedDifference(const TPackedPair& pair) const
{
    std::size_t a = 0, b = 0;
    Positions(pair.Low & 0x0FFFFFFFu, a, b);
    return FDiff->Difference(a, b);
}

TSwitch2Group TSwitch2GroupList::operator[](std::size_t i) const
{
    if (!FCompact)
        return FItems[i];
    std::size_t a = 0, b = 0;
    Positions(FPacked[i].Low & 0x0FFFFFFFu, a, b);
    return {FIndex[a], FIndex[b], FDiff->Difference(a, b)};
}

TStudent* TSwitch2GroupList::Item0(std::size_t i) const
{
    if (!FCompact)
        return FInst->Students()[FItems[i].Item0];
    std::size_t a = 0, b = 0;
    Positions(FPacked[i].Low & 0x0FFFFFFFu, a, b);
    return FInst->Students()[FIndex[a]];
}

TStudent* TSwitch2GroupList::Item1(std::size_t i) const
{
    if (!FCompact)
        return FInst->Students()[FItems[i].Item1];
    std::size_t a = 0, b = 0;
    Positions(FPacked[i].Low & 0x0FFFFFFFu, a, b);
    return FInst->Students()[FIndex[b]];
}

void TSwitch2GroupList::AddGroup(const TStudent* item0, const TStudent* item1, double difference)
{
    FItems.push_back(
        {static_cast<std::uint16_t>(item0->Index()), static_cast<std::uint16_t>(item1->Index()), difference});
}

void TSwitch2GroupList::BuldList(const TStudentList& byItems, TProgress* progress)
{
    CheckPairIndexRange(FInst);
    const long long n = static_cast<long long>(byItems.size());
    ProgressReset(progress, n + RoundHalfEven(static_cast<double>(n) * (n - 1) / 2.0));
    auto diff = std::make_unique<TPairDifference>(FInst, byItems);
    std::vector<std::uint16_t> index(byItems.size());
    for (std::size_t i = 0; i < byItems.size(); ++i)
        index[i] = static_cast<std::uint16_t>(byItems[i]->Index());
    const auto pairs = static_cast<std::size_t>(n * (n - 1) / 2);
    // A list that holds pairs already, or a difference that is not a non-negative number (the
    // codes order only those), keeps full records.
    bool compact = FItems.empty() && pairs <= 0x0FFFFFFFu;
    if (compact) {
        FPacked.resize(pairs);
        std::size_t at = 0;
        for (long long i = n - 1; i >= 0 && compact; --i) {
            const auto a = static_cast<std::size_t>(i);
            for (std::size_t b = a + 1; b < static_cast<std::size_t>(n); ++b) {
                const double d = diff->Difference(a, b);
                if (!(d >= 0)) {
                    compact = false;
                    break;
                }
                const std::uint32_t code = OrderCode(d);
                FPacked[at] = {static_cast<std::uint32_t>(at) | (code & 0xFu) << 28,
                               static_cast<std::uint8_t>(code >> 4)};
                ++at;
            }
            if (compact && n - 1 - i > 0)
                ProgressStep(progress, n - 1 - i);
        }
        if (compact) {
            FCompact = true;
            FDiff = std::move(diff);
            FIndex = std::move(index);
            return;
        }
        FPacked.clear();
        FPacked.shrink_to_fit();
        ProgressReset(progress, n + RoundHalfEven(static_cast<double>(n) * (n - 1) / 2.0));
    }
    std::size_t at = FItems.size();
    FItems.resize(at + pairs);
    TSwitch2Group* out = FItems.data();
    for (long long i = n - 1; i >= 0; --i) {
        const auto a = static_cast<std::size_t>(i);
        for (std::size_t b = a + 1; b < static_cast<std::size_t>(n); ++b)
            out[at++] = {index[a], index[b], diff->Difference(a, b)};
        // One step per pair; reported per row to keep the pair loop free of calls.
        if (n - 1 - i > 0)
            ProgressStep(progress, n - 1 - i);
    }
}

void TSwitch2GroupList::QuickSortASCAll(TProgress* progress)
{
    QuickSortASCPrefix(Count(), progress);
}

void TSwitch2GroupList::QuickSortASCPrefix(std::size_t count, TProgress* progress)
{
    const auto needed = static_cast<long long>(std::min(count, Count()));
    ProgressReset(progress, static_cast<std::int64_t>(Count()));
    if (Count() > 1 && needed > 0) {
        if (FCompact)
            SortPackedPrefix(needed, progress);
        else
            SortItemsPrefix(needed, progress);
    }
    ProgressSet(progress, static_cast<std::int64_t>(Count()));
    FSortedCount = static_cast<std::size_t>(needed);
    FSorted = FSortedCount == Count();
    FSortSCKind = sckASC;
}

namespace {
// Pairs placed for good are reported in batches, so that the partition loop stays free of calls.
struct TPlacedReport
{
    TProgress* Progress;
    std::int64_t Placed = 0;
    void operator()(long long n)
    {
        Placed += n;
        if (Placed >= (1 << 16)) {
            ProgressStep(Progress, Placed);
            Placed = 0;
        }
    }
};
} // namespace

void TSwitch2GroupList::SortItemsPrefix(long long needed, TProgress* progress)
{
    TItemStore store{FItems.data()};
    TPlacedReport report{progress};
    auto none = [](long long, long long) { return false; };
    SortPrefix(store, 0, static_cast<long long>(FItems.size()) - 1, needed, report, none);
}

void TSwitch2GroupList::SortPackedPrefix(long long needed, TProgress* progress)
{
    struct TPackedStore
    {
        TSwitch2GroupList* List;
        TPackedPair* Items;
        struct TPivot
        {
            std::uint32_t Code;
            double Difference;
        };
        static std::uint32_t Code(const TPackedPair& p)
        {
            return p.Low >> 28 | static_cast<std::uint32_t>(p.High) << 4;
        }
        TPivot Pivot(long long k) const { return {Code(Items[k]), List->PackedDifference(Items[k])}; }
        bool Less(long long k, const TPivot& p) const
        {
            const std::uint32_t c = Code(Items[k]);
            return c != p.Code ? c < p.Code : List->PackedDifference(Items[k]) < p.Difference;
        }
        bool Greater(long long k, const TPivot& p) const
        {
            const std::uint32_t c = Code(Items[k]);
            return c != p.Code ? c > p.Code : List->PackedDifference(Items[k]) > p.Difference;
        }
        void Swap(long long i, long long j) const { std::swap(Items[i], Items[j]); }
    };
    TPackedStore store{this, FPacked.data()};
    TPlacedReport report{progress};
    std::vector<TExactPair> exact;
    // A small range: its differences taken out, sorted by the same procedure, put back.
    // Up to a sixteenth of the list, so that taking a range out never costs more than the list.
    const long long largest =
        std::min(kExactRange, std::max(4096LL, static_cast<long long>(FPacked.size()) / 16));
    auto small = [&](long long left, long long right) {
        if (right - left + 1 > largest)
            return false;
        exact.resize(static_cast<std::size_t>(right - left + 1));
        for (long long k = left; k <= right; ++k) {
            const TPackedPair& p = FPacked[static_cast<std::size_t>(k)];
            exact[static_cast<std::size_t>(k - left)] = {PackedDifference(p), p.Low & 0x0FFFFFFFu};
        }
        TExactStore inner{exact.data()};
        auto none = [](long long, long long) { return false; };
        SortPrefix(inner, 0, right - left, needed - left, report, none);
        for (long long k = left; k <= right; ++k) {
            const TExactPair& e = exact[static_cast<std::size_t>(k - left)];
            const std::uint32_t code = OrderCode(e.Difference);
            FPacked[static_cast<std::size_t>(k)] = {e.Place | (code & 0xFu) << 28,
                                                    static_cast<std::uint8_t>(code >> 4)};
        }
        return true;
    };
    SortPrefix(store, 0, static_cast<long long>(FPacked.size()) - 1, needed, report, small);
}

void TSwitch2GroupList::BuldList已决学生调班(const TStudent* 主动学生, const TBan* 目标班级)
{
    CheckPairIndexRange(FInst);
    for (TStudent* s : 目标班级->Students())
        if (s->BWK() == bwkUnmeaning)
            AddGroup(主动学生, s, 0);
}

TPairDifference::TPairDifference(TInst* inst, const TStudentList& students)
    : FIdealBNOS(inst->IdealBNOS()), FTrackCount(inst->TrackCount())
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TMSubjects& subjects = inst->MSubjects();
    FSubjects = static_cast<std::size_t>(subjects.Count());
    std::vector<TMexpara*> params;
    for (int i = 0; i < subjects.Count(); ++i) {
        FSubjectPC0.push_back(subjects[i]->EV()->Maverage->GetPC0());
        for (TMextremeKind kind : {meH, meL}) {
            TMexparas& side = subjects[i]->MextremeHLSides(kind)->Mexparas();
            for (int p = 0; p < side.Count(); ++p) {
                if (side[p]->NeedEV()) {
                    params.push_back(side[p]);
                    FParamPC0.push_back(side[p]->EV()->GetPC0());
                }
            }
        }
    }

    // Division values and groups are sparse: a student carries one value per subject and
    // belongs to few groups. Each gets a position in the order the difference adds them.
    std::unordered_map<const TDivisionItem*, std::uint32_t> itemPos;
    TDSubjects& dsubjects = inst->DSubjects();
    for (int d = 0; d < dsubjects.Count(); ++d) {
        TDivisionItems& items = dsubjects[d]->DivisionItems();
        for (int k = 0; k < items.Count(); ++k) {
            if (!items[k]->NeedEV())
                continue;
            itemPos[items[k]] = static_cast<std::uint32_t>(FSparseWeight.size());
            FSparseWeight.push_back(2 / items[k]->EV()->GetPC0() / FTrackCount);
        }
    }
    const std::uint32_t groupBase = static_cast<std::uint32_t>(FSparseWeight.size());
    TSans& sans = inst->Sans();
    for (int g = 0; g < sans.Count(); ++g)
        FSparseWeight.push_back(2 / sans[g]->EV()->GetPC0() / FTrackCount);

    const std::size_t n = students.size();
    FExtreme.assign(n * FSubjects, nan);
    std::unordered_map<const TStudent*, std::size_t> position;
    std::vector<std::vector<std::uint32_t>> sparse(n);
    FMemberships.At.push_back(0);
    for (std::size_t s = 0; s < n; ++s) {
        const TStudent* st = students[s];
        position[st] = s;
        for (std::size_t i = 0; i < FSubjects; ++i) {
            const TMarkItem* item = st->MSubjects()[i].MarkItem;
            if (item)
                FExtreme[s * FSubjects + i] = item->Mextreme();
        }
        // Segments are nested and many, a student is a member of a few: only the memberships
        // are kept. An amount that is not a number counts as no membership.
        for (std::size_t p = 0; p < params.size(); ++p) {
            double x;
            if (params[p]->EV()->GetStudentAmount(st, x) && x == x)
                FMemberships.Items.push_back(
                    {static_cast<std::uint32_t>(p), x, x * 2 / FIdealBNOS / FParamPC0[p] / FTrackCount});
        }
        FMemberships.At.push_back(static_cast<std::uint32_t>(FMemberships.Items.size()));
        for (std::size_t d = 0; d < st->DSubjects().size(); ++d) {
            auto it = itemPos.find(st->DSubjects()[d].DivisionedItem);
            if (st->DSubjects()[d].DivisionedItem && it != itemPos.end())
                sparse[s].push_back(it->second);
        }
    }
    for (int g = 0; g < sans.Count(); ++g)
        for (TStudent* member : sans[g]->Members()) {
            auto it = position.find(member);
            if (it != position.end())
                sparse[it->second].push_back(groupBase + static_cast<std::uint32_t>(g));
        }
    FSparse.At.push_back(0);
    for (const auto& carried : sparse) {
        FSparse.Items.insert(FSparse.Items.end(), carried.begin(), carried.end());
        FSparse.At.push_back(static_cast<std::uint32_t>(FSparse.Items.size()));
    }
    BuildTermTables(students);
}

namespace {
// A subject's table covers at most this many rows (no mark and 255 marks, a row in a byte), and
// the tables together hold at most this many terms (512 KB).
constexpr std::size_t kMaxTableRows = 256;
constexpr std::size_t kMaxTableTerms = std::size_t{1} << 16;

// What two marks of a subject add to the difference (NaN for no mark), and whether they add
// anything: the steps of TPairDifference::Difference.
double SubjectTerm(double x, double y, double scale0, double scale1, double scale2, bool& adds)
{
    const bool hasA = x == x, hasB = y == y;
    double d = 0;
    if (hasA && hasB)
        d = std::fabs(x - y);
    else if (hasA)
        d = std::fabs(x);
    else if (hasB)
        d = std::fabs(y);
    adds = d != 0;
    return adds ? d * 2 / scale0 / scale1 / scale2 : 0.0;
}

// The place of rows r and c in a table that holds each two rows once.
inline std::size_t TriangleAt(std::size_t r, std::size_t c)
{
    const std::size_t high = r < c ? c : r, low = r < c ? r : c;
    return high * (high + 1) / 2 + low;
}
} // namespace

void TPairDifference::BuildTermTables(const TStudentList& students)
{
    const std::size_t n = students.size();
    FTableAt.assign(FSubjects, 0);
    FTabled.assign(FSubjects, 0);
    std::vector<std::uint8_t> rank(n * FSubjects, 0);
    std::size_t cells = 0;
    std::vector<double> marks;
    for (std::size_t i = 0; i < FSubjects; ++i) {
        // Row 0 is no mark; the others the distinct marks in the order students bring them.
        std::unordered_map<const TMarkItem*, std::uint8_t> row;
        marks.assign(1, std::numeric_limits<double>::quiet_NaN());
        bool fits = true;
        for (std::size_t s = 0; s < n && fits; ++s) {
            const TMarkItem* item = students[s]->MSubjects()[i].MarkItem;
            if (!item)
                continue;
            auto it = row.find(item);
            if (it == row.end()) {
                if (marks.size() == kMaxTableRows) {
                    fits = false;
                    break;
                }
                it = row.emplace(item, static_cast<std::uint8_t>(marks.size())).first;
                marks.push_back(FExtreme[s * FSubjects + i]);
            }
            rank[s * FSubjects + i] = it->second;
        }
        const std::size_t u = marks.size();
        if (!fits || cells + u * (u + 1) / 2 > kMaxTableTerms)
            continue;
        std::vector<double> table(u * (u + 1) / 2);
        for (std::size_t r = 0; r < u && fits; ++r)
            for (std::size_t c = 0; c <= r; ++c) {
                bool adds = false;
                const double t =
                    SubjectTerm(marks[r], marks[c], FIdealBNOS, FSubjectPC0[i], FTrackCount, adds);
                // A term that adds must read as one (not 0) for the table to stand for the steps.
                if (adds && t == 0) {
                    fits = false;
                    break;
                }
                table[TriangleAt(r, c)] = t;
            }
        if (!fits)
            continue;
        FTableAt[i] = FTerms.size();
        FTerms.insert(FTerms.end(), table.begin(), table.end());
        FTabled[i] = 1;
        FAnyTabled = true;
        cells += table.size();
    }
    if (FAnyTabled)
        FMarkRank = std::move(rank);
}

double TPairDifference::Difference(std::size_t a, std::size_t b) const
{
    // The terms are added in one fixed order (subjects, segments, division values, groups),
    // each as d × 2 / IdealBNOS / PC0 / TrackCount, so that a pair's difference is the same
    // double however the students' entries are stored.
    int count = 0;
    double sum = 0;
    // A subject's term from its table, where it has one: a term of 0 adds nothing, and the sum
    // is never -0 (it starts at +0, the terms are not negative), so adding it leaves the same bits.
    const std::uint8_t* ra = FAnyTabled ? FMarkRank.data() + a * FSubjects : nullptr;
    const std::uint8_t* rb = FAnyTabled ? FMarkRank.data() + b * FSubjects : nullptr;
    const double* xa = FExtreme.data() + a * FSubjects;
    const double* xb = FExtreme.data() + b * FSubjects;
    for (std::size_t i = 0; i < FSubjects; ++i) {
        if (FTabled[i]) {
            const double t = FTerms[FTableAt[i] + TriangleAt(ra[i], rb[i])];
            sum += t;
            count += t != 0;
        } else {
            bool adds = false;
            const double t = SubjectTerm(xa[i], xb[i], FIdealBNOS, FSubjectPC0[i], FTrackCount, adds);
            if (adds) {
                sum += t;
                ++count;
            }
        }
    }
    // Segments: a member alone adds his own amount (Alone, taken the same way), two members the
    // difference of their amounts.
    {
        const TMembership* pa = FMemberships.Items.data() + FMemberships.At[a];
        const TMembership* ea = FMemberships.Items.data() + FMemberships.At[a + 1];
        const TMembership* pb = FMemberships.Items.data() + FMemberships.At[b];
        const TMembership* eb = FMemberships.Items.data() + FMemberships.At[b + 1];
        while (pa != ea || pb != eb) {
            if (pb == eb || (pa != ea && pa->Param < pb->Param)) {
                if (pa->Amount != 0) {
                    sum += pa->Alone;
                    ++count;
                }
                ++pa;
            } else if (pa == ea || pb->Param < pa->Param) {
                if (pb->Amount != 0) {
                    sum += pb->Alone;
                    ++count;
                }
                ++pb;
            } else {
                const double d = std::fabs(pa->Amount - pb->Amount);
                if (d != 0) {
                    sum += d * 2 / FIdealBNOS / FParamPC0[pa->Param] / FTrackCount;
                    ++count;
                }
                ++pa;
                ++pb;
            }
        }
    }
    // Quantities carried by exactly one of the two, in book order.
    const std::uint32_t* sa = FSparse.Items.data() + FSparse.At[a];
    const std::uint32_t* ea = FSparse.Items.data() + FSparse.At[a + 1];
    const std::uint32_t* sb = FSparse.Items.data() + FSparse.At[b];
    const std::uint32_t* eb = FSparse.Items.data() + FSparse.At[b + 1];
    while (sa != ea || sb != eb) {
        if (sb == eb || (sa != ea && *sa < *sb)) {
            sum += FSparseWeight[*sa++];
            ++count;
        } else if (sa == ea || *sb < *sa) {
            sum += FSparseWeight[*sb++];
            ++count;
        } else {
            ++sa;
            ++sb;
        }
    }
    return count ? sum / count : 0;
}
