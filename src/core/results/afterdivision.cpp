#include "afterdivision.h"

#include "division/evbook.h"
#include "division/inst.h"
#include "taskfile/taskfile.h"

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
    }
    return QString();
}

QString TAfterDivisionChange::Text() const
{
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
    std::vector<std::optional<TAfterDivisionChange>> found(exchanges.size());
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
        c.ToBan = a->SettledBan()->Name();
        c.FromBan = b->SettledBan()->Name();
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
    for (std::size_t i = 0; i < changes.size(); ++i)
        lines << QStringLiteral("%1. %2：%3").arg(i + 1).arg(changes[i].KindText(), changes[i].Text());
    return lines;
}
