/*
 * Builds, fills, resets and tears down a division task. SetBans comes before NewStudents, because
 * the ideal class size is worked out from the class count when the students are read. Subjects and
 * division items then derive their figures from those students.
 */
#include "core/division/inst.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/division/evbook.h"
#include "core/division/rowsource.h"

// Members initialise in the order the header declares them, so both books receive a task whose
// subjects, students and classes do not exist yet; their constructors must not touch these.
TInst::TInst(const TCKBook& ckBook, const TUserPrefs& prefs)
    : FPBStyle(ckBook.PBStyle), FXingmingYinEnabled(prefs.XingmingYinEnabled), FCKBook(ckBook), FPrefs(prefs),
      FPC0EBook(this), FEVBook(std::make_unique<TEVBook>(this)),
      FMSubjects(std::make_unique<TMSubjects>(this)), FDSubjects(std::make_unique<TDSubjects>(this)),
      FSans(std::make_unique<TSans>(this)), FNotes(this), FStudents(this), FBans(this),
      FStudentFieldInfos(this)
{
}

TInst::~TInst()
{
    // Groups, subjects and their book entries first, while the students they point at exist.
    FEVBook->ClearItemsOfInst();
    FStudentFieldInfos.ClearItems();
    FNotes.ClearItems();
    // Class lists hold plain student pointers, so they are emptied before the students are
    // destroyed.
    for (int i = 0; i < FBans.Count(); ++i)
        FBans[i]->FStudents.clear();
    FStudents.ClearItems();
    FBans.ClearItems();
}

void TInst::SetBans(const QStringList& banNames)
{
    FBans.ClearItems();
    for (const QString& name : banNames)
        FBans.AddItem(name);
    FTrackCount = static_cast<int>(banNames.size());
    FEVBook->DoSetArrayLengthByTrackCount();
}

void TInst::NewStudents(TStudentRowSource& rows)
{
    FStudents.NewItemsByXMTable(rows);
    // The cast keeps the fraction: 305 students in 6 classes give about 50.83. Without classes the
    // result is 0, not a division by zero.
    FIdealBNOS = FTrackCount ? static_cast<double>(FStudents.GetNOS()) / FTrackCount : 0.0;
    FNOSForced = FStudents.GetNOSForced();
    FNOSWish = FStudents.GetNOSWish();
    // The check for an existing item keeps a second call from adding another.
    if (FNOSWish > 0 && !FEVBook->WishMeet())
        FEVBook->AddWishMeet();
    for (int i = 0; i < FMSubjects->Count(); ++i)
        (*FMSubjects)[i]->SetUpWithStudents();
    for (int i = 0; i < FDSubjects->Count(); ++i) {
        TDSubject* d = (*FDSubjects)[i];
        // Order matters: the division items must exist before students are banded into them, and
        // the totals and averages follow from that banding.
        d->BuildDivisionItemsOfNewInst();
        FStudents.BandDivisionItems(i);
        d->Calc各DivisionItemNOA全体加总及平均();
        d->CalcSD();
    }
    StructureChanged();
}

void TInst::InsertSField(int index, TStudentFieldKind kind, TStudentFieldLink linkedObject)
{
    FStudentFieldInfos.InsertItem(index, kind, linkedObject);
}

void TInst::AddSField(TStudentFieldKind kind, TStudentFieldLink linkedObject)
{
    FStudentFieldInfos.AddItem(kind, linkedObject);
}

void TInst::TurnToUnexecuted()
{
    FEVBook->Reset();
    清除录取结果();
    FExecuted = false;
}

// Makes no call to the book itself, so TurnToUnexecuted resets the book alongside it.
void TInst::清除录取结果()
{
    for (TStudent* s : FStudents) {
        // The student's class pointer leads to the list he must leave, so it is cleared only
        // afterwards.
        if (s->SettledBan())
            s->SettledBan()->FStudents.RemoveStudent(s);
        s->SetBan(nullptr);
    }
}
