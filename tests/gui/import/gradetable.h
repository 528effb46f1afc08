#pragma once

// A student table as the wizard's import leaves it, from a worksheet whose titles are 姓名, 性别
// (分类) and marks (分值): readings and candidates prepared, statistics computed, and every name and
// mark warning on, so that each cell is judged when painted.
#include "core/division/inst.h"
#include "core/import/importcolumns.h"
#include "core/import/newtasksteps.h"
#include "core/import/sheetdata.h"
#include "core/import/xmtable.h"
#include "core/pronunciation/handict.h"
#include "core/pronunciation/xingmingmarkwarningsetting.h"
#include "core/pronunciation/ziyinmanager.h"
#include "sheetio/workbook.h"

#include <QHash>
#include <QStringList>

struct TGradeTable
{
    TInst Inst;
    TXMTable Table{&Inst};
    T字音Manager Manager;
    QHash<int, QStringList> Candidates;

    TGradeTable(const sheetio::Sheet& sheet, double highCordon)
    {
        Inst.SetBans({QStringLiteral("1"), QStringLiteral("2")});
        const TSheetData data = TSheetData::FromSheet(sheet);
        QList<TImportColumn> columns;
        for (const QString& title : data.TitleRow()) {
            TImportColumn c;
            const QString kind = title == QStringLiteral("姓名")   ? title
                                 : title == QStringLiteral("性别") ? QStringLiteral("分类")
                                                                   : QStringLiteral("分值");
            c.Set(title, kind, title);
            columns.append(c);
        }
        MapAndImport(Table, columns, BuildStudentFields(Inst, columns), data);
        TXingmingMarkWarningSetting warning;
        warning.SetXingmingWarning(true);
        warning.SetLowMarkWarning(true);
        warning.SetLowMarkCordon(0.6);
        warning.SetHighMarkWarning(true);
        warning.SetHighMarkCordon(highCordon);
        Table.SetMarkWarningSetting(warning);
        PrepareXingmingYins(Table, Manager, &TheHanDict(), &Candidates);
        Table.导入后初步统计分值();
    }
};
