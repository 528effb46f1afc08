/*
 * Turns a command line into one zeb command and its exit status. ZebMain prepares the process
 * first (console encoding, Qt message filter, the right application object, output streams) and
 * then hands the bare arguments to RunZeb. RunZeb takes the first argument as the command name and
 * passes the rest to that command's function, with results going to one stream and complaints to
 * the other. Exceptions of the types caught there become a message and a failure status. RunZeb
 * itself needs no particular application object or terminal, since its streams are passed in.
 */
#include "cli/zebcli.h"
#include "cli/exitstatus.h"

#include "cli/console.h"
#include "cli/dbcommands.h"
#include "cli/dividecommand.h"
#include "cli/divideoptions.h"
#include "cli/rostercommands.h"
#include "cli/taskcommands.h"
#include "cli/terminaltext.h"
#include "cli/verifycommand.h"

#include "core/common/zeberror.h"
#include "core/import/thefnmrulebook.h"
#include "core/pronunciation/handict.h"
#include "core/pronunciation/ziyinmanager.h"
#include "sheetio/workbook.h"
#include "core/taskfile/taskfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <memory>
#include <new>

namespace {

// The short syntax summary. It follows error messages on the error stream and also opens the full
// help. A new command has to be added here, in Help() and in the chain of comparisons in RunZeb,
// since nothing ties the three together.
QString Usage()
{
    return QStringLiteral(
        "用法:\n"
        "  zeb divide 名单.xls|.xlsx|.xlsm|.csv (--classes N | --class-names 1班,2班,…)\n"
        "             (--report 报告.json | --output 结果.xls|结果.xlsx | --save 任务.zebtask) "
        "[其他选项]\n"
        "  zeb open 任务.zebtask [--report 报告.json] [--output 结果.xls|结果.xlsx] [--pdf 分班报告.pdf]\n"
        "  zeb swap 任务.zebtask 序号1 序号2 [--save 另存.zebtask]\n"
        "  zeb add 任务.zebtask 新生.xls|.xlsx [--save 另存.zebtask] [--max-moves K] [--sheet 工作表]\n"
        "  zeb remove 任务.zebtask 序号… [--rebalance] [--save 另存.zebtask]\n"
        "  zeb edit 任务.zebtask 序号 [列名=值…] [--best-exchange] [--save 另存.zebtask]\n"
        "  zeb verify 名单.xls|.xlsx|.xlsm|.csv 结果.xls|结果.xlsx|报告.json [--seed S] [--sheet 名称|序号]\n"
        "  zeb db init [--db 文件 | --server 主机[,端口] --database 库名 --login 登录名]\n"
        "  zeb user add|passwd 用户代码 [--db 文件 | --server …]\n"
        "  zeb sheets 名单.xls|.xlsx|.xlsm|.csv\n"
        "  zeb pinyin 姓名…\n"
        "  zeb --help | zeb divide --help | zeb --version\n");
}

// Joins three parts: the syntax summary, the description of each command with the database
// options, and the text of DivideHelp(), which `zeb divide --help` prints on its own.
QString Help()
{
    return Usage() +
           QStringLiteral(
               "\n"
               "命令:\n"
               "  divide   把学生名单自动分班（选项见下）\n"
               "  open     打开保存的任务文件，重新写出其分班报告和结果工作簿\n"
               "  swap     手工调班：第序号1号学生调入第序号2号学生的班级，两人对调（序号2须是未预设班级的\n"
               "           学生）；显示各评价项的变化，并把任务写回原文件（或 --save 给出的文件）\n"
               "  add      插班：把名单（列名须是本任务的列）中的学生加入已分班的任务，每人进入评价最好、\n"
               "           且各班人数相差不超过1的班级，其他学生不动；--max-moves K "
               "允许之后至多K次对调以改善均衡\n"
               "  remove   转出：第序号号学生离开任务（序号不再使用）；人数相差超过1时显示恢复人数的调整，\n"
               "           --rebalance 执行它\n"
               "  edit     "
               "修改学生的分数、分类、预设标识或预设班级（列名=值）；不调动任何学生，重新计算评价；\n"
               "           --best-exchange 再为该生做评价最好的一次对调\n"
               "  verify   按结果记录的随机种子和设置对名单重新分班，核对公布的分班是否与之相同\n"
               "           （一致时退出码为0，不一致或名单已被修改时为1）\n"
               "  db init  创建嵌入式数据库文件或服务器数据库，并升级其结构\n"
               "  user     add 添加用户；passwd 设置新密码（密码从终端或标准输入读取，一行不超过1 KiB）\n"
               "  sheets   列出工作簿中的工作表及其行数\n"
               "  pinyin   显示姓名的默认读音和候选读音\n"
               "\n"
               "数据库选项（db、user 以及 divide --user）:\n"
               "  --db 文件               嵌入式数据库文件；只有 zeb db init "
               "会新建它，其他命令要求它已存在。\n"
               "                          不给出时使用默认数据库（首次使用时自动创建）\n"
               "  --server 主机[,端口]    PostgreSQL 服务器（端口默认5432）；密码取自环境变量 "
               "ZEB_DB_PASSWORD\n"
               "  --database 库名         服务器上的数据库（默认 zebclient）\n"
               "  --login 登录名          服务器登录名\n"
               "\n") +
           DivideHelp();
}

// ParseDivideOptions decides which of three ways this goes. A help request writes to the normal
// output and counts as success; a refused option writes the parser's reason to the error stream
// and returns the bad input status; only the Run outcome starts a division with the filled
// options.
int Divide(const QStringList& args, QTextStream& out, QTextStream& err, QTextStream* in)
{
    TDivideOptions options;
    QString error;
    switch (ParseDivideOptions(args, options, &error)) {
    case TParseOutcome::Help:
        out << DivideHelp();
        return kOk;
    case TParseOutcome::Refused:
        err << error << Qt::endl << QStringLiteral("（用 zeb divide --help 查看全部选项）") << Qt::endl;
        return kBadInput;
    case TParseOutcome::Run:
        break;
    }
    return RunDivide(options, out, err, in);
}

// Takes exactly one argument. No argument and too many arguments get different messages but the
// same status. A workbook that cannot be read yields no value, and the reader's own error text is
// printed instead.
int Sheets(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 1) {
        err << (args.isEmpty() ? QStringLiteral("缺少工作簿文件") : QStringLiteral("只能给出一个工作簿文件"))
            << Qt::endl
            << Usage();
        return kBadInput;
    }
    QString error;
    std::optional<sheetio::Workbook> book = sheetio::ReadWorkbook(args.first(), &error);
    if (!book) {
        err << error << Qt::endl;
        return kBadInput;
    }
    int i = 0;
    // Sheets are numbered from 1 in workbook order. LastRow() is an index counted from 0, so a
    // sheet whose last row is 29 is listed as 30行.
    for (const sheetio::Sheet& s : book->Sheets)
        out << ++i << '\t' << s.Name << '\t' << QStringLiteral("%1行").arg(s.LastRow() + 1) << Qt::endl;
    return kOk;
}

// Prints one tab-separated line for each name: the name, its default reading from the manager, and
// the candidate readings from the dictionary joined with " | ". The manager is built once and
// serves all the names.
int Pinyin(const QStringList& names, QTextStream& out, QTextStream& err)
{
    if (names.isEmpty()) {
        err << QStringLiteral("缺少姓名") << Qt::endl << Usage();
        return kBadInput;
    }
    const std::unique_ptr<T字音Manager> readings = Default字音Manager();
    for (const QString& name : names) {
        // Declared inside the loop so that each name starts with an empty list and shows no
        // candidates of the name before it.
        QStringList yins;
        TheHanDict().GetYinsOfHW(name, yins);
        out << name << '\t' << QStringLiteral("默认读音: ") << readings->Get姓名默认读音(name) << '\t'
            << QStringLiteral("候选读音: ") << yins.join(QStringLiteral(" | ")) << Qt::endl;
    }
    return kOk;
}

} // namespace

// Help and version are answered before the try block and need no further set-up. Command names are
// compared exactly, so `Divide` is an unknown command. `in` is passed on only to divide and user.
int RunZeb(const QStringList& args, QTextStream& out, QTextStream& err, QTextStream* in)
{
    if (args.isEmpty()) {
        err << QStringLiteral("缺少命令") << Qt::endl << Usage();
        return kBadInput;
    }
    const QString command = args.first();
    if (command == QStringLiteral("--help") || command == QStringLiteral("-h") ||
        command == QStringLiteral("help")) {
        out << Help();
        return kOk;
    }
    if (command == QStringLiteral("--version") || command == QStringLiteral("version")) {
        out << QStringLiteral("zeb ") << QStringLiteral(ZEB_VERSION) << Qt::endl;
        return kOk;
    }
    const QStringList rest = args.mid(1);
    // Set before any command runs, so that the version is in place by the time a command writes a
    // task file.
    SetTaskFileProgramVersion(QStringLiteral(ZEB_VERSION));
    try {
        if (command == QStringLiteral("divide"))
            return Divide(rest, out, err, in);
        if (command == QStringLiteral("open"))
            return OpenCommand(rest, out, err);
        if (command == QStringLiteral("swap"))
            return SwapCommand(rest, out, err);
        if (command == QStringLiteral("add"))
            return AddCommand(rest, out, err);
        if (command == QStringLiteral("remove"))
            return RemoveCommand(rest, out, err);
        if (command == QStringLiteral("edit"))
            return EditCommand(rest, out, err);
        if (command == QStringLiteral("verify"))
            return VerifyCommand(rest, out, err);
        if (command == QStringLiteral("db"))
            return DbCommand(rest, out, err);
        if (command == QStringLiteral("user"))
            return UserCommand(rest, out, err, in);
        if (command == QStringLiteral("sheets"))
            return Sheets(rest, out, err);
        if (command == QStringLiteral("pinyin"))
            return Pinyin(rest, out, err);
    } catch (const EZebError& e) {
        err << QStringLiteral("内部错误：") << e.Message() << Qt::endl;
        return kFailure;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so this handler has to stand before the
        // general one; after it, running out of memory would be reported as an internal error.
        err << QStringLiteral("内存不足，无法完成") << Qt::endl;
        return kFailure;
    } catch (const std::exception& e) {
        err << QStringLiteral("内部错误：") << QString::fromUtf8(e.what()) << Qt::endl;
        return kFailure;
    }
    // Reached only when no name matched, because each matching branch returns its command's
    // status.
    err << QStringLiteral("未知命令“%1”").arg(command) << Qt::endl << Usage();
    return kBadInput;
}

namespace {
// Drawing the fairness report needs fonts, and so a QGuiApplication; every other command runs
// without Qt Gui. One application object exists per process, so the kind is chosen before it is
// made, from whether --pdf is on the command line. The report needs no screen: the offscreen
// platform draws the same on a server, in a terminal with a stale DISPLAY and on a desktop.
bool WantsPdf(int argc, char** argv)
{
    // Starts at 1 to skip the program name. Both spellings count: `--pdf file` matches the whole
    // word, `--pdf=file` its first 6 characters. An argument such as `--pdfx` matches neither. The
    // raw argv is read because QCoreApplication::arguments() needs the object whose kind is being
    // chosen here.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--pdf") == 0 || qstrncmp(argv[i], "--pdf=", 6) == 0)
            return true;
    return false;
}
// Qt's own notes (warnings such as "QStandardPaths: XDG_RUNTIME_DIR not set" when the report is
// drawn off screen) are English words for developers, not for the user: zeb says everything it
// has to say itself. Critical and fatal messages still go to stderr.
void QuietQtNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg)
        return;
    Q_UNUSED(context);
    // Writes straight to the C stream, since this handler is installed before the program's own
    // text streams exist.
    fprintf(stderr, "%s\n", message.toUtf8().constData());
}
} // namespace

// The order of the steps matters: the message handler comes before the application object so that
// warnings raised while it is constructed are filtered too, and the arguments are read from the
// object once it exists.
int ZebMain(int argc, char** argv)
{
    UseUtf8Console();
    qInstallMessageHandler(QuietQtNotes);
    std::unique_ptr<QCoreApplication> application;
    if (WantsPdf(argc, argv)) {
        // QGuiApplication picks its platform plugin while it is being constructed, so the variable
        // must be set before the next line. It replaces any value the user has set.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication& app = *application;
    // QStandardPaths puts this name into application-specific locations, so changing it would move
    // whatever is stored under them.
    QCoreApplication::setApplicationName(QStringLiteral("ZebClient"));
    // Names and other text from the input reach a terminal with their control characters
    // escaped; redirected output keeps the text as it is.
    QFile outFile, errFile;
    // Unbuffered files pass text on as soon as a stream flushes, which Qt::endl does, so output
    // and error lines keep their order when both go to the same terminal.
    outFile.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    errFile.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    TTerminalTextDevice outTerminal(&outFile), errTerminal(&errFile);
    // Each stream is decided separately: with `zeb pinyin 姓名 > file` the output goes out unchanged
    // while errors on the terminal are still escaped. The streams are declared after the devices
    // and so destroyed before them, which lets their last flush reach a device that still exists.
    QTextStream out(IsTerminal(TStdStream::Out) ? static_cast<QIODevice*>(&outTerminal) : &outFile);
    QTextStream err(IsTerminal(TStdStream::Err) ? static_cast<QIODevice*>(&errTerminal) : &errFile);
    QStringList args = app.arguments();
    // The first entry is the program name, which RunZeb does not expect; left in, it would be
    // taken for the command.
    args.removeFirst();
    return RunZeb(args, out, err);
}
