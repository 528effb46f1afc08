/*
 * Writes one task as a nested tree of keyed maps and arrays, with WriteTask as the entry for the
 * task itself and WriteExtras for a second map of data kept beside it. WriteTask opens the outer
 * map and passes the same writer through the static helpers, which each add a key and its value,
 * so their call order is the order in the output. Objects are not written by pointer: classes,
 * subjects, notes and students go out as lists, and later sections refer to them by index, with -1
 * where there is none. Many arrays are positional and declare their length first, so the count and
 * the appends must change together.
 */
#include "core/taskfile/taskfileinternal.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"

namespace taskfile {

namespace {

// Turns an optional class into a number for the output. A null pointer gives -1, which cannot be
// mistaken for the first class at 0.
int IndexOfBan(const TBan* ban)
{
    return ban ? ban->Index() : -1;
}

// Flattens the nested book into one map of plain numbers. The four entries from "high" to "group"
// read the same-named member from different parts of the book, so the key is what tells them
// apart.
void WriteCK(TWriter& w, const TCKBook& ck)
{
    w.Key("ck");
    w.W.startMap();
    w.Num("wish", ck.WishMeet.失望率);
    w.Num("maverage", ck.MSubject.Maverage.班均SD);
    // The two sides are picked by meH and meL and stored under separate keys, so the output does
    // not depend on the numeric values of those enumerators.
    w.Num("high", ck.MSubject.MextremeHLSides[meH].Mexpara.班积SD增一基数);
    w.Num("low", ck.MSubject.MextremeHLSides[meL].Mexpara.班积SD增一基数);
    w.Num("division", ck.DSubject.DivisionItem.班积SD增一基数);
    w.Num("group", ck.San.班积SD增一基数);
    w.Int("pbStyle", ck.PBStyle);
    w.W.endMap();
}

// Each setting has its own key, so the order of these lines carries no meaning, unlike in the
// positional arrays below. A renamed key changes the format even when the member behind it stays
// the same.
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

// Uses the same six keys as the "ck" map, from "wish" to "group", but takes the values directly
// from the book. The two maps can share key names because each sits under its own outer key.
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

// A list of names under key: the classes, the division subjects, the note columns.
template <typename TList> void WriteNames(TWriter& w, const char* key, const TList& list)
{
    // No index is stored beside a name, so the place in the array is what an index elsewhere, such
    // as a student's wanted class, has to be matched with. Sorting or filtering the list here
    // would shift those references.
    w.Key(key);
    w.W.startArray(static_cast<quint64>(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        w.W.append(list[i]->Name());
    w.W.endArray();
}

// Stores both ends of an interval by position, six values for the left and then the same six for
// the right. Marks and orders are written even when their Limited or Decided flag is false, so the
// places never move.
void WriteInterval(TWriter& w, const TMPInterval& v)
{
    // 12 is 6 values for each of the 2 ends. A field added to one end means raising this count as
    // well as adding the append.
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

// A subject's segments, the high side then the low one.
void WriteSegments(TWriter& w, const TMSubject* m)
{
    w.Key("segments");
    w.W.startArray(2);
    // The sides are not labelled in the output, so this order is the only thing that separates
    // them: element 0 is high and element 1 is low. A side without segments still gets an empty
    // array, which keeps the low side at 1.
    for (TMextremeKind kind : {meH, meL}) {
        const TMexparas& params = m->MextremeHLSides(kind)->Mexparas();
        w.W.startArray(static_cast<quint64>(params.Count()));
        for (int p = 0; p < params.Count(); ++p) {
            const TMexparaInfo& info = params[p]->MexparaInfo();
            // A segment is the triple of title flag, title and interval. WriteInterval adds
            // exactly one element, its own array, so the count of 3 holds.
            w.W.startArray(3);
            w.W.append(info.TitleIsNative);
            w.W.append(info.Title);
            WriteInterval(w, info.Interval);
            w.W.endArray();
        }
        w.W.endArray();
    }
    w.W.endArray();
}

// Writes each mark subject as a map of name, calculation terms and segments, in list order. A
// subject with no terms gets an empty "terms" array, so the key is present either way.
void WriteMSubjects(TWriter& w, const TInst& inst)
{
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
            // A term is a pair of subject index and coefficient. A subject made of subject 0 at
            // 1.0 and subject 2 at 0.5 is written as [[0, 1.0], [2, 0.5]].
            w.W.startArray(2);
            w.W.append(static_cast<qint64>(t.GeneMSubject->Index()));
            w.W.append(t.Coefficient);
            w.W.endArray();
        }
        w.W.endArray();
        WriteSegments(w, m);
        w.W.endMap();
    }
    w.W.endArray();
    // The total subject is a reference to one of the subjects, not another copy of it, and -1
    // records that the task has none.
    w.Int("totalSubject", inst.neoZKMSubject() ? inst.neoZKMSubject()->Index() : -1);
}

// Writes each student field as a pair of kind and link. The link is an index into mark subjects,
// division subjects or notes, depending on which pointer the field carries, and -1 when it carries
// none of them. An index of 2 could belong to any of the three lists, so the kind in front of it
// is needed to interpret it.
void WriteFields(TWriter& w, const TInst& inst)
{
    const TStudentFieldInfos& fields = inst.StudentFieldInfos();
    w.Key("fields");
    w.W.startArray(static_cast<quint64>(fields.Count()));
    for (int i = 0; i < fields.Count(); ++i) {
        const TStudentFieldInfo* f = fields[i];
        int link = -1;
        // The first pointer that is set wins, so a field is expected to be tied to one object at
        // most.
        if (f->MSubject())
            link = f->MSubject()->Index();
        else if (f->DSubject())
            link = f->DSubject()->Index();
        else if (f->Note())
            link = f->Note()->Index();
        w.W.startArray(2);
        // The enumerator's numeric value goes into the output. Reordering or inserting kinds in
        // the enum would change what existing data means.
        w.W.append(static_cast<qint64>(f->StudentFieldKind()));
        w.W.append(static_cast<qint64>(link));
        w.W.endArray();
    }
    w.W.endArray();
    // This is the position within the field list written above, found by pointer, while the links
    // use the Index() of the linked object.
    w.Int("totalField", inst._总分FieldInfo ? fields.IndexOf(inst._总分FieldInfo) : -1);
}

// Writes one student as seven positional values: name, XingmingYin, BWK, wanted class index, then
// arrays of marks, division items and notes. The student's own index is not stored; it has to
// follow from the place in the "students" array, which groups and placement refer to.
void WriteStudent(TWriter& w, const TStudent* s, const TMSubjects& ms)
{
    w.W.startArray(7);
    w.W.append(s->Xingming());
    w.W.append(s->XingmingYin());
    w.W.append(static_cast<qint64>(s->BWK()));
    w.W.append(static_cast<qint64>(IndexOfBan(s->WantBan())));
    w.W.startArray(s->MSubjects().size());
    // The student's marks and the subject list ms are walked with the same i, so both must have
    // the same order and ms must be at least as long. A mismatch would test the kind of the wrong
    // subject or read past the end of ms.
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

// Writes the students in list order and, if needed, their numbers in a separate array that runs
// parallel to it.
void WriteStudents(TWriter& w, const TInst& inst)
{
    const TStudents& students = inst.Students();
    w.Key("students");
    w.W.startArray(static_cast<quint64>(students.size()));
    for (const TStudent* s : students)
        WriteStudent(w, s, inst.MSubjects());
    w.W.endArray();
    // The numbers are left out when they can be derived as index + 1. A missing "sn1" key
    // therefore means plain numbering from 1, not unknown numbers.
    if (SN1sSkip(inst)) {
        w.Key("sn1");
        w.W.startArray(static_cast<quint64>(students.size()));
        for (const TStudent* s : students)
            w.W.append(static_cast<qint64>(s->SN1()));
        w.W.endArray();
    }
}

// Writes each group as a pair of origin flag and member indexes. The flag is 1 for SameSound and 0
// for any other origin, so further origins would not be told apart.
void WriteGroups(TWriter& w, const TSans& sans)
{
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
}

// The class lists in their order: trial exchanges reorder them, and suggestions among equal
// partners follow that order.
void WritePlacement(TWriter& w, const TBans& bans)
{
    w.Key("placement");
    w.W.startArray(static_cast<quint64>(bans.Count()));
    // The outer position stands for the class, so a class without students still writes an empty
    // array. Students 0 and 2 in the first class and 1 in the second give [[0, 2], [1]].
    for (int b = 0; b < bans.Count(); ++b) {
        w.W.startArray(bans[b]->Students().size());
        for (const TStudent* s : bans[b]->Students())
            w.W.append(static_cast<qint64>(s->Index()));
        w.W.endArray();
    }
    w.W.endArray();
}

// An item of the book as kind and the indexes that find it again.
void WriteBookRef(TWriter& w, const TEVItem* item)
{
    // The length is left open because the number of indexes depends on the kind: a WishMeet item
    // has 6 elements, a Mexpara item 9. The kind code comes first, so it is known how many indexes
    // precede the five figures.
    w.W.startArray();
    // The codes 0 to 4 are spelled out instead of cast from TEVKind, so the enum can be reordered
    // without changing the output. The static_casts rely on Kind() matching the real class of the
    // item; nothing checks it.
    switch (item->Kind()) {
    case TEVKind::WishMeet:
        w.W.append(qint64{0});
        break;
    case TEVKind::Maverage:
        w.W.append(qint64{1});
        w.W.append(static_cast<qint64>(static_cast<const TEVMaverage*>(item)->MSubject()->Index()));
        break;
    // A segment needs three indexes to be found: its subject, its side (0 high, 1 low) and its
    // place on that side. The high side's first segment of subject 3 starts as [2, 3, 0, 0].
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
    // The figures follow in the same form for each kind. Counts and Sums are nested arrays with
    // their own lengths, so their sizes may differ between items.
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

// Keeps the items in the book's own order, one entry for each, so the declared size matches what
// WriteBookRef adds.
void WriteBook(TWriter& w, const TEVBook& book)
{
    w.Key("book");
    w.W.startArray(book.Items().size());
    for (const auto& item : book.Items())
        WriteBookRef(w, item.get());
    w.W.endArray();
}

// Is called for every task, so the map exists even when no polish took place; "ran" tells that
// case from a polish that tried and improved nothing.
void WritePolish(TWriter& w, const TPolishOutcome& polish)
{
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
}

// Groups the results of the last run and nests the polish outcome in the same map, which is why
// WritePolish must be called before the map is closed.
void WriteRun(TWriter& w, const TInst& inst)
{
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
    WritePolish(w, inst.LastPolish());
    w.W.endMap();
}

// Writes the changes as maps with named keys, in the order of the vector. WriteExtras calls it
// only for a non-empty list.
void WriteRosterChanges(TWriter& w, const std::vector<TRosterChange>& changes)
{
    w.Key("rosterChanges");
    w.W.startArray(changes.size());
    for (const TRosterChange& c : changes) {
        w.W.startMap();
        // Stored as the enumerator's number, so the values of existing kinds must stay as they
        // are.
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

} // namespace

// Tells whether the numbers have to be stored. It returns true at the first student whose SN1 is
// not index + 1: numbers 1, 2, 4 at indexes 0, 1, 2 fail at the third, where 4 is compared with 3.
// An empty list gives false.
bool SN1sSkip(const TInst& inst)
{
    for (const TStudent* s : inst.Students())
        if (s->SN1() != s->Index() + 1)
            return true;
    return false;
}

// Writes the whole task as one map. The lists of classes, subjects and notes come before the
// fields, students, groups, placement and book that refer to them by index, so a reader going
// forward has met the targets already.
void WriteTask(TWriter& w, const TInst& inst)
{
    w.W.startMap();
    w.Text("id", inst.ID());
    w.Text("brief", inst.TaskBrief());
    w.Text("inputDigest", inst.InputDigest());
    WriteCK(w, inst.CKBook());
    WritePrefs(w, inst.Prefs());
    WritePC0E(w, inst.PC0EBook());
    // These values are taken from the task itself. "pbStyle" also appears inside "ck" and "prefs",
    // and "sameSound" inside "prefs"; those are separate copies held by other objects and may
    // differ from these.
    w.Int("pbStyle", inst.PBStyle());
    w.Int("pvStyleTotal", inst.PVStyleZK());
    w.Bool("sameSound", inst.XingmingYinEnabled());
    WriteNames(w, "classes", inst.Bans());
    WriteMSubjects(w, inst);
    WriteNames(w, "divisionSubjects", inst.DSubjects());
    WriteNames(w, "notes", inst.Notes());
    WriteFields(w, inst);
    WriteStudents(w, inst);
    WriteGroups(w, inst.Sans());
    WritePlacement(w, inst.Bans());
    WriteBook(w, inst.EVBook());
    WriteRun(w, inst);
    w.W.endMap();
}

// Writes the second map. Its optional parts are left out by key: "seed" without a run seed and
// "rosterChanges" when the list is empty, while "inputWarnings" and "handExchanges" are written
// even when empty.
void WriteExtras(TWriter& w, const TTaskFileExtras& extras)
{
    w.W.startMap();
    w.Text("user", extras.UserCode);
    if (extras.RunSeed) {
        w.Key("seed");
        w.W.startArray(2);
        // As text: a seed takes all 64 bits, and the reader keeps integers signed.
        w.W.append(QString::number(extras.RunSeed->Value));
        // The origin is reduced to 1 for Clock and 0 for anything else.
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
    // Each exchange stays a pair in an array of its own, and the list keeps its order.
    for (const auto& [a, b] : extras.HandExchanges) {
        w.W.startArray(2);
        w.W.append(static_cast<qint64>(a));
        w.W.append(static_cast<qint64>(b));
        w.W.endArray();
    }
    w.W.endArray();
    if (!extras.RosterChanges.empty())
        WriteRosterChanges(w, extras.RosterChanges);
    w.W.endMap();
}

} // namespace taskfile
