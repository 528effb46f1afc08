#include "newtasksteps.h"

#include "balancing/dsubject.h"
#include "balancing/msubject.h"
#include "balancing/san.h"
#include "balancing/tentativescheme.h"
#include "common/messagesink.h"
#include "common/progress.h"
#include "division/inst.h"
#include "division/studentfield.h"
#include "import/fnmrule.h"
#include "import/sheetdata.h"
#include "import/xmtable.h"
#include "pronunciation/handict.h"
#include "pronunciation/hwcheckret.h"
#include "pronunciation/ziyinmanager.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

bool Fail(const QString& text, bool showMessage, QString* message)
{
    if (message)
        *message = text;
    if (showMessage)
        ShowHint(text);
    return false;
}

bool IsBanNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
           (u >= 0x4E00 && u <= 0x9FA5);
}

} // namespace

bool CheckBanNames(const QStringList& banNames, bool showMessage, QString* message)
{
    for (const QString& name : banNames) {
        bool ok = !name.isEmpty();
        for (QChar c : name)
            ok = ok && IsBanNameChar(c);
        if (!ok)
            return Fail(QStringLiteral("班级名称只能包含中英文及数字!"), showMessage, message);
    }
    QSet<QString> seen;
    for (const QString& name : banNames) {
        // Only ASCII letters can differ in case here, so folding them all is enough.
        const QString key = name.toUpper();
        if (seen.contains(key))
            return Fail(QStringLiteral("班级名称不得重复!"), showMessage, message);
        seen.insert(key);
    }
    if (banNames.size() < 2)
        return Fail(QStringLiteral("班级数过少!"), showMessage, message);
    return true;
}

bool CheckImportColumnKinds(const QList<TImportColumn>& columns, QString* message)
{
    for (const TImportColumn& c : columns) {
        const std::optional<TStudentFieldKind> k = c.Kind();
        if (k && (*k == sfkSN1 || *k == sfkSettledBan || *k == sfkXingmingYin)) {
            if (message)
                *message = QStringLiteral("列“%1”不能导入为“%2”字段，该字段由系统生成！")
                               .arg(c.XLSColumnName, StudentFieldKindToString(*k));
            return false;
        }
    }
    return true;
}

std::vector<TStudentFieldInfo*> BuildStudentFields(TInst& inst, const QList<TImportColumn>& columns)
{
    TStudentFieldInfos& infos = inst.StudentFieldInfos();
    infos.AddItem(sfkSN1, nullptr);
    std::vector<TStudentFieldInfo*> fields;
    for (const TImportColumn& c : columns) {
        const TStudentFieldKind kind = c.Kind().value_or(sfkNote);
        switch (kind) {
        case sfkMSubjectDK:
        case sfkMSubjectXK:
            fields.push_back(infos.AddItem(sfkMSubjectDK, inst.MSubjects().NewItem(c.StudentFieldName)));
            break;
        case sfkDSubject:
            fields.push_back(infos.AddItem(sfkDSubject, inst.DSubjects().NewItem(c.StudentFieldName)));
            break;
        case sfkNote:
            fields.push_back(infos.AddItem(sfkNote, inst.Notes().NewItem(c.StudentFieldName)));
            break;
        default:
            fields.push_back(infos.AddItem(kind, nullptr));
            break;
        }
    }
    const auto after = [&](const TStudentFieldInfo* item) {
        return item ? item->Index() + 1 : infos.Count();
    };
    infos.InsertItem(after(infos.XingmingItem), sfkXingmingYin, nullptr);
    if (!infos.GetSpecialKindFieldInfo(sfkBWK))
        infos.InsertItem(after(infos.XingmingItem), sfkBWK, nullptr);
    if (!infos.GetSpecialKindFieldInfo(sfkWantBan))
        infos.InsertItem(after(infos.BWKItem), sfkWantBan, nullptr);
    infos.InsertItem(after(infos.WantBanItem), sfkSettledBan, nullptr);
    return fields;
}

void MapAndImport(TXMTable& table, const QList<TImportColumn>& columns,
                  const std::vector<TStudentFieldInfo*>& fields, const TSheetData& sheetData,
                  TProgress* progress)
{
    table.XMap().ClearItems();
    for (qsizetype i = 0; i < columns.size(); ++i)
        table.XMap().AddItem(columns[i].XLSColumnName, fields[static_cast<size_t>(i)]);
    table.BuildFields();
    table.BuildMSubjects();
    table.ImportFromXLS(sheetData, progress);
}

void PrepareXingmingYins(TXMTable& table, const T字音Manager& manager, const THanDict* dict,
                         QHash<int, QStringList>* candidates, TProgress* progress)
{
    const int current = table.CurrentRow();
    for (int r = 0; r < table.RowCount(); ++r) {
        table.SetCurrentRow(r);
        const QString name = table.XingmingAsString();
        if (candidates) {
            bool allKnown = true;
            ForEachHC(name, [&](char32_t hc) { allKnown = allKnown && manager.Contains(hc); });
            QStringList yins;
            if (allKnown && dict)
                dict->GetYinsOfHW(name, yins);
            candidates->insert(table.SN1(), yins);
        }
        table.SetXingmingYinAsString(manager.Get姓名默认读音(name));
        ProgressStep(progress);
    }
    table.SetCurrentRow(current);
}

TMSubject* SetUpTotalSubject(TInst& inst, bool autoZK)
{
    TStudentFieldInfos& infos = inst.StudentFieldInfos();
    TStudentFieldInfo* total = nullptr;
    if (!infos.TryGet总分FieldInfo(total) && inst.MSubjects().Count() > 1 && autoZK) {
        TXKCalcTerms terms;
        for (int i = 0; i < inst.MSubjects().Count(); ++i)
            terms.push_back(TXKMSubjectCalcTerm{inst.MSubjects()[i], 1.0});
        const int at = infos.Get最前MSubject的位置();
        TMSubject* subject = inst.MSubjects().NewItem(QStringLiteral("总分"), terms);
        total = infos.InsertItem(at, sfkMSubjectXK, subject);
    }
    if (!total)
        return nullptr;
    inst._总分FieldInfo = total;
    inst.neoZKMSubject = static_cast<TMSubject*>(total->LinkedObject());
    return inst.neoZKMSubject;
}

void GenerateTotalMexparas(TInst& inst, bool high, bool low)
{
    if (!inst.neoZKMSubject)
        return;
    if (high)
        GenerateMexparasOfSide(inst, inst.neoZKMSubject, meH);
    if (low)
        GenerateMexparasOfSide(inst, inst.neoZKMSubject, meL);
}

bool AddDispersionGroups(TInst& inst, const QList<QList<int>>& groups, QString* message)
{
    const int nos = static_cast<int>(inst.Students().size());
    std::vector<TSanInfo> infos;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        TSanInfo info;
        for (int sn1 : groups[g]) {
            if (sn1 < 1 || sn1 > nos) {
                if (message)
                    *message = QStringLiteral("分散组第%1组：序号%2不存在！").arg(g + 1).arg(sn1);
                return false;
            }
            TStudent* s = inst.Students()[static_cast<size_t>(sn1 - 1)];
            if (std::find(info.begin(), info.end(), s) == info.end())
                info.Add(s);
        }
        if (info.size() < 2) {
            if (message)
                *message = QStringLiteral("分散组第%1组：至少需要2名不同的学生！").arg(g + 1);
            return false;
        }
        infos.push_back(info);
    }
    for (const TSanInfo& info : infos)
        inst.Sans().Add(info);
    return true;
}

void AddSameSoundSans(TInst& inst, THanDict& dict)
{
    QStringList names, readings;
    for (const TStudent* s : inst.Students()) {
        names.append(s->Xingming());
        readings.append(s->XingmingYin());
    }
    for (const QList<int>& group : AutoGenSanInfosOfXingmingYin(names, readings, dict)) {
        TSanInfo info;
        for (int index : group)
            info.Add(inst.Students()[static_cast<size_t>(index)]);
        inst.Sans().Add(info);
    }
}

QString AutoTaskBrief(const QString& fileName, const QString& sheetName)
{
    QString brief = QFileInfo(fileName).completeBaseName();
    if (brief.isEmpty())
        return sheetName;
    if (!sheetName.isEmpty())
        brief += QLatin1Char('.') + sheetName;
    return brief;
}
