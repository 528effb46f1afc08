#include "core/taskfile/taskfileinternal.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "core/division/rowsource.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace taskfile {

namespace {

TCKBook ReadCK(TDecoder& d, const TCborNode& task)
{
    const QString what = QStringLiteral("检查值");
    const TCborNode& m = d.Map(task, "ck", what);
    TCKBook ck;
    ck.WishMeet.失望率 = d.Positive(m, "wish", what);
    ck.MSubject.Maverage.班均SD = d.Positive(m, "maverage", what);
    ck.MSubject.MextremeHLSides[meH].Mexpara.班积SD增一基数 = d.Positive(m, "high", what);
    ck.MSubject.MextremeHLSides[meL].Mexpara.班积SD增一基数 = d.Positive(m, "low", what);
    ck.DSubject.DivisionItem.班积SD增一基数 = d.Positive(m, "division", what);
    ck.San.班积SD增一基数 = d.Positive(m, "group", what);
    ck.PBStyle = static_cast<TPBStyle>(d.Int(m, "pbStyle", what, pbs分值, pbs名次));
    return ck;
}

TUserPrefs ReadPrefs(TDecoder& d, const TCborNode& task)
{
    const QString what = QStringLiteral("任务设置");
    const TCborNode& m = d.Map(task, "prefs", what);
    constexpr qint64 kIntMax = std::numeric_limits<int>::max();
    TUserPrefs p;
    p.MenuedTracks = d.Text(m, "menuedTracks", what);
    p.PBStyle = static_cast<TPBStyle>(d.Int(m, "pbStyle", what, pbs分值, pbs名次));
    p.AutoGenHMexparas = d.Bool(m, "autoGenHigh", what);
    p.AutoGenLMexparas = d.Bool(m, "autoGenLow", what);
    p.XingmingYinEnabled = d.Bool(m, "sameSound", what);
    p.自动分班时机 = static_cast<int>(d.Int(m, "autoDivideWhen", what, -kIntMax, kIntMax));
    p.DivisionThreshold = d.Num(m, "divisionThreshold", what);
    p.AutoZK = d.Bool(m, "autoTotal", what);
    p.预设班级可见 = d.Bool(m, "presetVisible", what);
    p.OTCK = static_cast<int>(d.Int(m, "otck", what, 1, kIntMax));
    p.ZeroNeglect = d.Bool(m, "zeroNeglect", what);
    p.ExecuteBest = d.Bool(m, "executeBest", what);
    p.ExecuteFastTripCountUpperLimit = static_cast<int>(d.Int(m, "tripLimit", what, -kIntMax, kIntMax));
    p.XingmingWarning = d.Bool(m, "nameWarning", what);
    p.LowMarkWarning = d.Bool(m, "lowMarkWarning", what);
    p.LowMarkCordon = d.Num(m, "lowMarkCordon", what);
    p.HighMarkWarning = d.Bool(m, "highMarkWarning", what);
    p.HighMarkCordon = d.Num(m, "highMarkCordon", what);
    p.PolishEnabled = d.Bool(m, "polish", what);
    p.PolishBudget = d.Int(m, "polishBudget", what, 0, std::numeric_limits<qint64>::max());
    p.WelcomePage = d.Text(m, "welcomePage", what);
    p.HelpPage = d.Text(m, "helpPage", what);
    return p;
}

void ReadPC0E(TDecoder& d, const TCborNode& task, TInst& inst)
{
    const QString what = QStringLiteral("指标强度");
    const TCborNode& m = d.Map(task, "pc0e", what);
    TPC0EBook& pc = inst.PC0EBook();
    pc.WishMeet = d.Positive(m, "wish", what);
    pc.Maverage = d.Positive(m, "maverage", what);
    pc.MextremeHLSides[meH] = d.Positive(m, "high", what);
    pc.MextremeHLSides[meL] = d.Positive(m, "low", what);
    pc.DivisionItem = d.Positive(m, "division", what);
    pc.San = d.Positive(m, "group", what);
}

TMPInterval ReadInterval(TDecoder& d, const TCborNode& v, const QString& what)
{
    TMPInterval i;
    const auto& x = d.Items(v, 12, what);
    if (!d.Ok())
        return i;
    constexpr qint64 kOrderMax = std::numeric_limits<int>::max();
    i.LeftLimited = d.BoolOf(x[0], what);
    i.LeftMark = d.NumOf(x[1], what);
    i.LeftMarkDecided = d.BoolOf(x[2], what);
    i.LeftOrder = static_cast<int>(d.IntOf(x[3], what, -kOrderMax, kOrderMax));
    i.LeftOrderDecided = d.BoolOf(x[4], what);
    i.LeftIncluded = d.BoolOf(x[5], what);
    i.RightLimited = d.BoolOf(x[6], what);
    i.RightMark = d.NumOf(x[7], what);
    i.RightMarkDecided = d.BoolOf(x[8], what);
    i.RightOrder = static_cast<int>(d.IntOf(x[9], what, -kOrderMax, kOrderMax));
    i.RightOrderDecided = d.BoolOf(x[10], what);
    i.RightIncluded = d.BoolOf(x[11], what);
    return i;
}

TCborNode EmptyArray()
{
    TCborNode n;
    n.Kind = TCborNode::Array;
    return n;
}

bool Near(double a, double b)
{
    return std::fabs(a - b) <= 1e-6 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// The task as it is built section by section, with what later sections look up in earlier ones.
// Each Read… gives false when the reading stops (d.Error says why).
struct TBuild
{
    TBuild(TDecoder& d, const TCborNode& task, const TRosterRebuild* roster, TInst& inst)
        : d(d), task(task), roster(roster), inst(inst)
    {
    }

    TDecoder& d;
    const TCborNode& task;
    const TRosterRebuild* roster;
    TInst& inst;

    QStringList ClassNames;
    int ClassCount = 0;
    int SubjectCount = 0;
    int DCount = 0;
    int NoteCount = 0;
    int NOS = 0;
    std::vector<const TCborNode*> SegmentNodes; // per mark subject, read once the students are
    std::vector<TEVItem*> Order;                // the book's items in the saved order
    std::vector<TEVFigures> Figures;            // and their saved figures
    std::vector<char> Placed;                   // per student
};

void ReadHead(TBuild& b)
{
    TDecoder& d = b.d;
    b.inst.SetID(d.Text(b.task, "id", QStringLiteral("任务编号")));
    b.inst.SetTaskBrief(d.Text(b.task, "brief", QStringLiteral("任务简述")));
    b.inst.SetInputDigest(d.Text(b.task, "inputDigest", QStringLiteral("名单摘要")));
    ReadPC0E(d, b.task, b.inst);
    const QString styles = QStringLiteral("均衡方式");
    b.inst.SetPBStyle(static_cast<TPBStyle>(d.Int(b.task, "pbStyle", styles, pbs分值, pbs名次)));
    b.inst.SetPVStyleZK(static_cast<TPVStyle>(d.Int(b.task, "pvStyleTotal", styles, pvs计数, pvs拟值)));
    b.inst.SetXingmingYinEnabled(d.Bool(b.task, "sameSound", styles));
}

bool ReadClasses(TBuild& b)
{
    const QString classesWhat = QStringLiteral("班级");
    for (const TCborNode& n : b.d.Arr(b.task, "classes", classesWhat, kMaxClasses).Items)
        b.ClassNames << b.d.TextOf(n, classesWhat);
    if (!b.d.Ok())
        return false;
    b.inst.SetBans(b.ClassNames);
    b.ClassCount = static_cast<int>(b.ClassNames.size());
    return true;
}

// A composite subject's terms, which name subjects before it.
bool ReadTerms(TBuild& b, const TCborNode& m, const QString& what, TXKCalcTerms& terms)
{
    TDecoder& d = b.d;
    const TCborNode& termNodes = d.Arr(m, "terms", what, kMaxSubjects);
    const int own = b.inst.MSubjects().Count();
    for (const TCborNode& t : termNodes.Items) {
        const auto& pair = d.Items(t, 2, what);
        if (!d.Ok())
            return false;
        const auto gene = static_cast<int>(d.IntOf(pair[0], what, 0, own - 1));
        const double coefficient = d.NumOf(pair[1], what);
        if (!d.Ok())
            return false;
        TMSubject* geneSubject = b.inst.MSubjects()[gene];
        int dummy = 0;
        if (TMSubject::FindGeneInXKMSubjectCalcTerms(terms, geneSubject, dummy)) {
            d.Fail(what);
            return false;
        }
        terms.push_back({geneSubject, coefficient});
    }
    return true;
}

bool ReadMSubjects(TBuild& b)
{
    TDecoder& d = b.d;
    const QString subjectsWhat = QStringLiteral("分值科目");
    const TCborNode& subjects = d.Arr(b.task, "markSubjects", subjectsWhat, kMaxSubjects);
    for (const TCborNode& m : subjects.Items) {
        const QString name = d.Text(m, "name", subjectsWhat);
        TXKCalcTerms terms;
        if (!ReadTerms(b, m, subjectsWhat, terms))
            return false;
        b.SegmentNodes.push_back(&d.Arr(m, "segments", subjectsWhat, 2));
        if (!d.Ok())
            return false;
        b.inst.MSubjects().NewItem(name, terms);
    }
    b.SubjectCount = b.inst.MSubjects().Count();
    const qint64 total = d.Int(b.task, "totalSubject", subjectsWhat, -1, b.SubjectCount - 1);
    if (!d.Ok())
        return false;
    b.inst.SetNeoZKMSubject(total >= 0 ? b.inst.MSubjects()[static_cast<int>(total)] : nullptr);
    return true;
}

bool ReadDSubjectsAndNotes(TBuild& b)
{
    TDecoder& d = b.d;
    const QString dWhat = QStringLiteral("分类科目");
    for (const TCborNode& n : d.Arr(b.task, "divisionSubjects", dWhat, kMaxSubjects).Items)
        b.inst.DSubjects().NewItem(d.TextOf(n, dWhat));
    const QString notesWhat = QStringLiteral("备注列");
    for (const TCborNode& n : d.Arr(b.task, "notes", notesWhat, kMaxSubjects).Items)
        b.inst.Notes().NewItem(d.TextOf(n, notesWhat));
    if (!d.Ok())
        return false;
    b.DCount = b.inst.DSubjects().Count();
    b.NoteCount = b.inst.Notes().Count();
    return true;
}

bool ReadFields(TBuild& b)
{
    TDecoder& d = b.d;
    TInst& inst = b.inst;
    const QString fieldsWhat = QStringLiteral("学生列");
    for (const TCborNode& f : d.Arr(b.task, "fields", fieldsWhat, 4 * kMaxSubjects + 16).Items) {
        const auto& pair = d.Items(f, 2, fieldsWhat);
        if (!d.Ok())
            return false;
        const auto kind = static_cast<TStudentFieldKind>(d.IntOf(pair[0], fieldsWhat, sfkSN1, sfkNote));
        const qint64 link = d.IntOf(pair[1], fieldsWhat, -1, kMaxSubjects);
        if (!d.Ok())
            return false;
        TStudentFieldLink linked;
        bool fits = link == -1;
        if (kind == sfkMSubjectDK || kind == sfkMSubjectXK) {
            fits = link >= 0 && link < b.SubjectCount;
            if (fits)
                linked = inst.MSubjects()[static_cast<int>(link)];
        } else if (kind == sfkDSubject) {
            fits = link >= 0 && link < b.DCount;
            if (fits)
                linked = inst.DSubjects()[static_cast<int>(link)];
        } else if (kind == sfkNote) {
            fits = link >= 0 && link < b.NoteCount;
            if (fits)
                linked = inst.Notes()[static_cast<int>(link)];
        }
        if (!fits) {
            d.Fail(fieldsWhat);
            return false;
        }
        inst.AddSField(kind, linked);
    }
    const qint64 totalField =
        d.Int(b.task, "totalField", fieldsWhat, -1, inst.StudentFieldInfos().Count() - 1);
    if (!d.Ok())
        return false;
    inst._总分FieldInfo = totalField >= 0 ? inst.StudentFieldInfos()[static_cast<int>(totalField)] : nullptr;
    return true;
}

// One student's record as the import gives it, with his preset.
bool ReadStudentRow(TBuild& b, const TCborNode& sn, TStudentRow& r, std::pair<TBanWantKind, int>& preset)
{
    TDecoder& d = b.d;
    const QString studentsWhat = QStringLiteral("学生");
    const auto& x = d.Items(sn, 7, studentsWhat);
    if (!d.Ok())
        return false;
    r.Xingming = d.TextOf(x[0], studentsWhat);
    r.XingmingYin = d.TextOf(x[1], studentsWhat);
    const auto bwk = static_cast<TBanWantKind>(d.IntOf(x[2], studentsWhat, bwkForced, bwkUnmeaning));
    const auto want = static_cast<int>(d.IntOf(x[3], studentsWhat, -1, b.ClassCount - 1));
    const auto& marks = d.Items(x[4], b.SubjectCount, studentsWhat);
    const auto& divisions = d.Items(x[5], b.DCount, studentsWhat);
    const auto& noteValues = d.Items(x[6], b.NoteCount, studentsWhat);
    // A forced or wished student always has his preset class (the record check refuses
    // a preset marker without one).
    if (bwk != bwkUnmeaning && want < 0)
        d.Fail(studentsWhat);
    if (!d.Ok())
        return false;
    r.BWK = BWKToString(bwk);
    r.WantBan = want >= 0 ? b.ClassNames[want] : QString();
    for (int i = 0; i < b.SubjectCount; ++i) {
        const TCborNode& m = marks[static_cast<std::size_t>(i)];
        if (m.Kind == TCborNode::Null || b.inst.MSubjects()[i]->MSubjectKind() != mskDK)
            r.Marks << QString();
        else {
            const double mark = d.NumOf(m, studentsWhat);
            // As the import: a mark beyond the bound would poison every sum and average.
            if (std::fabs(mark) > kMaxMarkInFile)
                d.Fail(studentsWhat);
            r.Marks << QString::number(mark, 'g', 17);
        }
    }
    for (const TCborNode& v : divisions) {
        r.Divisions << d.TextOf(v, studentsWhat);
        if (r.Divisions.last().isEmpty())
            d.Fail(studentsWhat);
    }
    for (const TCborNode& v : noteValues)
        r.Notes << d.TextOf(v, studentsWhat);
    if (!d.Ok())
        return false;
    preset = {bwk, want};
    return true;
}

// Students, through the same path an import takes; marks as the shortest text that reads back
// as the very same number.
bool ReadStudents(TBuild& b)
{
    TDecoder& d = b.d;
    TInst& inst = b.inst;
    const QString studentsWhat = QStringLiteral("学生");
    static const TCborNode noStudents = EmptyArray();
    const TCborNode& studentNodes =
        b.roster ? noStudents : d.Arr(b.task, "students", studentsWhat, kMaxNOSOfInst);
    if (!d.Ok())
        return false;
    if (static_cast<qint64>(studentNodes.Items.size()) * (b.SubjectCount + b.DCount + b.NoteCount + 4) >
        kMaxCells) {
        d.Fail(studentsWhat);
        return false;
    }
    TStudentRows rows;
    std::vector<QString> yins;
    std::vector<std::pair<TBanWantKind, int>> presets;
    rows.Rows.reserve(static_cast<qsizetype>(studentNodes.Items.size()));
    for (const TCborNode& sn : studentNodes.Items) {
        TStudentRow r;
        std::pair<TBanWantKind, int> preset;
        if (!ReadStudentRow(b, sn, r, preset))
            return false;
        yins.push_back(r.XingmingYin);
        presets.push_back(preset);
        rows.Rows.append(std::move(r));
    }
    if (b.roster) {
        const TRosterRebuild& roster = *b.roster;
        if (roster.Rows.Rows.size() > kMaxNOSOfInst ||
            static_cast<qsizetype>(roster.SN1s.size()) != roster.Rows.Rows.size() ||
            roster.Bans.size() != roster.SN1s.size()) {
            d.Fail(studentsWhat);
            return false;
        }
        TStudentRows copy = roster.Rows;
        inst.NewStudents(copy);
        for (TStudent* s : inst.Students())
            s->SetXingmingYin(roster.Rows.Rows[s->Index()].XingmingYin);
    } else {
        inst.NewStudents(rows);
        for (TStudent* s : inst.Students()) {
            const auto k = static_cast<std::size_t>(s->Index());
            s->SetXingmingYin(yins[k]);
            s->SetPreset(presets[k].first, presets[k].second >= 0 ? inst.Bans()[presets[k].second] : nullptr);
        }
    }
    b.NOS = inst.Students().GetNOS();
    return true;
}

// Serial numbers that skip: rising, after the division's own.
bool ReadSN1s(TBuild& b)
{
    TDecoder& d = b.d;
    const QString studentsWhat = QStringLiteral("学生");
    std::vector<qint64> sn1s;
    if (b.roster)
        sn1s.assign(b.roster->SN1s.begin(), b.roster->SN1s.end());
    else if (b.task.Find(QLatin1StringView("sn1"))) {
        const auto& list = d.Items(d.Get(b.task, "sn1", TCborNode::Array, studentsWhat), b.NOS, studentsWhat);
        for (const TCborNode& n : list)
            sn1s.push_back(d.IntOf(n, studentsWhat, 1, std::numeric_limits<int>::max()));
        if (!d.Ok())
            return false;
    }
    for (std::size_t i = 0; i < sn1s.size(); ++i) {
        if (sn1s[i] < 1 || sn1s[i] > std::numeric_limits<int>::max() || (i > 0 && sn1s[i] <= sn1s[i - 1])) {
            d.Fail(studentsWhat);
            return false;
        }
        b.inst.Students()[i]->SetSN1(static_cast<int>(sn1s[i]));
    }
    return true;
}

// Segments, side by side in their order.
bool ReadSegments(TBuild& b)
{
    TDecoder& d = b.d;
    const QString segWhat = QStringLiteral("分段");
    for (int i = 0; i < b.SubjectCount; ++i) {
        const auto& sides = d.Items(*b.SegmentNodes[static_cast<std::size_t>(i)], 2, segWhat);
        if (!d.Ok())
            return false;
        for (int side = 0; side < 2; ++side) {
            const auto& list = d.Items(sides[static_cast<std::size_t>(side)], -kMaxSegmentsPerSide, segWhat);
            for (const TCborNode& p : list) {
                const auto& x = d.Items(p, 3, segWhat);
                if (!d.Ok())
                    return false;
                const bool native = d.BoolOf(x[0], segWhat);
                const QString title = d.TextOf(x[1], segWhat);
                const TMPInterval interval = ReadInterval(d, x[2], segWhat);
                if (!d.Ok())
                    return false;
                b.inst.MSubjects()[i]
                    ->MextremeHLSides(side == 0 ? meH : meL)
                    ->Mexparas()
                    .Add(TMexparaInfo(native, title, interval));
            }
        }
    }
    return true;
}

bool RosterGroups(TBuild& b, const QString& groupsWhat)
{
    TInst& inst = b.inst;
    for (const auto& [sameSound, list] : b.roster->Groups) {
        TSanInfo info(sameSound ? TSanOrigin::SameSound : TSanOrigin::Hand);
        for (int k : list) {
            if (k < 0 || k >= b.NOS ||
                std::find(info.begin(), info.end(), inst.Students()[k]) != info.end()) {
                b.d.Fail(groupsWhat);
                return false;
            }
            info.Add(inst.Students()[static_cast<std::size_t>(k)]);
        }
        if (info.empty()) {
            b.d.Fail(groupsWhat);
            return false;
        }
        inst.Sans().Add(info);
    }
    return true;
}

bool ReadGroups(TBuild& b)
{
    TDecoder& d = b.d;
    const QString groupsWhat = QStringLiteral("互斥分散组");
    qint64 members = 0;
    if (b.roster && !RosterGroups(b, groupsWhat))
        return false;
    static const TCborNode noGroups = EmptyArray();
    for (const TCborNode& g : (b.roster ? noGroups : d.Arr(b.task, "groups", groupsWhat, kMaxGroups)).Items) {
        const auto& x = d.Items(g, 2, groupsWhat);
        if (!d.Ok())
            return false;
        const auto origin = d.IntOf(x[0], groupsWhat, 0, 1) == 1 ? TSanOrigin::SameSound : TSanOrigin::Hand;
        const auto& list = d.Items(x[1], -b.NOS, groupsWhat);
        members += static_cast<qint64>(list.size());
        if (!d.Ok() || list.empty() || members > kMaxGroupMembers) {
            d.Fail(groupsWhat);
            return false;
        }
        TSanInfo info(origin);
        std::unordered_set<qint64> seen;
        for (const TCborNode& m : list) {
            const qint64 k = d.IntOf(m, groupsWhat, 0, b.NOS - 1);
            if (!d.Ok() || !seen.insert(k).second) {
                d.Fail(groupsWhat);
                return false;
            }
            info.Add(b.inst.Students()[static_cast<std::size_t>(k)]);
        }
        b.inst.Sans().Add(info);
    }
    return true;
}

// The item of the book an entry names by kind and indexes; null (maybe with d.Error) when none.
TEVItem* FindBookItem(TBuild& b, const std::vector<TCborNode>& x, qint64 kind, const QString& bookWhat)
{
    TDecoder& d = b.d;
    TInst& inst = b.inst;
    TEVBook& book = inst.EVBook();
    TEVItem* item = nullptr;
    if (kind == 0) {
        item = book.WishMeet();
    } else if (kind == 1) {
        const auto i = static_cast<std::size_t>(d.IntOf(x[1], bookWhat, 0, b.SubjectCount - 1));
        if (d.Ok())
            item = book.MSubjects()[i]->Maverage;
    } else if (kind == 2) {
        const auto i = static_cast<int>(d.IntOf(x[1], bookWhat, 0, b.SubjectCount - 1));
        const TMextremeKind side = d.IntOf(x[2], bookWhat, 0, 1) == 0 ? meH : meL;
        if (d.Ok()) {
            const TMexparas& params = inst.MSubjects()[i]->MextremeHLSides(side)->Mexparas();
            const auto p = static_cast<int>(d.IntOf(x[3], bookWhat, 0, params.Count() - 1));
            if (d.Ok())
                item = book.FindMexpara(i, side, params[p]);
        }
    } else if (kind == 3) {
        const auto i = static_cast<int>(d.IntOf(x[1], bookWhat, 0, b.DCount - 1));
        if (d.Ok()) {
            const TDivisionItems& items = inst.DSubjects()[i]->DivisionItems();
            const auto k = static_cast<int>(d.IntOf(x[2], bookWhat, 0, items.Count() - 1));
            // Division values get their entry on first use; only those in use are in the book.
            if (d.Ok() && items[k]->NeedEV())
                item = items[k]->EV();
        }
    } else {
        const auto g = static_cast<int>(d.IntOf(x[1], bookWhat, 0, inst.Sans().Count() - 1));
        if (d.Ok())
            item = book.FindSan(inst.Sans()[g]);
    }
    return item;
}

bool ReadBookEntry(TBuild& b, const TCborNode& e, const QString& bookWhat)
{
    TDecoder& d = b.d;
    const auto& x = d.Items(e, -9, bookWhat);
    if (!d.Ok() || x.size() < 6) {
        d.Fail(bookWhat);
        return false;
    }
    const qint64 kind = d.IntOf(x[0], bookWhat, 0, 4);
    const std::size_t refs = kind == 0 ? 0 : kind == 1 || kind == 4 ? 1 : kind == 3 ? 2 : 3;
    if (!d.Ok() || x.size() != refs + 6) {
        d.Fail(bookWhat);
        return false;
    }
    TEVItem* item = FindBookItem(b, x, kind, bookWhat);
    if (!item) {
        d.Fail(bookWhat);
        return false;
    }
    TEVFigures f;
    f.Settled = static_cast<int>(d.IntOf(x[refs + 1], bookWhat, 0, b.NOS));
    f.Disappointed = static_cast<int>(d.IntOf(x[refs + 2], bookWhat, 0, b.NOS));
    f.Amount = d.NumOf(x[refs + 3], bookWhat);
    // Per-class figures: none for the wish item, one per class for the others.
    for (const TCborNode& c : d.Items(x[refs + 4], -b.ClassCount, bookWhat))
        f.Counts.push_back(static_cast<int>(d.IntOf(c, bookWhat, 0, b.NOS)));
    for (const TCborNode& v : d.Items(x[refs + 5], -b.ClassCount, bookWhat))
        f.Sums.push_back(d.NumOf(v, bookWhat));
    if (!d.Ok())
        return false;
    b.Order.push_back(item);
    b.Figures.push_back(std::move(f));
    return true;
}

// The book: every item named once, in the saved order.
bool ReadBook(TBuild& b)
{
    TDecoder& d = b.d;
    const QString bookWhat = QStringLiteral("评价项");
    static const TCborNode noBook = EmptyArray();
    const TCborNode& bookNodes = b.roster ? noBook : d.Arr(b.task, "book", bookWhat, kMaxCells);
    if (!d.Ok())
        return false;
    for (const TCborNode& e : bookNodes.Items)
        if (!ReadBookEntry(b, e, bookWhat))
            return false;
    if (!b.roster && !b.inst.EVBook().SetItemOrder(b.Order)) {
        d.Fail(bookWhat);
        return false;
    }
    return true;
}

// Settles the students where the roster puts them; anyPlaced says whether any is.
bool PlaceRoster(TBuild& b, const QString& placeWhat, bool& anyPlaced)
{
    for (int k = 0; k < b.NOS; ++k) {
        const int ban = b.roster->Bans[static_cast<std::size_t>(k)];
        if (ban < -1 || ban >= b.ClassCount) {
            b.d.Fail(placeWhat);
            return false;
        }
        if (ban >= 0) {
            b.inst.Students()[static_cast<std::size_t>(k)]->SettleTo(b.inst.Bans()[ban], false);
            b.Placed[static_cast<std::size_t>(k)] = 1;
            anyPlaced = true;
        }
    }
    return true;
}

// The saved running figures, which must agree with the placement.
bool CheckFigures(TBuild& b, const QString& placeWhat)
{
    for (std::size_t i = 0; i < b.Order.size(); ++i) {
        const TEVFigures now = b.Order[i]->Figures();
        const TEVFigures& saved = b.Figures[i];
        bool agree = now.Settled == saved.Settled && now.Disappointed == saved.Disappointed &&
                     Near(now.Amount, saved.Amount) && now.Counts == saved.Counts &&
                     now.Sums.size() == saved.Sums.size();
        for (std::size_t k = 0; agree && k < now.Sums.size(); ++k)
            agree = Near(now.Sums[k], saved.Sums[k]);
        if (!agree) {
            b.d.Fail(placeWhat);
            return false;
        }
        b.Order[i]->SetFigures(saved);
    }
    return true;
}

// Placements in class order, then the saved running figures.
bool ReadPlacement(TBuild& b)
{
    TDecoder& d = b.d;
    const QString placeWhat = QStringLiteral("分班结果");
    static const std::vector<TCborNode> noLists;
    const auto& classLists =
        b.roster ? noLists
                 : d.Items(d.Get(b.task, "placement", TCborNode::Array, placeWhat), b.ClassCount, placeWhat);
    if (!d.Ok())
        return false;
    b.Placed.assign(static_cast<std::size_t>(b.NOS), 0);
    bool anyPlaced = false;
    if (b.roster && !PlaceRoster(b, placeWhat, anyPlaced))
        return false;
    for (int ban = 0; !b.roster && ban < b.ClassCount; ++ban) {
        for (const TCborNode& n : d.Items(classLists[static_cast<std::size_t>(ban)], -b.NOS, placeWhat)) {
            const qint64 k = d.IntOf(n, placeWhat, 0, b.NOS - 1);
            if (!d.Ok() || b.Placed[static_cast<std::size_t>(k)]) {
                d.Fail(placeWhat);
                return false;
            }
            b.Placed[static_cast<std::size_t>(k)] = 1;
            b.inst.Students()[static_cast<std::size_t>(k)]->SettleTo(b.inst.Bans()[ban], false);
            anyPlaced = true;
        }
        if (!d.Ok())
            return false;
    }
    if (!CheckFigures(b, placeWhat))
        return false;
    if (anyPlaced)
        b.inst.EVBook().CalcEvaluation();
    return true;
}

// The polishing phase of the last run; files written before it existed have none.
TPolishOutcome ReadPolish(TDecoder& d, const TCborNode& run, const QString& runWhat)
{
    TPolishOutcome polish;
    if (run.Find(QLatin1StringView("polish"))) {
        const TCborNode& m = d.Map(run, "polish", runWhat);
        const qint64 most = std::numeric_limits<qint64>::max();
        polish.Ran = d.Bool(m, "ran", runWhat);
        polish.Budget = d.Int(m, "budget", runWhat, 0, most);
        polish.Tried = d.Int(m, "tried", runWhat, 0, most);
        polish.Improved = d.Int(m, "improved", runWhat, 0, most);
        polish.Stopped = d.Bool(m, "stopped", runWhat);
        polish.EvaluationBefore = d.Num(m, "evaluationBefore", runWhat);
        polish.EvaluationAfter = d.Num(m, "evaluationAfter", runWhat);
    }
    return polish;
}

bool ReadRun(TBuild& b)
{
    TDecoder& d = b.d;
    const QString runWhat = QStringLiteral("分班状态");
    const TCborNode& run = d.Map(b.task, "run", runWhat);
    const bool executed = d.Bool(run, "executed", runWhat);
    const auto times =
        static_cast<int>(d.Int(run, "executedTimes", runWhat, 0, std::numeric_limits<int>::max()));
    const auto trips = static_cast<int>(d.Int(run, "tripCount", runWhat, 0, std::numeric_limits<int>::max()));
    std::vector<long long> sizes;
    for (const TCborNode& n : d.Arr(run, "tripSizes", runWhat, 1'000'000).Items)
        sizes.push_back(d.IntOf(n, runWhat, 0, std::numeric_limits<qint64>::max()));
    const bool stopped = d.Bool(run, "stopped", runWhat);
    TPolishOutcome polish = ReadPolish(d, run, runWhat);
    if (!d.Ok())
        return false;
    // A divided task has every student placed and an undivided one none (a failed run is cleared):
    // the views and the export rely on it.
    qint64 placedCount = 0;
    for (char p : b.Placed)
        placedCount += p;
    if (!b.roster && (executed ? placedCount != b.NOS : placedCount != 0)) {
        d.Fail(runWhat);
        return false;
    }
    b.inst.RestoreRunState(executed, times, trips, std::move(sizes), stopped, polish);
    return true;
}

bool ReadSeed(TDecoder& d, const TCborNode& node, const QString& what, TTaskFileExtras& extras)
{
    extras.RunSeed.reset();
    if (const TCborNode* seed = node.Find(QStringLiteral("seed"))) {
        const auto& x = d.Items(*seed, 2, what);
        if (!d.Ok())
            return false;
        bool ok = false;
        const quint64 value = d.TextOf(x[0], what).toULongLong(&ok);
        const qint64 origin = d.IntOf(x[1], what, 0, 1);
        if (!ok)
            d.Fail(what);
        extras.RunSeed = TRandomSource::TRunSeed{value, origin == 1 ? TRandomSource::TSeedOrigin::Clock
                                                                    : TRandomSource::TSeedOrigin::Given};
    }
    return true;
}

bool ReadHandExchanges(TDecoder& d, const TCborNode& node, int nos, TTaskFileExtras& extras)
{
    extras.HandExchanges.clear();
    const QString exWhat = QStringLiteral("手工调整记录");
    for (const TCborNode& e : d.Arr(node, "handExchanges", exWhat, 10'000'000).Items) {
        const auto& pair = d.Items(e, 2, exWhat);
        if (!d.Ok())
            return false;
        const auto a = static_cast<int>(d.IntOf(pair[0], exWhat, 1, nos));
        const auto b = static_cast<int>(d.IntOf(pair[1], exWhat, 1, nos));
        // (nos is the greatest serial number here.)
        if (!d.Ok() || a == b) {
            d.Fail(exWhat);
            return false;
        }
        extras.HandExchanges.emplace_back(a, b);
    }
    return true;
}

// The changes of the roster in the order they were made, each after the hand exchanges before it.
void ReadRosterChanges(TDecoder& d, const TCborNode& node, TTaskFileExtras& extras)
{
    extras.RosterChanges.clear();
    if (!node.Find(QLatin1StringView("rosterChanges")))
        return;
    const QString chWhat = QStringLiteral("名单变动记录");
    const qint64 exchanges = static_cast<qint64>(extras.HandExchanges.size());
    for (const TCborNode& e : d.Arr(node, "rosterChanges", chWhat, 10'000'000).Items) {
        if (e.Kind != TCborNode::Map) {
            d.Fail(chWhat);
            return;
        }
        TRosterChange c;
        c.Kind = static_cast<TRosterChange::TKind>(d.Int(e, "kind", chWhat, 0, 4));
        c.AfterExchanges = static_cast<int>(d.Int(e, "afterExchanges", chWhat, 0, exchanges));
        c.SN1 = static_cast<int>(d.Int(e, "sn1", chWhat, 1, std::numeric_limits<int>::max()));
        c.Name = d.Text(e, "name", chWhat);
        c.FromBan = d.Text(e, "from", chWhat);
        c.ToBan = d.Text(e, "to", chWhat);
        c.PartnerSN1 = static_cast<int>(d.Int(e, "partnerSn1", chWhat, 0, std::numeric_limits<int>::max()));
        c.PartnerName = d.Text(e, "partnerName", chWhat);
        c.Detail = d.Text(e, "detail", chWhat);
        c.EvaluationBefore = d.Num(e, "evaluationBefore", chWhat);
        c.EvaluationAfter = d.Num(e, "evaluationAfter", chWhat);
        if (!d.Ok())
            return;
        if (!extras.RosterChanges.empty() && c.AfterExchanges < extras.RosterChanges.back().AfterExchanges) {
            d.Fail(chWhat);
            return;
        }
        extras.RosterChanges.push_back(std::move(c));
    }
}

} // namespace

std::unique_ptr<TInst> BuildTask(TDecoder& d, const TCborNode& task, const TRosterRebuild* roster)
{
    const TCKBook ck = ReadCK(d, task);
    const TUserPrefs prefs = ReadPrefs(d, task);
    if (!d.Ok())
        return nullptr;
    auto inst = std::make_unique<TInst>(ck, prefs);
    TBuild b(d, task, roster, *inst);
    ReadHead(b);
    // Each section reads what the ones before it made: the classes and subjects before the
    // students, the students before the groups, the book before the placement it must agree with.
    const bool read = ReadClasses(b) && ReadMSubjects(b) && ReadDSubjectsAndNotes(b) && ReadFields(b) &&
                      ReadStudents(b) && ReadSN1s(b) && ReadSegments(b) && ReadGroups(b) && ReadBook(b) &&
                      ReadPlacement(b) && ReadRun(b);
    if (!read)
        return nullptr;
    return inst;
}

void ReadExtras(TDecoder& d, const TCborNode& node, int nos, TTaskFileExtras& extras)
{
    const QString what = QStringLiteral("附加信息");
    extras.UserCode = d.Text(node, "user", what);
    if (!ReadSeed(d, node, what, extras))
        return;
    extras.InputWarnings.clear();
    for (const TCborNode& n : d.Arr(node, "inputWarnings", what, 1'000'000).Items)
        extras.InputWarnings << d.TextOf(n, what);
    if (!ReadHandExchanges(d, node, nos, extras))
        return;
    ReadRosterChanges(d, node, extras);
}

} // namespace taskfile
