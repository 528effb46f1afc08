// The division run: forced placement, the first arrangement by restlessness, and the
// pair-exchange trips.
#include "division/inst.h"

#include "balancing/dsubject.h"
#include "balancing/mexpara.h"
#include "balancing/msubject.h"
#include "balancing/san.h"
#include "common/messagesink.h"
#include "common/numeric.h"
#include "common/progress.h"
#include "common/zeberror.h"
#include "division/evbook.h"
#include "division/switch2.h"

#include <cmath>
#include <stdexcept>
#include <unordered_map>

bool CheckNOSWithinLimit(long long nos, QString* message)
{
    if (nos <= kMaxNOSOfInst)
        return true;
    if (message)
        *message = QStringLiteral("学生人数（%1人）超过上限：一个分班任务最多%2名学生！")
                       .arg(nos)
                       .arg(kMaxNOSOfInst);
    return false;
}

bool TInst::CheckBeforeExecuteFenban() const
{
    QString message;
    if (!CheckNOSWithinLimit(FStudents.GetNOS(), &message)) {
        ShowHint(message);
        return false;
    }
    if (FStudents.GetNOS() >= CalcNOSAtLowestToExecuteFenban())
        return true;
    ShowHint(QStringLiteral("学生数量过少!"));
    return false;
}

void TInst::Execute(int 轮回上限, TProgress* progress)
{
    // Refused before anything is allocated: the pair list of a larger grade would not fit.
    QString tooMany;
    if (!CheckNOSWithinLimit(FStudents.GetNOS(), &tooMany))
        throw EZebError(tooMany);
    ProgressTitle(progress, QStringLiteral("正在自动分班,请稍候..."));
    // A run that failed part-way leaves students placed while the task is not divided; every
    // run therefore starts from a clean book and empty classes.
    TurnToUnexecuted();
    FLastTripCount = 0;
    FLastTripSizes.clear();
    DoForcedStudents();
    TStudentList notForced;
    FStudents.GetNotForcedStudents(notForced);
    if (!notForced.empty()) {
        DoNotForcedStudents初排(notForced, progress);
        DoOptimalizeSwitch2Unlimitedly(notForced, 轮回上限, progress);
    }
    FExecuted = true;
}

void TInst::DoForcedStudents()
{
    for (TStudent* s : FStudents)
        if (s->BWK() == bwkForced)
            s->SettleTo(s->WantBan(), false);
}

namespace {
struct TRSInputs
{
    double RSWhenWish = 0;
    double RSWhenNotWish = 0;
    std::vector<std::unordered_map<const TMarkItem*, TFTMSubject>> Marks;
    std::vector<TDSubjectRSDict> DSubjects;
    std::vector<TSanRSDict> Sans;
};

double CalcRS(const TInst& inst, const TStudent& s, const TRSInputs& in)
{
    double sum = 0;
    if (inst.NOSWish() >= 1)
        sum = s.BWK() == bwkWish ? in.RSWhenWish : in.RSWhenNotWish;
    for (std::size_t i = 0; i < in.Marks.size(); ++i) {
        const TMarkItem* item = s.MSubjects()[i].MarkItem;
        if (item)
            sum += in.Marks[i].at(item).Total;
    }
    for (std::size_t i = 0; i < in.DSubjects.size(); ++i) {
        const TDivisionItem* item = s.DSubjects()[i].DivisionedItem;
        if (item && item->NeedEV())
            sum += in.DSubjects[i].RestlessWhenAgreeOne[static_cast<std::size_t>(item->Index())].Total;
        else
            sum += in.DSubjects[i].RestlessWhenAllNotAgree.Total;
    }
    const TSans& sans = inst.Sans();
    for (int g = 0; g < sans.Count(); ++g)
        sum += sans[g]->IsMember(&s) ? in.Sans[static_cast<std::size_t>(g)].RestlessWhenAgree
                                     : in.Sans[static_cast<std::size_t>(g)].RestlessWhenNotAgree;
    return sum;
}
} // namespace

void TInst::DoNotForcedStudents初排(TStudentList& notForced, TProgress* progress)
{
    ProgressReset(progress, FStudents.GetNOS());
    try {
        TRSInputs in;
        if (FNOSWish > 0) {
            in.RSWhenWish = (1 - 1.0 / FTrackCount) / FNOSWish / FEVBook->WishMeet()->GetPC0();
            in.RSWhenNotWish = 0;
        }
        FMSubjects->GetMarkRSDicts(in.Marks);
        FDSubjects->GetRSDicts(in.DSubjects);
        FSans->GetRSDicts(in.Sans);
        std::unordered_map<const TStudent*, double> rs;
        for (TStudent* s : notForced) {
            const double v = CalcRS(*this, *s, in);
            // A zero check value or coefficient makes the figures undefined; such a run goes
            // on with the students in task order, as for any failure of this step.
            if (!std::isfinite(v))
                throw std::domain_error("restlessness");
            rs[s] = v;
        }
        notForced.SortByRestlessDESCAll(rs);
    } catch (const std::exception&) {
        ShowError(QStringLiteral("DNF.0"));
    }

    std::vector<TBan*> candidates;
    std::vector<double> evaluations;
    for (std::size_t k = 0; k < notForced.size(); ++k) {
        TStudent* s = notForced[k];
        const int m = FBans.MinNOSOfBan();
        candidates.clear();
        FBans.GetSpecificNOSBans(m, candidates);
        if (candidates.size() == 1) {
            s->SettleTo(candidates[0], true);
        } else if (m == 0) {
            s->SettleTo(candidates[static_cast<std::size_t>(RandomInt(static_cast<int>(candidates.size())))], true);
        } else {
            evaluations.clear();
            for (std::size_t j = 0; j < candidates.size(); ++j) {
                if (j == 0)
                    s->SettleTo(candidates[0], true);
                else
                    s->MoveTo(candidates[j]);
                evaluations.push_back(FEVBook->Evaluation());
            }
            const int best = IndexOfMaxRandomTie(evaluations);
            if (best != static_cast<int>(candidates.size()) - 1)
                s->MoveTo(candidates[static_cast<std::size_t>(best)]);
        }
        ProgressSet(progress, static_cast<std::int64_t>(k + 1));
    }
}

void TInst::DoOptimalizeSwitch2Unlimitedly(TStudentList& notForced, int 轮回上限, TProgress* progress)
{
    TSwitch2GroupList groups(this);
    groups.BuldList(notForced, progress);
    groups.QuickSortASCAll(progress);
    const long long P = static_cast<long long>(groups.Count());
    const long long V = FEVBook->Count();
    const long long otck = FPrefs.OTCK;
    // A book without items scores every placement 0: no exchange can raise it, so the trips
    // try nothing.
    long long lo = 0, n = 0, a = 0;
    if (V > 0) {
        lo = RoundHalfEven(static_cast<double>(otck) / static_cast<double>(V));
        if (static_cast<double>(otck) >= static_cast<double>(V) * static_cast<double>(P)) {
            n = P;
            a = 0;
        } else {
            n = RoundHalfEven(std::sqrt(static_cast<double>(P)) * std::sqrt(static_cast<double>(lo)));
            if (n > P)
                n = P;
            a = n - lo;
        }
    }
    for (int t = 0;;) {
        long long toTry = a != 0 ? RoundHalfEven(static_cast<double>(a) / std::pow(2.0, t)) + lo : n;
        toTry = std::clamp(toTry, 0LL, P);
        int exchanges = 0;
        TryOptimalizeSwitch2Trip(groups, toTry, exchanges, progress);
        FLastTripSizes.push_back(toTry);
        ++t;
        FLastTripCount = t;
        if (exchanges == 0 || t == 轮回上限)
            break;
    }
}

void TInst::TryOptimalizeSwitch2Trip(TSwitch2GroupList& groups, long long toTryCount, int& exchangeCount,
                                     TProgress* progress)
{
    exchangeCount = 0;
    ProgressReset(progress, toTryCount);
    for (long long k = toTryCount - 1; k >= 0; --k) {
        TStudent* a = groups.Item0(static_cast<std::size_t>(k));
        TStudent* b = groups.Item1(static_cast<std::size_t>(k));
        if (a->SettledBan() != b->SettledBan()) {
            const double before = FEVBook->Evaluation();
            a->ExchangeWithAnother(b);
            if (FEVBook->Evaluation() > before)
                ++exchangeCount;
            else
                a->ExchangeWithAnother(b);
        }
        ProgressStep(progress, 1);
    }
}

std::vector<TStudent*> TInst::Get已决学生调班回调建议名单(TStudent* 待调学生, TBan* 目标班级)
{
    TSwitch2GroupList groups(this);
    groups.BuldList已决学生调班(待调学生, 目标班级);
    std::vector<double> evaluations;
    已决学生调班Test(groups, evaluations);
    std::vector<std::size_t> order(groups.Count());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return evaluations[x] > evaluations[y]; });
    std::vector<TStudent*> result;
    for (std::size_t i : order)
        result.push_back(groups.Item1(i));
    return result;
}

void TInst::已决学生调班Test(TSwitch2GroupList& groups, std::vector<double>& evaluations)
{
    for (std::size_t i = 0; i < groups.Count(); ++i) {
        TStudent* a = groups.Item0(i);
        TStudent* b = groups.Item1(i);
        a->ExchangeWithAnother(b);
        evaluations.push_back(FEVBook->Evaluation());
        a->ExchangeWithAnother(b);
    }
}

void TInst::已决学生调班Execute(TStudent* 待调学生, TStudent* 回调学生)
{
    待调学生->ExchangeWithAnother(回调学生);
}
