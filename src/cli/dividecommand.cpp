/*
 * Takes a checked set of options through a whole division run, with RunDivide as the driver and
 * the helpers above it as its phases. Roster and groups go into a TTaskBuildRequest, BuildTask
 * turns that into a TInst, and Divide and WriteResults work on the same TInst. TUserContext runs
 * alongside: it holds the preferences, check book and rules the build needs, and the operation log
 * when a user is signed in. Each phase returns an exit status, and anything but kOk from reading,
 * signing in or dividing ends the run. Once dividing has begun, the status goes through
 * TUserContext::Finish, which can still turn success into failure.
 */
#include "cli/dividecommand.h"
#include "cli/exitstatus.h"

#include "cli/console.h"
#include "cli/dbcommands.h"
#include "cli/divideoptions.h"
#include "cli/divisionreport.h"
#include "cli/outputcheck.h"
#include "report/fairnessreport.h"
#include "cli/runscope.h"
#include "cli/terminalprogress.h"

#include "core/common/messagesink.h"
#include "core/common/randomsource.h"
#include "core/common/zeberror.h"
#include "core/division/divisionprogress.h"
#include "core/division/inst.h"
#include "core/import/fnmrulebook.h"
#include "core/import/taskbuilder.h"
#include "core/import/taskregistration.h"
#include "core/import/thefnmrulebook.h"
#include "core/pronunciation/ziyinmanager.h"
#include "core/results/exporter.h"
#include "core/results/exportoptions.h"
#include "core/results/resultwarnings.h"
#include "sheetio/workbook.h"
#include "core/storage/instmanager.h"
#include "core/storage/signin.h"
#include "core/storage/storagecontext.h"
#include "core/storage/theckbook.h"
#include "core/storage/userinfo.h"
#include "core/storage/userlog.h"
#include "sheetio/booksave.h"
#include "core/taskfile/taskfile.h"

#include <QDir>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

// The whole document is built in memory first, so the byte count returned by write can be compared
// with the full size. The conditions run in order: commit is reached after a complete write, and
// until then QSaveFile leaves a file already at this path as it was.
bool WriteJson(const QString& path, const QJsonObject& object, QString* error)
{
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    QSaveFile file(path);
    // A short write (a full disk) must not be committed: the file would end in the middle.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("无法写入报告文件“%1”：%2")
                     .arg(path, sheetio::WriteFailureReason(file, path, bytes.size()));
        return false;
    }
    return true;
}

// Every output can be written, and none is another file of the run (the roster, the groups file,
// the database, another output), also not through a link.
bool CheckOutputs(const TDivideOptions& o, QString* error)
{
    // The checks use the name ExportFileName gives, not the one typed. By the help text a name
    // without an xls ending gets .xls added, so comparing the typed name could miss a clash with
    // the file really written.
    const QString workbook = o.OutputPath.isEmpty() ? QString() : ExportFileName(o.OutputPath);
    if (!workbook.isEmpty() && !CheckWritablePath(workbook, QStringLiteral("结果工作簿"), error))
        return false;
    if (!o.ReportPath.isEmpty() && !CheckWritablePath(o.ReportPath, QStringLiteral("报告文件"), error))
        return false;
    if (!o.SavePath.isEmpty() && !CheckWritablePath(o.SavePath, QStringLiteral("任务文件"), error))
        return false;
    if (!o.PdfPath.isEmpty() && !CheckWritablePath(o.PdfPath, QStringLiteral("分班报告"), error))
        return false;
    // Options that were not given go in as empty paths. The database counts as a file of the run
    // just when a user signs in to an embedded one; a server has no local file to protect. The
    // entries marked true are the four outputs, the others are inputs.
    return CheckRunFilesDistinct(
        {{o.Workbook, QStringLiteral("学生名单")},
         {o.GroupsPath, QStringLiteral("分散组文件")},
         {o.User.isEmpty() || o.DBSettings.IsServer() ? QString() : o.DBSettings.EmbeddedFile(),
          QStringLiteral("数据库文件")},
         {workbook, QStringLiteral("结果工作簿"), true},
         {o.ReportPath, QStringLiteral("报告文件"), true},
         {o.SavePath, QStringLiteral("任务文件"), true},
         {o.PdfPath, QStringLiteral("分班报告"), true}},
        error);
}

QString Quoted(const QString& path)
{
    return QStringLiteral("“%1”").arg(QDir::toNativeSeparators(path));
}

void PrintWarnings(const QStringList& warnings, QTextStream& err)
{
    for (const QString& w : warnings)
        err << QStringLiteral("警告: ") << w << Qt::endl;
}

// The signed-in part of a run: the user's preferences, books and rules, and the operation log.
struct TUserContext
{
    TUserPrefs Prefs;
    TCKBook CKBook = TCKBook::Defaults();
    // Owns the built-in rules of a run without a user, and Rules then points into it. With a user
    // it stays null and Rules points at the shared rule book, which this struct does not own.
    std::unique_ptr<TFNMRuleBook> DefaultRules;
    std::unique_ptr<T字音Manager> DefaultReadings;
    const TFNMRuleBook* Rules = nullptr;
    bool SignedIn = false;
    bool Server = false;
    // Why the first log row could not be written; the database is then not asked again.
    QString LogFailure;

    // Does nothing without a session or after a first failure, so callers may log at any point
    // without checking. A failure does not stop the run here; it waits in LogFailure until Finish
    // reports it.
    void Log(TUserLogOperation operation, const QString& note = QString())
    {
        if (!SignedIn || !LogFailure.isEmpty())
            return;
        // LogFailure must not stay empty after a failed write, because empty means that the log is
        // intact. A blank driver message is therefore replaced by a fixed text; a message of two
        // lines, "A" and "B", is kept as "A".
        QString error;
        // The driver's first line names the cause; the rest repeats it.
        if (!TryWriteUserLog(operation, note, &error))
            LogFailure = error.trimmed().isEmpty()
                             ? QStringLiteral("无法写入操作日志")
                             : error.trimmed().split(QLatin1Char('\n')).first().trimmed();
    }

    // Ends the session with "Logout". A log that could not be written (the server went away
    // during the run) is told once, with the files the run did write, and fails the run.
    int Finish(int status, const QStringList& written, QTextStream& err)
    {
        // The logout row is written before SignedIn is cleared, since Log ignores calls without a
        // session. Clearing it afterwards keeps the destructor from writing a second row.
        Log(TUserLogOperation::Logout);
        SignedIn = false;
        if (LogFailure.isEmpty())
            return status;
        const QString lost =
            Server ? QStringLiteral("数据库服务器连接中断：") : QStringLiteral("数据库无法写入：");
        if (written.isEmpty())
            err << lost << LogFailure << QStringLiteral("；操作日志未能记录") << Qt::endl;
        else
            err << lost << LogFailure << QStringLiteral("；分班结果已写入")
                << written.join(QStringLiteral("、")) << QStringLiteral("，但操作日志未能记录") << Qt::endl;
        // A lost log turns success into kFailure, but an earlier error keeps its own status:
        // kBadInput stays kBadInput.
        return status == kOk ? kFailure : status;
    }

    // Covers the returns that bypass Finish, such as a failed build or a refusal under --strict. A
    // LogFailure that arises here is not printed.
    ~TUserContext() { Log(TUserLogOperation::Logout); }
};

// Opens the session and fills the context from it. The storage settings must be in place before
// the sign-in, which uses them to find the database. A wrong password or unreadable password input
// gives kBadInput, while settings that cannot be loaded after a good sign-in give kFailure.
int SignIn(const TDivideOptions& o, TUserContext& context, QTextStream& err, QTextStream* in)
{
    QString error;
    StorageContext().SetDBSettings(o.DBSettings);
    QString password;
    if (!ReadPassword(QStringLiteral("密码: "), in, err, password, &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    if (!TrySignInAsCurrentUser(o.User, password, &error)) {
        err << SignInFailedText() << (error.isEmpty() ? QString() : QStringLiteral("（%1）").arg(error))
            << Qt::endl;
        return kBadInput;
    }
    context.SignedIn = true;
    context.Server = o.DBSettings.IsServer();
    TUserInfo* user = StorageContext().CurrentUser();
    if (user->NeedsNewPassword())
        err << QStringLiteral("提示: 密码需要更新，请用 zeb user passwd %1 设置新密码").arg(o.User)
            << Qt::endl;
    // The preferences are taken into the run's own context, where RunDivide later applies --polish
    // to them.
    context.Prefs = user->Prefs();
    try {
        context.CKBook = TheCKBook();
        // Keeps the address of the shared rule book, not a copy, so the book has to stay in place
        // until the task is built.
        context.Rules = &TheFNMRuleBook();
    } catch (const EZebError& e) {
        err << QStringLiteral("无法读取用户设置：") << e.Message() << Qt::endl;
        return kFailure;
    }
    context.Log(TUserLogOperation::Login);
    return kOk;
}

// Reads the groups file and the workbook into a build request.
int ReadInput(const TDivideOptions& o, TTaskBuildRequest& request, TTerminalProgress& terminal,
              TProgress* progress, QTextStream& err)
{
    QString error;
    request.ClassNames = o.ClassNames;
    request.KindOverrides = o.KindOverrides;
    request.PVStyleZK = o.PVStyleZK;
    request.PBStyle = o.PBStyle;
    // The option can just switch the check off; without it the request keeps its own default.
    if (o.NoHomonyms)
        request.XingmingYinEnabled = false;
    request.Brief = o.Brief;
    if (!o.GroupsPath.isEmpty() && !ReadGroupsFile(o.GroupsPath, request.Groups, &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    ProgressTitle(progress, QStringLiteral("正在读取名单..."));
    const std::optional<sheetio::Workbook> book = sheetio::ReadWorkbook(o.Workbook, &error);
    // The progress bar is ended before any error text is printed, because both go to the same
    // stream.
    terminal.Finish();
    // The test of book comes first, since SelectSheet may be handed the workbook only when reading
    // succeeded. Either failure has left its text in error.
    if (!book || !SelectSheet(*book, o.Sheet, request.Sheet, &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    request.SourceFileName = o.Workbook;
    request.InputDigest = book->SourceSha256;
    return kOk;
}

// Registers the task of a signed-in user and divides it.
int Divide(TInst& inst, TUserContext& user, TTerminalProgress& terminal, TProgress* progress,
           QTextStream& out, QTextStream& err)
{
    // Registration comes before the division, so the task already has its ID when the work starts
    // and a division that fails leaves it registered. Without a user this step is skipped and the
    // task exists in memory alone.
    if (user.SignedIn) {
        TInstManager manager;
        QString error;
        if (!RegisterNewTask(manager, &inst, false, nullptr, &error)) {
            err << QStringLiteral("登记任务失败：") << error << Qt::endl;
            return kFailure;
        }
        out << QStringLiteral("任务已登记：") << inst.ID() << Qt::endl;
    }
    try {
        if (!inst.CheckBeforeExecuteFenban())
            return kBadInput;
        // One bar for the division that only grows, then one for polishing.
        TStagedProgress staged = DivisionProgress(progress);
        // When there is no terminal, progress is null and Execute gets null too, not a wrapper
        // around nothing.
        inst.Execute(user.Prefs.TripLimit(), progress ? &staged : nullptr);
        terminal.Finish();
    } catch (const std::exception& e) {
        terminal.Finish();
        err << QStringLiteral("分班出错：") << QString::fromUtf8(e.what()) << Qt::endl;
        // The shared log gets "Error", not the exception text, which may hold local details.
        user.Log(TUserLogOperation::分班出错, QStringLiteral("Error"));
        return kFailure;
    }
    return kOk;
}

// Writes the workbook and the report (the report also when the workbook fails) and the summary.
int WriteResults(TInst& inst, const TDivideOptions& o, const TRandomSource::TRunSeed& seed,
                 const QStringList& inputWarnings, TUserContext& user, TTerminalProgress& terminal,
                 TProgress* progress, QStringList& written, QTextStream& out, QTextStream& err)
{
    const TResultWarnings resultWarnings = CollectResultWarnings(inst);
    PrintWarnings(resultWarnings.Texts, err);

    // A failed output sets the status but does not return, so the remaining outputs and the
    // summary still follow. A later success does not reset it: a failed workbook with a good PDF
    // still ends in kFailure.
    int status = kOk;
    QString error;
    if (!o.OutputPath.isEmpty()) {
        TExportOptions options;
        options.Seed = seed;
        options.Version = QStringLiteral(ZEB_VERSION);
        options.Progress = progress;
        QString writtenPath;
        // The path comes back from the exporter because it can differ from OutputPath; the message
        // and the list of written files show the real one.
        const bool exported = TryExportInstResult(inst, o.OutputPath, options, false, &error, &writtenPath);
        terminal.Finish();
        if (exported) {
            user.Log(TUserLogOperation::导出);
            out << QStringLiteral("结果已导出：") << writtenPath << Qt::endl;
            written << Quoted(writtenPath);
        } else {
            err << error << Qt::endl;
            status = kFailure;
        }
    }
    if (!o.PdfPath.isEmpty()) {
        TReportOptions report;
        report.Export.Seed = seed;
        report.Export.Version = QStringLiteral(ZEB_VERSION);
        // The PDF gets the bare file name, without the folders of this machine.
        report.InputName = QFileInfo(o.Workbook).fileName();
        report.UserCode = o.User;
        report.WithMarks = o.PdfMarks;
        if (WriteFairnessReport(inst, report, o.PdfPath, &error)) {
            out << QStringLiteral("分班报告已写出：") << o.PdfPath << Qt::endl;
            written << Quoted(o.PdfPath);
        } else {
            err << error << Qt::endl;
            status = kFailure;
        }
    }
    if (!o.ReportPath.isEmpty()) {
        if (WriteJson(o.ReportPath, BuildDivisionReport(inst, seed, inputWarnings + resultWarnings.Texts),
                      &error)) {
            written << Quoted(o.ReportPath);
        } else {
            err << error << Qt::endl;
            status = kFailure;
        }
    }
    PrintDivisionSummary(inst, out);
    out << QStringLiteral("警告：名单%1条，未完全分散的分散组%2个，未分到预设班级的优先学生%3名")
               .arg(inputWarnings.size())
               .arg(resultWarnings.UnspreadGroups)
               .arg(resultWarnings.UnmetWishes)
        << Qt::endl;
    // A seed the user chose is already known to him, so only a clock seed is printed. The single
    // arg fills both places marked %1.
    if (seed.Origin == TRandomSource::TSeedOrigin::Clock)
        out << QStringLiteral("随机种子：%1（时钟；用 --seed %1 可重复本次分班）").arg(seed.Value)
            << Qt::endl;
    return status;
}

} // namespace

bool SelectSheet(const sheetio::Workbook& book, const QString& wanted, sheetio::Sheet& sheet, QString* error)
{
    if (book.Sheets.isEmpty()) {
        *error = QStringLiteral("工作簿中没有工作表！");
        return false;
    }
    if (wanted.isEmpty()) {
        sheet = book.Sheets.first();
        return true;
    }
    // Names are tried before numbers, and must match exactly. A sheet called "2" is therefore
    // found by --sheet 2 even if it stands first in the workbook.
    for (const sheetio::Sheet& s : book.Sheets)
        if (s.Name == wanted) {
            sheet = s;
            return true;
        }
    bool isNumber = false;
    const int index = wanted.toInt(&isNumber);
    // The user counts from 1 and the list from 0: with three sheets, "3" gives index 2, while "0"
    // and "4" fall through to the error.
    if (isNumber && index >= 1 && index <= book.Sheets.size()) {
        sheet = book.Sheets[index - 1];
        return true;
    }
    *error = QStringLiteral("找不到工作表“%1”！").arg(wanted);
    return false;
}

int RunDivide(const TDivideOptions& o, QTextStream& out, QTextStream& err, QTextStream* in)
{
    QString error;
    if (!CheckOutputs(o, &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    // Seeded before the task is built: building can draw too (ties between classes).
    const TRunSeedScope seed(o.Seed);

    // One bar on a terminal follows every phase: reading, building the task, dividing, export.
    TTerminalProgress terminal(err);
    // Null when standard error is redirected, so no progress bar ends up in a log file. The phases
    // below accept the null pointer.
    TProgress* const progress = IsTerminal(TStdStream::Err) ? &terminal : nullptr;

    TTaskBuildRequest request;
    if (const int status = ReadInput(o, request, terminal, progress, err); status != kOk)
        return status;

    TStreamMessageSink sink(err);
    TScopedMessageSink scopedSink(&sink);
    // Without a user the built-in defaults hold (the schema's defaults for a new user) and
    // nothing is registered; with one, his preferences, check book and the shared rule book.
    TUserContext user;
    if (!o.User.isEmpty()) {
        if (const int status = SignIn(o, user, err, in); status != kOk)
            return status;
    } else {
        // The defaults are owned by user, which is declared before the built task and so is
        // destroyed after it. The pointers in user.Rules and request.Readings stay valid for the
        // task's whole life.
        user.DefaultRules = DefaultFNMRuleBook();
        user.Rules = user.DefaultRules.get();
        user.DefaultReadings = Default字音Manager();
        request.Readings = user.DefaultReadings.get();
    }

    // Tests whether the option was given, not its value: --polish off arrives as 0, enters here
    // and disables polishing. Without the option the preferences stand.
    if (o.PolishBudget) {
        user.Prefs.PolishEnabled = *o.PolishBudget > 0;
        user.Prefs.PolishBudget = *o.PolishBudget;
    }
    request.Progress = progress;
    TTaskBuildResult built = BuildTask(request, user.CKBook, user.Prefs, *user.Rules);
    terminal.Finish();
    if (!built.Inst) {
        // Rows left out after a blank row often explain a failed check.
        PrintWarnings(built.Warnings, err);
        if (!built.Error.isEmpty())
            err << built.Error << Qt::endl;
        if (!built.Findings.isEmpty())
            err << QStringLiteral("请检查以下信息：") << Qt::endl
                << built.Findings.join(QLatin1Char('\n')) << Qt::endl;
        return kBadInput;
    }
    PrintWarnings(built.Warnings, err);
    // The warnings have been printed by now, so the user sees what the refusal counts. It comes
    // before Divide, so no task is registered and no file written.
    if (o.Strict && !built.Warnings.isEmpty()) {
        err << QStringLiteral("已指定 --strict：名单有%1条警告，不予分班").arg(built.Warnings.size())
            << Qt::endl;
        return kBadInput;
    }
    QStringList written;
    if (const int status = Divide(*built.Inst, user, terminal, progress, out, err); status != kOk)
        return user.Finish(status, written, err);
    int status =
        WriteResults(*built.Inst, o, seed.Seed, built.Warnings, user, terminal, progress, written, out, err);
    // The task file is saved even if an output above failed, so the finished division is not lost
    // with it. It carries the seed and the input warnings along.
    if (!o.SavePath.isEmpty()) {
        TTaskFileExtras extras;
        extras.RunSeed = seed.Seed;
        extras.UserCode = o.User;
        extras.InputWarnings = built.Warnings;
        if (SaveTaskFile(o.SavePath, *built.Inst, extras, &error)) {
            out << QStringLiteral("任务已保存：") << o.SavePath << Qt::endl;
            written << Quoted(o.SavePath);
        } else {
            err << error << Qt::endl;
            status = kFailure;
        }
    }
    return user.Finish(status, written, err);
}
