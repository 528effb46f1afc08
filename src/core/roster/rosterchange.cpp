/*
 * Adds, removes or edits students of a divided task without touching the given task: each
 * operation builds a new one and returns it in a TRosterOutcome. New or edited rows first pass
 * through BuildTask, so they are read by the same rules as an import. RosterOf then turns the task
 * into rows with numbers and classes, Rebuild makes a task from the changed rows, and the search
 * functions place or move students there. The searches make a move on the task itself, read the
 * book's Evaluation, where higher is better, and undo the move if it is only a trial. A refusal
 * carries a message and no task.
 */
#include "core/roster/rosterchange.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/common/zeberror.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "core/import/taskbuilder.h"
#include "core/pronunciation/handict.h"
#include "core/pronunciation/hwcheckret.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A column of the task by its title: a subject's, a note's, or one of the fixed ones.
struct TColumn
{
    TStudentFieldKind Kind;
    // Stays -1 for the fixed columns, so Kind must be looked at before this is used as an index.
    int Index = -1; // the subject's or note's position
};

// Subjects and notes are searched before the fixed titles, so a subject that bears a fixed title
// is found as the subject. Surrounding blanks are ignored, and an unknown title gives nullopt.
std::optional<TColumn> ColumnByTitle(const TInst& inst, const QString& text)
{
    const QString title = text.trimmed();
    for (int i = 0; i < inst.MSubjects().Count(); ++i)
        if (inst.MSubjects()[i]->Name() == title)
            return TColumn{inst.MSubjects()[i]->MSubjectKind() == mskDK ? sfkMSubjectDK : sfkMSubjectXK, i};
    for (int i = 0; i < inst.DSubjects().Count(); ++i)
        if (inst.DSubjects()[i]->Name() == title)
            return TColumn{sfkDSubject, i};
    for (int i = 0; i < inst.Notes().Count(); ++i)
        if (inst.Notes()[i]->Name() == title)
            return TColumn{sfkNote, i};
    for (TStudentFieldKind kind : {sfkSN1, sfkXingming, sfkXingmingYin, sfkBWK, sfkSettledBan, sfkWantBan})
        if (StudentFieldKindToString(kind) == title)
            return TColumn{kind};
    return std::nullopt;
}

// Gives the first position with exactly this name, or -1. RowOf relies on the -1 to leave a cell
// blank.
int IndexByName(const TMSubjects& list, const QString& name)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list[i]->Name() == name)
            return i;
    return -1;
}

int IndexByName(const TDSubjects& list, const QString& name)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list[i]->Name() == name)
            return i;
    return -1;
}

int IndexByName(const TNotes& list, const QString& name)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list[i]->Name() == name)
            return i;
    return -1;
}

// Seventeen significant digits bring a double back unchanged when the text is read again, so
// repeated rebuilding does not shift marks. A missing mark becomes an empty text, which keeps it
// apart from a mark of 0.
QString MarkText(const TStudentMSubject& m)
{
    return m.MarkIsNull ? QString() : QString::number(m.MarkValue, 'g', 17);
}

// A student of one task as a row of another with the same column names (subjects matched by name).
TStudentRow RowOf(const TStudent& s, const TInst& from, const TInst& to)
{
    // Starts with one blank cell for each column of the target task, so the loops below can assign
    // by index and a column unknown to the source stays blank.
    TStudentRow r = EmptyRowOf(to);
    r.Xingming = s.Xingming();
    r.XingmingYin = s.XingmingYin();
    r.BWK = BWKToString(s.BWK());
    r.WantBan = s.WantBan() ? s.WantBan()->Name() : QString();
    for (int i = 0; i < to.MSubjects().Count(); ++i) {
        const int j = IndexByName(from.MSubjects(), to.MSubjects()[i]->Name());
        // Only mskDK subjects are copied; the marks of the others are worked out from other
        // subjects and stay blank in the row.
        if (j >= 0 && to.MSubjects()[i]->MSubjectKind() == mskDK)
            r.Marks[i] = MarkText(s.MSubjects()[static_cast<std::size_t>(j)]);
    }
    for (int i = 0; i < to.DSubjects().Count(); ++i) {
        const int j = IndexByName(from.DSubjects(), to.DSubjects()[i]->Name());
        if (j >= 0)
            r.Divisions[i] = s.DSubjects()[static_cast<std::size_t>(j)].DivisionedItemAsString;
    }
    for (int i = 0; i < to.Notes().Count(); ++i) {
        const int j = IndexByName(from.Notes(), to.Notes()[i]->Name());
        if (j >= 0)
            r.Notes[i] = s.Notes()[static_cast<std::size_t>(j)].Value;
    }
    return r;
}

// The columns a typed or corrected row is written in for the record check.
QStringList RowTitles(const TInst& inst)
{
    // The order here must match RowCells cell for cell; a column added to one has to be added to
    // the other at the same place.
    QStringList titles{StudentFieldKindToString(sfkXingming), StudentFieldKindToString(sfkBWK),
                       StudentFieldKindToString(sfkWantBan)};
    for (int i = 0; i < inst.MSubjects().Count(); ++i)
        if (inst.MSubjects()[i]->MSubjectKind() == mskDK)
            titles << inst.MSubjects()[i]->Name();
    for (int i = 0; i < inst.DSubjects().Count(); ++i)
        titles << inst.DSubjects()[i]->Name();
    for (int i = 0; i < inst.Notes().Count(); ++i)
        titles << inst.Notes()[i]->Name();
    return titles;
}

// Writes a row in the order of RowTitles. Divisions and Notes are appended whole, so they must
// hold exactly one cell per division subject and note, or later cells would slide under the wrong
// titles.
QStringList RowCells(const TInst& inst, const TStudentRow& r)
{
    QStringList cells{r.Xingming, r.BWK, r.WantBan};
    for (int i = 0; i < inst.MSubjects().Count(); ++i)
        if (inst.MSubjects()[i]->MSubjectKind() == mskDK)
            cells << r.Marks.value(i);
    cells << r.Divisions << r.Notes;
    return cells;
}

// The import's path over a sheet of the task's columns: the rows as the task would read them.
bool CheckSheet(const TInst& inst, const sheetio::Sheet& sheet, const TFNMRuleBook& rules,
                const T字音Manager& readings, std::vector<TStudentRow>* rows, QString* error,
                QStringList* findings)
{
    // Builds a throwaway task from the sheet under this task's classes, styles and brief, and
    // reads its students back as rows. error must not be null, while findings may be. Rows are
    // appended to what the caller's list already holds.
    TTaskBuildRequest request;
    request.Sheet = sheet;
    for (int i = 0; i < inst.Bans().Count(); ++i)
        request.ClassNames << inst.Bans()[i]->Name();
    // The kind of each column is fixed from this task, so it does not depend on what the import
    // would make of the few rows in the sheet. value(0) gives an empty list for a sheet without
    // rows.
    for (const QString& title : sheet.Rows.value(0))
        if (const std::optional<TColumn> c = ColumnByTitle(inst, title))
            request.KindOverrides.insert(title, c->Kind);
    request.PVStyleZK = inst.PVStyleZK();
    request.PBStyle = inst.PBStyle();
    request.XingmingYinEnabled = inst.XingmingYinEnabled();
    request.Readings = &readings;
    request.Brief = inst.TaskBrief();
    TUserPrefs prefs = inst.Prefs();
    // Only the students of the built task are used, so no balancing parameters need to be
    // generated for it.
    prefs.AutoGenHMexparas = false;
    prefs.AutoGenLMexparas = false;
    TTaskBuildResult built;
    // A throwing build is turned into a refusal here, so the callers handle one kind of failure
    // only.
    try {
        built = BuildTask(request, inst.CKBook(), prefs, rules);
    } catch (const std::exception&) {
        *error = QStringLiteral("名单无法读取");
        return false;
    }
    if (!built.Inst) {
        *error = built.Error.isEmpty() ? QStringLiteral("名单未通过检查") : built.Error;
        if (findings)
            *findings = built.Findings;
        return false;
    }
    // RowOf matches columns by name, so the order of the subjects in the built task does not
    // matter.
    for (const TStudent* s : built.Inst->Students())
        rows->push_back(RowOf(*s, *built.Inst, inst));
    return true;
}

// Puts rows under the task's titles and sends them through CheckSheet. The reading of the name is
// not among these columns, so the returned rows carry the reading the build gave; EditStudent puts
// a chosen one back.
bool CheckRows(const TInst& inst, const std::vector<TStudentRow>& in, const TFNMRuleBook& rules,
               const T字音Manager& readings, std::vector<TStudentRow>* out, QString* error,
               QStringList* findings)
{
    sheetio::Sheet sheet;
    sheet.Name = QStringLiteral("学生");
    sheet.Rows << RowTitles(inst);
    for (const TStudentRow& r : in)
        sheet.Rows << RowCells(inst, r);
    return CheckSheet(inst, sheet, rules, readings, out, error, findings);
}

// The roster being changed: rows of the new task with their numbers and classes.
struct TRoster
{
    // R.Rows.Rows, R.SN1s, R.Bans and OldSN1 run in parallel, one entry per row. Whoever adds or
    // removes a row must do it in all four.
    TRosterRebuild R;
    std::vector<int> OldSN1; // per row: the student's number in the task changed, 0 for a new one
};

// Takes over every student in list order, so a student's Index() is also his row. A class index of
// -1 stands for a student not placed.
TRoster RosterOf(const TInst& inst)
{
    TRoster roster;
    for (const TStudent* s : inst.Students()) {
        roster.R.Rows.Rows.append(RowOf(*s, inst, inst));
        roster.R.SN1s.push_back(s->SN1());
        roster.R.Bans.push_back(s->SettledBan() ? s->SettledBan()->Index() : -1);
        roster.OldSN1.push_back(s->SN1());
    }
    return roster;
}

// Hand-made groups keep their members who stay; same-sound groups are found again over the roster
// when the task checks same-sounding names.
void SetGroups(const TInst& inst, TRoster& roster)
{
    // The groups are made afresh each time, so a copied roster can go through Rebuild again
    // without collecting its groups twice.
    roster.R.Groups.clear();
    std::vector<int> rowOfSN1;
    // Finds a row by the number the student had in the task changed. Newcomers hold 0 there and so
    // do not match a member of an old group; a member who left gives -1.
    auto rowOf = [&](int sn1) {
        auto it = std::find(roster.OldSN1.begin(), roster.OldSN1.end(), sn1);
        return it == roster.OldSN1.end() ? -1 : static_cast<int>(it - roster.OldSN1.begin());
    };
    const bool findSameSound = inst.XingmingYinEnabled();
    for (int g = 0; g < inst.Sans().Count(); ++g) {
        const TSan* san = inst.Sans()[g];
        // These groups come back from the search below, which also sees new and renamed students;
        // keeping them here as well would enter them twice.
        if (findSameSound && san->Origin() == TSanOrigin::SameSound)
            continue;
        std::vector<int> members;
        for (const TStudent* s : san->Members())
            if (const int k = rowOf(s->SN1()); k >= 0)
                members.push_back(k);
        // A group needs two members to mean anything, so a group of three that loses two is
        // dropped.
        if (members.size() >= 2)
            roster.R.Groups.emplace_back(san->Origin() == TSanOrigin::SameSound, members);
    }
    if (!findSameSound)
        return;
    // Both lists follow the row order, so the positions returned in a group can be used as row
    // numbers directly.
    QStringList names, yins;
    for (const TStudentRow& r : roster.R.Rows.Rows) {
        names << r.Xingming;
        yins << r.XingmingYin;
    }
    for (const QList<int>& group : AutoGenSanInfosOfXingmingYin(names, yins, TheHanDict()))
        roster.R.Groups.emplace_back(true, std::vector<int>(group.begin(), group.end()));
}

// The neoZK subject comes first, then the task's first mark subject, and -1 stands for a task
// without mark subjects. The class means and the placing order of newcomers both rest on this
// choice.
int MeanSubjectIndex(const TInst& inst)
{
    if (inst.neoZKMSubject())
        return inst.neoZKMSubject()->Index();
    return inst.MSubjects().Count() > 0 ? 0 : -1;
}

// Students without a mark item are left out of both sum and count: 80, 90 and one without a mark
// give 85. A class with no marks at all gives nullopt, which stays distinct from a mean of 0.
std::optional<double> BanMean(const TInst& inst, int banIndex)
{
    const int m = MeanSubjectIndex(inst);
    if (m < 0)
        return std::nullopt;
    double sum = 0;
    int n = 0;
    for (const TStudent* s : inst.Bans()[banIndex]->Students()) {
        const TStudentMSubject& mark = s->MSubjects()[static_cast<std::size_t>(m)];
        if (mark.MarkItem) {
            sum += mark.MarkValue;
            ++n;
        }
    }
    return n ? std::optional<double>(sum / n) : std::nullopt;
}

// Pairs the classes by index, which requires that both tasks have the same classes in the same
// order.
std::vector<TRosterBanFigures> BanFigures(const TInst& before, const TInst& after)
{
    std::vector<TRosterBanFigures> out;
    for (int i = 0; i < before.Bans().Count(); ++i) {
        TRosterBanFigures f;
        f.Name = before.Bans()[i]->Name();
        f.NOSBefore = static_cast<int>(before.Bans()[i]->Students().size());
        f.NOSAfter = static_cast<int>(after.Bans()[i]->Students().size());
        f.MeanBefore = BanMean(before, i);
        f.MeanAfter = BanMean(after, i);
        out.push_back(f);
    }
    return out;
}

TRosterOutcome Refused(const QString& error, const QStringList& findings = {})
{
    TRosterOutcome o;
    o.Error = error;
    o.Findings = findings;
    return o;
}

double Evaluation(const TInst& inst)
{
    return inst.EVBook().Evaluation();
}

// The wish item updates its rate only when a move changes the count of unmet wishes, so placing a
// student in his wished class leaves the rate over the old number of students; set afresh from its
// counts, it reads as a task read from its file does.
void RefreshWishRate(TInst& inst)
{
    // WishMeet() may give null, and then there is no rate to refresh. Otherwise the book's total
    // is worked out again after the item, since the searches read only that total.
    if (TEVItem* wish = inst.EVBook().WishMeet()) {
        wish->SetFigures(wish->Figures());
        inst.EVBook().CalcEvaluation();
    }
}

// The classes a new free student may join: those after which the sizes still differ by at most
// one; when none is (the sizes already differ by more), the smallest ones.
std::vector<TBan*> AllowedBans(TInst& inst)
{
    // With sizes 40, 40 and 41 the first two classes are allowed, as the third would reach 42
    // against 40. With 40 and 42 only the first is, giving 41 and 42.
    const TBans& bans = inst.Bans();
    std::vector<int> sizes;
    for (int i = 0; i < bans.Count(); ++i)
        sizes.push_back(static_cast<int>(bans[i]->Students().size()));
    std::vector<TBan*> allowed;
    for (int i = 0; i < bans.Count(); ++i) {
        std::vector<int> after = sizes;
        ++after[static_cast<std::size_t>(i)];
        const auto [lo, hi] = std::minmax_element(after.begin(), after.end());
        if (*hi - *lo <= 1)
            allowed.push_back(bans[i]);
    }
    // With sizes 40 and 43 no class brings the difference down to one, so the newcomer goes to the
    // class of 40. This fallback also means that the list is not empty as long as the task has a
    // class, which PlaceBest relies on.
    if (allowed.empty()) {
        const int smallest = *std::min_element(sizes.begin(), sizes.end());
        for (int i = 0; i < bans.Count(); ++i)
            if (sizes[static_cast<std::size_t>(i)] == smallest)
                allowed.push_back(bans[i]);
    }
    return allowed;
}

// Places an unplaced student in the class of the best evaluation among the allowed ones; the first
// of equal ones (class order).
TBan* PlaceBest(TInst& inst, TStudent* s)
{
    // A forced student goes to his preset class whatever its size; nothing is compared for him.
    if (s->BWK() == bwkForced && s->WantBan()) {
        s->SettleTo(s->WantBan(), true);
        RefreshWishRate(inst);
        return s->WantBan();
    }
    // Worked out before the student is placed, so the sizes do not include him yet.
    const std::vector<TBan*> allowed = AllowedBans(inst);
    // He has to be placed once before MoveTo can shift him, so the first allowed class serves as
    // the start and as the value to beat. The wish rate is refreshed before that value is read, or
    // it would rest on the old number of students.
    s->SettleTo(allowed.front(), true);
    RefreshWishRate(inst);
    TBan* best = allowed.front();
    double bestValue = Evaluation(inst);
    // The trials are not undone one by one: he goes on from class to class, and each evaluation is
    // read while he stands in exactly one.
    for (std::size_t i = 1; i < allowed.size(); ++i) {
        s->MoveTo(allowed[i]);
        if (Evaluation(inst) > bestValue) {
            bestValue = Evaluation(inst);
            best = allowed[i];
        }
    }
    // After the loop he stands in the class tried last, which need not be the best.
    if (s->SettledBan() != best)
        s->MoveTo(best);
    RefreshWishRate(inst);
    return best;
}

// Only placed students without any preset qualify; wished and forced students are left where they
// are.
bool Exchangeable(const TStudent* s)
{
    return s->BWK() == bwkUnmeaning && s->SettledBan();
}

// The best exchange of one of the movers with a free student of another class, made when it raises
// the evaluation; false when none does.
bool BestExchange(TInst& inst, const std::vector<TStudent*>& movers, TRosterChange* change,
                  bool anyMover = false)
{
    // Tries each mover against each free student of another class. anyMover lifts the condition on
    // the mover only, so a forced student can be moved on request while his partner must still be
    // free of presets.
    double best = Evaluation(inst);
    const double before = best;
    TStudent* bestA = nullptr;
    TStudent* bestB = nullptr;
    for (TStudent* a : movers) {
        if (!a->SettledBan() || (!anyMover && !Exchangeable(a)))
            continue;
        for (TStudent* b : inst.Students()) {
            if (b == a || !Exchangeable(b) || b->SettledBan() == a->SettledBan())
                continue;
            a->ExchangeWithAnother(b);
            // The comparison is strict, so an exchange that merely equals the present evaluation
            // is not made, and among equal ones the first found wins.
            if (Evaluation(inst) > best) {
                best = Evaluation(inst);
                bestA = a;
                bestB = b;
            }
            // A second exchange of the same two brings both back to their classes, so the next
            // trial starts from the same placement.
            a->ExchangeWithAnother(b);
        }
    }
    if (!bestA)
        return false;
    change->Kind = TRosterChange::TKind::Exchange;
    change->SN1 = bestA->SN1();
    change->Name = bestA->Xingming();
    // The class names are read before the exchange is made, because afterwards both students stand
    // in each other's class.
    change->FromBan = bestA->SettledBan()->Name();
    change->ToBan = bestB->SettledBan()->Name();
    change->PartnerSN1 = bestB->SN1();
    change->PartnerName = bestB->Xingming();
    change->EvaluationBefore = before;
    bestA->ExchangeWithAnother(bestB);
    change->EvaluationAfter = Evaluation(inst);
    return true;
}

// When the sizes differ by more than one: the move of a free student from a largest class to a
// smallest one with the best evaluation, made; false when the sizes are within one or nobody can move.
bool BestSizeMove(TInst& inst, TRosterChange* change)
{
    const TBans& bans = inst.Bans();
    // The extremes are taken once. They hold through the loops because every trial is undone
    // before the next size is compared.
    const int hi = bans.MaxNOSOfBan();
    const int lo = bans.MinNOSOfBan();
    if (hi - lo <= 1)
        return false;
    const double before = Evaluation(inst);
    // Starts below any evaluation, so the best move is made even when it lowers the evaluation:
    // here even sizes come before balance.
    double best = -std::numeric_limits<double>::infinity();
    TStudent* who = nullptr;
    TBan* where = nullptr;
    for (int i = 0; i < bans.Count(); ++i) {
        if (static_cast<int>(bans[i]->Students().size()) != hi)
            continue;
        // A copy, because MoveTo changes the class's own list while this loop runs.
        const TStudentList members = bans[i]->Students();
        for (TStudent* s : members) {
            if (!Exchangeable(s))
                continue;
            for (int j = 0; j < bans.Count(); ++j) {
                // A target of the smallest size cannot be the student's own class, as hi and lo
                // differ by at least two. With sizes 42, 40 and 41 only moves from the first to
                // the second are tried, ending at 41, 41 and 41.
                if (static_cast<int>(bans[j]->Students().size()) != lo)
                    continue;
                s->MoveTo(bans[j]);
                if (Evaluation(inst) > best) {
                    best = Evaluation(inst);
                    who = s;
                    where = bans[j];
                }
                s->MoveTo(bans[i]);
            }
        }
    }
    // Happens when the largest classes hold no student free of presets; the sizes then stay
    // uneven.
    if (!who)
        return false;
    change->Kind = TRosterChange::TKind::Move;
    change->SN1 = who->SN1();
    change->Name = who->Xingming();
    change->FromBan = who->SettledBan()->Name();
    change->ToBan = where->Name();
    change->EvaluationBefore = before;
    who->MoveTo(where);
    change->EvaluationAfter = Evaluation(inst);
    return true;
}

// Local search over the newcomers alone (see AddStudents); at most as many steps as there are of them
// squared, each the best improving exchange or move.
void ImproveAmong(TInst& inst, const std::vector<TStudent*>& newcomers)
{
    // Forced newcomers stay in their preset class. Those with a wish take part, unlike in
    // BestExchange, and the wish item weighs in through the evaluation.
    std::vector<TStudent*> free;
    for (TStudent* s : newcomers)
        if (s->BWK() != bwkForced)
            free.push_back(s);
    // Three free newcomers allow nine steps. As each step must raise the evaluation, the search
    // usually ends earlier at the return below; the limit bounds its time.
    const int limit = static_cast<int>(free.size() * free.size());
    for (int step = 0; step < limit; ++step) {
        double best = Evaluation(inst);
        TStudent* a = nullptr;
        TStudent* b = nullptr;
        TBan* to = nullptr;
        for (std::size_t i = 0; i < free.size(); ++i) {
            // Starting after i tries each pair once, since an exchange is the same from either
            // side.
            for (std::size_t j = i + 1; j < free.size(); ++j) {
                if (free[i]->SettledBan() == free[j]->SettledBan())
                    continue;
                free[i]->ExchangeWithAnother(free[j]);
                if (Evaluation(inst) > best) {
                    best = Evaluation(inst);
                    a = free[i];
                    b = free[j];
                    // Exactly one of b and to is set for the best step found, and that tells the
                    // code after the loops whether to exchange or to move.
                    to = nullptr;
                }
                free[i]->ExchangeWithAnother(free[j]);
            }
            TBan* own = free[i]->SettledBan();
            // Taken while he stands in his own class, so the size includes him.
            const auto ownSize = static_cast<int>(own->Students().size());
            for (int k = 0; k < inst.Bans().Count(); ++k) {
                TBan* other = inst.Bans()[k];
                // Only a class smaller by exactly one qualifies: from 41 to 40 the two sizes
                // merely change places, so the spread of the sizes over all classes stays as it
                // was.
                if (other == own || static_cast<int>(other->Students().size()) + 1 != ownSize)
                    continue;
                free[i]->MoveTo(other);
                if (Evaluation(inst) > best) {
                    best = Evaluation(inst);
                    a = free[i];
                    b = nullptr;
                    to = other;
                }
                free[i]->MoveTo(own);
            }
        }
        // No trial raised the evaluation, so further steps would find the same.
        if (!a)
            return;
        if (b)
            a->ExchangeWithAnother(b);
        else
            a->MoveTo(to);
    }
}

// Fills in the groups before building, which is why the roster is not const. A null result means
// failure, with the reason in error.
std::unique_ptr<TInst> Rebuild(const TInst& inst, TRoster& roster, QString* error)
{
    SetGroups(inst, roster);
    return RebuildTaskWithRoster(inst, roster.R, error);
}

TRosterOutcome Finish(const TInst& before, std::unique_ptr<TInst> after, std::vector<TRosterChange> changes)
{
    TRosterOutcome o;
    o.EvaluationBefore = Evaluation(before);
    o.EvaluationAfter = Evaluation(*after);
    o.Bans = BanFigures(before, *after);
    o.Changes = std::move(changes);
    // Moved last, because the figures above still read the new task through after.
    o.Inst = std::move(after);
    return o;
}

QString NotDivided(const TInst& inst)
{
    return QStringLiteral("任务“%1”尚未分班，不能增减或修改学生").arg(inst.TaskBrief());
}

} // namespace

// Names the subject behind the class means in TRosterOutcome; empty when the task has no mark
// subject.
QString RosterMeanSubjectName(const TInst& inst)
{
    const int m = MeanSubjectIndex(inst);
    return m < 0 ? QString() : inst.MSubjects()[m]->Name();
}

// The row has one blank cell for each mark subject, division subject and note, computed subjects
// included, so a column's Index can be used on it without a size check.
TStudentRow EmptyRowOf(const TInst& inst)
{
    TStudentRow r;
    for (int i = 0; i < inst.MSubjects().Count(); ++i)
        r.Marks << QString();
    for (int i = 0; i < inst.DSubjects().Count(); ++i)
        r.Divisions << QString();
    for (int i = 0; i < inst.Notes().Count(); ++i)
        r.Notes << QString();
    return r;
}

// Throws EZebError for an unknown number, unlike the operations below, which return a refusal.
TStudentRow RowOfStudent(const TInst& inst, int sn1)
{
    TStudent* s = nullptr;
    if (!inst.Students().FindBySN1(sn1, s))
        throw EZebError(QStringLiteral("RowOfStudent(%1)").arg(sn1));
    return RowOf(*s, inst, inst);
}

// Cuts a sheet down to the columns a newcomer may bring and passes it to CheckSheet. The first row
// must hold the titles; rows are appended only on success.
bool ReadNewStudents(const TInst& inst, const sheetio::Sheet& sheet, const TFNMRuleBook& rules,
                     const T字音Manager& readings, std::vector<TStudentRow>* rows, QString* error,
                     QStringList* findings)
{
    if (sheet.Rows.isEmpty()) {
        *error = QStringLiteral("名单是空的");
        return false;
    }
    // Only the task's own columns; 序号 and 录取班级 are the program's to give.
    sheetio::Sheet kept;
    kept.Name = sheet.Name;
    const QStringList titles = sheet.Rows.first();
    std::vector<int> columns;
    for (int c = 0; c < titles.size(); ++c) {
        const QString title = titles[c].trimmed();
        if (title.isEmpty())
            continue;
        const std::optional<TColumn> col = ColumnByTitle(inst, title);
        // An unknown column stops the reading, so no entry of the list is lost unnoticed. A column
        // with a blank title is skipped even if it has cells.
        if (!col) {
            *error = QStringLiteral("名单中的列“%1”不是本任务的列，请删去该列或改为本任务的列名后再添加")
                         .arg(title);
            return false;
        }
        // Computed marks are dropped along with these two, as the task works them out itself.
        if (col->Kind == sfkSN1 || col->Kind == sfkSettledBan || col->Kind == sfkMSubjectXK)
            continue;
        columns.push_back(c);
    }
    // The title row goes through the same loop, which keeps titles above their cells. value(c)
    // fills a row that is too short with blanks.
    for (const QStringList& row : sheet.Rows) {
        QStringList cells;
        for (int c : columns)
            cells << row.value(c);
        kept.Rows << cells;
    }
    return CheckSheet(inst, kept, rules, readings, rows, error, findings);
}

// Works in stages: check the rows, number them, place each newcomer, improve among the newcomers,
// replay the placing for the report, and only then make up to maxMoves exchanges with students
// already there. Until that last stage no present student changes class.
TRosterOutcome AddStudents(const TInst& inst, const std::vector<TStudentRow>& rows, int maxMoves,
                           const T字音Manager& readings, const TFNMRuleBook& rules)
{
    if (!inst.Executed())
        return Refused(NotDivided(inst));
    if (rows.empty())
        return Refused(QStringLiteral("没有要添加的学生"));
    // The sum is taken in long long, so a huge list cannot overflow it before the comparison.
    if (inst.Students().GetNOS() + static_cast<long long>(rows.size()) > kMaxNOSOfInst)
        return Refused(QStringLiteral("添加后学生超过%1人，无法添加").arg(kMaxNOSOfInst));
    std::vector<TStudentRow> checked;
    QString error;
    QStringList findings;
    // All rows are checked together before any is added; one bad row refuses the whole request.
    if (!CheckRows(inst, rows, rules, readings, &checked, &error, &findings))
        return Refused(error, findings);
    TRoster roster = RosterOf(inst);
    // Numbers go on from the last student in the list, which relies on the list ending with the
    // highest number. Gaps left by removed students are not filled.
    int next = inst.Students().empty() ? 1 : inst.Students().back()->SN1() + 1;
    for (const TStudentRow& r : checked) {
        roster.R.Rows.Rows.append(r);
        roster.R.SN1s.push_back(next++);
        roster.R.Bans.push_back(-1);
        roster.OldSN1.push_back(0);
    }
    std::unique_ptr<TInst> t = Rebuild(inst, roster, &error);
    if (!t)
        return Refused(error);
    std::vector<TRosterChange> changes;
    std::vector<TStudent*> added;
    // Carries the evaluation from step to step, so each line of the report starts at the value
    // where the line before it ended.
    double before = Evaluation(inst);
    // Forced students first, then the others from the one whose total lies furthest from the grade's
    // mean: the last to come find fewer classes open, and a middling student harms the balance least
    // wherever he goes.
    std::vector<TStudent*> order(t->Students().begin() + inst.Students().GetNOS(), t->Students().end());
    // The mean is taken over the whole new task, newcomers included, and only over students with a
    // mark.
    const int total = MeanSubjectIndex(*t);
    double sum = 0;
    int n = 0;
    if (total >= 0)
        for (const TStudent* s : t->Students())
            if (s->MSubjects()[static_cast<std::size_t>(total)].MarkItem) {
                sum += s->MSubjects()[static_cast<std::size_t>(total)].MarkValue;
                ++n;
            }
    const double mean = n ? sum / n : 0;
    // A student without a mark gets distance 0 and so comes at the end of the free ones.
    auto distance = [&](const TStudent* s) {
        if (total < 0 || !s->MSubjects()[static_cast<std::size_t>(total)].MarkItem)
            return 0.0;
        return std::abs(s->MSubjects()[static_cast<std::size_t>(total)].MarkValue - mean);
    };
    // With a mean of 300, free newcomers at 310, 250 and without a mark are placed in the order
    // 250, 310, no mark. The stable sort keeps the order of the list among equals.
    std::stable_sort(order.begin(), order.end(), [&](const TStudent* a, const TStudent* b) {
        const bool fa = a->BWK() == bwkForced, fb = b->BWK() == bwkForced;
        if (fa != fb)
            return fa;
        return distance(a) > distance(b);
    });
    for (TStudent* s : order) {
        PlaceBest(*t, s);
        added.push_back(s);
    }
    if (added.size() > 1) {
        // The newcomers among themselves: an exchange of two of them, or a move of one to a class
        // that keeps the sizes within one, while it raises the evaluation. Nobody else moves.
        ImproveAmong(*t, added);
    }
    {
        // Placed again in their final classes, one by one in the order they were placed, so that
        // each line's evaluations are the ones of its step; that task is the result.
        TRoster replay = roster;
        QString replayError;
        std::unique_ptr<TInst> r = Rebuild(inst, replay, &replayError);
        for (TStudent* s : order) {
            // Both tasks are built from the same roster, so an index means the same student in
            // each.
            TStudent* now = t->Students()[static_cast<std::size_t>(s->Index())];
            TRosterChange c;
            c.Kind = TRosterChange::TKind::Add;
            c.SN1 = now->SN1();
            c.Name = now->Xingming();
            c.ToBan = now->SettledBan()->Name();
            c.EvaluationBefore = before;
            if (r) {
                r->Students()[static_cast<std::size_t>(s->Index())]->SettleTo(
                    r->Bans()[now->SettledBan()->Index()], true);
                RefreshWishRate(*r);
                before = Evaluation(*r);
            }
            c.EvaluationAfter = before;
            changes.push_back(c);
        }
        if (r) {
            // Their places in the list, taken before the task they belong to is replaced.
            std::vector<int> places;
            places.reserve(added.size());
            for (const TStudent* s : added)
                places.push_back(s->Index());
            // This destroys the task that added and order point into. added is set to the same
            // students of the new task right after; order must not be used from here on.
            t = std::move(r);
            for (std::size_t i = 0; i < added.size(); ++i)
                added[i] = t->Students()[static_cast<std::size_t>(places[i])];
        }
    }
    // Each round makes the best exchange between a newcomer without a preset and a free student of
    // another class. It ends early once none raises the evaluation, and maxMoves of 0 leaves all
    // others in place.
    for (int m = 0; m < maxMoves; ++m) {
        TRosterChange c;
        if (!BestExchange(*t, added, &c))
            break;
        changes.push_back(c);
    }
    return Finish(inst, std::move(t), std::move(changes));
}

// Removes the students one after the other, each from the task the previous removal left, so that
// each line shows its own effect. With rebalance, each removal may be followed by one move that
// evens out the sizes.
TRosterOutcome RemoveStudents(const TInst& inst, const std::vector<int>& sn1s, bool rebalance)
{
    if (!inst.Executed())
        return Refused(NotDivided(inst));
    if (sn1s.empty())
        return Refused(QStringLiteral("没有要转出的学生"));
    // All numbers are checked before the first removal. The loop below depends on it: it looks
    // each number up again without testing the result, and a number given twice would not be found
    // the second time.
    for (std::size_t i = 0; i < sn1s.size(); ++i) {
        TStudent* s = nullptr;
        if (!inst.Students().FindBySN1(sn1s[i], s))
            return Refused(QStringLiteral("没有序号为“%1”的学生").arg(sn1s[i]));
        if (std::find(sn1s.begin(), sn1s.begin() + static_cast<std::ptrdiff_t>(i), sn1s[i]) !=
            sn1s.begin() + static_cast<std::ptrdiff_t>(i))
            return Refused(QStringLiteral("序号“%1”重复").arg(sn1s[i]));
    }
    // At least one student per class must remain: with 3 classes and 5 students, removing 3 is
    // refused.
    if (inst.Students().GetNOS() - static_cast<int>(sn1s.size()) < inst.Bans().Count())
        return Refused(QStringLiteral("转出后学生少于班级数，不能转出"));
    std::vector<TRosterChange> changes;
    std::unique_ptr<TInst> current;
    const TInst* from = &inst;
    for (int sn1 : sn1s) {
        TStudent* s = nullptr;
        // Looked up afresh in the current task, because positions shift with every removal while
        // the numbers stay.
        from->Students().FindBySN1(sn1, s);
        TRosterChange c;
        c.Kind = TRosterChange::TKind::Remove;
        c.SN1 = sn1;
        c.Name = s->Xingming();
        c.FromBan = s->SettledBan() ? s->SettledBan()->Name() : QString();
        c.EvaluationBefore = Evaluation(*from);
        TRoster roster = RosterOf(*from);
        // The student's index is his row, so the same position is erased from all four parallel
        // lists.
        const auto k = static_cast<std::size_t>(s->Index());
        roster.R.Rows.Rows.removeAt(static_cast<qsizetype>(k));
        roster.R.SN1s.erase(roster.R.SN1s.begin() + static_cast<std::ptrdiff_t>(k));
        roster.R.Bans.erase(roster.R.Bans.begin() + static_cast<std::ptrdiff_t>(k));
        roster.OldSN1.erase(roster.OldSN1.begin() + static_cast<std::ptrdiff_t>(k));
        QString error;
        std::unique_ptr<TInst> t = Rebuild(*from, roster, &error);
        if (!t)
            return Refused(error);
        c.EvaluationAfter = Evaluation(*t);
        changes.push_back(c);
        TRosterChange move;
        if (rebalance && BestSizeMove(*t, &move))
            changes.push_back(move);
        // Replacing current destroys the task of the previous round, into which from and s point,
        // so from is set again at once and s is not used after this.
        current = std::move(t);
        from = current.get();
    }
    TRosterOutcome o = Finish(inst, std::move(current), std::move(changes));
    // The moves are only listed in Proposed; the returned task keeps its uneven sizes. If the copy
    // cannot be built, the removal still stands and nothing is proposed.
    if (!rebalance) {
        // What rebalancing would do, tried on a copy.
        TRoster roster = RosterOf(*o.Inst);
        QString error;
        if (std::unique_ptr<TInst> trial = Rebuild(*o.Inst, roster, &error)) {
            TRosterChange move;
            // Each move takes one student from a largest to a smallest class at least two apart,
            // so the loop comes to an end: 43 and 40 become 42 and 41, then it stops.
            while (BestSizeMove(*trial, &move))
                o.Proposed.push_back(move);
        }
    }
    return o;
}

// Changes cells of one student's row, rebuilds the task with him in his present class and, on
// request, makes the best exchange for him. values may be empty only if an exchange is asked for.
TRosterOutcome EditStudent(const TInst& inst, int sn1, const QList<QPair<QString, QString>>& values,
                           const T字音Manager& readings, const TFNMRuleBook& rules, bool bestExchange)
{
    if (!inst.Executed())
        return Refused(NotDivided(inst));
    TStudent* s = nullptr;
    if (!inst.Students().FindBySN1(sn1, s))
        return Refused(QStringLiteral("没有序号为“%1”的学生").arg(sn1));
    if (values.isEmpty() && !bestExchange)
        return Refused(QStringLiteral("没有要修改的列"));
    TStudentRow row = RowOf(*s, inst, inst);
    // Kept to tell after the check whether the name has changed.
    const TStudentRow old = row;
    QStringList detail;
    for (const auto& [title, value] : values) {
        const std::optional<TColumn> col = ColumnByTitle(inst, title);
        if (!col)
            return Refused(QStringLiteral("本任务没有“%1”列").arg(title));
        QString* cell = nullptr;
        // cell points into row, so the assignment below writes straight into the copy that is
        // checked afterwards. The default case takes in the number, the reading and the present
        // class.
        switch (col->Kind) {
        case sfkXingming:
            cell = &row.Xingming;
            break;
        case sfkBWK:
            cell = &row.BWK;
            break;
        case sfkWantBan:
            cell = &row.WantBan;
            break;
        case sfkMSubjectDK:
            cell = &row.Marks[col->Index];
            break;
        case sfkDSubject:
            cell = &row.Divisions[col->Index];
            break;
        case sfkNote:
            cell = &row.Notes[col->Index];
            break;
        case sfkMSubjectXK:
            return Refused(QStringLiteral("“%1”由其他科目算出，不能直接修改").arg(title));
        default:
            return Refused(QStringLiteral("“%1”列不能修改（调整班级请用调班）").arg(title));
        }
        // Saved before the cell is overwritten, for the report: a mark changed from 88 to 92 reads
        // "88→92", and a blank side shows as 空.
        const QString before = *cell;
        *cell = value.trimmed();
        detail << QStringLiteral("%1 %2→%3")
                      .arg(title.trimmed(), before.isEmpty() ? QStringLiteral("空") : before,
                           cell->isEmpty() ? QStringLiteral("空") : *cell);
    }
    std::vector<TStudentRow> checked;
    QString error;
    QStringList findings;
    // The whole row is checked, not just the new cells, since one value can clash with another,
    // such as a preset with the preset class.
    if (!CheckRows(inst, {row}, rules, readings, &checked, &error, &findings))
        return Refused(error, findings);
    TStudentRow fixed = checked.front();
    // A reading chosen for the name stays while the name does.
    if (fixed.Xingming == old.Xingming)
        fixed.XingmingYin = old.XingmingYin;
    TRoster roster = RosterOf(inst);
    // Only his row is replaced; his number and class in the roster stay, which is why ToBan equals
    // FromBan in the report line.
    roster.R.Rows.Rows[s->Index()] = fixed;
    std::unique_ptr<TInst> t = Rebuild(inst, roster, &error);
    if (!t)
        return Refused(error);
    TRosterChange c;
    c.Kind = TRosterChange::TKind::Edit;
    c.SN1 = sn1;
    c.Name = fixed.Xingming;
    c.FromBan = s->SettledBan() ? s->SettledBan()->Name() : QString();
    c.ToBan = c.FromBan;
    c.Detail = detail.join(QStringLiteral("；"));
    c.EvaluationBefore = Evaluation(inst);
    c.EvaluationAfter = Evaluation(*t);
    std::vector<TRosterChange> changes;
    if (!values.isEmpty())
        changes.push_back(c);
    // The 调班 dialog's ranking over every other class, for him alone; a forced student may be moved
    // by hand, his partner must be free of presets.
    TRosterChange exchange;
    // He is fetched from the rebuilt task by index, as s still belongs to the old one.
    if (bestExchange &&
        BestExchange(*t, {t->Students()[static_cast<std::size_t>(s->Index())]}, &exchange, true))
        changes.push_back(exchange);
    // Reached only when no cells were given and no exchange helps. After an edit, a fruitless
    // search for an exchange is no failure.
    if (changes.empty())
        return Refused(QStringLiteral("第%1号学生没有能使评价更好的对调").arg(sn1));
    return Finish(inst, std::move(t), std::move(changes));
}
