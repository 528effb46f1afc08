/*
 * Turns the arguments of zeb divide into a TDivideOptions, or into the first error found as a
 * Chinese text, and supplies the command's help. ParseDivideOptions declares the options to a
 * QCommandLineParser, checks the roster argument and that some output is asked for, then hands the
 * parser to ReadPath, ReadClasses and ReadChoices. These return false with the error set, and the
 * first false ends the parse. Fields of options that were not given are mostly left alone, so
 * their defaults come from TDivideOptions. The options may be partly filled after a refusal and
 * count only when the outcome is Run.
 */
#include "cli/divideoptions.h"

#include "cli/dbcommands.h"
#include "core/division/userprefs.h"

#include <QCommandLineParser>
#include <QSet>

namespace {

// The same constants serve to declare an option and to look it up. QCommandLineParser treats a
// name it was not told of as not set, so a spelling that differs between the two places would make
// the option seem absent.
const QString kClasses = QStringLiteral("classes");
const QString kClassNames = QStringLiteral("class-names");
const QString kReport = QStringLiteral("report");
const QString kOutput = QStringLiteral("output");
const QString kSave = QStringLiteral("save");
const QString kSeed = QStringLiteral("seed");
const QString kSheet = QStringLiteral("sheet");
const QString kKind = QStringLiteral("kind");
const QString kGroups = QStringLiteral("groups");
const QString kPVStyle = QStringLiteral("pv-style");
const QString kPBStyle = QStringLiteral("pb-style");
const QString kBrief = QStringLiteral("brief");
const QString kNoHomonyms = QStringLiteral("no-homonyms");
const QString kStrict = QStringLiteral("strict");
const QString kUser = QStringLiteral("user");
const QString kPolish = QStringLiteral("polish");
const QString kPdf = QStringLiteral("pdf");
const QString kPdfMarks = QStringLiteral("pdf-marks");

// The limit is inclusive and applies to --classes. The help text spells out 1000 by hand, so
// change both together.
constexpr int kMaxClasses = 1000;

// Accepts ASCII digits and letters and the range U+4E00 to U+9FA5. The test looks at one UTF-16
// unit, so a character stored as a surrogate pair, such as U+20000, is refused, as are full-width
// digits, hyphens and spaces.
bool IsBanNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
           (u >= 0x4E00 && u <= 0x9FA5);
}

// Makes characters visible that would vanish between quotes: a space is named, and a tab becomes
// 控制字符U+0009. The upper-casing is for the hex digits, as in U+001B.
QString Describe(QChar c)
{
    if (c == u' ')
        return QStringLiteral("空格");
    if (c.category() == QChar::Other_Control)
        return QStringLiteral("控制字符U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("“%1”").arg(c);
}

// Returns false in every case, so a check can set its message and fail in one expression, as in
// "ok || Refuse(...)".
bool Refuse(QString* error, const QString& text)
{
    *error = text;
    return false;
}

bool ReadClasses(const QCommandLineParser& parser, TDivideOptions& options, QString* error)
{
    // Equal answers mean both options or neither were given, and both cases are errors; the inner
    // choice picks the matching text. Past this point exactly one is set.
    if (parser.isSet(kClasses) == parser.isSet(kClassNames))
        return Refuse(error, parser.isSet(kClasses)
                                 ? QStringLiteral("选项 --classes 与 --class-names 只能用一个")
                                 : QStringLiteral("缺少选项 --classes 或 --class-names"));
    if (parser.isSet(kClasses)) {
        bool ok = false;
        const QString text = parser.value(kClasses);
        const int n = text.toInt(&ok);
        // Text that is not a whole number, such as "3.5", clears ok; 1 and 1001 parse but fall
        // outside the range.
        if (!ok || n < 2 || n > kMaxClasses)
            return Refuse(
                error,
                QStringLiteral("--classes 的值“%1”不正确：班级数应为2到%2的整数").arg(text).arg(kMaxClasses));
        // With --classes 3 the names are 1, 2 and 3. They skip ClassNamesProblem because numbers
        // counted up are distinct, made of allowed characters and at least two.
        for (int i = 1; i <= n; ++i)
            options.ClassNames.append(QString::number(i));
        return true;
    }
    // The split keeps empty parts on purpose: "A,,B" gives three names, and ClassNamesProblem can
    // then report the second as empty instead of quietly dividing into two classes.
    options.ClassNames = parser.value(kClassNames).split(QLatin1Char(','));
    const QString problem = ClassNamesProblem(options.ClassNames);
    return problem.isEmpty() || Refuse(error, QStringLiteral("--class-names：") + problem);
}

bool ReadChoices(const QCommandLineParser& parser, TDivideOptions& options, QString* error)
{
    if (parser.isSet(kSeed)) {
        bool ok = false;
        // Takes 0 up to the largest 64-bit unsigned value; other text clears ok. Without --seed
        // the field is not touched and the clock supplies the seed.
        options.Seed = parser.value(kSeed).toULongLong(&ok);
        if (!ok)
            return Refuse(
                error,
                QStringLiteral("--seed 的值“%1”不正确：随机种子应为非负整数").arg(parser.value(kSeed)));
    }
    if (parser.isSet(kPolish)) {
        const QString v = parser.value(kPolish);
        bool ok = false;
        const long long budget = v.toLongLong(&ok);
        // The word is tested first because it does not parse as a number. "off" and "0" both store
        // 0, which RunDivide reads as no polishing; "-5" parses but fails the test for a negative
        // budget.
        if (v == QStringLiteral("off"))
            options.PolishBudget = 0;
        else if (ok && budget >= 0)
            options.PolishBudget = budget;
        else
            return Refuse(
                error, QStringLiteral("--polish 的值“%1”不正确：应为非负整数（尝试交换次数）或 off").arg(v));
    }
    for (const QString& pair : parser.values(kKind)) {
        // Splits at the last equals sign, so a column title may contain one: "a=b=姓名" means column
        // "a=b" of kind 姓名. An index of -1 (no sign) or 0 (no column name) is refused before the
        // kind is looked at.
        const qsizetype eq = pair.lastIndexOf(QLatin1Char('='));
        TStudentFieldKind k;
        if (eq <= 0 || !TryStringToStudentFieldKind(pair.mid(eq + 1), k))
            return Refuse(error, QStringLiteral(
                                     "--kind 的值“%1”不正确：应为 列名=姓名|预设标识|预设班级|分值|分类|备注")
                                     .arg(pair));
        options.KindOverrides.insert(pair.left(eq), k);
    }
    if (parser.isSet(kPVStyle)) {
        const QString v = parser.value(kPVStyle);
        // Compared with the texts PVStyleToString gives, so the option's spelling follows the one
        // used by the core. Any style besides these two is refused.
        if (v == PVStyleToString(pvs计数))
            options.PVStyleZK = pvs计数;
        else if (v == PVStyleToString(pvs拟值))
            options.PVStyleZK = pvs拟值;
        else
            return Refuse(error, QStringLiteral("--pv-style 的值“%1”不正确：应为 计数 或 拟值").arg(v));
    }
    if (parser.isSet(kPBStyle)) {
        TPBStyle style;
        if (!TryStringToPBStyle(parser.value(kPBStyle), style))
            return Refuse(
                error,
                QStringLiteral("--pb-style 的值“%1”不正确：应为 分值 或 名次").arg(parser.value(kPBStyle)));
        options.PBStyle = style;
    }
    return true;
}

// A path option that is given must name a file.
bool ReadPath(const QCommandLineParser& parser, const QString& name, QString& path, QString* error)
{
    if (!parser.isSet(name))
        return true;
    path = parser.value(name);
    // Blank text is refused, because an empty path elsewhere means that the option was not given.
    // The trimming is for the test alone; the path keeps its spaces.
    return !path.trimmed().isEmpty() || Refuse(error, QStringLiteral("选项 --%1 的文件名不能为空").arg(name));
}

} // namespace

// Returns the first problem as a text for the user, or an empty string when the names are good.
// Characters are checked before duplicates and the count comes last, so a single bad name is
// reported for its character, not for being alone. Positions in the messages count from 1.
QString ClassNamesProblem(const QStringList& names)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        if (name.isEmpty())
            return QStringLiteral("第%1个班级名称为空（多了一个逗号？）").arg(i + 1);
        for (qsizetype k = 0; k < name.size(); ++k)
            if (!IsBanNameChar(name[k]))
                return QStringLiteral("班级名称“%1”不正确：第%2个字符%3不允许，班级名称只能包含中英文及数字")
                    .arg(name)
                    .arg(k + 1)
                    .arg(Describe(name[k]));
    }
    // Maps the upper-case form to the spelling first seen, so the message can quote both names as
    // typed: "1a,1A" collide under the key "1A".
    QMap<QString, QString> seen;
    for (const QString& name : names) {
        const QString key = name.toUpper();
        if (seen.contains(key))
            return QStringLiteral("班级名称“%1”与“%2”重复（不分大小写）").arg(name, seen.value(key));
        seen.insert(key, name);
    }
    if (names.size() < 2)
        return QStringLiteral("班级数过少：至少需要2个班级");
    return QString();
}

TParseOutcome ParseDivideOptions(const QStringList& args, TDivideOptions& options, QString* error)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("workbook"), QString());
    // A non-empty value name is what makes QCommandLineParser expect a value; the options declared
    // without it are plain switches. The descriptions stay empty because DivideHelp holds the help
    // text, so a new option has to be added there as well.
    const QString value = QStringLiteral("value");
    parser.addOptions(
        {QCommandLineOption(kClasses, QString(), value), QCommandLineOption(kClassNames, QString(), value),
         QCommandLineOption(kReport, QString(), value), QCommandLineOption(kOutput, QString(), value),
         QCommandLineOption(kSeed, QString(), value), QCommandLineOption(kSheet, QString(), value),
         QCommandLineOption(kKind, QString(), value), QCommandLineOption(kGroups, QString(), value),
         QCommandLineOption(kPVStyle, QString(), value), QCommandLineOption(kPBStyle, QString(), value),
         QCommandLineOption(kBrief, QString(), value), QCommandLineOption(kNoHomonyms),
         QCommandLineOption(kStrict), QCommandLineOption(kUser, QString(), value),
         QCommandLineOption(kPolish, QString(), value),
         QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")})});
    parser.addOption(QCommandLineOption(kSave, QString(), value));
    parser.addOption(QCommandLineOption(kPdf, QString(), value));
    parser.addOption(QCommandLineOption(kPdfMarks));
    parser.addOptions(DBOptions());
    // The parser takes the first entry for the program name and skips it, hence the added "zeb".
    // The arguments must come without the word "divide", which would count as a second roster
    // file. Unlike process, parse reports an error to the caller and does not end the program.
    if (!parser.parse(QStringList{QStringLiteral("zeb")} + args)) {
        *error = ParserErrorText(parser);
        return TParseOutcome::Refused;
    }
    // Help is answered before the required arguments are checked, so "zeb divide --help" works
    // alone. An unknown option beside it is still refused above.
    if (parser.isSet(QStringLiteral("help")))
        return TParseOutcome::Help;

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        *error = QStringLiteral("缺少学生名单文件（.xls、.xlsx、.xlsm 或 .csv）");
        return TParseOutcome::Refused;
    }
    if (positional.size() > 1) {
        *error = QStringLiteral("只能给出一个学生名单文件，多余的参数：%1")
                     .arg(positional.mid(1).join(QLatin1Char(' ')));
        return TParseOutcome::Refused;
    }
    options.Workbook = positional.first();
    if (!parser.isSet(kReport) && !parser.isSet(kOutput) && !parser.isSet(kSave) && !parser.isSet(kPdf)) {
        *error = QStringLiteral("缺少选项 --report、--output、--save 或 --pdf（至少给出一个）");
        return TParseOutcome::Refused;
    }
    // The chain stops at the first failure, so the error text belongs to the first bad option in
    // this order.
    if (!ReadPath(parser, kReport, options.ReportPath, error) ||
        !ReadPath(parser, kOutput, options.OutputPath, error) ||
        !ReadPath(parser, kSave, options.SavePath, error) ||
        !ReadPath(parser, kPdf, options.PdfPath, error) ||
        !ReadPath(parser, kGroups, options.GroupsPath, error) || !ReadClasses(parser, options, error) ||
        !ReadChoices(parser, options, error))
        return TParseOutcome::Refused;
    // An option that was not given yields an empty string here, which SelectSheet takes as the
    // first worksheet.
    options.Sheet = parser.value(kSheet);
    options.Brief = parser.value(kBrief);
    options.NoHomonyms = parser.isSet(kNoHomonyms);
    options.Strict = parser.isSet(kStrict);
    options.PdfMarks = parser.isSet(kPdfMarks);
    if (parser.isSet(kUser)) {
        options.User = parser.value(kUser);
        // RunDivide takes an empty user as a run without sign-in, so an empty --user value must be
        // refused; otherwise the run would go on unregistered with default settings.
        if (options.User.isEmpty()) {
            *error = QStringLiteral("选项 --user 的用户代码不能为空");
            return TParseOutcome::Refused;
        }
        if (!DBSettingsFromOptions(parser, options.DBSettings, error, TDBFileUse::MustExist))
            return TParseOutcome::Refused;
    } else if (parser.isSet(QStringLiteral("db")) || parser.isSet(QStringLiteral("server"))) {
        *error = QStringLiteral("选项 --db 和 --server 只与 --user 一起使用");
        return TParseOutcome::Refused;
    }
    return TParseOutcome::Run;
}

// The arg calls fill markers by number, not by place: the polish budget goes to %1 although %2
// stands earlier in the text. A new percent sign followed by a digit would be taken for a marker.
// Limits written out here, such as 1 KiB for the password, do not follow their constants.
QString DivideHelp()
{
    return QStringLiteral(
               "用法: zeb divide 名单文件 (--classes N | --class-names 名称,…) (--report 报告.json | "
               "--output "
               "结果.xls)\n"
               "                 [其他选项]\n"
               "把学生名单自动分班，写出分班报告和（或）结果工作簿。\n"
               "\n"
               "  名单文件                  学生名单：.xls、.xlsx、.xlsm 或 .csv 文件\n"
               "  --classes N               班级数（2到1000），班级依次命名为 1、2、…、N\n"
               "  --class-names 名称,…      各班名称，以逗号分隔（只能包含中英文及数字，不得重复）\n"
               "  --report 文件             写出 JSON 分班报告\n"
               "  --output 文件             写出结果工作簿：名称以 .xlsx 结尾时为 .xlsx，否则为 .xls\n"
               "                            （未以 xls 结尾时补上 .xls）\n"
               "  --save 文件               分班后保存任务文件（.zebtask；可用 zeb open、zeb swap "
               "及桌面程序打开）\n"
               "  --pdf 文件                写出分班报告（PDF）：任务与统计、图表、要求与落实、运行记录和\n"
               "                            各班名单（可张贴，默认不含分数）\n"
               "  --pdf-marks               分班报告的各班名单也列出各科分数\n"
               "                            --report、--output、--save 与 --pdf 至少给出一个\n"
               "  --seed S                  随机种子（非负整数）；同一种子、同一名单得到同样的结果。\n"
               "                            不给出时取时钟种子，并记入报告和结果工作簿\n"
               "  --polish N|off            精细优化：N 为尝试交换的次数（工作量，与机器快慢无关；\n"
               "                            超过%2名学生的年级按人数的平方根增加），off 或 0 不做精细优化；\n"
               "                            默认取用户设置（未登录时开启），次数为 %1\n"
               "  --sheet 名称|序号         要读取的工作表（默认第一个）\n"
               "  --kind 列名=类型          指定某列的字段类型：姓名、预设标识、预设班级、分值、分类或备注\n"
               "                            （可多次给出）\n"
               "  --groups 文件             分散组：每行一组学生序号，以逗号或空格分隔（文件不超过1 MiB）\n"
               "  --pv-style 计数|拟值      总分的高低分均衡方式（默认计数）\n"
               "  --pb-style 分值|名次      高低分段的界定依据（默认取用户设置）\n"
               "  --brief 文本              任务简述（默认由文件名和工作表名生成）\n"
               "  --no-homonyms             不检查同音姓名，不建立同音分散组\n"
               "  --strict                  名单有警告（空行后的行未导入、分值超出范围、班级多于学生）时\n"
               "                            拒绝分班\n"
               "  --user 用户代码           以该用户登录（密码从终端或标准输入读取，不超过1 KiB），\n"
               "                            使用其设置并登记任务\n"
               "  --db 文件                 与 --user 一起：嵌入式数据库文件（须已存在，用 zeb db init "
               "创建；\n"
               "                            不给出时使用默认数据库）\n"
               "  --server 主机[,端口]      与 --user 一起：PostgreSQL 服务器（密码取自环境变量 "
               "ZEB_DB_PASSWORD）\n"
               "  --database 库名           服务器上的数据库（默认 zebclient）\n"
               "  --login 登录名            服务器登录名\n"
               "  -h, --help                显示本帮助\n"
               "\n"
               "退出码：0 成功；2 输入或选项有误（不写出任何文件）；1 其他失败（已写出报告时仍为1）。\n")
        .arg(kDefaultPolishBudget)
        .arg(kPolishBudgetGrade);
}
