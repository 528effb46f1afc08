#include "zebcli.h"

#include "dbcommands.h"
#include "divisionreport.h"
#include "terminalprogress.h"

#include "common/messagesink.h"
#include "common/randomsource.h"
#include "common/zeberror.h"
#include "division/inst.h"
#include "import/fnmrulebook.h"
#include "import/thefnmrulebook.h"
#include "import/taskbuilder.h"
#include "import/taskregistration.h"
#include "pronunciation/handict.h"
#include "results/exporter.h"
#include "results/exportoptions.h"
#include "pronunciation/ziyinmanager.h"
#include "sheetio/workbook.h"
#include "storage/instmanager.h"
#include "storage/signin.h"
#include "storage/storagecontext.h"
#include "storage/theckbook.h"
#include "storage/userinfo.h"
#include "storage/userlog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>

#include <unistd.h>

namespace {

// Messages of the core go to the command's error stream.
class TStreamMessageSink : public TMessageSink
{
public:
    explicit TStreamMessageSink(QTextStream& err) : FErr(err) {}
    void ShowMessage(const QString& text, const QString& title, TMessageIcon) override
    {
        FErr << title << QStringLiteral(": ") << text << Qt::endl;
    }

private:
    QTextStream& FErr;
};

constexpr int kOk = 0;
constexpr int kFailure = 1;
constexpr int kBadInput = 2;

QString Usage()
{
    return QStringLiteral(
        "用法:\n"
        "  zeb divide 名单.xls|.xlsx|.csv (--classes N | --class-names 1班,2班,…) --report 报告.json\n"
        "             [--seed S] [--sheet 名称|序号] [--kind 列名=类型]… [--groups 文件] [--pv-style 计数|拟值]\n"
        "             [--pb-style 分值|名次] [--brief 任务简述] [--no-homonyms] [--output 结果.xls|结果.xlsx]\n"
        "             [--user 用户代码 [--db 文件 | --server 主机[,端口] --database 库名 --login 登录名]]\n"
        "  zeb db init [--db 文件 | --server 主机[,端口] --database 库名 --login 登录名]\n"
        "  zeb user add|passwd 用户代码 [--db 文件 | --server …]\n"
        "  （密码从终端或标准输入读取；服务器密码取自环境变量 ZEB_DB_PASSWORD）\n"
        "  zeb sheets 名单.xls|.xlsx|.csv\n"
        "  zeb pinyin 姓名…\n");
}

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
    for (const sheetio::Sheet& s : book.Sheets)
        if (s.Name == wanted) {
            sheet = s;
            return true;
        }
    bool isNumber = false;
    const int index = wanted.toInt(&isNumber);
    if (isNumber && index >= 1 && index <= book.Sheets.size()) {
        sheet = book.Sheets[index - 1];
        return true;
    }
    *error = QStringLiteral("找不到工作表“%1”！").arg(wanted);
    return false;
}

bool ReadGroups(const QString& path, QList<QList<int>>& groups, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取分散组文件“%1”！").arg(path);
        return false;
    }
    int lineNo = 0;
    while (!file.atEnd()) {
        ++lineNo;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty())
            continue;
        QList<int> group;
        for (const QString& part : line.split(QRegularExpression(QStringLiteral("[,，\\s]+")), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int sn1 = part.toInt(&ok);
            if (!ok) {
                *error = QStringLiteral("分散组文件第%1行：“%2”不是学生序号！").arg(lineNo).arg(part);
                return false;
            }
            group.append(sn1);
        }
        groups.append(group);
    }
    return true;
}

bool WriteJson(const QString& path, const QJsonObject& object, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("无法写入报告文件“%1”！").arg(path);
        return false;
    }
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        *error = QStringLiteral("无法写入报告文件“%1”！").arg(path);
        return false;
    }
    return true;
}

int Divide(const QStringList& args, QTextStream& out, QTextStream& err, QTextStream* in)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("workbook"), QString());
    const QCommandLineOption classes(QStringLiteral("classes"), QString(), QStringLiteral("N"));
    const QCommandLineOption classNames(QStringLiteral("class-names"), QString(), QStringLiteral("names"));
    const QCommandLineOption report(QStringLiteral("report"), QString(), QStringLiteral("file"));
    const QCommandLineOption seed(QStringLiteral("seed"), QString(), QStringLiteral("S"));
    const QCommandLineOption sheetOpt(QStringLiteral("sheet"), QString(), QStringLiteral("sheet"));
    const QCommandLineOption kind(QStringLiteral("kind"), QString(), QStringLiteral("title=kind"));
    const QCommandLineOption groupsOpt(QStringLiteral("groups"), QString(), QStringLiteral("file"));
    const QCommandLineOption pvStyle(QStringLiteral("pv-style"), QString(), QStringLiteral("style"));
    const QCommandLineOption pbStyle(QStringLiteral("pb-style"), QString(), QStringLiteral("style"));
    const QCommandLineOption brief(QStringLiteral("brief"), QString(), QStringLiteral("text"));
    const QCommandLineOption noHomonyms(QStringLiteral("no-homonyms"));
    const QCommandLineOption user(QStringLiteral("user"), QString(), QStringLiteral("code"));
    const QCommandLineOption output(QStringLiteral("output"), QString(), QStringLiteral("file"));
    parser.addOptions({classes, classNames, report, seed, sheetOpt, kind, groupsOpt, pvStyle, pbStyle, brief,
                       noHomonyms, user, output});
    parser.addOptions(DBOptions());
    if (!parser.parse(QStringList{QStringLiteral("zeb")} + args)) {
        err << parser.errorText() << Qt::endl << Usage();
        return kBadInput;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1 || !parser.isSet(report) || (parser.isSet(classes) == parser.isSet(classNames))) {
        err << Usage();
        return kBadInput;
    }

    TTaskBuildRequest request;
    if (parser.isSet(classes)) {
        bool ok = false;
        const int n = parser.value(classes).toInt(&ok);
        if (!ok || n < 0 || n > 1000) {
            err << QStringLiteral("班级数“%1”不正确！").arg(parser.value(classes)) << Qt::endl;
            return kBadInput;
        }
        for (int i = 1; i <= n; ++i)
            request.ClassNames.append(QString::number(i));
    } else {
        request.ClassNames = parser.value(classNames).split(QLatin1Char(','));
    }
    std::optional<std::uint64_t> seedValue;
    if (parser.isSet(seed)) {
        bool ok = false;
        seedValue = parser.value(seed).toULongLong(&ok);
        if (!ok) {
            err << QStringLiteral("随机种子“%1”不是非负整数！").arg(parser.value(seed)) << Qt::endl;
            return kBadInput;
        }
    }
    for (const QString& pair : parser.values(kind)) {
        const qsizetype eq = pair.lastIndexOf(QLatin1Char('='));
        TStudentFieldKind k;
        if (eq <= 0 || !TryStringToStudentFieldKind(pair.mid(eq + 1), k)) {
            err << QStringLiteral("字段类型“%1”不正确，应为 列名=姓名|预设标识|预设班级|分值|分类|备注").arg(pair)
                << Qt::endl;
            return kBadInput;
        }
        request.KindOverrides.insert(pair.left(eq), k);
    }
    if (parser.isSet(pvStyle)) {
        const QString v = parser.value(pvStyle);
        if (v == PVStyleToString(pvs计数))
            request.PVStyleZK = pvs计数;
        else if (v == PVStyleToString(pvs拟值))
            request.PVStyleZK = pvs拟值;
        else {
            err << QStringLiteral("均衡模式“%1”不正确，应为 计数 或 拟值").arg(v) << Qt::endl;
            return kBadInput;
        }
    }
    if (parser.isSet(pbStyle)) {
        TPBStyle style;
        if (!TryStringToPBStyle(parser.value(pbStyle), style)) {
            err << QStringLiteral("高低分界定依据“%1”不正确，应为 分值 或 名次").arg(parser.value(pbStyle)) << Qt::endl;
            return kBadInput;
        }
        request.PBStyle = style;
    }
    if (parser.isSet(noHomonyms))
        request.XingmingYinEnabled = false;
    request.Brief = parser.value(brief);

    QString error;
    if (parser.isSet(groupsOpt) && !ReadGroups(parser.value(groupsOpt), request.Groups, &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    const QString path = positional.first();
    // One bar on the terminal follows every phase: reading, building the task, dividing, export.
    TTerminalProgress terminalProgress(err);
    TProgress* const progress = isatty(STDERR_FILENO) == 1 ? &terminalProgress : nullptr;
    ProgressTitle(progress, QStringLiteral("正在读取名单..."));
    std::optional<sheetio::Workbook> book = sheetio::ReadWorkbook(path, &error);
    terminalProgress.Finish();
    if (!book) {
        err << error << Qt::endl;
        return kBadInput;
    }
    if (!SelectSheet(*book, parser.value(sheetOpt), request.Sheet, &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    request.SourceFileName = path;
    request.InputDigest = book->SourceSha256;

    TStreamMessageSink sink(err);
    TScopedMessageSink scopedSink(&sink);
    // Without a user the built-in defaults hold (the schema's defaults for a new user) and
    // nothing is registered; with one, his preferences, check book and the shared rule book.
    TUserPrefs prefs;
    TCKBook ckBook = TCKBook::Defaults();
    std::unique_ptr<TFNMRuleBook> defaultRules;
    std::unique_ptr<T字音Manager> defaultReadings;
    const TFNMRuleBook* rules = nullptr;
    const bool signedIn = parser.isSet(user);
    if (signedIn) {
        TDBSettings settings;
        if (!DBSettingsFromOptions(parser, settings, &error)) {
            err << error << Qt::endl;
            return kBadInput;
        }
        StorageContext().SetDBSettings(settings);
        const QString password = ReadPassword(QStringLiteral("密码: "), in, err);
        if (!TrySignInAsCurrentUser(parser.value(user), password, &error)) {
            err << SignInFailedText() << Qt::endl;
            return kBadInput;
        }
        prefs = StorageContext().CurrentUser()->Prefs();
        try {
            ckBook = TheCKBook();
            rules = &TheFNMRuleBook();
        } catch (const EZebError& e) {
            err << e.Message() << Qt::endl;
            return kFailure;
        }
        WriteUserLog(TUserLogOperation::Login);
    } else {
        defaultRules = DefaultFNMRuleBook();
        rules = defaultRules.get();
        defaultReadings = Default字音Manager();
        request.Readings = defaultReadings.get();
    }
    struct TLogout
    {
        bool on;
        ~TLogout()
        {
            if (on)
                WriteUserLog(TUserLogOperation::Logout);
        }
    } logout{signedIn};

    request.Progress = progress;
    TTaskBuildResult built = BuildTask(request, ckBook, prefs, *rules);
    terminalProgress.Finish();
    if (!built.Inst) {
        if (!built.Error.isEmpty())
            err << built.Error << Qt::endl;
        if (!built.Findings.isEmpty())
            err << QStringLiteral("请检查以下信息：") << Qt::endl << built.Findings.join(QLatin1Char('\n')) << Qt::endl;
        return kBadInput;
    }
    TInst& inst = *built.Inst;

    if (signedIn) {
        TInstManager manager;
        if (!RegisterNewTask(manager, &inst, false, nullptr, &error)) {
            err << error << Qt::endl;
            return kFailure;
        }
        out << QStringLiteral("任务已登记：") << inst.ID() << Qt::endl;
    }

    std::optional<TScopedRandomSeed> scopedSeed;
    if (seedValue)
        scopedSeed.emplace(*seedValue);
    try {
        if (!inst.CheckBeforeExecuteFenban())
            return kBadInput;
        inst.Execute(prefs.TripLimit(), progress);
        terminalProgress.Finish();
    } catch (const std::exception& e) {
        terminalProgress.Finish();
        err << QStringLiteral("分班出错：") << QString::fromUtf8(e.what()) << Qt::endl;
        if (signedIn)
            WriteUserLog(TUserLogOperation::分班出错, QString::fromUtf8(e.what()));
        return kFailure;
    }
    if (parser.isSet(output)) {
        TExportOptions options;
        options.Seed = seedValue;
        options.InputPath = path;
        options.Version = QStringLiteral(ZEB_VERSION);
        options.Progress = progress;
        QString written;
        const bool exported =
            TryExportInstResult(inst, parser.value(output), options, false, &error, &written);
        terminalProgress.Finish();
        if (!exported) {
            err << error << Qt::endl;
            return kFailure;
        }
        if (signedIn)
            WriteUserLog(TUserLogOperation::导出, written);
        out << QStringLiteral("结果已导出：") << written << Qt::endl;
    }
    if (!WriteJson(parser.value(report), BuildDivisionReport(inst, seedValue), &error)) {
        err << error << Qt::endl;
        return kFailure;
    }
    PrintDivisionSummary(inst, out);
    return kOk;
}

int Sheets(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 1) {
        err << Usage();
        return kBadInput;
    }
    QString error;
    std::optional<sheetio::Workbook> book = sheetio::ReadWorkbook(args.first(), &error);
    if (!book) {
        err << error << Qt::endl;
        return kBadInput;
    }
    int i = 0;
    for (const sheetio::Sheet& s : book->Sheets)
        out << ++i << '\t' << s.Name << '\t' << QStringLiteral("%1行").arg(s.LastRow() + 1) << Qt::endl;
    return kOk;
}

int Pinyin(const QStringList& names, QTextStream& out, QTextStream& err)
{
    if (names.isEmpty()) {
        err << Usage();
        return kBadInput;
    }
    const std::unique_ptr<T字音Manager> readings = Default字音Manager();
    for (const QString& name : names) {
        QStringList yins;
        TheHanDict().GetYinsOfHW(name, yins);
        out << name << '\t' << QStringLiteral("默认读音: ") << readings->Get姓名默认读音(name) << '\t'
            << QStringLiteral("候选读音: ") << yins.join(QStringLiteral(" | ")) << Qt::endl;
    }
    return kOk;
}

} // namespace

int RunZeb(const QStringList& args, QTextStream& out, QTextStream& err, QTextStream* in)
{
    if (args.isEmpty()) {
        err << Usage();
        return kBadInput;
    }
    const QString command = args.first();
    const QStringList rest = args.mid(1);
    try {
        if (command == QStringLiteral("divide"))
            return Divide(rest, out, err, in);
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
    }
    err << Usage();
    return kBadInput;
}

int ZebMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ZebClient"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments();
    args.removeFirst();
    return RunZeb(args, out, err);
}
