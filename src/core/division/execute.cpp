// The division run: forced placement, the first arrangement by restlessness, and the
// pair-exchange trips.
#include "core/division/inst.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/common/messagesink.h"
#include "core/common/numeric.h"
#include "core/common/progress.h"
#include "core/common/systemmemory.h"
#include "core/common/zeberror.h"
#include "core/division/evbook.h"
#include "core/division/polish.h"
#include "core/division/restlessness.h"
#include "core/division/runmemory.h"
#include "core/division/switch2.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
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

namespace {
QString Figure(double v)
{
    return std::isfinite(v) ? FloatToStr(v) : QString::number(v);
}

// A value the evaluation divides by: a threshold or coefficient of 0 makes every score of its
// items undefined, a negative one turns its items' scores upside down.
void CheckPositive(QStringList& problems, const QString& what, double v)
{
    if (!(v > 0) || !std::isfinite(v))
        problems.append(QStringLiteral("%1必须大于0，当前为%2").arg(what, Figure(v)));
}

QString CheckValue(const char* column)
{
    return QStringLiteral("检查值“%1”").arg(QString::fromUtf8(column));
}

QString Coefficient(const QString& row)
{
    return QStringLiteral("指标强度“%1”").arg(row);
}

bool HoldsBan(const TBans& bans, const TBan* ban)
{
    for (int i = 0; ban && i < bans.Count(); ++i)
        if (bans[i] == ban)
            return true;
    return false;
}
} // namespace

bool TInst::CheckBeforeExecuteFenban() const
{
    QString message;
    if (!CheckNOSWithinLimit(FStudents.GetNOS(), &message)) {
        ShowHint(message);
        return false;
    }
    if (FStudents.GetNOS() < CalcNOSAtLowestToExecuteFenban()) {
        ShowHint(QStringLiteral("学生数量过少!"));
        return false;
    }
    QStringList problems;
    if (FTrackCount <= 0 || FBans.Count() == 0)
        problems.append(QStringLiteral("任务没有班级"));
    // Every placement of a preset student reads his preset class.
    for (const TStudent* s : FStudents) {
        if (s->BWK() == bwkUnmeaning)
            continue;
        if (!HoldsBan(FBans, s->WantBan()))
            problems.append(QStringLiteral("第%1号学生“%2”标为“%3”，但没有有效的预设班级")
                                .arg(s->SN1())
                                .arg(s->Xingming(), BWKToString(s->BWK())));
    }
    CheckPositive(problems, CheckValue("CK_WishMeet_失望率"), FCKBook.WishMeet.失望率);
    CheckPositive(problems, CheckValue("CK_Maverage_班均SD"), FCKBook.MSubject.Maverage.班均SD);
    CheckPositive(problems, CheckValue("CK_HMexpara_班积SD增一基数"),
                  FCKBook.MSubject.MextremeHLSides[meH].Mexpara.班积SD增一基数);
    CheckPositive(problems, CheckValue("CK_LMexpara_班积SD增一基数"),
                  FCKBook.MSubject.MextremeHLSides[meL].Mexpara.班积SD增一基数);
    CheckPositive(problems, CheckValue("CK_DivisionItem_班积SD增一基数"),
                  FCKBook.DSubject.DivisionItem.班积SD增一基数);
    CheckPositive(problems, CheckValue("CK_San_班积SD增一基数"), FCKBook.San.班积SD增一基数);
    CheckPositive(problems, Coefficient(QStringLiteral("优先")), FPC0EBook.WishMeet);
    CheckPositive(problems, Coefficient(QStringLiteral("平均分均衡")), FPC0EBook.Maverage);
    CheckPositive(problems, Coefficient(QStringLiteral("高分方向均衡")), FPC0EBook.MextremeHLSides[meH]);
    CheckPositive(problems, Coefficient(QStringLiteral("低分方向均衡")), FPC0EBook.MextremeHLSides[meL]);
    CheckPositive(problems, Coefficient(QStringLiteral("分类人数均衡")), FPC0EBook.DivisionItem);
    CheckPositive(problems, Coefficient(QStringLiteral("互斥分散")), FPC0EBook.San);
    // The trial budget sizes every trip; 0 or less would try nothing at all.
    if (FPrefs.OTCK <= 0)
        problems.append(QStringLiteral("设置“OTCK”必须大于0，当前为%1").arg(FPrefs.OTCK));
    if (problems.isEmpty())
        return true;
    ShowHint(problems.join(QLatin1Char('\n')));
    return false;
}

void TInst::Execute(int 轮回上限, TProgress* progress)
{
    // Refused before anything is allocated: the pair list of a larger grade would not fit.
    QString tooMany;
    if (!CheckNOSWithinLimit(FStudents.GetNOS(), &tooMany))
        throw EZebError(tooMany);
    // The pair list is allocated in one piece: a run that cannot have it is refused with the
    // figure before anything is placed, not ended by the allocator part-way.
    QString noMemory;
    if (!CheckDivisionMemory(EstimateDivisionBytes(*this), AvailableMemoryBytes(), &noMemory))
        throw EZebError(noMemory);
    ProgressTitle(progress, QStringLiteral("正在自动分班,请稍候..."));
    // A run that failed part-way leaves students placed while the task is not divided; every
    // run therefore starts from a clean book and empty classes.
    TurnToUnexecuted();
    FLastTripCount = 0;
    FLastTripSizes.clear();
    FLastRunStopped = false;
    FLastPolish = {};
    DoForcedStudents();
    TStudentList notForced;
    FStudents.GetNotForcedStudents(notForced);
    if (!notForced.empty()) {
        DoNotForcedStudents初排(notForced, progress);
        DoOptimalizeSwitch2Unlimitedly(notForced, 轮回上限, progress);
        // A run stopped in its trips ends there; polishing only follows a complete one.
        if (!FLastRunStopped && FPrefs.PolishEnabled && FPrefs.PolishBudget > 0)
            FLastPolish = PolishPlacement(
                *this, PolishBudgetForGrade(FPrefs.PolishBudget, FStudents.GetNOS()), progress);
    }
    // Forced students are placed without scoring; when nobody else moved afterwards (all forced)
    // the book's sum would still be that of no placement. Scoring the end state, whatever the
    // trips did, gives what a reopened task recounts.
    FEVBook->CalcEvaluation();
    FExecuted = true;
}

void TInst::DoForcedStudents()
{
    for (TStudent* s : FStudents) {
        if (s->BWK() != bwkForced)
            continue;
        // CheckBeforeExecuteFenban refuses such a student with a message; a run started
        // without it fails here instead of following a missing class.
        if (!HoldsBan(FBans, s->WantBan()))
            throw EZebError(QStringLiteral("TInst.DoForcedStudents(%1)").arg(s->SN1()));
        s->SettleTo(s->WantBan(), false);
    }
}

void TInst::DoNotForcedStudents初排(TStudentList& notForced, TProgress* progress)
{
    ProgressReset(progress, FStudents.GetNOS());
    try {
        TRSDicts in;
        GetRSDicts(*this, in);
        std::unordered_map<const TStudent*, double> rs;
        for (TStudent* s : notForced) {
            const double v = s->CalcRS(in);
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
            s->SettleTo(candidates[static_cast<std::size_t>(RandomInt(static_cast<int>(candidates.size())))],
                        true);
        } else {
            evaluations.clear();
            // Only the best classes and their ties matter to the choice: a class shown to score
            // below one already weighed is neither, and goes in as not a number (the choice
            // passes over those) without adding up every score.
            bool weighed = false;
            double highest = 0;
            for (std::size_t j = 0; j < candidates.size(); ++j) {
                if (j == 0) {
                    s->SettleTo(candidates[0], true);
                    FEVBook->Checkpoint();
                } else {
                    s->MoveTo(candidates[j]);
                }
                if (weighed && FEVBook->EvaluationKnownBelow(highest)) {
                    evaluations.push_back(std::numeric_limits<double>::quiet_NaN());
                    continue;
                }
                const double e = FEVBook->Evaluation();
                evaluations.push_back(e);
                if (!weighed || e > highest || std::isnan(highest))
                    highest = e;
                weighed = true;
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
    // A stop asked for before the trips begin leaves the first arrangement as it is.
    if (ProgressStopRequested(progress)) {
        FLastRunStopped = true;
        return;
    }
    TSwitch2GroupList groups(this);
    groups.BuldList(notForced, progress);
    if (ProgressStopRequested(progress)) {
        FLastRunStopped = true;
        return;
    }
    const long long P = static_cast<long long>(groups.Count());
    const long long V = FEVBook->Count();
    // CheckBeforeExecuteFenban refuses a budget of 0 or less; a run started without it tries
    // nothing rather than take the root of a negative share.
    const long long otck = std::max(0, FPrefs.OTCK);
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
    // Trip t tries the first round(a / 2^t) + lo pairs (n when a is 0): never more than the
    // larger of n and lo. Only that many of the smallest differences are ever read, and the
    // partial sort leaves them exactly where the full sort would.
    groups.QuickSortASCPrefix(static_cast<std::size_t>(std::clamp(std::max(n, lo), 0LL, P)), progress);
    for (int t = 0;;) {
        long long toTry = a != 0 ? RoundHalfEven(static_cast<double>(a) / std::pow(2.0, t)) + lo : n;
        toTry = std::clamp(toTry, 0LL, P);
        int exchanges = 0;
        TryOptimalizeSwitch2Trip(groups, toTry, exchanges, progress);
        FLastTripSizes.push_back(toTry);
        ++t;
        FLastTripCount = t;
        if (ProgressStopRequested(progress)) {
            FLastRunStopped = true;
            break;
        }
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
            // Most trials are undone: their items then take back their scores.
            FEVBook->Checkpoint();
            const double before = FEVBook->Evaluation();
            a->ExchangeWithAnother(b);
            if (FEVBook->EvaluationAbove(before))
                ++exchangeCount;
            else
                a->ExchangeWithAnother(b);
        }
        // The pair is settled (kept or undone) before the report, so a stop leaves a valid placement.
        ProgressStep(progress, 1);
        if (ProgressStopRequested(progress))
            return;
    }
}

std::vector<TStudent*> TInst::Get已决学生调班回调建议名单(TStudent* 待调学生, TBan* 目标班级)
{
    // Partners come from another class; in his own class the student would be offered to
    // himself.
    if (!待调学生 || !目标班级 || !待调学生->SettledBan() || 目标班级 == 待调学生->SettledBan())
        return {};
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
        FEVBook->Checkpoint();
        a->ExchangeWithAnother(b);
        evaluations.push_back(FEVBook->Evaluation());
        a->ExchangeWithAnother(b);
    }
}

bool TInst::已决学生调班Execute(TStudent* 待调学生, TStudent* 回调学生)
{
    if (!待调学生 || !回调学生 || 待调学生 == 回调学生 || !待调学生->SettledBan() ||
        !回调学生->SettledBan() || 待调学生->SettledBan() == 回调学生->SettledBan())
        return false;
    待调学生->ExchangeWithAnother(回调学生);
    return true;
}
