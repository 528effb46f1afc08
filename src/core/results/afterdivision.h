#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class TInst;

// One change made by hand to a division after the run, as the result lists it, oldest first.
// Only hand exchanges exist so far; the list is meant to take other kinds as well.
struct TAfterDivisionChange
{
    enum class TKind { HandExchange };
    TKind Kind = TKind::HandExchange;
    // The student moved and where from and to; for an exchange, the partner who went the other way.
    int SN1 = 0;
    QString Name;
    QString FromBan;
    QString ToBan;
    int PartnerSN1 = 0;
    QString PartnerName;
    std::optional<double> EvaluationBefore;
    std::optional<double> EvaluationAfter;

    // "手工调班", the word that begins its line.
    QString KindText() const;
    // One sentence without the kind: "第12号张三：3班→5班，与第40号李四对调；评价 -1.2345→-1.3456".
    QString Text() const;
};

// The hand exchanges (SN1 moved, SN1 partner; oldest first) of a divided task as list entries:
// classes and evaluations before and after each, found by taking the exchanges back one by one
// on a copy of the task, which leaves the task itself untouched. Pairs naming no student, or
// students who are not in different classes, are left out.
std::vector<TAfterDivisionChange> HandExchangeChanges(const TInst& inst,
                                                      const std::vector<std::pair<int, int>>& exchanges);

// The lines that list the changes below the evaluation sheet: a heading with their number, then
// "n. 手工调班：…" per change. None when there are no changes.
QStringList AfterDivisionLines(const std::vector<TAfterDivisionChange>& changes);
// The heading of that list.
QString AfterDivisionHeading();
