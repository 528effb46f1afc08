#pragma once

// Divided tasks for the result tests, and what the tests compute from a task on their own.

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/tentativescheme.h"
#include "core/common/randomsource.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "support/taskfactory.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <memory>
#include <vector>

namespace resulttest {

enum class Shape {
    Full,    // six subjects + 总分 (计数) with high and low segments, 数学 high segments, sex, a note
    NoMarks, // no mark subjects: two division subjects only
    Niezhi,  // as Full, but the total balanced point by point (拟值)
};

inline const char* ShapeName(Shape s)
{
    switch (s) {
    case Shape::Full:
        return "Full";
    case Shape::NoMarks:
        return "NoMarks";
    case Shape::Niezhi:
        return "Niezhi";
    }
    return "?";
}

inline std::unique_ptr<TInst> MakeDividedTask(Shape shape, int students = 120, int classes = 4,
                                              unsigned seed = 7)
{
    std::unique_ptr<TInst> inst;
    if (shape == Shape::NoMarks) {
        TStudentRows rows;
        for (int i = 0; i < students; ++i)
            rows.Rows.append(testsupport::Row(QStringLiteral("学生%1").arg(i + 1), {},
                                              {i % 3 ? QStringLiteral("男") : QStringLiteral("女"),
                                               i % 5 ? QString() : QStringLiteral("是")}));
        inst = testsupport::MakeTask(classes, {}, {QStringLiteral("性别"), QStringLiteral("班干部")}, rows);
    } else {
        inst = testsupport::MakeSyntheticTask(students, classes, seed);
        if (shape == Shape::Niezhi)
            inst->SetPVStyleZK(pvs拟值);
        GenerateMexparasOfSide(*inst, inst->neoZKMSubject(), meH);
        GenerateMexparasOfSide(*inst, inst->neoZKMSubject(), meL);
        GenerateMexparasOfSide(*inst, inst->MSubjects().GetMSubject(QStringLiteral("数学")), meH);
        TNote* note = inst->Notes().NewItem(QStringLiteral("备注"));
        for (TStudent* s : inst->Students())
            if (s->Index() % 7 == 0)
                s->Notes()[static_cast<std::size_t>(note->Index())].Value =
                    QStringLiteral("转入%1").arg(s->SN1());
    }
    TScopedRandomSeed scoped(seed);
    inst->Execute(inst->Prefs().TripLimit());
    return inst;
}

// The students settled in a class, in task order.
inline std::vector<TStudent*> StudentsOf(const TInst& inst, const TBan* ban)
{
    std::vector<TStudent*> out;
    for (TStudent* s : inst.Students())
        if (s->SettledBan() == ban)
            out.push_back(s);
    return out;
}

// The class average of a subject: the marks of the class's students who have one, over
// their number.
inline double ClassAverage(const TInst& inst, const TBan* ban, int subject)
{
    double sum = 0;
    int n = 0;
    for (TStudent* s : StudentsOf(inst, ban)) {
        if (const TMarkItem* item = s->MSubjects()[static_cast<std::size_t>(subject)].MarkItem) {
            sum += item->Mark();
            ++n;
        }
    }
    return n ? sum / n : 0.0;
}

// The balancing parameters that get a column: every parameter of each side of every
// subject balanced by head count (all but a total balanced point by point).
inline std::vector<TMexpara*> CountStyleMexparas(const TInst& inst)
{
    std::vector<TMexpara*> out;
    for (int i = 0; i < inst.MSubjects().Count(); ++i) {
        TMSubject* subject = inst.MSubjects()[i];
        if (subject == inst.neoZKMSubject() && inst.PVStyleZK() == pvs拟值)
            continue;
        for (TMextremeKind kind : {meH, meL}) {
            const TMexparas& params = subject->MextremeHLSides(kind)->Mexparas();
            for (int k = 0; k < params.Count(); ++k)
                out.push_back(params[k]);
        }
    }
    return out;
}

// Division values carried by at least half the class count of students (the default threshold).
inline std::vector<TDivisionItem*> EvaluatedDivisionItems(const TInst& inst)
{
    std::vector<TDivisionItem*> out;
    const int need = static_cast<int>(std::ceil(inst.TrackCount() * 0.5));
    for (int j = 0; j < inst.DSubjects().Count(); ++j) {
        const TDivisionItems& items = inst.DSubjects()[j]->DivisionItems();
        for (int k = 0; k < items.Count(); ++k)
            if (items[k]->NOA() >= need)
                out.push_back(items[k]);
    }
    return out;
}

inline int MembersIn(const TInst& inst, const TBan* ban, const TMexpara* p)
{
    int n = 0;
    for (TStudent* s : StudentsOf(inst, ban)) {
        const TMarkItem* item = s->MSubjects()[static_cast<std::size_t>(p->MSubject()->Index())].MarkItem;
        n += item && item->InMexpara(p);
    }
    return n;
}

inline int CarriersIn(const TInst& inst, const TBan* ban, const TDivisionItem* d)
{
    int n = 0;
    for (TStudent* s : StudentsOf(inst, ban))
        n += s->DSubjects()[static_cast<std::size_t>(d->DSubject()->Index())].DivisionedItem == d;
    return n;
}

} // namespace resulttest
