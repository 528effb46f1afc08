/*
 * Turns the changes made by hand after a division into list entries, and the entries into numbered
 * lines of text. Exchanges are known only as pairs of student numbers, so their classes and
 * evaluations are recovered by undoing them, newest first, on a copy of the task. Roster changes
 * bring their recorded texts and figures along. The two kinds are merged by the number of
 * exchanges that came before each roster change, and the exchanges are split at the last of these
 * because only later ones can still be evaluated.
 */
#include "core/results/afterdivision.h"

#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "core/taskfile/taskfile.h"

#include <algorithm>

namespace {
QString Evaluation(double v)
{
    return QString::number(v, 'f', 4);
}
} // namespace

QString TAfterDivisionChange::KindText() const
{
    switch (Kind) {
    case TKind::HandExchange:
        return QStringLiteral("手工调班");
    case TKind::Roster:
        return RosterKindText;
    }
    // Reached only when Kind holds a value outside the enumeration.
    return QString();
}

QString TAfterDivisionChange::Text() const
{
    if (Kind == TKind::Roster)
        return RosterText;
    // Each call fills the lowest-numbered markers still left: SN1 takes %1, the three strings %2
    // to %4, the partner's number %5 and name %6. Reordering the calls would put values in the
    // wrong places.
    QString text = QStringLiteral("第%1号%2：%3→%4，与第%5号%6对调")
                       .arg(SN1)
                       .arg(Name, FromBan, ToBan)
                       .arg(PartnerSN1)
                       .arg(PartnerName);
    if (EvaluationBefore && EvaluationAfter)
        text +=
            QStringLiteral("；评价 %1→%2").arg(Evaluation(*EvaluationBefore), Evaluation(*EvaluationAfter));
    return text;
}

std::vector<TAfterDivisionChange> HandExchangeChanges(const TInst& inst,
                                                      const std::vector<std::pair<int, int>>& exchanges)
{
    std::vector<TAfterDivisionChange> out;
    if (exchanges.empty() || !inst.Executed())
        return out;
    // A copy through the task file keeps the running figures bit for bit, so its evaluations are
    // the ones the task had.
    TTaskFileExtras extras;
    QString error;
    std::unique_ptr<TInst> copy = DecodeTaskFile(EncodeTaskFile(inst, extras), nullptr, &error);
    if (!copy)
        return out;
    // One slot per exchange: the slots are filled from the back but read from the front, which
    // restores oldest first. A skipped pair leaves its slot empty.
    std::vector<std::optional<TAfterDivisionChange>> found(exchanges.size());
    // The test comes before the decrement, so three exchanges are visited as 2, 1, 0 and the
    // unsigned index never wraps inside the body.
    for (std::size_t k = exchanges.size(); k-- > 0;) {
        TStudent* a = nullptr;
        TStudent* b = nullptr;
        if (!copy->Students().FindBySN1(exchanges[k].first, a) ||
            !copy->Students().FindBySN1(exchanges[k].second, b) || a == b || !a->SettledBan() ||
            !b->SettledBan() || a->SettledBan() == b->SettledBan())
            continue;
        TAfterDivisionChange c;
        c.SN1 = a->SN1();
        c.Name = a->Xingming();
        c.PartnerSN1 = b->SN1();
        c.PartnerName = b->Xingming();
        // The exchange is still in force here, so the student's present class is the one moved to,
        // and the partner sits in the class the student came from. If 12 went from 3班 to 5班
        // against 40, then 12 is now in 5班 and 40 in 3班.
        c.ToBan = a->SettledBan()->Name();
        c.FromBan = b->SettledBan()->Name();
        // The order matters: the evaluation is read, the exchange undone, and the evaluation read
        // again. The copy is then in the state that the next older exchange had produced.
        c.EvaluationAfter = copy->EVBook().Evaluation();
        a->ExchangeWithAnother(b);
        c.EvaluationBefore = copy->EVBook().Evaluation();
        found[k] = c;
    }
    for (auto& c : found)
        if (c)
            out.push_back(*c);
    return out;
}

std::vector<TAfterDivisionChange> AfterDivisionChanges(const TInst& inst,
                                                       const std::vector<std::pair<int, int>>& exchanges,
                                                       const std::vector<TRosterChange>& roster)
{
    if (roster.empty())
        return HandExchangeChanges(inst, exchanges);
    // AfterExchanges counts the exchanges made before a roster change. With five exchanges and a
    // last count of 3, the first three go to the early part and two to the late part; the minimum
    // keeps the split inside the list.
    const std::size_t split =
        std::min(exchanges.size(), static_cast<std::size_t>(roster.back().AfterExchanges));
    const std::vector<std::pair<int, int>> before(exchanges.begin(),
                                                  exchanges.begin() + static_cast<std::ptrdiff_t>(split));
    const std::vector<std::pair<int, int>> after(exchanges.begin() + static_cast<std::ptrdiff_t>(split),
                                                 exchanges.end());
    std::vector<TAfterDivisionChange> early = HandExchangeChanges(inst, before);
    // These were undone on the present task, whose evaluations are not those of the time, so the
    // figures are dropped.
    for (TAfterDivisionChange& c : early) {
        c.EvaluationBefore.reset();
        c.EvaluationAfter.reset();
    }
    std::vector<TAfterDivisionChange> out;
    std::size_t next = 0;
    // Early exchanges are emitted until the count of the roster change is reached. Three exchanges
    // and two roster changes with counts 1 and 3 give: exchange, roster, exchange, exchange,
    // roster.
    for (const TRosterChange& r : roster) {
        while (next < early.size() && static_cast<int>(next) < r.AfterExchanges)
            out.push_back(early[next++]);
        TAfterDivisionChange c;
        c.Kind = TAfterDivisionChange::TKind::Roster;
        c.SN1 = r.SN1;
        c.Name = r.Name;
        c.FromBan = r.FromBan;
        c.ToBan = r.ToBan;
        c.PartnerSN1 = r.PartnerSN1;
        c.PartnerName = r.PartnerName;
        c.EvaluationBefore = r.EvaluationBefore;
        c.EvaluationAfter = r.EvaluationAfter;
        c.RosterKindText = r.KindText();
        c.RosterText = r.Text();
        out.push_back(c);
    }
    while (next < early.size())
        out.push_back(early[next++]);
    for (const TAfterDivisionChange& c : HandExchangeChanges(inst, after))
        out.push_back(c);
    return out;
}

QString AfterDivisionHeading()
{
    return QStringLiteral("分班后的手工改动：");
}

QStringList AfterDivisionLines(const std::vector<TAfterDivisionChange>& changes)
{
    QStringList lines;
    if (changes.empty())
        return lines;
    lines << AfterDivisionHeading() + QStringLiteral("%1项").arg(changes.size());
    // Kind and sentence are filled in by one two-string call, which replaces in a single pass, so
    // a percent sign with a digit in a name stays plain text.
    for (std::size_t i = 0; i < changes.size(); ++i)
        lines << QStringLiteral("%1. %2：%3").arg(i + 1).arg(changes[i].KindText(), changes[i].Text());
    return lines;
}
