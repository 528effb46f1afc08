#include "core/taskfile/taskfile.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/common/zeberror.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "core/division/rowsource.h"
#include "sheetio/booksave.h"
#include "core/taskfile/cbortree.h"

#include <QCborStreamWriter>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace {

const QString kMagic = QStringLiteral("ZebClient task");

QString& ProgramVersion()
{
    static QString version;
    return version;
}

// ---- Writing

class TWriter
{
public:
    explicit TWriter(QByteArray* out) : W(out) {}
    QCborStreamWriter W;

    void Key(const char* key) { W.append(QLatin1StringView(key)); }
    void Text(const char* key, const QString& v)
    {
        Key(key);
        W.append(v);
    }
    void Int(const char* key, qint64 v)
    {
        Key(key);
        W.append(v);
    }
    void Num(const char* key, double v)
    {
        Key(key);
        W.append(v);
    }
    void Bool(const char* key, bool v)
    {
        Key(key);
        W.append(v);
    }
};

int IndexOfBan(const TBan* ban)
{
    return ban ? ban->Index() : -1;
}

void WriteCK(TWriter& w, const TCKBook& ck)
{
    w.Key("ck");
    w.W.startMap();
    w.Num("wish", ck.WishMeet.失望率);
    w.Num("maverage", ck.MSubject.Maverage.班均SD);
    w.Num("high", ck.MSubject.MextremeHLSides[meH].Mexpara.班积SD增一基数);
    w.Num("low", ck.MSubject.MextremeHLSides[meL].Mexpara.班积SD增一基数);
    w.Num("division", ck.DSubject.DivisionItem.班积SD增一基数);
    w.Num("group", ck.San.班积SD增一基数);
    w.Int("pbStyle", ck.PBStyle);
    w.W.endMap();
}

void WritePrefs(TWriter& w, const TUserPrefs& p)
{
    w.Key("prefs");
    w.W.startMap();
    w.Text("menuedTracks", p.MenuedTracks);
    w.Int("pbStyle", p.PBStyle);
    w.Bool("autoGenHigh", p.AutoGenHMexparas);
    w.Bool("autoGenLow", p.AutoGenLMexparas);
    w.Bool("sameSound", p.XingmingYinEnabled);
    w.Int("autoDivideWhen", p.自动分班时机);
    w.Num("divisionThreshold", p.DivisionThreshold);
    w.Bool("autoTotal", p.AutoZK);
    w.Bool("presetVisible", p.预设班级可见);
    w.Int("otck", p.OTCK);
    w.Bool("zeroNeglect", p.ZeroNeglect);
    w.Bool("executeBest", p.ExecuteBest);
    w.Int("tripLimit", p.ExecuteFastTripCountUpperLimit);
    w.Bool("nameWarning", p.XingmingWarning);
    w.Bool("lowMarkWarning", p.LowMarkWarning);
    w.Num("lowMarkCordon", p.LowMarkCordon);
    w.Bool("highMarkWarning", p.HighMarkWarning);
    w.Num("highMarkCordon", p.HighMarkCordon);
    w.Bool("polish", p.PolishEnabled);
    w.Int("polishBudget", p.PolishBudget);
    w.Text("welcomePage", p.WelcomePage);
    w.Text("helpPage", p.HelpPage);
    w.W.endMap();
}

void WritePC0E(TWriter& w, const TPC0EBook& pc)
{
    w.Key("pc0e");
    w.W.startMap();
    w.Num("wish", pc.WishMeet);
    w.Num("maverage", pc.Maverage);
    w.Num("high", pc.MextremeHLSides[meH]);
    w.Num("low", pc.MextremeHLSides[meL]);
    w.Num("division", pc.DivisionItem);
    w.Num("group", pc.San);
    w.W.endMap();
}

void WriteInterval(TWriter& w, const TMPInterval& v)
{
    w.W.startArray(12);
    w.W.append(v.LeftLimited);
    w.W.append(v.LeftMark);
    w.W.append(v.LeftMarkDecided);
    w.W.append(static_cast<qint64>(v.LeftOrder));
    w.W.append(v.LeftOrderDecided);
    w.W.append(v.LeftIncluded);
    w.W.append(v.RightLimited);
    w.W.append(v.RightMark);
    w.W.append(v.RightMarkDecided);
    w.W.append(static_cast<qint64>(v.RightOrder));
    w.W.append(v.RightOrderDecided);
    w.W.append(v.RightIncluded);
    w.W.endArray();
}

// An item of the book as kind and the indexes that find it again.
void WriteBookRef(TWriter& w, const TEVItem* item)
{
    w.W.startArray();
    switch (item->Kind()) {
    case TEVKind::WishMeet:
        w.W.append(qint64{0});
        break;
    case TEVKind::Maverage:
        w.W.append(qint64{1});
        w.W.append(static_cast<qint64>(static_cast<const TEVMaverage*>(item)->MSubject()->Index()));
        break;
    case TEVKind::Mexpara: {
        const auto* m = static_cast<const TEVMexpara*>(item);
        w.W.append(qint64{2});
        w.W.append(static_cast<qint64>(m->MSubject()->Index()));
        w.W.append(static_cast<qint64>(m->MextremeKind() == meH ? 0 : 1));
        w.W.append(static_cast<qint64>(m->Mexpara()->Index()));
        break;
    }
    case TEVKind::DivisionItem: {
        const auto* d = static_cast<const TEVDivisionItem*>(item);
        w.W.append(qint64{3});
        w.W.append(static_cast<qint64>(d->DSubject()->Index()));
        w.W.append(static_cast<qint64>(d->DivisionItem()->Index()));
        break;
    }
    case TEVKind::San:
        w.W.append(qint64{4});
        w.W.append(static_cast<qint64>(static_cast<const TEVSan*>(item)->San()->Index()));
        break;
    }
    const TEVFigures f = item->Figures();
    w.W.append(static_cast<qint64>(f.Settled));
    w.W.append(static_cast<qint64>(f.Disappointed));
    w.W.append(f.Amount);
    w.W.startArray(static_cast<quint64>(f.Counts.size()));
    for (int c : f.Counts)
        w.W.append(static_cast<qint64>(c));
    w.W.endArray();
    w.W.startArray(static_cast<quint64>(f.Sums.size()));
    for (double v : f.Sums)
        w.W.append(v);
    w.W.endArray();
    w.W.endArray();
}

// Whether the serial numbers skip (students left or came after the division): format 2.
bool SN1sSkip(const TInst& inst)
{
    for (const TStudent* s : inst.Students())
        if (s->SN1() != s->Index() + 1)
            return true;
    return false;
}

void WriteTask(TWriter& w, const TInst& inst)
{
    w.W.startMap();
    w.Text("id", inst.ID());
    w.Text("brief", inst.TaskBrief());
    w.Text("inputDigest", inst.InputDigest());
    WriteCK(w, inst.CKBook());
    WritePrefs(w, inst.Prefs());
    WritePC0E(w, inst.PC0EBook());
    w.Int("pbStyle", inst.PBStyle());
    w.Int("pvStyleTotal", inst.PVStyleZK());
    w.Bool("sameSound", inst.XingmingYinEnabled());

    const TBans& bans = inst.Bans();
    w.Key("classes");
    w.W.startArray(static_cast<quint64>(bans.Count()));
    for (int i = 0; i < bans.Count(); ++i)
        w.W.append(bans[i]->Name());
    w.W.endArray();

    const TMSubjects& ms = inst.MSubjects();
    w.Key("markSubjects");
    w.W.startArray(static_cast<quint64>(ms.Count()));
    for (int i = 0; i < ms.Count(); ++i) {
        const TMSubject* m = ms[i];
        w.W.startMap();
        w.Text("name", m->Name());
        w.Key("terms");
        w.W.startArray(static_cast<quint64>(m->XKCalcTerms().size()));
        for (const TXKMSubjectCalcTerm& t : m->XKCalcTerms()) {
            w.W.startArray(2);
            w.W.append(static_cast<qint64>(t.GeneMSubject->Index()));
            w.W.append(t.Coefficient);
            w.W.endArray();
        }
        w.W.endArray();
        w.Key("segments");
        w.W.startArray(2);
        for (TMextremeKind kind : {meH, meL}) {
            const TMexparas& params = m->MextremeHLSides(kind)->Mexparas();
            w.W.startArray(static_cast<quint64>(params.Count()));
            for (int p = 0; p < params.Count(); ++p) {
                const TMexparaInfo& info = params[p]->MexparaInfo();
                w.W.startArray(3);
                w.W.append(info.TitleIsNative);
                w.W.append(info.Title);
                WriteInterval(w, info.Interval);
                w.W.endArray();
            }
            w.W.endArray();
        }
        w.W.endArray();
        w.W.endMap();
    }
    w.W.endArray();
    w.Int("totalSubject", inst.neoZKMSubject() ? inst.neoZKMSubject()->Index() : -1);

    const TDSubjects& ds = inst.DSubjects();
    w.Key("divisionSubjects");
    w.W.startArray(static_cast<quint64>(ds.Count()));
    for (int i = 0; i < ds.Count(); ++i)
        w.W.append(ds[i]->Name());
    w.W.endArray();

    const TNotes& notes = inst.Notes();
    w.Key("notes");
    w.W.startArray(static_cast<quint64>(notes.Count()));
    for (int i = 0; i < notes.Count(); ++i)
        w.W.append(notes[i]->Name());
    w.W.endArray();

    const TStudentFieldInfos& fields = inst.StudentFieldInfos();
    w.Key("fields");
    w.W.startArray(static_cast<quint64>(fields.Count()));
    for (int i = 0; i < fields.Count(); ++i) {
        const TStudentFieldInfo* f = fields[i];
        int link = -1;
        if (f->MSubject())
            link = f->MSubject()->Index();
        else if (f->DSubject())
            link = f->DSubject()->Index();
        else if (f->Note())
            link = f->Note()->Index();
        w.W.startArray(2);
        w.W.append(static_cast<qint64>(f->StudentFieldKind()));
        w.W.append(static_cast<qint64>(link));
        w.W.endArray();
    }
    w.W.endArray();
    w.Int("totalField", inst._总分FieldInfo ? fields.IndexOf(inst._总分FieldInfo) : -1);

    const TStudents& students = inst.Students();
    w.Key("students");
    w.W.startArray(static_cast<quint64>(students.size()));
    for (const TStudent* s : students) {
        w.W.startArray(7);
        w.W.append(s->Xingming());
        w.W.append(s->XingmingYin());
        w.W.append(static_cast<qint64>(s->BWK()));
        w.W.append(static_cast<qint64>(IndexOfBan(s->WantBan())));
        w.W.startArray(s->MSubjects().size());
        for (int i = 0; i < static_cast<int>(s->MSubjects().size()); ++i) {
            const TStudentMSubject& m = s->MSubjects()[static_cast<std::size_t>(i)];
            // Composite marks follow from their terms and are computed again.
            if (m.MarkIsNull || ms[i]->MSubjectKind() != mskDK)
                w.W.append(nullptr);
            else
                w.W.append(m.MarkValue);
        }
        w.W.endArray();
        w.W.startArray(s->DSubjects().size());
        for (const TStudentDSubject& d : s->DSubjects())
            w.W.append(d.DivisionedItemAsString);
        w.W.endArray();
        w.W.startArray(s->Notes().size());
        for (const TStudentNote& n : s->Notes())
            w.W.append(n.Value);
        w.W.endArray();
        w.W.endArray();
    }
    w.W.endArray();
    if (SN1sSkip(inst)) {
        w.Key("sn1");
        w.W.startArray(static_cast<quint64>(students.size()));
        for (const TStudent* s : students)
            w.W.append(static_cast<qint64>(s->SN1()));
        w.W.endArray();
    }

    const TSans& sans = inst.Sans();
    w.Key("groups");
    w.W.startArray(static_cast<quint64>(sans.Count()));
    for (int g = 0; g < sans.Count(); ++g) {
        w.W.startArray(2);
        w.W.append(static_cast<qint64>(sans[g]->Origin() == TSanOrigin::SameSound ? 1 : 0));
        w.W.startArray(sans[g]->Members().size());
        for (const TStudent* s : sans[g]->Members())
            w.W.append(static_cast<qint64>(s->Index()));
        w.W.endArray();
        w.W.endArray();
    }
    w.W.endArray();

    // The class lists in their order: trial exchanges reorder them, and suggestions among equal
    // partners follow that order.
    w.Key("placement");
    w.W.startArray(static_cast<quint64>(bans.Count()));
    for (int b = 0; b < bans.Count(); ++b) {
        w.W.startArray(bans[b]->Students().size());
        for (const TStudent* s : bans[b]->Students())
            w.W.append(static_cast<qint64>(s->Index()));
        w.W.endArray();
    }
    w.W.endArray();

    const TEVBook& book = inst.EVBook();
    w.Key("book");
    w.W.startArray(book.Items().size());
    for (const auto& item : book.Items())
        WriteBookRef(w, item.get());
    w.W.endArray();

    w.Key("run");
    w.W.startMap();
    w.Bool("executed", inst.Executed());
    w.Int("executedTimes", inst.ExecutedTimes());
    w.Int("tripCount", inst.LastTripCount());
    w.Key("tripSizes");
    w.W.startArray(inst.LastTripSizes().size());
    for (long long n : inst.LastTripSizes())
        w.W.append(static_cast<qint64>(n));
    w.W.endArray();
    w.Bool("stopped", inst.LastRunStopped());
    const TPolishOutcome& polish = inst.LastPolish();
    w.Key("polish");
    w.W.startMap();
    w.Bool("ran", polish.Ran);
    w.Int("budget", polish.Budget);
    w.Int("tried", polish.Tried);
    w.Int("improved", polish.Improved);
    w.Bool("stopped", polish.Stopped);
    w.Num("evaluationBefore", polish.EvaluationBefore);
    w.Num("evaluationAfter", polish.EvaluationAfter);
    w.W.endMap();
    w.W.endMap();

    w.W.endMap();
}

void WriteExtras(TWriter& w, const TTaskFileExtras& extras)
{
    w.W.startMap();
    w.Text("user", extras.UserCode);
    if (extras.RunSeed) {
        w.Key("seed");
        w.W.startArray(2);
        // As text: a seed takes all 64 bits, and the reader keeps integers signed.
        w.W.append(QString::number(extras.RunSeed->Value));
        w.W.append(static_cast<qint64>(extras.RunSeed->Origin == TRandomSource::TSeedOrigin::Clock ? 1 : 0));
        w.W.endArray();
    }
    w.Key("inputWarnings");
    w.W.startArray(static_cast<quint64>(extras.InputWarnings.size()));
    for (const QString& text : extras.InputWarnings)
        w.W.append(text);
    w.W.endArray();
    w.Key("handExchanges");
    w.W.startArray(extras.HandExchanges.size());
    for (const auto& [a, b] : extras.HandExchanges) {
        w.W.startArray(2);
        w.W.append(static_cast<qint64>(a));
        w.W.append(static_cast<qint64>(b));
        w.W.endArray();
    }
    w.W.endArray();
    if (!extras.RosterChanges.empty()) {
        w.Key("rosterChanges");
        w.W.startArray(extras.RosterChanges.size());
        for (const TRosterChange& c : extras.RosterChanges) {
            w.W.startMap();
            w.Int("kind", static_cast<int>(c.Kind));
            w.Int("afterExchanges", c.AfterExchanges);
            w.Int("sn1", c.SN1);
            w.Text("name", c.Name);
            w.Text("from", c.FromBan);
            w.Text("to", c.ToBan);
            w.Int("partnerSn1", c.PartnerSN1);
            w.Text("partnerName", c.PartnerName);
            w.Text("detail", c.Detail);
            w.Num("evaluationBefore", c.EvaluationBefore);
            w.Num("evaluationAfter", c.EvaluationAfter);
            w.W.endMap();
        }
        w.W.endArray();
    }
    w.W.endMap();
}

// ---- Reading

// Limits of what a task holds, beyond those of the CBOR reader.
constexpr int kMaxClasses = 1000;
constexpr int kMaxSubjects = 1000;
constexpr int kMaxSegmentsPerSide = 1000;
constexpr int kMaxGroups = 200'000;
constexpr qint64 kMaxGroupMembers = 2'000'000;
constexpr qint64 kMaxCells = 4'000'000; // students times their marks, divisions and notes
constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;
// The largest mark magnitude the import takes (kMaxMarkMagnitude of the import).
constexpr double kMaxMarkInFile = 1e9;

QString DamagedText(const QString& what)
{
    return QStringLiteral("文件内容已损坏（%1有误），无法作为分班任务打开").arg(what);
}

// Typed access to the tree; the first problem is kept and later reads give defaults.
class TDecoder
{
public:
    QString Error;
    bool Ok() const { return Error.isEmpty(); }

    bool Fail(const QString& what)
    {
        if (Error.isEmpty())
            Error = DamagedText(what);
        return false;
    }

    const TCborNode& Get(const TCborNode& map, const char* key, TCborNode::TKind kind, const QString& what)
    {
        static const TCborNode none;
        const TCborNode* v = map.Find(QLatin1StringView(key));
        if (!v || v->Kind != kind) {
            Fail(what);
            return none;
        }
        return *v;
    }
    const TCborNode& Arr(const TCborNode& map, const char* key, const QString& what, qsizetype maxCount)
    {
        const TCborNode& v = Get(map, key, TCborNode::Array, what);
        if (static_cast<qsizetype>(v.Items.size()) > maxCount)
            Fail(what);
        return v;
    }
    const TCborNode& Map(const TCborNode& map, const char* key, const QString& what)
    {
        return Get(map, key, TCborNode::Map, what);
    }
    QString Text(const TCborNode& map, const char* key, const QString& what)
    {
        return Get(map, key, TCborNode::Text, what).TextValue;
    }
    bool Bool(const TCborNode& map, const char* key, const QString& what)
    {
        return Get(map, key, TCborNode::Bool, what).BoolValue;
    }
    qint64 Int(const TCborNode& map, const char* key, const QString& what, qint64 lo, qint64 hi)
    {
        return IntOf(Get(map, key, TCborNode::Int, what), what, lo, hi);
    }
    double Num(const TCborNode& map, const char* key, const QString& what)
    {
        const TCborNode* v = map.Find(QLatin1StringView(key));
        return v ? NumOf(*v, what) : (Fail(what), 0.0);
    }
    // A value the evaluation divides by (a check value, a coefficient): finite and above 0, as
    // the import and the check before a run demand.
    double Positive(const TCborNode& map, const char* key, const QString& what)
    {
        const double v = Num(map, key, what);
        if (!(v > 0)) {
            Fail(what);
            return 1.0;
        }
        return v;
    }

    qint64 IntOf(const TCborNode& v, const QString& what, qint64 lo, qint64 hi)
    {
        if (v.Kind != TCborNode::Int || v.IntValue < lo || v.IntValue > hi) {
            Fail(what);
            return lo;
        }
        return v.IntValue;
    }
    double NumOf(const TCborNode& v, const QString& what)
    {
        double d = 0;
        if (v.Kind == TCborNode::Double)
            d = v.DoubleValue;
        else if (v.Kind == TCborNode::Int)
            d = static_cast<double>(v.IntValue);
        else
            return Fail(what), 0.0;
        if (!std::isfinite(d))
            return Fail(what), 0.0;
        return d;
    }
    bool BoolOf(const TCborNode& v, const QString& what)
    {
        if (v.Kind != TCborNode::Bool)
            return Fail(what);
        return v.BoolValue;
    }
    QString TextOf(const TCborNode& v, const QString& what)
    {
        if (v.Kind != TCborNode::Text)
            return Fail(what), QString();
        return v.TextValue;
    }
    // The entries of an array of exactly n (or, with n < 0, at most -n) items.
    const std::vector<TCborNode>& Items(const TCborNode& v, qsizetype n, const QString& what)
    {
        static const std::vector<TCborNode> none;
        const auto size = static_cast<qsizetype>(v.Items.size());
        if (v.Kind != TCborNode::Array || (n >= 0 ? size != n : size > -n)) {
            Fail(what);
            return none;
        }
        return v.Items;
    }
};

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

// Builds the task from the tree; null with d.Error on any inconsistency. With roster, the students,
// groups and placement are the roster's and the book's order and figures are calculated afresh.
std::unique_ptr<TInst> BuildTask(TDecoder& d, const TCborNode& task, const TRosterRebuild* roster = nullptr)
{
    const TCKBook ck = ReadCK(d, task);
    const TUserPrefs prefs = ReadPrefs(d, task);
    if (!d.Ok())
        return nullptr;
    auto inst = std::make_unique<TInst>(ck, prefs);
    inst->SetID(d.Text(task, "id", QStringLiteral("任务编号")));
    inst->SetTaskBrief(d.Text(task, "brief", QStringLiteral("任务简述")));
    inst->SetInputDigest(d.Text(task, "inputDigest", QStringLiteral("名单摘要")));
    ReadPC0E(d, task, *inst);
    const QString styles = QStringLiteral("均衡方式");
    inst->SetPBStyle(static_cast<TPBStyle>(d.Int(task, "pbStyle", styles, pbs分值, pbs名次)));
    inst->SetPVStyleZK(static_cast<TPVStyle>(d.Int(task, "pvStyleTotal", styles, pvs计数, pvs拟值)));
    inst->SetXingmingYinEnabled(d.Bool(task, "sameSound", styles));

    const QString classesWhat = QStringLiteral("班级");
    QStringList classNames;
    for (const TCborNode& n : d.Arr(task, "classes", classesWhat, kMaxClasses).Items)
        classNames << d.TextOf(n, classesWhat);
    if (!d.Ok())
        return nullptr;
    inst->SetBans(classNames);
    const int classCount = static_cast<int>(classNames.size());

    // Mark subjects: a composite one's terms name subjects before it.
    const QString subjectsWhat = QStringLiteral("分值科目");
    const TCborNode& subjects = d.Arr(task, "markSubjects", subjectsWhat, kMaxSubjects);
    std::vector<const TCborNode*> segmentNodes;
    for (const TCborNode& m : subjects.Items) {
        const QString name = d.Text(m, "name", subjectsWhat);
        TXKCalcTerms terms;
        const TCborNode& termNodes = d.Arr(m, "terms", subjectsWhat, kMaxSubjects);
        const int own = inst->MSubjects().Count();
        for (const TCborNode& t : termNodes.Items) {
            const auto& pair = d.Items(t, 2, subjectsWhat);
            if (!d.Ok())
                return nullptr;
            const auto gene = static_cast<int>(d.IntOf(pair[0], subjectsWhat, 0, own - 1));
            const double coefficient = d.NumOf(pair[1], subjectsWhat);
            if (!d.Ok())
                return nullptr;
            TMSubject* geneSubject = inst->MSubjects()[gene];
            int dummy = 0;
            if (TMSubject::FindGeneInXKMSubjectCalcTerms(terms, geneSubject, dummy)) {
                d.Fail(subjectsWhat);
                return nullptr;
            }
            terms.push_back({geneSubject, coefficient});
        }
        segmentNodes.push_back(&d.Arr(m, "segments", subjectsWhat, 2));
        if (!d.Ok())
            return nullptr;
        inst->MSubjects().NewItem(name, terms);
    }
    const int subjectCount = inst->MSubjects().Count();
    const qint64 total = d.Int(task, "totalSubject", subjectsWhat, -1, subjectCount - 1);
    if (!d.Ok())
        return nullptr;
    inst->SetNeoZKMSubject(total >= 0 ? inst->MSubjects()[static_cast<int>(total)] : nullptr);

    const QString dWhat = QStringLiteral("分类科目");
    for (const TCborNode& n : d.Arr(task, "divisionSubjects", dWhat, kMaxSubjects).Items)
        inst->DSubjects().NewItem(d.TextOf(n, dWhat));
    const QString notesWhat = QStringLiteral("备注列");
    for (const TCborNode& n : d.Arr(task, "notes", notesWhat, kMaxSubjects).Items)
        inst->Notes().NewItem(d.TextOf(n, notesWhat));
    if (!d.Ok())
        return nullptr;
    const int dCount = inst->DSubjects().Count();
    const int noteCount = inst->Notes().Count();

    const QString fieldsWhat = QStringLiteral("学生列");
    for (const TCborNode& f : d.Arr(task, "fields", fieldsWhat, 4 * kMaxSubjects + 16).Items) {
        const auto& pair = d.Items(f, 2, fieldsWhat);
        if (!d.Ok())
            return nullptr;
        const auto kind = static_cast<TStudentFieldKind>(d.IntOf(pair[0], fieldsWhat, sfkSN1, sfkNote));
        const qint64 link = d.IntOf(pair[1], fieldsWhat, -1, kMaxSubjects);
        if (!d.Ok())
            return nullptr;
        TStudentFieldLink linked;
        bool fits = link == -1;
        if (kind == sfkMSubjectDK || kind == sfkMSubjectXK) {
            fits = link >= 0 && link < subjectCount;
            if (fits)
                linked = inst->MSubjects()[static_cast<int>(link)];
        } else if (kind == sfkDSubject) {
            fits = link >= 0 && link < dCount;
            if (fits)
                linked = inst->DSubjects()[static_cast<int>(link)];
        } else if (kind == sfkNote) {
            fits = link >= 0 && link < noteCount;
            if (fits)
                linked = inst->Notes()[static_cast<int>(link)];
        }
        if (!fits) {
            d.Fail(fieldsWhat);
            return nullptr;
        }
        inst->AddSField(kind, linked);
    }
    const qint64 totalField =
        d.Int(task, "totalField", fieldsWhat, -1, inst->StudentFieldInfos().Count() - 1);
    if (!d.Ok())
        return nullptr;
    inst->_总分FieldInfo =
        totalField >= 0 ? inst->StudentFieldInfos()[static_cast<int>(totalField)] : nullptr;

    // Students, through the same path an import takes; marks as the shortest text that reads back
    // as the very same number.
    const QString studentsWhat = QStringLiteral("学生");
    static const TCborNode noStudents = EmptyArray();
    const TCborNode& studentNodes =
        roster ? noStudents : d.Arr(task, "students", studentsWhat, kMaxNOSOfInst);
    if (!d.Ok())
        return nullptr;
    if (static_cast<qint64>(studentNodes.Items.size()) * (subjectCount + dCount + noteCount + 4) >
        kMaxCells) {
        d.Fail(studentsWhat);
        return nullptr;
    }
    TStudentRows rows;
    std::vector<QString> yins;
    std::vector<std::pair<TBanWantKind, int>> presets;
    rows.Rows.reserve(static_cast<qsizetype>(studentNodes.Items.size()));
    for (const TCborNode& sn : studentNodes.Items) {
        const auto& x = d.Items(sn, 7, studentsWhat);
        if (!d.Ok())
            return nullptr;
        TStudentRow r;
        r.Xingming = d.TextOf(x[0], studentsWhat);
        r.XingmingYin = d.TextOf(x[1], studentsWhat);
        const auto bwk = static_cast<TBanWantKind>(d.IntOf(x[2], studentsWhat, bwkForced, bwkUnmeaning));
        const auto want = static_cast<int>(d.IntOf(x[3], studentsWhat, -1, classCount - 1));
        const auto& marks = d.Items(x[4], subjectCount, studentsWhat);
        const auto& divisions = d.Items(x[5], dCount, studentsWhat);
        const auto& noteValues = d.Items(x[6], noteCount, studentsWhat);
        // A forced or wished student always has his preset class (the record check refuses
        // a preset marker without one).
        if (bwk != bwkUnmeaning && want < 0)
            d.Fail(studentsWhat);
        if (!d.Ok())
            return nullptr;
        r.BWK = BWKToString(bwk);
        r.WantBan = want >= 0 ? classNames[want] : QString();
        for (int i = 0; i < subjectCount; ++i) {
            const TCborNode& m = marks[static_cast<std::size_t>(i)];
            if (m.Kind == TCborNode::Null || inst->MSubjects()[i]->MSubjectKind() != mskDK)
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
            return nullptr;
        yins.push_back(r.XingmingYin);
        presets.emplace_back(bwk, want);
        rows.Rows.append(std::move(r));
    }
    if (roster) {
        if (roster->Rows.Rows.size() > kMaxNOSOfInst ||
            static_cast<qsizetype>(roster->SN1s.size()) != roster->Rows.Rows.size() ||
            roster->Bans.size() != roster->SN1s.size()) {
            d.Fail(studentsWhat);
            return nullptr;
        }
        TStudentRows copy = roster->Rows;
        inst->NewStudents(copy);
        for (TStudent* s : inst->Students())
            s->SetXingmingYin(roster->Rows.Rows[s->Index()].XingmingYin);
    } else {
        inst->NewStudents(rows);
        for (TStudent* s : inst->Students()) {
            const auto k = static_cast<std::size_t>(s->Index());
            s->SetXingmingYin(yins[k]);
            s->SetPreset(presets[k].first,
                         presets[k].second >= 0 ? inst->Bans()[presets[k].second] : nullptr);
        }
    }
    const int nos = inst->Students().GetNOS();
    // Serial numbers that skip: rising, after the division's own.
    std::vector<qint64> sn1s;
    if (roster)
        sn1s.assign(roster->SN1s.begin(), roster->SN1s.end());
    else if (task.Find(QLatin1StringView("sn1"))) {
        const auto& list = d.Items(d.Get(task, "sn1", TCborNode::Array, studentsWhat), nos, studentsWhat);
        for (const TCborNode& n : list)
            sn1s.push_back(d.IntOf(n, studentsWhat, 1, std::numeric_limits<int>::max()));
        if (!d.Ok())
            return nullptr;
    }
    for (std::size_t i = 0; i < sn1s.size(); ++i) {
        if (sn1s[i] < 1 || sn1s[i] > std::numeric_limits<int>::max() || (i > 0 && sn1s[i] <= sn1s[i - 1])) {
            d.Fail(studentsWhat);
            return nullptr;
        }
        inst->Students()[i]->SetSN1(static_cast<int>(sn1s[i]));
    }

    // Segments, side by side in their order.
    const QString segWhat = QStringLiteral("分段");
    for (int i = 0; i < subjectCount; ++i) {
        const auto& sides = d.Items(*segmentNodes[static_cast<std::size_t>(i)], 2, segWhat);
        if (!d.Ok())
            return nullptr;
        for (int side = 0; side < 2; ++side) {
            const auto& list = d.Items(sides[static_cast<std::size_t>(side)], -kMaxSegmentsPerSide, segWhat);
            for (const TCborNode& p : list) {
                const auto& x = d.Items(p, 3, segWhat);
                if (!d.Ok())
                    return nullptr;
                const bool native = d.BoolOf(x[0], segWhat);
                const QString title = d.TextOf(x[1], segWhat);
                const TMPInterval interval = ReadInterval(d, x[2], segWhat);
                if (!d.Ok())
                    return nullptr;
                inst->MSubjects()[i]
                    ->MextremeHLSides(side == 0 ? meH : meL)
                    ->Mexparas()
                    .Add(TMexparaInfo(native, title, interval));
            }
        }
    }

    const QString groupsWhat = QStringLiteral("互斥分散组");
    qint64 members = 0;
    if (roster) {
        for (const auto& [sameSound, list] : roster->Groups) {
            TSanInfo info(sameSound ? TSanOrigin::SameSound : TSanOrigin::Hand);
            for (int k : list) {
                if (k < 0 || k >= nos ||
                    std::find(info.begin(), info.end(), inst->Students()[k]) != info.end()) {
                    d.Fail(groupsWhat);
                    return nullptr;
                }
                info.Add(inst->Students()[static_cast<std::size_t>(k)]);
            }
            if (info.empty()) {
                d.Fail(groupsWhat);
                return nullptr;
            }
            inst->Sans().Add(info);
        }
    }
    static const TCborNode noGroups = EmptyArray();
    for (const TCborNode& g : (roster ? noGroups : d.Arr(task, "groups", groupsWhat, kMaxGroups)).Items) {
        const auto& x = d.Items(g, 2, groupsWhat);
        if (!d.Ok())
            return nullptr;
        const auto origin = d.IntOf(x[0], groupsWhat, 0, 1) == 1 ? TSanOrigin::SameSound : TSanOrigin::Hand;
        const auto& list = d.Items(x[1], -nos, groupsWhat);
        members += static_cast<qint64>(list.size());
        if (!d.Ok() || list.empty() || members > kMaxGroupMembers) {
            d.Fail(groupsWhat);
            return nullptr;
        }
        TSanInfo info(origin);
        std::unordered_set<qint64> seen;
        for (const TCborNode& m : list) {
            const qint64 k = d.IntOf(m, groupsWhat, 0, nos - 1);
            if (!d.Ok() || !seen.insert(k).second) {
                d.Fail(groupsWhat);
                return nullptr;
            }
            info.Add(inst->Students()[static_cast<std::size_t>(k)]);
        }
        inst->Sans().Add(info);
    }

    // The book: every item named once, in the saved order.
    const QString bookWhat = QStringLiteral("评价项");
    TEVBook& book = inst->EVBook();
    static const TCborNode noBook = EmptyArray();
    const TCborNode& bookNodes = roster ? noBook : d.Arr(task, "book", bookWhat, kMaxCells);
    if (!d.Ok())
        return nullptr;
    std::vector<TEVItem*> order;
    std::vector<TEVFigures> figures;
    for (const TCborNode& e : bookNodes.Items) {
        const auto& x = d.Items(e, -9, bookWhat);
        if (!d.Ok() || x.size() < 6) {
            d.Fail(bookWhat);
            return nullptr;
        }
        const qint64 kind = d.IntOf(x[0], bookWhat, 0, 4);
        const std::size_t refs = kind == 0 ? 0 : kind == 1 || kind == 4 ? 1 : kind == 3 ? 2 : 3;
        if (!d.Ok() || x.size() != refs + 6) {
            d.Fail(bookWhat);
            return nullptr;
        }
        TEVItem* item = nullptr;
        if (kind == 0) {
            item = book.WishMeet();
        } else if (kind == 1) {
            const auto i = static_cast<std::size_t>(d.IntOf(x[1], bookWhat, 0, subjectCount - 1));
            if (d.Ok())
                item = book.MSubjects()[i]->Maverage;
        } else if (kind == 2) {
            const auto i = static_cast<int>(d.IntOf(x[1], bookWhat, 0, subjectCount - 1));
            const TMextremeKind side = d.IntOf(x[2], bookWhat, 0, 1) == 0 ? meH : meL;
            if (d.Ok()) {
                const TMexparas& params = inst->MSubjects()[i]->MextremeHLSides(side)->Mexparas();
                const auto p = static_cast<int>(d.IntOf(x[3], bookWhat, 0, params.Count() - 1));
                if (d.Ok())
                    item = book.FindMexpara(i, side, params[p]);
            }
        } else if (kind == 3) {
            const auto i = static_cast<int>(d.IntOf(x[1], bookWhat, 0, dCount - 1));
            if (d.Ok()) {
                const TDivisionItems& items = inst->DSubjects()[i]->DivisionItems();
                const auto k = static_cast<int>(d.IntOf(x[2], bookWhat, 0, items.Count() - 1));
                // Division values get their entry on first use; only those in use are in the book.
                if (d.Ok() && items[k]->NeedEV())
                    item = items[k]->EV();
            }
        } else {
            const auto g = static_cast<int>(d.IntOf(x[1], bookWhat, 0, inst->Sans().Count() - 1));
            if (d.Ok())
                item = book.FindSan(inst->Sans()[g]);
        }
        if (!item) {
            d.Fail(bookWhat);
            return nullptr;
        }
        TEVFigures f;
        f.Settled = static_cast<int>(d.IntOf(x[refs + 1], bookWhat, 0, nos));
        f.Disappointed = static_cast<int>(d.IntOf(x[refs + 2], bookWhat, 0, nos));
        f.Amount = d.NumOf(x[refs + 3], bookWhat);
        // Per-class figures: none for the wish item, one per class for the others.
        for (const TCborNode& c : d.Items(x[refs + 4], -classCount, bookWhat))
            f.Counts.push_back(static_cast<int>(d.IntOf(c, bookWhat, 0, nos)));
        for (const TCborNode& v : d.Items(x[refs + 5], -classCount, bookWhat))
            f.Sums.push_back(d.NumOf(v, bookWhat));
        if (!d.Ok())
            return nullptr;
        order.push_back(item);
        figures.push_back(std::move(f));
    }
    if (!roster && !book.SetItemOrder(order)) {
        d.Fail(bookWhat);
        return nullptr;
    }

    // Placements in class order, then the saved running figures, which must agree with them.
    const QString placeWhat = QStringLiteral("分班结果");
    static const std::vector<TCborNode> noLists;
    const auto& classLists =
        roster ? noLists
               : d.Items(d.Get(task, "placement", TCborNode::Array, placeWhat), classCount, placeWhat);
    if (!d.Ok())
        return nullptr;
    std::vector<char> placed(static_cast<std::size_t>(nos), 0);
    qint64 placedCount = 0;
    bool anyPlaced = false;
    if (roster) {
        for (int k = 0; k < nos; ++k) {
            const int b = roster->Bans[static_cast<std::size_t>(k)];
            if (b < -1 || b >= classCount) {
                d.Fail(placeWhat);
                return nullptr;
            }
            if (b >= 0) {
                inst->Students()[static_cast<std::size_t>(k)]->SettleTo(inst->Bans()[b], false);
                placed[static_cast<std::size_t>(k)] = 1;
                anyPlaced = true;
            }
        }
    }
    for (int b = 0; !roster && b < classCount; ++b) {
        for (const TCborNode& n : d.Items(classLists[static_cast<std::size_t>(b)], -nos, placeWhat)) {
            const qint64 k = d.IntOf(n, placeWhat, 0, nos - 1);
            if (!d.Ok() || placed[static_cast<std::size_t>(k)]) {
                d.Fail(placeWhat);
                return nullptr;
            }
            placed[static_cast<std::size_t>(k)] = 1;
            inst->Students()[static_cast<std::size_t>(k)]->SettleTo(inst->Bans()[b], false);
            anyPlaced = true;
        }
        if (!d.Ok())
            return nullptr;
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        const TEVFigures now = order[i]->Figures();
        const TEVFigures& saved = figures[i];
        bool agree = now.Settled == saved.Settled && now.Disappointed == saved.Disappointed &&
                     Near(now.Amount, saved.Amount) && now.Counts == saved.Counts &&
                     now.Sums.size() == saved.Sums.size();
        for (std::size_t k = 0; agree && k < now.Sums.size(); ++k)
            agree = Near(now.Sums[k], saved.Sums[k]);
        if (!agree) {
            d.Fail(placeWhat);
            return nullptr;
        }
        order[i]->SetFigures(saved);
    }
    if (anyPlaced)
        book.CalcEvaluation();

    const QString runWhat = QStringLiteral("分班状态");
    const TCborNode& run = d.Map(task, "run", runWhat);
    const bool executed = d.Bool(run, "executed", runWhat);
    const auto times =
        static_cast<int>(d.Int(run, "executedTimes", runWhat, 0, std::numeric_limits<int>::max()));
    const auto trips = static_cast<int>(d.Int(run, "tripCount", runWhat, 0, std::numeric_limits<int>::max()));
    std::vector<long long> sizes;
    for (const TCborNode& n : d.Arr(run, "tripSizes", runWhat, 1'000'000).Items)
        sizes.push_back(d.IntOf(n, runWhat, 0, std::numeric_limits<qint64>::max()));
    const bool stopped = d.Bool(run, "stopped", runWhat);
    // The polishing phase of the last run; files written before it existed have none.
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
    if (!d.Ok())
        return nullptr;
    // A divided task has every student placed and an undivided one none (a failed run is cleared):
    // the views and the export rely on it.
    placedCount = 0;
    for (char p : placed)
        placedCount += p;
    if (!roster && (executed ? placedCount != nos : placedCount != 0)) {
        d.Fail(runWhat);
        return nullptr;
    }
    inst->RestoreRunState(executed, times, trips, std::move(sizes), stopped, polish);
    return inst;
}

void ReadExtras(TDecoder& d, const TCborNode& node, int nos, TTaskFileExtras& extras)
{
    // Hand exchanges and changes name students by serial number, which may skip.
    const QString what = QStringLiteral("附加信息");
    extras.UserCode = d.Text(node, "user", what);
    extras.RunSeed.reset();
    if (const TCborNode* seed = node.Find(QStringLiteral("seed"))) {
        const auto& x = d.Items(*seed, 2, what);
        if (!d.Ok())
            return;
        bool ok = false;
        const quint64 value = d.TextOf(x[0], what).toULongLong(&ok);
        const qint64 origin = d.IntOf(x[1], what, 0, 1);
        if (!ok)
            d.Fail(what);
        extras.RunSeed = TRandomSource::TRunSeed{value, origin == 1 ? TRandomSource::TSeedOrigin::Clock
                                                                    : TRandomSource::TSeedOrigin::Given};
    }
    extras.InputWarnings.clear();
    for (const TCborNode& n : d.Arr(node, "inputWarnings", what, 1'000'000).Items)
        extras.InputWarnings << d.TextOf(n, what);
    extras.HandExchanges.clear();
    const QString exWhat = QStringLiteral("手工调整记录");
    for (const TCborNode& e : d.Arr(node, "handExchanges", exWhat, 10'000'000).Items) {
        const auto& pair = d.Items(e, 2, exWhat);
        if (!d.Ok())
            return;
        const auto a = static_cast<int>(d.IntOf(pair[0], exWhat, 1, nos));
        const auto b = static_cast<int>(d.IntOf(pair[1], exWhat, 1, nos));
        // (nos is the greatest serial number here.)
        if (!d.Ok() || a == b) {
            d.Fail(exWhat);
            return;
        }
        extras.HandExchanges.emplace_back(a, b);
    }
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

// Stops the reading at the format number when it is newer than this program's.
class TFormatWatcher : public TCborTopKeyWatcher
{
public:
    bool Stop(const QString& key, const TCborNode& value) override
    {
        if (key == QLatin1String("magic"))
            Magic = value.Kind == TCborNode::Text && value.TextValue == kMagic;
        else if (key == QLatin1String("writer") && value.Kind == TCborNode::Text)
            Writer = value.TextValue;
        else if (key == QLatin1String("format") && value.Kind == TCborNode::Int) {
            Format = value.IntValue;
            return Magic && Format > kTaskFileFormat;
        }
        return false;
    }
    bool Magic = false;
    qint64 Format = 0;
    QString Writer;
};

QString VersionText(const QString& version)
{
    return version.isEmpty() ? QStringLiteral("未知版本") : version;
}

std::unique_ptr<TInst> Decode(QByteArrayView bytes, TTaskFileExtras* extras, QString* error)
{
    auto fail = [&](const QString& why) -> std::unique_ptr<TInst> {
        if (error)
            *error = why;
        return nullptr;
    };
    const QString notATask = QStringLiteral("不是ZebClient分班任务文件");
    if (bytes.size() > kMaxFileBytes)
        return fail(QStringLiteral("文件过大，超出了可读取的范围"));
    TCborNode root;
    TFormatWatcher watcher;
    const TCborReadProblem problem = ReadCborTree(bytes, TCborLimits(), root, &watcher);
    if (watcher.Magic && watcher.Format > kTaskFileFormat)
        return fail(QStringLiteral("此任务文件由较新版本的ZebClient（%1，任务文件格式%2）保存，"
                                   "本程序（%3，任务文件格式%4）无法打开，请升级ZebClient后再打开")
                        .arg(VersionText(watcher.Writer))
                        .arg(watcher.Format)
                        .arg(VersionText(ProgramVersion()))
                        .arg(kTaskFileFormat));
    // Whatever comes after a good start is damage; a file that does not start as one is something else.
    if (problem == TCborReadProblem::Truncated && watcher.Magic)
        return fail(QStringLiteral("文件不完整（可能在保存或复制时被截断），无法作为分班任务打开"));
    if (problem == TCborReadProblem::TooLarge && watcher.Magic)
        return fail(QStringLiteral("文件内容超出了可读取的范围，无法作为分班任务打开"));
    if (problem != TCborReadProblem::None)
        return fail(watcher.Magic ? QStringLiteral("文件已损坏，无法作为分班任务打开") : notATask);
    if (root.Kind != TCborNode::Map || !watcher.Magic)
        return fail(notATask);
    if (watcher.Format < 1)
        return fail(QStringLiteral("文件已损坏（没有有效的任务文件格式号），无法作为分班任务打开"));

    TDecoder d;
    const TCborNode& task = d.Map(root, "task", QStringLiteral("任务"));
    const TCborNode& extraNode = d.Map(root, "extras", QStringLiteral("附加信息"));
    if (!d.Ok())
        return fail(d.Error);
    std::unique_ptr<TInst> inst;
    try {
        inst = BuildTask(d, task);
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("内存不足，无法打开任务"));
    } catch (const EZebError&) {
        // The core refused a combination the checks above let through: still a damaged file.
        d.Fail(QStringLiteral("任务"));
        inst.reset();
    } catch (const std::exception&) {
        d.Fail(QStringLiteral("任务"));
        inst.reset();
    }
    if (!inst || !d.Ok())
        return fail(d.Error.isEmpty() ? DamagedText(QStringLiteral("任务")) : d.Error);
    TTaskFileExtras read;
    ReadExtras(d, extraNode, inst->Students().empty() ? 0 : inst->Students().back()->SN1(), read);
    if (!d.Ok())
        return fail(d.Error);
    read.WriterFormat = static_cast<int>(watcher.Format);
    read.WriterVersion = watcher.Writer;
    if (extras)
        *extras = std::move(read);
    return inst;
}

QString FileError(const QString& path, const QString& why)
{
    return QStringLiteral("无法打开任务文件“%1”：%2").arg(QFileInfo(path).fileName(), why);
}

} // namespace

void SetTaskFileProgramVersion(const QString& version)
{
    ProgramVersion() = version;
}

QByteArray EncodeTaskFile(const TInst& inst, const TTaskFileExtras& extras)
{
    QByteArray out;
    TWriter w(&out);
    w.W.startMap(5);
    // The format number comes before the task, so a newer file is recognised before its contents.
    w.Text("magic", kMagic);
    w.Text("writer", ProgramVersion());
    w.Int("format", SN1sSkip(inst) || !extras.RosterChanges.empty() ? kTaskFileFormat : kTaskFileFormatPlain);
    w.Key("task");
    WriteTask(w, inst);
    w.Key("extras");
    WriteExtras(w, extras);
    w.W.endMap();
    return out;
}

std::unique_ptr<TInst> DecodeTaskFile(QByteArrayView bytes, TTaskFileExtras* extras, QString* error)
{
    return Decode(bytes, extras, error);
}

bool SaveTaskFile(const QString& path, const TInst& inst, const TTaskFileExtras& extras, QString* error)
{
    const QByteArray bytes = EncodeTaskFile(inst, extras);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error =
                QStringLiteral("无法保存任务文件“%1”：%2")
                    .arg(QFileInfo(path).fileName(), sheetio::WriteFailureReason(file, path, bytes.size()));
        return false;
    }
    return true;
}

std::unique_ptr<TInst> LoadTaskFile(const QString& path, TTaskFileExtras* extras, QString* error)
{
    auto fail = [&](const QString& why) -> std::unique_ptr<TInst> {
        if (error)
            *error = FileError(path, why);
        return nullptr;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("文件不存在，请检查文件名和所在的文件夹"));
    // A pipe would wait for a writer and a device never ends.
    if (!info.isFile())
        return fail(QStringLiteral("不是普通文件（而是设备、管道或文件夹）"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return fail(QStringLiteral("文件无法打开，请检查文件是否存在、是否正被其他程序占用"));
    if (file.size() > kMaxFileBytes)
        return fail(QStringLiteral("文件过大，超出了可读取的范围"));
    // Never more than the limit, whatever the size said: the file may grow while it is read.
    QByteArray bytes;
    constexpr qint64 kChunk = 1024 * 1024;
    for (;;) {
        const qint64 room = kMaxFileBytes + 1 - bytes.size();
        if (room <= 0)
            return fail(QStringLiteral("文件过大，超出了可读取的范围"));
        const qsizetype old = bytes.size();
        const qint64 want = std::min(kChunk, room);
        bytes.resize(old + static_cast<qsizetype>(want));
        const qint64 got = file.read(bytes.data() + old, want);
        if (got < 0)
            return fail(QStringLiteral("文件无法读取"));
        bytes.resize(old + static_cast<qsizetype>(got));
        if (got == 0)
            break;
    }
    if (bytes.isEmpty())
        return fail(QStringLiteral("该文件是空文件"));
    QString why;
    std::unique_ptr<TInst> inst = Decode(bytes, extras, &why);
    if (!inst)
        return fail(why);
    return inst;
}

QString TRosterChange::KindText() const
{
    switch (Kind) {
    case TKind::Add:
        return QStringLiteral("插班");
    case TKind::Remove:
        return QStringLiteral("转出");
    case TKind::Edit:
        return QStringLiteral("修改");
    case TKind::Move:
        return QStringLiteral("调整");
    case TKind::Exchange:
        return QStringLiteral("调换");
    }
    return QString();
}

namespace {
// A class as a sentence names it: "3班" for the class "3", "高一(3)班" as it is.
QString BanText(const QString& name)
{
    return name.endsWith(QStringLiteral("班")) ? name : name + QStringLiteral("班");
}
} // namespace

QString TRosterChange::Text() const
{
    QString text;
    const QString FromBan = BanText(this->FromBan);
    const QString ToBan = BanText(this->ToBan);
    switch (Kind) {
    case TKind::Add:
        text = QStringLiteral("第%1号%2 进入%3").arg(SN1).arg(Name, ToBan);
        break;
    case TKind::Remove:
        text = QStringLiteral("第%1号%2 离开%3").arg(SN1).arg(Name, FromBan);
        break;
    case TKind::Edit:
        text = QStringLiteral("第%1号%2（%3）%4").arg(SN1).arg(Name, FromBan, Detail);
        break;
    case TKind::Move:
        text = QStringLiteral("第%1号%2：%3→%4").arg(SN1).arg(Name, FromBan, ToBan);
        break;
    case TKind::Exchange:
        text = QStringLiteral("第%1号%2：%3→%4，与第%5号%6对调")
                   .arg(SN1)
                   .arg(Name, FromBan, ToBan)
                   .arg(PartnerSN1)
                   .arg(PartnerName);
        break;
    }
    return text +
           QStringLiteral("；评价 %1→%2")
               .arg(QString::number(EvaluationBefore, 'f', 4), QString::number(EvaluationAfter, 'f', 4));
}

std::unique_ptr<TInst> RebuildTaskWithRoster(const TInst& inst, const TRosterRebuild& roster, QString* error)
{
    TTaskFileExtras none;
    const QByteArray bytes = EncodeTaskFile(inst, none);
    TCborNode root;
    if (ReadCborTree(bytes, TCborLimits(), root, nullptr) != TCborReadProblem::None ||
        root.Kind != TCborNode::Map) {
        if (error)
            *error = QStringLiteral("任务无法重建");
        return nullptr;
    }
    TDecoder d;
    const TCborNode& task = d.Map(root, "task", QStringLiteral("任务"));
    std::unique_ptr<TInst> rebuilt;
    try {
        if (d.Ok())
            rebuilt = BuildTask(d, task, &roster);
        if (rebuilt && d.Ok() && rebuilt->EVBook().HasPlacement()) {
            // Each item's derived figures from its counts, as reading a file sets them (the wish
            // rate follows only the moves that change it).
            for (const auto& item : rebuilt->EVBook().Items())
                item->SetFigures(item->Figures());
            rebuilt->EVBook().CalcEvaluation();
        }
    } catch (const std::bad_alloc&) {
        d.Error = QStringLiteral("内存不足");
        rebuilt.reset();
    } catch (const std::exception&) {
        d.Fail(QStringLiteral("学生"));
        rebuilt.reset();
    }
    if (!rebuilt || !d.Ok()) {
        if (error)
            *error = d.Error.isEmpty() ? QStringLiteral("任务无法重建") : d.Error;
        return nullptr;
    }
    // What the file keeps beside the task travels with the task in memory too.
    rebuilt->SetInputWarnings(inst.InputWarnings());
    return rebuilt;
}
