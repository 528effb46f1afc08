/*
 * Looks through a divided task for dispersion groups left together and wishes left unmet, and
 * words each finding for the user. A group is reported only if CanBeSpread finds nothing that
 * rules out separating it and Clashes finds members sharing a class. The counters cover each
 * finding, while the sentence on wishes names only the first few students.
 */
#include "core/results/resultwarnings.h"

#include "core/balancing/san.h"
#include "core/division/inst.h"

#include <QSet>

#include <map>
#include <vector>

namespace {

// Names listed in the sentence on unmet wishes before "等".
constexpr int kWishNamesShown = 5;

QString Names(const std::vector<const TStudent*>& students)
{
    QStringList names;
    for (const TStudent* s : students)
        names.append(s->Xingming());
    return names.join(QStringLiteral("、"));
}

// Tests the two obstacles visible from the group itself: three members cannot be spread over two
// classes, and two members forced into the same class must stay together.
bool CanBeSpread(const TSan& san, int banCount)
{
    if (san.NOA() > banCount)
        return false;
    QSet<const TBan*> forcedTo;
    for (const TStudent* s : san.Members()) {
        if (s->BWK() != bwkForced || !s->WantBan())
            continue;
        if (forcedTo.contains(s->WantBan()))
            return false;
        forcedTo.insert(s->WantBan());
    }
    return true;
}

// "张三、李四同在1班；王五、赵六同在2班", or empty when every member is alone in his class.
QString Clashes(const TSan& san)
{
    // Keyed by class index, so the parts of the sentence come in class order whatever the order of
    // the members. Unplaced members clash with nobody.
    std::map<int, std::vector<const TStudent*>> byBan;
    for (const TStudent* s : san.Members())
        if (s->SettledBan())
            byBan[s->SettledBan()->Index()].push_back(s);
    QStringList parts;
    for (const auto& [index, members] : byBan)
        if (members.size() > 1)
            parts.append(
                QStringLiteral("%1同在%2").arg(Names(members), members.front()->SettledBan()->Name()));
    return parts.join(QStringLiteral("；"));
}

} // namespace

TResultWarnings CollectResultWarnings(const TInst& inst)
{
    TResultWarnings out;
    if (!inst.Executed())
        return out;
    const int banCount = inst.Bans().Count();
    for (int g = 0; g < inst.Sans().Count(); ++g) {
        const TSan& san = *inst.Sans()[g];
        if (!CanBeSpread(san, banCount))
            continue;
        const QString clashes = Clashes(san);
        if (clashes.isEmpty())
            continue;
        ++out.UnspreadGroups;
        std::vector<const TStudent*> members(san.Members().begin(), san.Members().end());
        // Both texts go in through one arg call, so a percent sign with a digit inside a name is
        // not taken for a placeholder.
        out.Texts.append(QStringLiteral("分散组“%1”可以完全分散，但%2。").arg(Names(members), clashes));
    }

    QStringList unmet;
    for (const TStudent* s : inst.Students()) {
        // A wished student without any class counts as unmet too, and is shown as 未分班.
        if (s->BWK() != bwkWish || !s->WantBan() || s->SettledBan() == s->WantBan())
            continue;
        ++out.UnmetWishes;
        // Counting goes on after the list is full: with seven unmet wishes the sentence says 7,
        // names five and ends in "等".
        if (unmet.size() < kWishNamesShown)
            unmet.append(QStringLiteral("%1（预设%2，分在%3）")
                             .arg(s->Xingming(), s->WantBan()->Name(),
                                  s->SettledBan() ? s->SettledBan()->Name() : QStringLiteral("未分班")));
    }
    if (out.UnmetWishes > 0)
        out.Texts.append(QStringLiteral("%1名优先学生未分到预设班级：%2%3。")
                             .arg(out.UnmetWishes)
                             .arg(unmet.join(QStringLiteral("、")),
                                  out.UnmetWishes > kWishNamesShown ? QStringLiteral("等") : QString()));
    return out;
}
