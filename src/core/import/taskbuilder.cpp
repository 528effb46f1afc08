/*
 * Turns a worksheet into a division task in two stages that share one task and one table. The
 * import stage (ImportTaskRows) defines the student fields in the task and fills the table with
 * rows, readings and statistics; the creation stage (CreateTaskFromTable) checks that table and
 * then makes the students, total segments and dispersion groups from it. BuildTaskInto runs both
 * for a request, while the stages can also be called separately, in that order and with the
 * classes already set. Inner functions report failure by returning false with a text, and the
 * public entry points turn exceptions into such texts too.
 */
#include "core/import/taskbuilder.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/msubject.h"
#include "core/common/progress.h"
#include "core/common/zeberror.h"
#include "core/division/ban.h"
#include "core/division/studentfield.h"
#include "core/import/fnmrulebook.h"
#include "core/import/importcolumns.h"
#include "core/import/marktext.h"
#include "core/import/newtasksteps.h"
#include "core/import/sheetdata.h"
#include "core/import/xmrecordchecker.h"
#include "core/import/xmtable.h"
#include "core/pronunciation/handict.h"
#include "core/pronunciation/xingmingmarkwarningsetting.h"
#include "core/pronunciation/ziyinmanager.h"

#include <QFileInfo>

#include <algorithm>
#include <new>

namespace {

// Applies the request's kinds to the proposed columns; a title the sheet lacks is refused.
bool ApplyKindOverrides(QList<TImportColumn>& columns, const QMap<QString, TStudentFieldKind>& overrides,
                        QString& error)
{
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        const QString title = RemoveAsciiSpaces(it.key());
        bool found = false;
        for (TImportColumn& c : columns) {
            // Only the first 20 characters of the requested title are compared, so a 25-character
            // key matches a column named by its first 20. The loop does not stop at a match: each
            // column of that name gets the kind.
            if (c.XLSColumnName != title.left(20))
                continue;
            found = true;
            const TStudentFieldKind kind = it.value();
            // A fixed kind passes its own name as the last argument, where other kinds pass the
            // column's title.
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

QString ImportFailure(const QString& sourceName, const QString& why)
{
    const QString file = QFileInfo(sourceName).fileName();
    if (file.isEmpty())
        return QStringLiteral("导入失败：%1").arg(why);
    // Both texts go in through one arg call, so a "%2" inside the file name is not mistaken for a
    // placeholder.
    return QStringLiteral("导入“%1”失败：%2").arg(file, why);
}

// Imports into a task and table that the caller has just cleared. A false return gives the reason
// in why and may leave fields and rows behind, which ImportTaskRows then clears.
bool ImportRows(TInst& inst, TXMTable& table, const TSheetData& sheetData,
                const QList<TImportColumn>& columns, const T字音Manager& readings,
                QHash<int, QStringList>* candidates, TProgress* progress, QString& why, QStringList* warnings)
{
    // Unchecked columns could name two fields alike or give a fixed field twice.
    if (!CheckImportColumns(columns, false, &why) || !CheckImportColumnKinds(columns, &why) ||
        !CheckImportSize(sheetData, static_cast<int>(columns.size()), &why))
        return false;
    // The descriptors come back in column order, and MapAndImport pairs them with columns by that
    // order, so neither list may be reordered in between.
    const std::vector<TStudentFieldInfo*> fields = BuildStudentFields(inst, columns);
    ProgressTitle(progress, QStringLiteral("正在导入学生名单..."));
    // The title row is not a student: 51 used rows give 50 steps. An empty sheet has RowCount 0,
    // and max keeps the result at 0 instead of −1.
    const int sheetRows = std::max(0, sheetData.RowCount - 1);
    ProgressReset(progress, sheetRows);
    MapAndImport(table, columns, fields, sheetData, progress);
    ProgressSet(progress, sheetRows); // rows after a blank one are not read, but the step is over
    // Must follow MapAndImport, which fills the map: the number of mapped columns is the width on
    // which a row is judged empty.
    const QString leftOut = RowsLeftOutWarning(sheetData.RowsLeftOut(table.XMap().Count()));
    if (!leftOut.isEmpty() && warnings)
        warnings->append(leftOut);
    // Everything after the import grows faster than the number of students.
    if (!CheckNOSWithinLimit(table.RowCount(), &why))
        return false;
    if (table.RowCount() == 0) {
        why = QStringLiteral("名单中没有可导入的学生！");
        return false;
    }
    // The result workbook could not hold such a cell: better refused now than after the division.
    if (!CheckCellTextLengths(table, &why))
        return false;
    if (warnings)
        warnings->append(CellIssueWarnings(sheetData, table));
    // Also without the same-sound check: the user may tick it in the wizard after the import.
    ProgressTitle(progress, QStringLiteral("正在生成姓名读音..."));
    ProgressReset(progress, table.RowCount());
    PrepareXingmingYins(table, readings, &TheHanDict(), candidates, progress);
    // EmptyMarkColumnWarnings below and MarkRangeWarnings in the creation stage read these
    // statistics, so they are computed before either runs.
    table.导入后初步统计分值();
    if (warnings)
        warnings->append(EmptyMarkColumnWarnings(table));
    return true;
}

// All checks come before SetUpTotalSubject, the first call here that changes the task, so a
// refused table leaves the task as the import made it. Up to that point only the table may change,
// through SyncBWKWithWantBan.
bool CreateFromTable(TInst& inst, TXMTable& table, const TUserPrefs& prefs, const QList<QList<int>>& groups,
                     TTaskBuildResult& result, TProgress* progress)
{
    if (!inst.Students().empty()) {
        result.Error = QStringLiteral("任务中已有学生，不能再次创建！");
        return false;
    }
    QStringList classNames;
    for (int i = 0; i < inst.Bans().Count(); ++i)
        classNames << inst.Bans()[i]->Name();
    if (!CheckBanNames(classNames, false, &result.Error))
        return false;
    if (!table.Active() || table.RowCount() == 0) {
        result.Error = QStringLiteral("名单中没有可导入的学生！");
        return false;
    }
    // Runs before the checker, so that the records are judged with the same values NewStudents
    // will read.
    SyncBWKWithWantBan(table);
    // Cells edited in the wizard's grid since the import are held to the same limit.
    if (!CheckCellTextLengths(table, &result.Error))
        return false;

    ProgressTitle(progress, QStringLiteral("正在检查学生记录..."));
    ProgressReset(progress, 1);
    const TXMDataChecker checker(classNames, table);
    ProgressStep(progress);
    if (!checker.GetOk()) {
        // Record problems go to Findings and leave Error empty, so a caller has to look at both
        // after a false return.
        result.Findings = checker.ErrorText;
        return false;
    }
    // No students exist yet, so the row count stands for them: with 40 rows, a group may name 序号 1
    // to 40. Checking here keeps a bad group from failing after the students are made.
    if (!CheckDispersionGroups(groups, table.RowCount(), &result.Error))
        return false;
    const QString classes = ClassCountWarning(static_cast<int>(classNames.size()), table.RowCount());
    if (!classes.isEmpty())
        result.Warnings.append(classes);
    result.Warnings.append(MarkRangeWarnings(table, prefs.ZeroNeglect));

    ProgressTitle(progress, QStringLiteral("正在建立任务..."));
    // Four steps for the four ProgressStep calls below; the last is counted even when the
    // same-sound groups are switched off.
    ProgressReset(progress, 4);
    // This order matters: GenerateTotalMexparas needs both the total subject set up here and the
    // students made by NewStudents, and both kinds of dispersion groups refer to those students.
    SetUpTotalSubject(inst, prefs.AutoZK);
    inst.NewStudents(table);
    ProgressStep(progress);
    GenerateTotalMexparas(inst, prefs.AutoGenHMexparas, prefs.AutoGenLMexparas);
    ProgressStep(progress);
    if (!AddDispersionGroups(inst, groups, &result.Error))
        return false; // checked above: does not happen
    ProgressStep(progress);
    if (inst.XingmingYinEnabled())
        AddSameSoundSans(inst, TheHanDict());
    ProgressStep(progress);
    return true;
}

// Builds into given (whose classes are set) or, when null, into a new task kept in result.Inst.
bool Build(const TTaskBuildRequest& request, TInst* given, const TCKBook& ckBook, const TUserPrefs& prefs,
           const TFNMRuleBook& rules, TTaskBuildResult& result)
{
    // The classes of a given task take precedence; the request's names are used only when a new
    // task is made.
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
        // CheckImportColumns can fail for another reason while 姓名 is missing as well. Comparing
        // the two messages adds the hint only when the missing name column is what the user is
        // told about.
        if (!CheckImportColumns5(columns, false, &nameCheck) && result.Error == nameCheck)
            result.Error += TitleRowHint(sheetData, rules);
        return false;
    }
    // ImportRows repeats these checks for callers that come to it directly. Failing here avoids
    // making a task and gives the plain message, without the prefix that ImportFailure adds.
    if (!CheckImportColumnKinds(columns, &result.Error) ||
        !CheckImportSize(sheetData, static_cast<int>(columns.size()), &result.Error))
        return false;

    // Owns a new task until the end, so an early return or an exception destroys it and
    // result.Inst stays null. With a given task it stays empty throughout, and the caller keeps
    // ownership.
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
    // Set before the creation stage, which reads it to decide whether to add same-sound groups. A
    // value in the request overrides the user's preference.
    inst->SetXingmingYinEnabled(request.XingmingYinEnabled.value_or(prefs.XingmingYinEnabled));

    // Declared after owned, so on failure the table goes away before the task it was constructed
    // with.
    TXMTable table(inst);
    table.SetMarkWarningSetting(MarkWarningSettingOf(prefs));
    const T字音Manager& readings = request.Readings ? *request.Readings : The字音Manager();
    // The null argument means no candidate readings are collected; each name just gets its default
    // one. Creation runs only if the import succeeded.
    if (!ImportTaskRows(*inst, table, sheetData, columns, request.SourceFileName, readings, nullptr,
                        request.Progress, &result.Error, &result.Warnings) ||
        !CreateTaskFromTable(*inst, table, prefs, request.Groups, result, request.Progress))
        return false;
    // Brief and digest are written only after both stages succeed, so a failed build does not
    // replace those of a given task.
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
        // Drops warnings gathered before the exception, leaving just the error. An ordinary false
        // return from Build keeps them.
        result = TTaskBuildResult();
        result.Error = e.Message();
    } catch (const std::exception& e) {
        result = TTaskBuildResult();
        result.Error = QString::fromLocal8Bit(e.what());
    }
    return false;
}

bool ImportTaskRows(TInst& inst, TXMTable& table, const TSheetData& sheetData,
                    const QList<TImportColumn>& columns, const QString& sourceName,
                    const T字音Manager& readings, QHash<int, QStringList>* candidates, TProgress* progress,
                    QString* error, QStringList* warnings)
{
    QString why;
    bool ok = false;
    try {
        // Clearing first allows the import to be repeated on the same task and table, for example
        // with other column kinds, without fields piling up.
        ClearImportedTask(inst, table, candidates);
        ok = ImportRows(inst, table, sheetData, columns, readings, candidates, progress, why, warnings);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so it must be caught ahead of that handler to get
        // its own message.
        why = QStringLiteral("内存不足");
    } catch (const EZebError& e) {
        why = e.Message();
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    }
    if (ok)
        return true;
    // A failure may come after fields and rows were added; clearing again leaves no partial import
    // behind, in candidates either.
    ClearImportedTask(inst, table, candidates);
    if (error)
        *error = ImportFailure(sourceName, why);
    return false;
}

// Undoes an import but keeps the task's classes and settings. The table is closed first because
// its map refers to the field descriptors cleared next.
void ClearImportedTask(TInst& inst, TXMTable& table, QHash<int, QStringList>* candidates)
{
    if (candidates)
        candidates->clear();
    table.Close();
    // The fields first: they point at the subjects and notes.
    inst.StudentFieldInfos().ClearItems();
    // This pointer refers to one of the descriptors just cleared, so it must not outlive them.
    inst._总分FieldInfo = nullptr;
    inst.Notes().ClearItems();
    inst.DSubjects().ClearItems();
    inst.MSubjects().ClearItems();
}

void RefreshRowXingmingYin(TXMTable& table, int row, const T字音Manager& readings,
                           QHash<int, QStringList>* candidates)
{
    // Uses the same dictionary and step as the full import, so an edited name gets the reading a
    // new import would give it.
    PrepareXingmingYinOfRow(table, row, readings, &TheHanDict(), candidates);
}

void SyncBWKWithWantBan(TXMTable& table)
{
    // A column mapped from the sheet wins: its values are left as they are.
    if (!table.Active() || !table.XMap().BWKColumn.isEmpty())
        return;
    const TStudentFieldInfos& infos = table.Inst()->StudentFieldInfos();
    const int bwkField = table.FieldIndexOf(infos.BWKItem);
    const int wantBanField = table.FieldIndexOf(infos.WantBanItem);
    if (bwkField < 0 || wantBanField < 0)
        return;
    // Each row is rewritten, not just filled in: a row with a wanted class gets the text of
    // bwkForced, and one whose class was removed is emptied again. Repeated calls therefore give
    // the same result.
    for (int r = 0; r < table.RowCount(); ++r)
        table.SetText(r, bwkField,
                      table.Text(r, wantBanField).isEmpty() ? QString() : BWKToString(bwkForced));
}

// Only exceptions get the "创建分班任务失败" prefix; a failed check keeps its own message. Nothing is
// cleared here on failure.
bool CreateTaskFromTable(TInst& inst, TXMTable& table, const TUserPrefs& prefs,
                         const QList<QList<int>>& groups, TTaskBuildResult& result, TProgress* progress)
{
    try {
        return CreateFromTable(inst, table, prefs, groups, result, progress);
    } catch (const EZebError& e) {
        result.Error = QStringLiteral("创建分班任务失败：%1").arg(e.Message());
    } catch (const std::exception& e) {
        result.Error = QStringLiteral("创建分班任务失败：%1").arg(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

TXingmingMarkWarningSetting MarkWarningSettingOf(const TUserPrefs& prefs)
{
    // ZeroNeglect is not part of this setting; CreateFromTable passes it to MarkRangeWarnings
    // separately.
    TXingmingMarkWarningSetting s;
    s.SetXingmingWarning(prefs.XingmingWarning);
    s.SetLowMarkWarning(prefs.LowMarkWarning);
    s.SetLowMarkCordon(prefs.LowMarkCordon);
    s.SetHighMarkWarning(prefs.HighMarkWarning);
    s.SetHighMarkCordon(prefs.HighMarkCordon);
    return s;
}
