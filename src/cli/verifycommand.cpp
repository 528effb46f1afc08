/*
 * Checks a published division by repeating it. The result, a JSON report or a workbook, is read
 * into a TPublishedResult; Redivide then divides the roster again with the seed and settings
 * recorded there, and the two are compared by position. The comparisons go from the roster's
 * digest to the number of students, their names and at last their classes, and the first that
 * fails ends the command. A difference is an answer with its own status, apart from input that
 * cannot be used.
 */
#include "cli/verifycommand.h"
#include "cli/exitstatus.h"

#include "cli/dbcommands.h"
#include "cli/dividecommand.h"
#include "cli/outputcheck.h"
#include "cli/runscope.h"

#include "core/division/ban.h"
#include "core/division/inst.h"
#include "core/import/fnmrulebook.h"
#include "core/import/taskbuilder.h"
#include "core/import/thefnmrulebook.h"
#include "core/pronunciation/ziyinmanager.h"
#include "core/results/afterdivision.h"
#include "core/results/divisionsettings.h"
#include "core/results/expevaluation.h"
#include "core/results/publishedresult.h"
#include "sheetio/workbook.h"

#include <QCommandLineParser>

#include <optional>

namespace {

// Exit statuses of this command: 1 means that the result differs, not that a write failed as in
// the open and swap commands.
constexpr int kAgree = 0;
constexpr int kDisagree = 1;
constexpr qint64 kMaxReportBytes = 256LL * 1024 * 1024;
// Limits only the entries written out; the number printed before them counts all.
constexpr int kListedDifferences = 20;
// As many classes as a division may have (zeb divide --classes, the task file).
constexpr qsizetype kMaxClasses = 1000;

using TPublished = TPublishedResult;

bool ReadJsonResult(const QString& path, TPublished& p, QString* error)
{
    QByteArray bytes;
    if (!ReadSmallFile(path, QStringLiteral("分班报告"), kMaxReportBytes, bytes, error))
        return false;
    return ReadPublishedReport(bytes, path, p, error);
}

bool ReadWorkbookResult(const QString& path, TPublished& p, QString* error)
{
    const std::optional<sheetio::Workbook> book = sheetio::ReadWorkbook(path, error);
    return book && ReadPublishedWorkbook(*book, path, p, error);
}

// The division of the roster with the recorded seed and settings: each student's class in
// task order, and in *names his name. Empty with *error when the roster cannot be divided so.
std::optional<QStringList> Redivide(const sheetio::Workbook& book, const sheetio::Sheet& sheet,
                                    const QString& rosterPath, const TPublished& p, std::uint64_t seed,
                                    QTextStream& err, QStringList* names, QString* error)
{
    // A result that records no settings is divided with the default ones.
    const TDivisionSettings settings = p.Settings.value_or(TDivisionSettings());
    // Made before the task is built, so that any draw in the building or the division follows the
    // recorded seed. It lasts until the function returns, and the early returns put the random
    // source back as well.
    const TRunSeedScope seedScope(seed);
    TStreamMessageSink sink(err);
    // Declared after sink, so it ends first and does not outlive the object it points to.
    TScopedMessageSink scopedSink(&sink);
    const std::unique_ptr<TFNMRuleBook> rules = DefaultFNMRuleBook();
    // The request holds only a bare pointer to this object, which must therefore live until
    // BuildTask has returned.
    const std::unique_ptr<T字音Manager> readings = Default字音Manager();

    TTaskBuildRequest request;
    request.Sheet = sheet;
    request.SourceFileName = rosterPath;
    request.InputDigest = book.SourceSha256;
    // The classes are taken from the published result, by name and in its order, because the
    // comparison later goes by class name.
    request.ClassNames = p.ClassNames;
    request.PVStyleZK = settings.PVStyleZK;
    request.PBStyle = settings.PBStyle;
    request.XingmingYinEnabled = settings.XingmingYin;
    request.Groups = settings.HandGroups;
    request.Readings = readings.get();
    // The kinds the result records for columns the roster has (a column renamed by a rule keeps
    // the kind the rules give it).
    const QStringList titles = sheet.Rows.isEmpty() ? QStringList() : sheet.Rows.first();
    // A kind whose text is not recognised is passed over like a column the roster lacks, and the
    // column is left to the rules.
    for (const auto& [name, kindText] : settings.Fields) {
        TStudentFieldKind kind;
        if (titles.contains(name) && TryStringToStudentFieldKind(kindText, kind))
            request.KindOverrides.insert(name, kind);
    }
    const TUserPrefs prefs = settings.Prefs();
    TTaskBuildResult built = BuildTask(request, settings.CKBook(), prefs, *rules);
    // A build may fail without an error text; its findings, one to a line, then serve as the
    // reason.
    if (!built.Inst) {
        *error = built.Error.isEmpty() ? built.Findings.join(QLatin1Char('\n')) : built.Error;
        return std::nullopt;
    }
    TInst& inst = *built.Inst;
    const std::array<double, 6>& c = settings.Coefficients;
    // The recorded coefficients must be in place before the check and the division that follow.
    inst.PC0EBook().SetValues(c[0], c[1], c[2], c[3], c[4], c[5], true);
    if (!inst.CheckBeforeExecuteFenban()) {
        *error = QStringLiteral("按记录的设置无法对该名单分班");
        return std::nullopt;
    }
    inst.Execute(prefs.TripLimit());
    QStringList classes;
    // One pass fills both lists, so entry i of each belongs to student i + 1. A student without a
    // class adds an empty string, as leaving him out would shift all those after him.
    for (const TStudent* s : inst.Students()) {
        classes << (s->SettledBan() ? s->SettledBan()->Name() : QString());
        *names << s->Xingming();
    }
    return classes;
}

// A class as a difference names it: a student without one (the list left blank) says so.
QString ClassShown(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("未分班") : name;
}

// Tells whether the hand exchanges alone account for the differences, by making them on a copy of
// the new division and comparing the outcome with the published classes.
QString ExchangesClause(const TPublished& p, const QStringList& redivided)
{
    if (p.HandExchanges.empty())
        return QStringLiteral("；公布结果没有记录手工调班");
    // The recorded exchanges, made in turn on the new division.
    QStringList classes = redivided;
    bool applied = true;
    for (const auto& [a, b] : p.HandExchanges) {
        // Student numbers start at 1 and the list at 0. A number outside the list ends the replay,
        // and the clause then says that the exchanges do not explain everything.
        if (a < 1 || b < 1 || a > classes.size() || b > classes.size()) {
            applied = false;
            break;
        }
        // The order matters: from classes A, B, C the exchanges 1-2 and 2-3 give B, A, C and then
        // B, C, A.
        std::swap(classes[a - 1], classes[b - 1]);
    }
    const QString count = QStringLiteral("；公布结果记录了%1次手工调班").arg(p.HandExchanges.size());
    if (applied && classes == p.Classes)
        return count + QStringLiteral("，依次调班后与公布的分班完全相同");
    return count + QStringLiteral("，但这些调班不能解释全部差异");
}

} // namespace

// Whatever can be refused from the published result alone is refused before the roster is opened,
// and the division is repeated only once the roster's digest agrees.
int VerifyCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(QStringLiteral("seed"), QString(), QStringLiteral("value")));
    parser.addOption(QCommandLineOption(QStringLiteral("sheet"), QString(), QStringLiteral("value")));
    const QString usage = QStringLiteral("用法: zeb verify 名单.xls|.xlsx|.xlsm|.csv "
                                         "结果.xls|结果.xlsx|报告.json [--seed S] [--sheet 名称|序号]");
    if (!parser.parse(QStringList{QStringLiteral("zeb")} + args)) {
        err << ParserErrorText(parser) << Qt::endl << usage << Qt::endl;
        return kBadInput;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2) {
        err << usage << Qt::endl;
        return kBadInput;
    }
    const QString rosterPath = positional[0];
    const QString resultPath = positional[1];
    QString error;
    TPublished published;
    // The ending of the name alone decides, in upper or lower case; anything but .json is read as
    // a workbook.
    const bool isJson = resultPath.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive);
    if (!(isJson ? ReadJsonResult(resultPath, published, &error)
                 : ReadWorkbookResult(resultPath, published, &error))) {
        err << error << Qt::endl;
        return kBadInput;
    }
    // The option supplies a seed the result lacks; it cannot replace a recorded one, and a
    // different value is refused.
    if (parser.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        const std::uint64_t seed = parser.value(QStringLiteral("seed")).toULongLong(&ok);
        if (!ok) {
            err << QStringLiteral("--seed 的值“%1”不正确：随机种子应为非负整数")
                       .arg(parser.value(QStringLiteral("seed")))
                << Qt::endl;
            return kBadInput;
        }
        if (published.Seed && *published.Seed != seed) {
            err << QStringLiteral("公布结果记录的随机种子是%1，与 --seed %2 不同")
                       .arg(*published.Seed)
                       .arg(seed)
                << Qt::endl;
            return kBadInput;
        }
        published.Seed = seed;
    }
    if (!published.Seed) {
        err << QStringLiteral("公布结果没有记录随机种子，请用 --seed 给出") << Qt::endl;
        return kBadInput;
    }
    // The text 未提供 counts as no digest. Without one, a changed roster could not be told from a
    // changed division.
    if (published.Digest.isEmpty() || published.Digest == QStringLiteral("未提供")) {
        err << QStringLiteral("公布结果没有记录名单的SHA-256，无法核对名单") << Qt::endl;
        return kBadInput;
    }
    if (published.ClassNames.size() < 2 || published.Names.isEmpty()) {
        err << QStringLiteral("“%1”中没有分班结果（班级或学生）").arg(resultPath) << Qt::endl;
        return kBadInput;
    }
    // Checked before the task is built, since the number of classes in the request comes straight
    // from the file.
    if (published.ClassNames.size() > kMaxClasses) {
        err << QStringLiteral("“%1”记录了%2个班级，超过了可分的%3个，这不是本程序写出的分班结果")
                   .arg(resultPath)
                   .arg(published.ClassNames.size())
                   .arg(kMaxClasses)
            << Qt::endl;
        return kBadInput;
    }

    const std::optional<sheetio::Workbook> book = sheetio::ReadWorkbook(rosterPath, &error);
    sheetio::Sheet sheet;
    if (!book || !SelectSheet(*book, parser.value(QStringLiteral("sheet")), sheet, &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    // Letter case is ignored because the same digest can be written with either kind of
    // hexadecimal letters. The digest covers the file and not only its students, so a roster
    // merely saved again with other bytes also ends here.
    if (book->SourceSha256.compare(published.Digest, Qt::CaseInsensitive) != 0) {
        out << QStringLiteral("名单与结果记录的SHA-256不同，名单已被修改") << Qt::endl;
        return kDisagree;
    }
    QStringList names;
    const std::optional<QStringList> redivided =
        Redivide(*book, sheet, rosterPath, published, *published.Seed, err, &names, &error);
    if (!redivided) {
        err << QStringLiteral("无法重新分班：") << error << Qt::endl;
        return kBadInput;
    }
    // The loops below and ExchangesClause pair the students by position, so the numbers must agree
    // first.
    if (redivided->size() != published.Classes.size()) {
        out << QStringLiteral("不一致：名单有%1名学生，公布结果有%2名")
                   .arg(redivided->size())
                   .arg(published.Classes.size())
            << Qt::endl;
        return kDisagree;
    }
    // A list whose names were exchanged while the classes stayed puts other children in the
    // classes: the names are compared first.
    QStringList renamed;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i] != published.Names[i])
            renamed << QStringLiteral("第%1号名单为“%2”，公布为“%3”")
                           .arg(i + 1)
                           .arg(names[i], published.Names[i]);
    if (!renamed.isEmpty()) {
        // With 25 such students the message gives the number 25, lists the first 20 and ends in 等.
        QString listed = renamed.mid(0, kListedDifferences).join(QStringLiteral("、"));
        if (renamed.size() > kListedDifferences)
            listed += QStringLiteral("等");
        out << QStringLiteral("不一致：公布结果中%1名学生的姓名与名单不同：%2")
                   .arg(renamed.size())
                   .arg(listed)
            << Qt::endl;
        return kDisagree;
    }
    // The bare names are compared, so a student without a class on both sides counts as equal;
    // ClassShown only words the message.
    QStringList differences;
    for (qsizetype i = 0; i < redivided->size(); ++i)
        if ((*redivided)[i] != published.Classes[i])
            differences << QStringLiteral("第%1号%2（公布为%3，重新分班为%4）")
                               .arg(i + 1)
                               .arg(published.Names[i], ClassShown(published.Classes[i]),
                                    ClassShown((*redivided)[i]));
    if (differences.isEmpty()) {
        out << QStringLiteral("一致：按随机种子%1对该名单重新分班，结果与公布的分班完全相同")
                   .arg(*published.Seed)
            << Qt::endl;
        return kAgree;
    }
    QString listed = differences.mid(0, kListedDifferences).join(QStringLiteral("、"));
    if (differences.size() > kListedDifferences)
        listed += QStringLiteral("等");
    // A result changed by hand exchanges still ends as a difference with status 1, even if they
    // explain all of it; the added clause tells the reader so.
    out << QStringLiteral("不一致：%1名学生的班级不同：%2").arg(differences.size()).arg(listed)
        << ExchangesClause(published, *redivided) << Qt::endl;
    return kDisagree;
}
