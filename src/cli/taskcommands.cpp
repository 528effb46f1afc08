/*
 * Serves two commands on a saved task file: one derives a result workbook, a PDF and a JSON report
 * from it, the other exchanges two students and writes the task back. Both parse the arguments,
 * check the file names, and load a TInst together with its TTaskFileExtras, which carries the
 * seed, the input warnings and the changes made after the division. The open path passes both
 * objects to each writer. The swap path changes the TInst in memory, adds the exchange to the
 * extras and saves the two together, so a refusal before the save leaves the file as it was.
 */
#include "cli/taskcommands.h"
#include "cli/exitstatus.h"

#include "cli/dbcommands.h"
#include "cli/divisionreport.h"
#include "cli/outputcheck.h"
#include "report/fairnessreport.h"

#include "core/division/ban.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "core/results/exporter.h"
#include "core/results/exportoptions.h"
#include "core/results/handadjustpreview.h"
#include "core/results/resultwarnings.h"
#include "sheetio/booksave.h"
#include "core/taskfile/taskfile.h"
#include "core/taskfile/taskfilelock.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// How long a swap waits for another program's change of the same task file to end.
constexpr int kSwapLockWaitMs = 5000;

// Each name is used both to register an option and to read it back; QCommandLineParser returns an
// empty value for a name it does not know, so the two must agree.
const QString kReport = QStringLiteral("report");
const QString kOutput = QStringLiteral("output");
const QString kSave = QStringLiteral("save");
const QString kPdf = QStringLiteral("pdf");

// Registers every name in options as an option that takes a value, on top of those the caller has
// already added to the parser. A flag without a value must therefore be added before this call, as
// the parsing happens here.
bool Parse(QCommandLineParser& parser, const QStringList& args, const QStringList& options, QString* error)
{
    for (const QString& name : options)
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    // parse() reports an error to the caller, where process() would end the program. It takes the
    // first entry as the program's name, so one is put in front to keep the first real argument.
    if (!parser.parse(QStringList{QStringLiteral("zeb")} + args)) {
        *error = ParserErrorText(parser);
        return false;
    }
    // An option given with a blank value is refused here. OpenCommand reads an empty name as "not
    // asked for" and would otherwise skip that output without a word.
    for (const QString& name : options)
        if (parser.isSet(name) && parser.value(name).trimmed().isEmpty()) {
            *error = QStringLiteral("选项 --%1 的文件名不能为空").arg(name);
            return false;
        }
    return true;
}

// The changes of the roster after the division, oldest first, for the report.
QJsonArray RosterChangesJson(const std::vector<TRosterChange>& changes)
{
    QJsonArray list;
    for (const TRosterChange& c : changes) {
        QJsonObject o;
        o.insert(QStringLiteral("kind"), c.KindText());
        o.insert(QStringLiteral("sn1"), c.SN1);
        o.insert(QStringLiteral("name"), c.Name);
        o.insert(QStringLiteral("from"), c.FromBan);
        o.insert(QStringLiteral("to"), c.ToBan);
        // Without a partner both keys are left out, so a reader of the report tests for the key
        // and not for a zero or a blank name.
        if (c.PartnerSN1 > 0) {
            o.insert(QStringLiteral("partnerSn1"), c.PartnerSN1);
            o.insert(QStringLiteral("partnerName"), c.PartnerName);
        }
        if (!c.Detail.isEmpty())
            o.insert(QStringLiteral("detail"), c.Detail);
        o.insert(QStringLiteral("afterHandExchanges"), c.AfterExchanges);
        o.insert(QStringLiteral("evaluationBefore"), c.EvaluationBefore);
        o.insert(QStringLiteral("evaluationAfter"), c.EvaluationAfter);
        // The same wording that OpenCommand prints for the change on the terminal.
        o.insert(QStringLiteral("text"), c.KindText() + QStringLiteral("：") + c.Text());
        list.append(o);
    }
    return list;
}

// A divided task's report: its seed is the run's, read from the file.
bool WriteReport(TInst& inst, const TTaskFileExtras& extras, const QString& path, QString* error)
{
    // The input's warnings were stored when the task was made; those about the result are worked
    // out anew from the task as it stands now, exchanges included.
    const QStringList warnings = extras.InputWarnings + CollectResultWarnings(inst).Texts;
    // A file without a recorded seed gives a default TRunSeed here, so the report is still built.
    QJsonObject report =
        BuildDivisionReport(inst, extras.RunSeed.value_or(TRandomSource::TRunSeed{}), warnings,
                            AfterDivisionChanges(inst, extras.HandExchanges, extras.RosterChanges));
    // The key appears only when the roster has changed, so the report of an unchanged task has no
    // empty list in it.
    if (!extras.RosterChanges.empty())
        report.insert(QStringLiteral("rosterChanges"), RosterChangesJson(extras.RosterChanges));
    const QByteArray bytes = QJsonDocument(report).toJson(QJsonDocument::Indented);
    // QSaveFile writes to a temporary file and replaces the old report only in commit(), so a
    // failure at any of the three steps leaves an existing report whole.
    QSaveFile file(path);
    // A short write (a full disk) must not be committed: the file would end in the middle.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("无法写入报告文件“%1”：%2")
                     .arg(path, sheetio::WriteFailureReason(file, path, bytes.size()));
        return false;
    }
    return true;
}

// Counts are shown whole and all other units with two decimals: 31 gives "31" as a count and
// "31.00" otherwise.
QString Figure(double v, T调班试算单位 unit)
{
    return QString::number(v, 'f', unit == T调班试算单位::Count ? 0 : 2);
}

} // namespace

// All refusals come before the first file is written, so status 2 means that nothing was written.
// After that the outputs are independent of each other: one that fails sets the status to 1 and
// the next is still tried.
int OpenCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QCommandLineParser parser;
    QString error;
    // A flag without a value, so it is added here and not through Parse, which gives each of its
    // options a value.
    parser.addOption(QCommandLineOption(QStringLiteral("pdf-marks")));
    if (!Parse(parser, args, {kReport, kOutput, kPdf}, &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    if (parser.positionalArguments().size() != 1) {
        err << QStringLiteral(
                   "用法: zeb open 任务.zebtask [--report 报告.json] [--output 结果.xls|结果.xlsx] "
                   "[--pdf 分班报告.pdf [--pdf-marks]]")
            << Qt::endl;
        return kBadInput;
    }
    const QString path = parser.positionalArguments().first();
    const QString report = parser.value(kReport);
    // The name goes through ExportFileName before the checks, so that the path checked is also the
    // path exported to. Without the option it stays empty, which means "no workbook" below.
    const QString output = parser.isSet(kOutput) ? ExportFileName(parser.value(kOutput)) : QString();
    const QString pdf = parser.value(kPdf);
    if ((!report.isEmpty() && !CheckWritablePath(report, QStringLiteral("报告文件"), &error)) ||
        (!output.isEmpty() && !CheckWritablePath(output, QStringLiteral("结果工作簿"), &error)) ||
        (!pdf.isEmpty() && !CheckWritablePath(pdf, QStringLiteral("分班报告"), &error))) {
        err << error << Qt::endl;
        return kBadInput;
    }
    // The task file is compared too: a report given the task's own name would otherwise replace
    // the task when it is committed.
    if (!CheckRunFilesDistinct({{path, QStringLiteral("任务文件")},
                                {output, QStringLiteral("结果工作簿"), true},
                                {report, QStringLiteral("报告文件"), true},
                                {pdf, QStringLiteral("分班报告"), true}},
                               &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    TTaskFileExtras extras;
    std::unique_ptr<TInst> inst = LoadTaskFile(path, &extras, &error);
    if (!inst) {
        err << error << Qt::endl;
        return kBadInput;
    }
    // A task not yet divided can still be opened for its summary; it is refused only when an
    // output is asked for.
    if ((!report.isEmpty() || !output.isEmpty() || !pdf.isEmpty()) && !inst->Executed()) {
        err << QStringLiteral("任务“%1”尚未分班，没有可导出的结果").arg(inst->TaskBrief()) << Qt::endl;
        return kBadInput;
    }
    int status = kOk;
    if (!output.isEmpty()) {
        TExportOptions options;
        options.Seed = extras.RunSeed;
        options.Version = QStringLiteral(ZEB_VERSION);
        options.Changes = AfterDivisionChanges(*inst, extras.HandExchanges, extras.RosterChanges);
        // Filled by the exporter; the message prints this name and not the one that was asked for.
        QString written;
        if (TryExportInstResult(*inst, output, options, false, &error, &written))
            out << QStringLiteral("结果已导出：") << written << Qt::endl;
        else {
            err << error << Qt::endl;
            status = kFailure;
        }
    }
    // Seed, version and later changes are set as for the workbook, so both documents describe the
    // same run.
    if (!pdf.isEmpty()) {
        TReportOptions options;
        options.Export.Seed = extras.RunSeed;
        options.Export.Version = QStringLiteral(ZEB_VERSION);
        options.Export.Changes = AfterDivisionChanges(*inst, extras.HandExchanges, extras.RosterChanges);
        options.UserCode = extras.UserCode;
        options.WithMarks = parser.isSet(QStringLiteral("pdf-marks"));
        if (WriteFairnessReport(*inst, options, pdf, &error))
            out << QStringLiteral("分班报告已写出：") << pdf << Qt::endl;
        else {
            err << error << Qt::endl;
            status = kFailure;
        }
    }
    if (!report.isEmpty() && !WriteReport(*inst, extras, report, &error)) {
        err << error << Qt::endl;
        status = kFailure;
    }
    // The summary is printed even when a write has failed; only the status and the error stream
    // tell of the failure.
    if (inst->Executed())
        PrintDivisionSummary(*inst, out);
    else
        out << QStringLiteral("任务: %1  学生: %2  班级: %3  尚未分班")
                   .arg(inst->TaskBrief())
                   .arg(inst->Students().GetNOS())
                   .arg(inst->Bans().Count())
            << Qt::endl;
    out << QStringLiteral("手工调班：%1次").arg(extras.HandExchanges.size()) << Qt::endl;
    if (!extras.RosterChanges.empty()) {
        out << QStringLiteral("分班后的名单变动：%1项").arg(extras.RosterChanges.size()) << Qt::endl;
        for (const TRosterChange& c : extras.RosterChanges)
            out << c.KindText() << QStringLiteral("：") << c.Text() << Qt::endl;
    }
    return status;
}

// The first number is the student to be moved, the second his partner. The order of steps matters:
// lock, load, check both students, try the exchanges, make the chosen one, record it, save. Until
// the save only the copy in memory has changed.
int SwapCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QCommandLineParser parser;
    QString error;
    if (!Parse(parser, args, {kSave}, &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 3) {
        err << QStringLiteral("用法: zeb swap 任务.zebtask 序号1 序号2 [--save 另存.zebtask]") << Qt::endl;
        return kBadInput;
    }
    const QString path = positional[0];
    const QString target = parser.isSet(kSave) ? parser.value(kSave) : path;
    // The two names are compared only when --save is given; without it target and path are the
    // same file on purpose.
    if (parser.isSet(kSave) && (!CheckWritablePath(target, QStringLiteral("另存的任务文件"), &error) ||
                                !CheckRunFilesDistinct({{path, QStringLiteral("任务文件")},
                                                        {target, QStringLiteral("另存的任务文件"), true}},
                                                       &error))) {
        err << error << Qt::endl;
        return kBadInput;
    }
    // The file written is locked from before the task is read until it is written back: two
    // swaps at once would otherwise each write the task with only their own exchange.
    TTaskFileLock lock(target);
    // A lock not obtained within the wait of 5 seconds returns 1 and not 2: the arguments are not
    // at fault, and the same command may succeed later.
    if (!lock.TryLock(kSwapLockWaitMs, &error)) {
        err << error << QStringLiteral("，请稍后再试") << Qt::endl;
        return kFailure;
    }
    TTaskFileExtras extras;
    std::unique_ptr<TInst> inst = LoadTaskFile(path, &extras, &error);
    if (!inst) {
        err << error << Qt::endl;
        return kBadInput;
    }
    if (!inst->Executed()) {
        err << QStringLiteral("任务“%1”尚未分班，不能调班").arg(inst->TaskBrief()) << Qt::endl;
        return kBadInput;
    }
    TStudent* s[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        bool ok = false;
        // Text that is no whole number, such as "12a", clears ok, and the search is then not made;
        // it gets the same message as a number no student has.
        const int sn1 = positional[i + 1].toInt(&ok);
        if (!ok || !inst->Students().FindBySN1(sn1, s[i])) {
            err << QStringLiteral("没有序号为“%1”的学生（本任务的序号为1到%2）")
                       .arg(positional[i + 1])
                       .arg(inst->Students().GetNOS())
                << Qt::endl;
            return kBadInput;
        }
    }
    // The dialog's rules: a placed student moves to another class, in exchange for one of its
    // students without a preset class.
    if (s[0] == s[1] || !s[0]->SettledBan() || !s[1]->SettledBan() ||
        s[0]->SettledBan() == s[1]->SettledBan()) {
        err << QStringLiteral("不能对调：第%1号学生与第%2号学生须是不同班级的已分班学生")
                   .arg(s[0]->SN1())
                   .arg(s[1]->SN1())
            << Qt::endl;
        return kBadInput;
    }
    // Only the partner's mark is tested here, since he is the one pushed out of his class by the
    // other student's move.
    if (s[1]->BWK() != bwkUnmeaning) {
        err << QStringLiteral("不能对调：第%1号学生“%2”标为“%3”，不能被调出预设的安排")
                   .arg(s[1]->SN1())
                   .arg(s[1]->Xingming(), BWKToString(s[1]->BWK()))
            << Qt::endl;
        return kBadInput;
    }
    // Both classes are kept before the exchange, because SettledBan() afterwards gives the new
    // class while the messages below need the old one.
    TBan* from = s[0]->SettledBan();
    TBan* to = s[1]->SettledBan();
    // As the dialog: every partner is tried (which leaves the tried students at the end of their
    // class lists), then the chosen one is exchanged.
    const std::vector<T调班试算> tried = Get已决学生调班试算(*inst, s[0], to);
    // Points into tried, which must therefore stay alive and unchanged until the last figure is
    // printed.
    const T调班试算* chosen = nullptr;
    for (const T调班试算& t : tried)
        if (t.Partner == s[1])
            chosen = &t;
    // The exchange is made only if the partner is among those tried, because chosen also supplies
    // the figures for the table below.
    if (!chosen || !inst->已决学生调班Execute(s[0], s[1])) {
        err << QStringLiteral("不能对调第%1号学生与第%2号学生").arg(s[0]->SN1()).arg(s[1]->SN1()) << Qt::endl;
        return kBadInput;
    }
    // %3 and %4 each stand twice and are filled in both places at once: if student 3 goes from 1班
    // to 2班 for student 8, the first half reads 1班 → 2班 and the second 2班 → 1班.
    out << QStringLiteral("第%1号“%2”：%3 → %4；第%5号“%6”：%4 → %3")
               .arg(s[0]->SN1())
               .arg(s[0]->Xingming(), from->Name(), to->Name())
               .arg(s[1]->SN1())
               .arg(s[1]->Xingming())
        << Qt::endl;
    out << QStringLiteral("评价项\t%1班（前→后）\t%2班（前→后）\t评价（前→后）").arg(from->Name(), to->Name())
        << Qt::endl;
    // Index 0 is the class the first student leaves and index 1 the one he joins, in the order of
    // the heading above. The fields are separated by tabs, as there.
    for (const T调班试算变化& c : chosen->Changes)
        out << c.Item->Name() << '\t' << Figure(c.Before[0], c.Unit) << QStringLiteral("→")
            << Figure(c.After[0], c.Unit) << '\t' << Figure(c.Before[1], c.Unit) << QStringLiteral("→")
            << Figure(c.After[1], c.Unit) << '\t' << QString::number(c.EvaluationBefore, 'f', 4)
            << QStringLiteral("→") << QString::number(c.EvaluationAfter, 'f', 4) << Qt::endl;
    // The figure before comes from the trial, the figure after from the task itself, so this must
    // be printed after the exchange has been made.
    out << QStringLiteral("总评价：%1 → %2")
               .arg(chosen->EvaluationBefore, 0, 'f', 4)
               .arg(inst->EVBook().Evaluation(), 0, 'f', 4)
        << Qt::endl;

    // Added at the end, so the list keeps the order in which the exchanges were made, and before
    // the save, so that the file holds the new classes and their record together.
    extras.HandExchanges.emplace_back(s[0]->SN1(), s[1]->SN1());
    // The exchange has been printed by now; it is kept only if this save succeeds, which the last
    // message confirms.
    if (!SaveTaskFile(target, *inst, extras, &error)) {
        err << error << Qt::endl;
        return kFailure;
    }
    out << QStringLiteral("任务已保存：") << target << Qt::endl;
    return kOk;
}
