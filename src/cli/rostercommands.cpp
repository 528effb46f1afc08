/*
 * Implements the commands that add, remove and edit students in a saved task. Each one checks its
 * arguments first, then calls Open, which locks the file to be written and loads the task, then
 * lets the roster functions work out a TRosterOutcome, and ends in Conclude, which prints the
 * result and saves it. TOpened carries the lock, the loaded task, its extras and the target path
 * through these steps. The lock is held until the command returns, so reading, changing and
 * writing form one unit. An outcome without a task is a refusal, and nothing is written then.
 */
#include "cli/rostercommands.h"

#include "cli/dbcommands.h"
#include "cli/outputcheck.h"

#include "core/division/inst.h"
#include "core/import/fnmrulebook.h"
#include "core/import/thefnmrulebook.h"
#include "core/pronunciation/ziyinmanager.h"
#include "core/roster/rosterchange.h"
#include "sheetio/workbook.h"
#include "core/taskfile/taskfile.h"
#include "core/taskfile/taskfilelock.h"

#include <QCommandLineParser>

namespace {

// The same values as in exitstatus.h; keep the two in step.
constexpr int kOk = 0;
constexpr int kFailure = 1;
constexpr int kBadInput = 2;

const QString kSave = QStringLiteral("save");
// How long a command waits for another one holding the same task before it gives up: 5 seconds.
constexpr int kLockWaitMs = 5000;

// Registers the options a command accepts and parses its arguments. Error must not be null here,
// unlike in the output checks, because it is written without a test.
bool Parse(QCommandLineParser& parser, const QStringList& args, const QStringList& valued,
           const QStringList& flags, QString* error)
{
    for (const QString& name : valued)
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    for (const QString& name : flags)
        parser.addOption(QCommandLineOption(name));
    // QCommandLineParser takes the first entry as the program name and skips it, so one is put in
    // front; without it the first real argument would be lost. Unlike process, parse reports a
    // problem instead of ending the program.
    if (!parser.parse(QStringList{QStringLiteral("zeb")} + args)) {
        *error = ParserErrorText(parser);
        return false;
    }
    // A value that is empty or only blanks is refused here, so the commands can take a set option
    // as having a usable value.
    for (const QString& name : valued)
        if (parser.isSet(name) && parser.value(name).trimmed().isEmpty()) {
            *error = QStringLiteral("选项 --%1 的值不能为空").arg(name);
            return false;
        }
    return true;
}

// The task to change and where it goes back to.
struct TOpened
{
    // Declared first and therefore destroyed last: the lock outlives the loaded task.
    std::unique_ptr<TTaskFileLock> Lock;
    std::unique_ptr<TInst> Inst;
    TTaskFileExtras Extras;
    QString Target;
};

// Opens the task and locks the file it goes back to (as zeb swap does) until the command ends, so
// that two changes at once cannot each write the task with only their own. The task written is
// never another file the command reads (`inputs`: the newcomers' roster). kOk or the exit status.
int Open(const QString& path, const QCommandLineParser& parser, TOpened& opened, QTextStream& err,
         const QList<TRunFile>& inputs = {})
{
    QString error;
    // Without --save the task goes back to its own file, and that file is then the one locked.
    opened.Target = parser.isSet(kSave) ? parser.value(kSave) : path;
    // The task file counts as written only when there is no --save. With --save it is just read,
    // so saving onto the task itself is refused as a clash of a written and a read file. Without
    // --save the second entry has an empty path and is left out of the comparison.
    const QList<TRunFile> files =
        QList<TRunFile>{{path, QStringLiteral("任务文件"), !parser.isSet(kSave)},
                        {parser.value(kSave), QStringLiteral("另存的任务文件"), true}} +
        inputs;
    if ((parser.isSet(kSave) &&
         !CheckWritablePath(opened.Target, QStringLiteral("另存的任务文件"), &error)) ||
        !CheckRunFilesDistinct(files, &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    // The lock comes before loading. Loaded first, the task could be changed by another command
    // during the wait, and saving would then undo that change.
    opened.Lock = std::make_unique<TTaskFileLock>(opened.Target);
    // A busy task is a failure of the work, not of the input, hence kFailure here and kBadInput
    // for a task that cannot be loaded.
    if (!opened.Lock->TryLock(kLockWaitMs, &error)) {
        err << error << QStringLiteral("，请稍后再试") << Qt::endl;
        return kFailure;
    }
    opened.Inst = LoadTaskFile(path, &opened.Extras, &error);
    if (!opened.Inst) {
        err << error << Qt::endl;
        return kBadInput;
    }
    return kOk;
}

// Prints the cause, then the findings if there are some, and a last line saying that the task is
// unchanged. Callers must use it only before anything is saved.
void PrintRefusal(const TRosterOutcome& o, QTextStream& err)
{
    err << o.Error << Qt::endl;
    if (!o.Findings.isEmpty())
        err << QStringLiteral("请检查以下信息：") << Qt::endl
            << o.Findings.join(QLatin1Char('\n')) << Qt::endl;
    err << QStringLiteral("任务未作改动") << Qt::endl;
}

void PrintChanges(const std::vector<TRosterChange>& changes, QTextStream& out)
{
    for (const TRosterChange& c : changes)
        out << c.KindText() << QStringLiteral("：") << c.Text() << Qt::endl;
}

void PrintSizes(const TRosterOutcome& o, QTextStream& out)
{
    QStringList sizes;
    for (const TRosterBanFigures& b : o.Bans) {
        // The suffix is added only when the name lacks it, so "1" and "1班" both print as "1班".
        const QString name = b.Name.endsWith(QStringLiteral("班")) ? b.Name : b.Name + QStringLiteral("班");
        // The arrow appears only when the size changed: 32 before and 33 after print as
        // "1班32→33人", an unchanged class as "1班32人".
        sizes << (b.NOSBefore == b.NOSAfter
                      ? QStringLiteral("%1%2人").arg(name).arg(b.NOSAfter)
                      : QStringLiteral("%1%2→%3人").arg(name).arg(b.NOSBefore).arg(b.NOSAfter));
    }
    out << QStringLiteral("班级人数：") << sizes.join(QStringLiteral("，")) << Qt::endl;
    out << QStringLiteral("总评价：%1 → %2")
               .arg(o.EvaluationBefore, 0, 'f', 4)
               .arg(o.EvaluationAfter, 0, 'f', 4)
        << Qt::endl;
}

int Save(TOpened& opened, TRosterOutcome& o, QTextStream& out, QTextStream& err)
{
    // Each new change is stamped with the number of hand exchanges already recorded, which places
    // it among them: with 2 exchanges in the extras, every change of this command gets 2. Earlier
    // roster changes keep their own stamps, and the new ones follow them in order.
    const int exchanges = static_cast<int>(opened.Extras.HandExchanges.size());
    for (TRosterChange& c : o.Changes) {
        c.AfterExchanges = exchanges;
        opened.Extras.RosterChanges.push_back(c);
    }
    QString error;
    // Writes the task held by the outcome, not the one loaded into opened, together with the
    // extras extended above.
    if (!SaveTaskFile(opened.Target, *o.Inst, opened.Extras, &error)) {
        err << error << Qt::endl;
        return kFailure;
    }
    out << QStringLiteral("任务已保存：") << opened.Target << Qt::endl;
    return kOk;
}

// The end of every roster command: a refusal, or the changes made, the moves proposed (a removal
// without rebalancing), the class sizes and the evaluation, and the task saved.
int Conclude(TOpened& opened, TRosterOutcome& o, QTextStream& out, QTextStream& err)
{
    // The outcome holds a task only when the change was accepted, so a null one is the sign of
    // refusal.
    if (!o.Inst) {
        PrintRefusal(o, err);
        return kBadInput;
    }
    PrintChanges(o.Changes, out);
    // Proposed moves are only printed. They are not among the changes, so Save does not record
    // them.
    if (!o.Proposed.empty()) {
        out << QStringLiteral("班级人数相差超过1人；以下调整可恢复（用 --rebalance 执行）：") << Qt::endl;
        for (const TRosterChange& c : o.Proposed)
            out << QStringLiteral("  建议") << c.KindText() << QStringLiteral("：") << c.Text() << Qt::endl;
    }
    PrintSizes(o, out);
    // Saving comes last, after the changes are printed; if it fails, the error and the exit status
    // tell that the printed changes were not kept.
    return Save(opened, o, out, err);
}

} // namespace

// Both the options and the number of files are checked before Open, so a mistyped command neither
// waits for the lock nor loads the task.
int AddCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QCommandLineParser parser;
    QString error;
    const QString maxMoves = QStringLiteral("max-moves");
    const QString sheetOption = QStringLiteral("sheet");
    if (!Parse(parser, args, {kSave, maxMoves, sheetOption}, {}, &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2) {
        err << QStringLiteral("用法: zeb add 任务.zebtask 新生.xlsx [--save 另存.zebtask] [--max-moves K] "
                              "[--sheet 工作表]")
            << Qt::endl;
        return kBadInput;
    }
    // Without --max-moves no moves are allowed for, the same as passing 0.
    int moves = 0;
    if (parser.isSet(maxMoves)) {
        bool ok = false;
        moves = parser.value(maxMoves).toInt(&ok);
        if (!ok || moves < 0 || moves > 10000) {
            err << QStringLiteral("--max-moves 须是0到10000的整数") << Qt::endl;
            return kBadInput;
        }
    }
    TOpened opened;
    // The newcomers' roster is passed along so that Open refuses a run whose written task would
    // land on it.
    if (const int status =
            Open(positional[0], parser, opened, err, {{positional[1], QStringLiteral("新生名单")}});
        status != kOk)
        return status;
    const std::optional<sheetio::Workbook> book = sheetio::ReadWorkbook(positional[1], &error);
    if (!book) {
        err << error << Qt::endl;
        return kBadInput;
    }
    const sheetio::Sheet* sheet = nullptr;
    // Without --sheet the first sheet that has rows is taken, so empty leading sheets are passed
    // over. With --sheet the name must match exactly, even if that sheet is empty.
    for (const sheetio::Sheet& s : book->Sheets)
        if (!parser.isSet(sheetOption) ? !s.Rows.isEmpty() : s.Name == parser.value(sheetOption)) {
            // Points into book, which must therefore stay alive and unchanged until the rows have
            // been read.
            sheet = &s;
            break;
        }
    if (!sheet) {
        err << (parser.isSet(sheetOption)
                    ? QStringLiteral("工作簿中没有名为“%1”的工作表").arg(parser.value(sheetOption))
                    : QStringLiteral("工作簿中没有学生"))
            << Qt::endl;
        return kBadInput;
    }
    const auto rules = DefaultFNMRuleBook();
    const auto readings = Default字音Manager();
    std::vector<TStudentRow> rows;
    QStringList findings;
    if (!ReadNewStudents(*opened.Inst, *sheet, *rules, *readings, &rows, &error, &findings)) {
        // Problems in the roster are put into an outcome without a task, so they print in the same
        // form as a refusal by AddStudents.
        TRosterOutcome refused;
        refused.Error = error;
        refused.Findings = findings;
        PrintRefusal(refused, err);
        return kBadInput;
    }
    TRosterOutcome o = AddStudents(*opened.Inst, rows, moves, *readings, *rules);
    return Conclude(opened, o, out, err);
}

// Takes one task and at least one student number. Class sizes are evened out only with
// --rebalance; otherwise Conclude shows the moves RemoveStudents proposes.
int RemoveCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QCommandLineParser parser;
    QString error;
    const QString rebalance = QStringLiteral("rebalance");
    if (!Parse(parser, args, {kSave}, {rebalance}, &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() < 2) {
        err << QStringLiteral("用法: zeb remove 任务.zebtask 序号… [--rebalance] [--save 另存.zebtask]")
            << Qt::endl;
        return kBadInput;
    }
    // All numbers are read before the task is opened, so one bad entry refuses the whole command
    // and no student is removed.
    std::vector<int> sn1s;
    for (qsizetype i = 1; i < positional.size(); ++i) {
        bool ok = false;
        const int sn1 = positional[i].toInt(&ok);
        if (!ok || sn1 < 1) {
            err << QStringLiteral("“%1”不是序号").arg(positional[i]) << Qt::endl;
            return kBadInput;
        }
        sn1s.push_back(sn1);
    }
    TOpened opened;
    if (const int status = Open(positional[0], parser, opened, err); status != kOk)
        return status;
    TRosterOutcome o = RemoveStudents(*opened.Inst, sn1s, parser.isSet(rebalance));
    return Conclude(opened, o, out, err);
}

int EditCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QCommandLineParser parser;
    QString error;
    const QString bestExchange = QStringLiteral("best-exchange");
    if (!Parse(parser, args, {kSave}, {bestExchange}, &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    const QStringList positional = parser.positionalArguments();
    const QString usage =
        QStringLiteral("用法: zeb edit 任务.zebtask 序号 列名=值… [--best-exchange] [--save 另存.zebtask]");
    // With --best-exchange the task and the student number are enough, since the exchange is work
    // in itself; otherwise at least one column=value is needed, which makes three.
    if (positional.size() < (parser.isSet(bestExchange) ? 2 : 3)) {
        err << usage << Qt::endl;
        return kBadInput;
    }
    bool ok = false;
    const int sn1 = positional[1].toInt(&ok);
    if (!ok || sn1 < 1) {
        err << QStringLiteral("“%1”不是序号").arg(positional[1]) << Qt::endl;
        return kBadInput;
    }
    QList<QPair<QString, QString>> values;
    for (qsizetype i = 2; i < positional.size(); ++i) {
        // Splits at the first equals sign, so "A=b=c" sets column A to "b=c". An index of -1 means
        // there is no sign and 0 means there is no column name; both are refused.
        const qsizetype eq = positional[i].indexOf(QLatin1Char('='));
        if (eq <= 0) {
            err << QStringLiteral("“%1”不是“列名=值”的形式").arg(positional[i]) << Qt::endl
                << usage << Qt::endl;
            return kBadInput;
        }
        // The column name is trimmed but the value is passed on as typed, and "A=" gives an empty
        // value.
        values.append({positional[i].left(eq).trimmed(), positional[i].mid(eq + 1)});
    }
    TOpened opened;
    if (const int status = Open(positional[0], parser, opened, err); status != kOk)
        return status;
    const auto rules = DefaultFNMRuleBook();
    const auto readings = Default字音Manager();
    TRosterOutcome o = EditStudent(*opened.Inst, sn1, values, *readings, *rules, parser.isSet(bestExchange));
    return Conclude(opened, o, out, err);
}
