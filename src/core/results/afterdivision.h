#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class TInst;
struct TRosterChange;

// One change made by hand to a division after the run, as the result lists it, oldest first.
// Hand exchanges and the changes of the roster (late arrivals, students who left, corrections).
struct TAfterDivisionChange
{
    enum class TKind { HandExchange, Roster };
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
    // A change of the roster: its word and sentence as it was recorded (TRosterChange).
    QString RosterKindText;
    QString RosterText;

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

// Every change after the division, oldest first: the hand exchanges and the changes of the roster
// in the order they were made. Exchanges after the last change of the roster are found as above;
// those before it are listed with their students and classes but without evaluations (the task
// they were made on is no longer at hand).
std::vector<TAfterDivisionChange> AfterDivisionChanges(const TInst& inst,
                                                       const std::vector<std::pair<int, int>>& exchanges,
                                                       const std::vector<TRosterChange>& roster);

// The lines that list the changes below the evaluation sheet: a heading with their number, then
// "n. 手工调班：…" per change. None when there are no changes.
QStringList AfterDivisionLines(const std::vector<TAfterDivisionChange>& changes);
// The heading of that list.
QString AfterDivisionHeading();
