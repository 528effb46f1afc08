/*
 * Turns a finished division into two outputs: a JSON report and a short table for the terminal.
 * Both only read the TInst and start no division themselves. BuildDivisionReport collects the
 * segments of all subjects once and gives that one list to the segment table and to each class's
 * statistics, so both speak of the same segments. The students, score items, groups and hand-made
 * changes each become an array through a small helper. Scores pass through Number, which keeps
 * values that JSON cannot hold out of the report. ClassMean serves both outputs, so the terminal
 * and the report agree on every mean.
 */
#include "cli/divisionreport.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/common/numeric.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "core/results/divisionsettings.h"

#include <QJsonArray>

#include <cmath>
#include <limits>
#include <optional>

namespace {
// These words are values in the report that outside readers compare against, so changing one
// breaks them just as a renamed key would. A kind without a case here gets an empty text, so a new
// TEVKind needs its own word.
QString KindText(TEVKind kind)
{
    switch (kind) {
    case TEVKind::WishMeet:
        return QStringLiteral("wish");
    case TEVKind::Maverage:
        return QStringLiteral("mean");
    case TEVKind::Mexpara:
        return QStringLiteral("segment");
    case TEVKind::DivisionItem:
        return QStringLiteral("division");
    case TEVKind::San:
        return QStringLiteral("group");
    }
    return QString();
}

// Only meH reads as high; every other value of the enum reads as low.
QString SideText(TMextremeKind kind)
{
    return kind == meH ? QStringLiteral("高") : QStringLiteral("低");
}

// Names a segment by subject, side and title joined with bars, since one title may occur on both
// sides or in several subjects. SegmentsJson writes the same three parts as separate fields, so a
// reader can rebuild the key and find a class's count.
QString SegmentKey(const TMexpara* p)
{
    return p->MSubject()->Name() + QLatin1Char('|') + SideText(p->MextremeKind()) + QLatin1Char('|') +
           p->Title();
}

// Doubles as JSON numbers. JSON has no infinity: a score beyond the range of doubles (a tiny
// coefficient cubes a deviation past it) is written as the largest double of its sign, so that
// every reader gets a number.
QJsonValue Number(double v)
{
    // JSON has no NaN either, and Qt would write it as null, so it becomes 0 to keep the field a
    // number.
    if (std::isnan(v))
        return QJsonValue(0.0);
    if (std::isinf(v))
        return QJsonValue(v > 0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest());
    return QJsonValue(v);
}

// Mean mark of the class's students who have a mark in the subject; nullopt when none has.
std::optional<double> ClassMean(const TBan* ban, int subjectIndex)
{
    // A student without a mark is left out of both the sum and the count, while a real mark of 0
    // counts. Marks of 80, none and 90 give 170 / 2 = 85, not 170 / 3.
    double sum = 0;
    int n = 0;
    for (TStudent* s : ban->Students()) {
        const TStudentMSubject& m = s->MSubjects()[static_cast<size_t>(subjectIndex)];
        if (m.MarkItem) {
            sum += m.MarkValue;
            ++n;
        }
    }
    // A count of 0 gives nullopt, which avoids dividing by zero and lets the callers tell "no
    // marks" from a mean of 0.
    return n ? std::optional<double>(sum / n) : std::nullopt;
}

// Collects the segments in a fixed order: by subject, the high side before the low side, then by
// position within the side. The pointers are borrowed from the subjects of inst, so the list is
// valid only while those segments stay as they are.
std::vector<TMexpara*> AllSegments(TInst& inst)
{
    std::vector<TMexpara*> out;
    for (int i = 0; i < inst.MSubjects().Count(); ++i)
        for (TMextremeKind kind : {meH, meL}) {
            TMexparas& side = inst.MSubjects()[i]->MextremeHLSides(kind)->Mexparas();
            for (int p = 0; p < side.Count(); ++p)
                out.push_back(side[p]);
        }
    return out;
}
// What was changed by hand after the division, in order.
QJsonArray AfterDivisionJson(const std::vector<TAfterDivisionChange>& changes)
{
    QJsonArray after;
    for (const TAfterDivisionChange& c : changes) {
        QJsonObject o;
        o[QStringLiteral("kind")] = c.KindText();
        o[QStringLiteral("sn1")] = c.SN1;
        o[QStringLiteral("name")] = c.Name;
        o[QStringLiteral("from")] = c.FromBan;
        o[QStringLiteral("to")] = c.ToBan;
        o[QStringLiteral("partnerSn1")] = c.PartnerSN1;
        o[QStringLiteral("partnerName")] = c.PartnerName;
        // A change without a known evaluation gets null here rather than 0, which would read as a
        // real score. The key is present either way.
        o[QStringLiteral("evaluationBefore")] =
            c.EvaluationBefore ? Number(*c.EvaluationBefore) : QJsonValue();
        o[QStringLiteral("evaluationAfter")] = c.EvaluationAfter ? Number(*c.EvaluationAfter) : QJsonValue();
        o[QStringLiteral("text")] = c.Text();
        after.append(o);
    }
    return after;
}

QJsonObject PolishJson(const TPolishOutcome& polish)
{
    QJsonObject polishReport;
    polishReport[QStringLiteral("ran")] = polish.Ran;
    // A JSON number is a double, hence the casts; whole counts stay exact up to 2^53.
    polishReport[QStringLiteral("budget")] = static_cast<double>(polish.Budget);
    polishReport[QStringLiteral("tried")] = static_cast<double>(polish.Tried);
    polishReport[QStringLiteral("improved")] = static_cast<double>(polish.Improved);
    polishReport[QStringLiteral("stopped")] = polish.Stopped;
    polishReport[QStringLiteral("evaluationBefore")] = Number(polish.EvaluationBefore);
    return polishReport;
}

QJsonArray StudentsJson(TInst& inst)
{
    QJsonArray students;
    for (TStudent* s : inst.Students()) {
        QJsonObject o;
        o[QStringLiteral("sn1")] = s->SN1();
        o[QStringLiteral("name")] = s->Xingming();
        // A student not settled in a class gets null here, while a student without a preset class
        // gets an empty string in presetClass. Readers must test the two fields differently.
        o[QStringLiteral("class")] = s->SettledBan() ? QJsonValue(s->SettledBan()->Name()) : QJsonValue();
        o[QStringLiteral("preset")] = BWKToString(s->BWK());
        o[QStringLiteral("presetClass")] = s->WantBan() ? s->WantBan()->Name() : QString();
        // The reading key exists only when readings are enabled for the division, so readers must
        // accept students without it.
        if (inst.XingmingYinEnabled())
            o[QStringLiteral("reading")] = s->XingmingYin();
        students.append(o);
    }
    return students;
}

// The book's items in its order, each with its score.
QJsonArray ItemsJson(TInst& inst)
{
    QJsonArray items;
    // The score and the deviation both go through Number, since an item can score beyond the range
    // of doubles.
    for (const auto& item : inst.EVBook().Items()) {
        QJsonObject o;
        o[QStringLiteral("kind")] = KindText(item->Kind());
        o[QStringLiteral("name")] = item->Name();
        o[QStringLiteral("evaluation")] = Number(item->Evaluation());
        o[QStringLiteral("deviation")] = Number(item->GetDeviation());
        o[QStringLiteral("pc0")] = Number(item->GetPC0());
        items.append(o);
    }
    return items;
}

QJsonArray SegmentsJson(const std::vector<TMexpara*>& segments)
{
    QJsonArray segmentList;
    for (TMexpara* p : segments) {
        // The interval is written both by marks and by orders, together with the flags telling
        // whether each end belongs to it, so that a reader need not guess about a student exactly
        // on a bound.
        const TMPInterval& iv = p->MexparaInfo().Interval;
        QJsonObject o;
        o[QStringLiteral("subject")] = p->MSubject()->Name();
        o[QStringLiteral("side")] = SideText(p->MextremeKind());
        o[QStringLiteral("title")] = p->Title();
        o[QStringLiteral("leftMark")] = iv.LeftMark;
        o[QStringLiteral("rightMark")] = iv.RightMark;
        o[QStringLiteral("leftOrder")] = iv.LeftOrder;
        o[QStringLiteral("rightOrder")] = iv.RightOrder;
        o[QStringLiteral("leftIncluded")] = iv.LeftIncluded;
        o[QStringLiteral("rightIncluded")] = iv.RightIncluded;
        o[QStringLiteral("students")] = p->NOA();
        segmentList.append(o);
    }
    return segmentList;
}

// The members of each dispersion group, by SN1.
QJsonArray GroupsJson(TInst& inst)
{
    QJsonArray groups;
    // A group has no name in the report; its position in this array is what identifies it, and
    // ClassStatJson keeps the same positions.
    for (int g = 0; g < inst.Sans().Count(); ++g) {
        QJsonArray members;
        for (TStudent* s : inst.Sans()[g]->Members())
            members.append(s->SN1());
        groups.append(members);
    }
    return groups;
}

// The class's size, its means, and how many students of each segment, division value and group
// it holds.
QJsonObject ClassStatJson(TInst& inst, TBan* ban, const std::vector<TMexpara*>& segments)
{
    QJsonObject o;
    o[QStringLiteral("name")] = ban->Name();
    o[QStringLiteral("size")] = ban->NOS();
    QJsonObject means;
    for (int i = 0; i < inst.MSubjects().Count(); ++i) {
        const std::optional<double> mean = ClassMean(ban, i);
        // Null marks a subject in which nobody in the class has a mark. The key is kept, so each
        // class lists the same subjects.
        means[inst.MSubjects()[i]->Name()] = mean ? QJsonValue(*mean) : QJsonValue(QJsonValue::Null);
    }
    o[QStringLiteral("means")] = means;
    QJsonObject segmentCounts;
    for (TMexpara* p : segments) {
        int n = 0;
        for (TStudent* s : ban->Students()) {
            // The student's marks are looked up by the index of the segment's own subject, because
            // the segment list runs across all subjects.
            const TMarkItem* item = s->MSubjects()[static_cast<size_t>(p->MSubject()->Index())].MarkItem;
            // The condition groups as (item && InMexpara) ? 1 : 0, so a student without a mark is
            // never asked about a segment and adds 0.
            n += item && item->InMexpara(p) ? 1 : 0;
        }
        segmentCounts[SegmentKey(p)] = n;
    }
    o[QStringLiteral("segments")] = segmentCounts;
    QJsonObject divisions;
    for (int d = 0; d < inst.DSubjects().Count(); ++d) {
        TDivisionItems& values = inst.DSubjects()[d]->DivisionItems();
        for (int k = 0; k < values.Count(); ++k) {
            // Values that take no part in the evaluation are left out, so the counts of one
            // subject may add up to less than the class size. With 20, 15 and 5 students on three
            // values and the last not evaluated, the report shows 20 and 15 for a class of 40.
            if (!values[k]->NeedEV())
                continue;
            int n = 0;
            // Compares pointers, not texts: a student counts when the item held is this very
            // object, so equal texts in two subjects cannot be mixed up.
            for (TStudent* s : ban->Students())
                n += s->DSubjects()[static_cast<size_t>(d)].DivisionedItem == values[k] ? 1 : 0;
            divisions[inst.DSubjects()[d]->Name() + QLatin1Char('|') + values[k]->Division()] = n;
        }
    }
    o[QStringLiteral("divisions")] = divisions;
    QJsonArray groupMembers;
    for (int g = 0; g < inst.Sans().Count(); ++g) {
        QJsonArray members;
        // Walks the group rather than the class, so the members keep the order they have in the
        // top-level groups array.
        for (TStudent* s : inst.Sans()[g]->Members())
            if (s->SettledBan() == ban)
                members.append(s->SN1());
        // A group with nobody in this class still adds an empty array; skipping it would shift the
        // later groups away from their positions in the top-level array.
        groupMembers.append(members);
    }
    o[QStringLiteral("groups")] = groupMembers;
    return o;
}
} // namespace

QJsonObject BuildDivisionReport(TInst& inst, const TRandomSource::TRunSeed& seed, const QStringList& warnings,
                                const std::vector<TAfterDivisionChange>& changes)
{
    QJsonObject report;
    report[QStringLiteral("version")] = QStringLiteral(ZEB_VERSION);
    report[QStringLiteral("settings")] = TDivisionSettings::FromInst(inst).ToJson();
    report[QStringLiteral("afterDivision")] = AfterDivisionJson(changes);
    report[QStringLiteral("brief")] = inst.TaskBrief();
    // Written as text because a seed has 64 bits and a JSON number is a double: 9007199254740993
    // would come back as 9007199254740992, and a repeated run would start from another seed.
    report[QStringLiteral("seed")] = QString::number(seed.Value);
    report[QStringLiteral("seedSource")] =
        seed.Origin == TRandomSource::TSeedOrigin::Clock ? QStringLiteral("clock") : QStringLiteral("option");
    report[QStringLiteral("warnings")] = QJsonArray::fromStringList(warnings);
    report[QStringLiteral("inputDigest")] = inst.InputDigest();
    report[QStringLiteral("evaluation")] = Number(inst.EVBook().Evaluation());
    report[QStringLiteral("pvStyle")] = PVStyleToString(inst.PVStyleZK());
    report[QStringLiteral("pbStyle")] = PBStyleToString(inst.PBStyle());
    report[QStringLiteral("trips")] = inst.LastTripCount();
    report[QStringLiteral("polish")] = PolishJson(inst.LastPolish());

    QJsonArray classes;
    for (int b = 0; b < inst.Bans().Count(); ++b)
        classes.append(inst.Bans()[b]->Name());
    report[QStringLiteral("classes")] = classes;
    report[QStringLiteral("students")] = StudentsJson(inst);
    report[QStringLiteral("items")] = ItemsJson(inst);
    // Built once for both uses below; the class statistics must count exactly the segments listed
    // here.
    const std::vector<TMexpara*> segments = AllSegments(inst);
    report[QStringLiteral("segments")] = SegmentsJson(segments);
    report[QStringLiteral("groups")] = GroupsJson(inst);

    QJsonArray classStats;
    for (int b = 0; b < inst.Bans().Count(); ++b)
        classStats.append(ClassStatJson(inst, inst.Bans()[b], segments));
    report[QStringLiteral("classStats")] = classStats;
    return report;
}

void PrintDivisionSummary(TInst& inst, QTextStream& out)
{
    out << QStringLiteral("任务: %1  学生: %2  班级: %3  评价值: %4")
               .arg(inst.TaskBrief())
               .arg(inst.Students().GetNOS())
               .arg(inst.Bans().Count())
               .arg(inst.EVBook().Evaluation(), 0, 'f', 3)
        << Qt::endl;
    out << QStringLiteral("班级\t人数");
    for (int i = 0; i < inst.MSubjects().Count(); ++i)
        out << '\t' << inst.MSubjects()[i]->Name();
    out << Qt::endl;
    // One row per class, with the means in the same subject order as the header line above, so the
    // tab-separated columns match.
    for (int b = 0; b < inst.Bans().Count(); ++b) {
        TBan* ban = inst.Bans()[b];
        out << ban->Name() << '\t' << ban->NOS();
        for (int i = 0; i < inst.MSubjects().Count(); ++i) {
            const std::optional<double> mean = ClassMean(ban, i);
            // A dash stands for a subject without any marks in the class, so it is not mistaken
            // for a mean of 0.00.
            out << '\t' << (mean ? QString::number(*mean, 'f', 2) : QStringLiteral("-"));
        }
        out << Qt::endl;
    }
}
