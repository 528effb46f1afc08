/*
 * Builds a small task in memory and turns its groups back into short strings, so that a test can
 * compare the whole group state in one step. NamedTask makes the grade, gives each student a
 * reading and then adds the groups; Groups reads the same task afterwards.
 */
#pragma once

// A small named grade for the group dialogs: ten students with readings, a same-sound group of
// 张三, 章三 and 张山 and a hand-made group of 李四 and 王五.
#include "support/taskfactory.h"

#include "core/balancing/san.h"
#include "core/division/student.h"

#include <QMessageBox>
#include <QStringList>

#include <memory>

namespace sansfixture {

// The caller owns the task and has to keep it alive while a TInstDocument built on the raw pointer
// is in use. With withGroups false the students and readings are the same but no group is added.
inline std::unique_ptr<TInst> NamedTask(bool withGroups = true)
{
    const QStringList names{QStringLiteral("张三"), QStringLiteral("章三"), QStringLiteral("张山"),
                            QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("赵六"),
                            QStringLiteral("钱七"), QStringLiteral("孙八"), QStringLiteral("周九"),
                            QStringLiteral("吴十")};
    // Runs parallel to names: entry i belongs to student number i + 1, so a name added above needs
    // a reading here.
    const QStringList readings{QStringLiteral("zhang san"),  QStringLiteral("zhang san"),
                               QStringLiteral("zhang shan"), QStringLiteral("li si"),
                               QStringLiteral("wang wu"),    QStringLiteral("zhao liu"),
                               QStringLiteral("qian qi"),    QStringLiteral("sun ba"),
                               QStringLiteral("zhou jiu"),   QStringLiteral("wu shi")};
    TStudentRows rows;
    for (int i = 0; i < names.size(); ++i)
        rows.Rows.append(testsupport::Row(names[i], {QString::number(60 + i)}));
    auto inst = testsupport::MakeTask(3, {QStringLiteral("语文")}, {}, rows);
    for (int i = 0; i < names.size(); ++i)
        inst->Students()[static_cast<std::size_t>(i)]->SetXingmingYin(readings[i]);
    if (withGroups) {
        // The origin is given by hand, not worked out from the readings: 张山 reads "zhang shan",
        // yet joins the two "zhang san".
        TSanInfo sound(TSanOrigin::SameSound);
        for (int i : {0, 1, 2})
            sound.Add(inst->Students()[static_cast<std::size_t>(i)]);
        inst->Sans().Add(sound);
        TSanInfo hand;
        for (int i : {3, 4})
            hand.Add(inst->Students()[static_cast<std::size_t>(i)]);
        // Added second, so it is Sans()[1]; tests address the groups by this order.
        inst->Sans().Add(hand);
    }
    return inst;
}

// Each group as "SN1,SN1,…|origin".
inline QStringList Groups(const TInst& inst)
{
    QStringList out;
    for (int i = 0; i < inst.Sans().Count(); ++i)
        out << inst.Sans()[i]->SanInfo().GetAsString(false) + QLatin1Char('|') +
                   SanOriginText(inst.Sans()[i]->Origin());
    return out;
}

} // namespace sansfixture
