#pragma once

#include "core/division/ban.h"
#include "core/division/inst.h"
#include "core/division/student.h"

#include <QString>
#include <QStringList>

namespace testsupport {

// A task's placement as text: each class in order, its name and the SN1 of its students in the
// class's own order ("1:4,17,2;2:…"). Equal texts mean equal placements and equal class orders.
inline QString PlacementDigest(const TInst& inst)
{
    QStringList classes;
    for (int i = 0; i < inst.Bans().Count(); ++i) {
        const TBan* ban = inst.Bans()[i];
        QStringList students;
        for (const TStudent* s : ban->Students())
            students << QString::number(s->SN1());
        classes << ban->Name() + QLatin1Char(':') + students.join(QLatin1Char(','));
    }
    return classes.join(QLatin1Char(';'));
}

} // namespace testsupport
