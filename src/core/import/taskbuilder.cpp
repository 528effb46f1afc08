#include "taskbuilder.h"

#include "balancing/msubject.h"
#include "common/progress.h"
#include "common/zeberror.h"
#include "division/studentfield.h"
#include "import/fnmrulebook.h"
#include "import/importcolumns.h"
#include "import/marktext.h"
#include "import/newtasksteps.h"
#include "import/sheetdata.h"
#include "import/xmrecordchecker.h"
#include "import/xmtable.h"
#include "pronunciation/handict.h"
#include "pronunciation/xingmingmarkwarningsetting.h"
#include "pronunciation/ziyinmanager.h"

#include <algorithm>

namespace {

TXingmingMarkWarningSetting WarningSettingOf(const TUserPrefs& prefs)
{
    TXingmingMarkWarningSetting s;
    s.SetXingmingWarning(prefs.XingmingWarning);
    s.SetLowMarkWarning(prefs.LowMarkWarning);
    s.SetLowMarkCordon(prefs.LowMarkCordon);
    s.SetHighMarkWarning(prefs.HighMarkWarning);
    s.SetHighMarkCordon(prefs.HighMarkCordon);
    return s;
}

// Applies the request's kinds to the proposed columns; a title the sheet lacks is refused.
bool ApplyKindOverrides(QList<TImportColumn>& columns, const QMap<QString, TStudentFieldKind>& overrides,
                        QString& error)
{
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        const QString title = RemoveAsciiSpaces(it.key());
        bool found = false;
        for (TImportColumn& c : columns) {
            if (c.XLSColumnName != title.left(20))
                continue;
            found = true;
            const TStudentFieldKind kind = it.value();
            const bool fixed = IsXBWBKind(kind);
            c.Set(c.XLSColumnName, StudentFieldKindToString(kind),
                  fixed ? StudentFieldKindToString(kind) : c.XLSColumnName);
        }
        if (!found) {
            error = QStringLiteral("工作表中没有列“%1”！").arg(it.key());
            return false;
        }
    }
    return true;
}

// Builds into given (whose classes are set) or, when null, into a new task kept in result.Inst.
bool Build(const TTaskBuildRequest& request, TInst* given, const TCKBook& ckBook, const TUserPrefs& prefs,
           const TFNMRuleBook& rules, TTaskBuildResult& result)
{
    QStringList classNames = request.ClassNames;
    if (given) {
        classNames.clear();
        for (int i = 0; i < given->Bans().Count(); ++i)
            classNames << given->Bans()[i]->Name();
    }
    if (!CheckBanNames(classNames, false, &result.Error))
        return false;

    const TSheetData sheetData = TSheetData::FromSheet(request.Sheet);
    QList<TImportColumn> columns = MapImportColumns(sheetData.TitleRow(), rules);
    if (!ApplyKindOverrides(columns, request.KindOverrides, result.Error))
        return false;
    if (!CheckImportColumns(columns, false, &result.Error)) {
        // No 姓名 column: often a heading above the titles, which the message then names.
        QString nameCheck;
        if (!CheckImportColumns5(columns, false, &nameCheck) && result.Error == nameCheck)
            result.Error += TitleRowHint(sheetData, rules);
        return false;
    }
    if (!CheckImportColumnKinds(columns, &result.Error) ||
        !CheckImportSize(sheetData, static_cast<int>(columns.size()), &result.Error))
        return false;

    std::unique_ptr<TInst> owned;
    TInst* inst = given;
    if (!inst) {
        owned = std::make_unique<TInst>(ckBook, prefs);
        inst = owned.get();
        inst->SetBans(classNames);
    }
    if (request.PBStyle)
        inst->SetPBStyle(*request.PBStyle);
    // The total's balancing style decides which scheme generates its segments below.
    inst->SetPVStyleZK(request.PVStyleZK.value_or(pvs计数));
    inst->SetXingmingYinEnabled(request.XingmingYinEnabled.value_or(prefs.XingmingYinEnabled));

    TProgress* const progress = request.Progress;
    const std::vector<TStudentFieldInfo*> fields = BuildStudentFields(*inst, columns);
    TXMTable table(inst);
    table.SetMarkWarningSetting(WarningSettingOf(prefs));
    ProgressTitle(progress, QStringLiteral("正在导入学生名单..."));
    const int sheetRows = std::max(0, sheetData.RowCount - 1);
    ProgressReset(progress, sheetRows);
    MapAndImport(table, columns, fields, sheetData, progress);
    ProgressSet(progress, sheetRows); // rows after a blank one are not read, but the step is over
    // Everything after the import grows faster than the number of students.
    if (!CheckNOSWithinLimit(table.RowCount(), &result.Error))
        return false;
    if (inst->XingmingYinEnabled()) {
        ProgressTitle(progress, QStringLiteral("正在生成姓名读音..."));
        ProgressReset(progress, table.RowCount());
        PrepareXingmingYins(table, request.Readings ? *request.Readings : The字音Manager(), nullptr, nullptr,
                            progress);
    }
    ProgressTitle(progress, QStringLiteral("正在检查学生记录..."));
    ProgressReset(progress, 2);
    table.导入后初步统计分值();
    const QString leftOut = RowsLeftOutWarning(sheetData.RowsLeftOut(table.XMap().Count()));
    if (!leftOut.isEmpty())
        result.Warnings.append(leftOut);
    ProgressStep(progress);

    if (table.RowCount() == 0) {
        result.Error = QStringLiteral("名单中没有可导入的学生！");
        return false;
    }
    const TXMDataChecker checker(classNames, table);
    ProgressStep(progress);
    if (!checker.GetOk()) {
        result.Findings = checker.ErrorText;
        return false;
    }

    const QString classes = ClassCountWarning(static_cast<int>(classNames.size()), table.RowCount());
    if (!classes.isEmpty())
        result.Warnings.append(classes);
    result.Warnings.append(MarkRangeWarnings(table, prefs.ZeroNeglect));

    ProgressTitle(progress, QStringLiteral("正在建立任务..."));
    ProgressReset(progress, 4);
    SetUpTotalSubject(*inst, prefs.AutoZK);
    inst->NewStudents(table);
    ProgressStep(progress);
    GenerateTotalMexparas(*inst, prefs.AutoGenHMexparas, prefs.AutoGenLMexparas);
    ProgressStep(progress);
    if (!AddDispersionGroups(*inst, request.Groups, &result.Error))
        return false;
    ProgressStep(progress);
    if (inst->XingmingYinEnabled())
        AddSameSoundSans(*inst, TheHanDict());
    ProgressStep(progress);
    inst->SetTaskBrief(request.Brief.isEmpty() ? AutoTaskBrief(request.SourceFileName, request.Sheet.Name)
                                               : request.Brief);
    inst->SetInputDigest(request.InputDigest);
    result.Inst = std::move(owned);
    return true;
}

} // namespace

TTaskBuildResult BuildTask(const TTaskBuildRequest& request, const TCKBook& ckBook, const TUserPrefs& prefs,
                           const TFNMRuleBook& rules)
{
    TTaskBuildResult result;
    BuildTaskInto(nullptr, request, ckBook, prefs, rules, result);
    return result;
}

bool BuildTaskInto(TInst* inst, const TTaskBuildRequest& request, const TCKBook& ckBook,
                   const TUserPrefs& prefs, const TFNMRuleBook& rules, TTaskBuildResult& result)
{
    result = TTaskBuildResult();
    try {
        return Build(request, inst, ckBook, prefs, rules, result);
    } catch (const EZebError& e) {
        result = TTaskBuildResult();
        result.Error = e.Message();
    } catch (const std::exception& e) {
        result = TTaskBuildResult();
        result.Error = QString::fromLocal8Bit(e.what());
    }
    return false;
}
