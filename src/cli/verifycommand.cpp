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
#include "sheetio/workbook.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <optional>

namespace {

constexpr int kAgree = 0;
constexpr int kDisagree = 1;
constexpr qint64 kMaxReportBytes = 256LL * 1024 * 1024;
constexpr int kListedDifferences = 20;

// What a published result says about its division.
struct TPublished
{
    std::optional<std::uint64_t> Seed;
    QString Digest;
    std::optional<TDivisionSettings> Settings;
    QStringList ClassNames;
    QStringList Names;   // in task order (序号 - 1)
    QStringList Classes; // the class of each, in task order
    std::vector<std::pair<int, int>> HandExchanges;
};

bool Refuse(QString* error, const QString& text)
{
    *error = text;
    return false;
}

std::optional<std::uint64_t> SeedOf(const QString& text)
{
    // "7" or "7 （时钟）"; readers of a workbook may drop the blank.
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    bool ok = false;
    const std::uint64_t v = m.hasMatch() ? m.captured(1).toULongLong(&ok) : 0;
    return ok ? std::optional<std::uint64_t>(v) : std::nullopt;
}

bool ReadJsonResult(const QString& path, TPublished& p, QString* error)
{
    QByteArray bytes;
    if (!ReadSmallFile(path, QStringLiteral("分班报告"), kMaxReportBytes, bytes, error))
        return false;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (!doc.isObject())
        return Refuse(error,
                      QStringLiteral("报告“%1”不是分班报告（%2）").arg(path, parseError.errorString()));
    const QJsonObject o = doc.object();
    p.Seed = SeedOf(o.value(QStringLiteral("seed")).toString());
    p.Digest = o.value(QStringLiteral("inputDigest")).toString();
    if (o.contains(QStringLiteral("settings"))) {
        QString why;
        p.Settings = TDivisionSettings::FromJson(o.value(QStringLiteral("settings")).toObject(), &why);
        if (!p.Settings)
            return Refuse(error, QStringLiteral("报告“%1”：%2").arg(path, why));
    }
    for (const QJsonValue& c : o.value(QStringLiteral("classes")).toArray())
        p.ClassNames << c.toString();
    for (const QJsonValue& s : o.value(QStringLiteral("students")).toArray()) {
        p.Names << s[QStringLiteral("name")].toString();
        p.Classes << s[QStringLiteral("class")].toString();
    }
    for (const QJsonValue& c : o.value(QStringLiteral("afterDivision")).toArray())
        if (c[QStringLiteral("kind")].toString() == QStringLiteral("手工调班"))
            p.HandExchanges.emplace_back(c[QStringLiteral("sn1")].toInt(),
                                         c[QStringLiteral("partnerSn1")].toInt());
    return true;
}

bool ReadWorkbookResult(const QString& path, TPublished& p, QString* error)
{
    const std::optional<sheetio::Workbook> book = sheetio::ReadWorkbook(path, error);
    if (!book)
        return false;
    const sheetio::Sheet* whole = nullptr;
    const sheetio::Sheet* evaluation = nullptr;
    for (const sheetio::Sheet& s : book->Sheets) {
        if (s.Name == QStringLiteral("全体名单"))
            whole = &s;
        else if (s.Name == QStringLiteral("分班结果评估"))
            evaluation = &s;
    }
    if (!whole || !evaluation)
        return Refuse(
            error, QStringLiteral("“%1”不是分班结果工作簿：缺少工作表“全体名单”或“分班结果评估”").arg(path));
    // Classes stand in column 1 from row 3 down to "全体".
    for (int r = 3; r <= evaluation->LastRow() && evaluation->Cell(r, 1) != QStringLiteral("全体"); ++r)
        p.ClassNames << evaluation->Cell(r, 1);
    static const QRegularExpression exchange(
        QStringLiteral("^\\d+\\.\\s*手工调班：第(\\d+)号.*与第(\\d+)号"));
    const QString seedLabel = QStringLiteral("随机种子：");
    const QString digestLabel = QStringLiteral("输入文件SHA-256：");
    for (int r = 0; r <= evaluation->LastRow(); ++r) {
        const QString line = evaluation->Cell(r, 1);
        if (line.startsWith(seedLabel))
            p.Seed = SeedOf(line.mid(seedLabel.size()));
        else if (line.startsWith(digestLabel))
            p.Digest = line.mid(digestLabel.size());
        else if (line.startsWith(DivisionSettingsLabel())) {
            QString why;
            p.Settings = TDivisionSettings::FromLine(line, &why);
            if (!p.Settings)
                return Refuse(error, QStringLiteral("“%1”：%2").arg(path, why));
        } else if (const QRegularExpressionMatch m = exchange.match(line); m.hasMatch())
            p.HandExchanges.emplace_back(m.captured(1).toInt(), m.captured(2).toInt());
    }
    for (int r = 1; r <= whole->LastRow(); ++r) {
        if (whole->Cell(r, 1).isEmpty() && whole->Cell(r, 0).isEmpty())
            break;
        p.Classes << whole->Cell(r, 0);
        p.Names << whole->Cell(r, 1);
    }
    return true;
}

// The division of the roster with the recorded seed and settings: each student's class in
// task order. Empty with *error when the roster cannot be divided so.
std::optional<QStringList> Redivide(const sheetio::Workbook& book, const sheetio::Sheet& sheet,
                                    const QString& rosterPath, const TPublished& p, std::uint64_t seed,
                                    QTextStream& err, QString* error)
{
    const TDivisionSettings settings = p.Settings.value_or(TDivisionSettings());
    const TRunSeedScope seedScope(seed);
    TStreamMessageSink sink(err);
    TScopedMessageSink scopedSink(&sink);
    const std::unique_ptr<TFNMRuleBook> rules = DefaultFNMRuleBook();
    const std::unique_ptr<T字音Manager> readings = Default字音Manager();

    TTaskBuildRequest request;
    request.Sheet = sheet;
    request.SourceFileName = rosterPath;
    request.InputDigest = book.SourceSha256;
    request.ClassNames = p.ClassNames;
    request.PVStyleZK = settings.PVStyleZK;
    request.PBStyle = settings.PBStyle;
    request.XingmingYinEnabled = settings.XingmingYin;
    request.Groups = settings.HandGroups;
    request.Readings = readings.get();
    // The kinds the result records for columns the roster has (a column renamed by a rule keeps
    // the kind the rules give it).
    const QStringList titles = sheet.Rows.isEmpty() ? QStringList() : sheet.Rows.first();
    for (const auto& [name, kindText] : settings.Fields) {
        TStudentFieldKind kind;
        if (titles.contains(name) && TryStringToStudentFieldKind(kindText, kind))
            request.KindOverrides.insert(name, kind);
    }
    const TUserPrefs prefs = settings.Prefs();
    TTaskBuildResult built = BuildTask(request, settings.CKBook(), prefs, *rules);
    if (!built.Inst) {
        *error = built.Error.isEmpty() ? built.Findings.join(QLatin1Char('\n')) : built.Error;
        return std::nullopt;
    }
    TInst& inst = *built.Inst;
    const std::array<double, 6>& c = settings.Coefficients;
    inst.PC0EBook().SetValues(c[0], c[1], c[2], c[3], c[4], c[5], true);
    if (!inst.CheckBeforeExecuteFenban()) {
        *error = QStringLiteral("按记录的设置无法对该名单分班");
        return std::nullopt;
    }
    inst.Execute(prefs.TripLimit());
    QStringList classes;
    for (const TStudent* s : inst.Students())
        classes << (s->SettledBan() ? s->SettledBan()->Name() : QString());
    return classes;
}

QString ExchangesClause(const TPublished& p, const QStringList& redivided)
{
    if (p.HandExchanges.empty())
        return QStringLiteral("；公布结果没有记录手工调班");
    // The recorded exchanges, made in turn on the new division.
    QStringList classes = redivided;
    bool applied = true;
    for (const auto& [a, b] : p.HandExchanges) {
        if (a < 1 || b < 1 || a > classes.size() || b > classes.size()) {
            applied = false;
            break;
        }
        std::swap(classes[a - 1], classes[b - 1]);
    }
    const QString count = QStringLiteral("；公布结果记录了%1次手工调班").arg(p.HandExchanges.size());
    if (applied && classes == p.Classes)
        return count + QStringLiteral("，依次调班后与公布的分班完全相同");
    return count + QStringLiteral("，但这些调班不能解释全部差异");
}

} // namespace

int VerifyCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(QStringLiteral("seed"), QString(), QStringLiteral("value")));
    parser.addOption(QCommandLineOption(QStringLiteral("sheet"), QString(), QStringLiteral("value")));
    const QString usage = QStringLiteral(
        "用法: zeb verify 名单.xls|.xlsx|.csv 结果.xls|结果.xlsx|报告.json [--seed S] [--sheet 名称|序号]");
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
    const bool isJson = resultPath.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive);
    if (!(isJson ? ReadJsonResult(resultPath, published, &error)
                 : ReadWorkbookResult(resultPath, published, &error))) {
        err << error << Qt::endl;
        return kBadInput;
    }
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
    if (published.Digest.isEmpty() || published.Digest == QStringLiteral("未提供")) {
        err << QStringLiteral("公布结果没有记录名单的SHA-256，无法核对名单") << Qt::endl;
        return kBadInput;
    }
    if (published.ClassNames.size() < 2 || published.Names.isEmpty()) {
        err << QStringLiteral("“%1”中没有分班结果（班级或学生）").arg(resultPath) << Qt::endl;
        return kBadInput;
    }

    const std::optional<sheetio::Workbook> book = sheetio::ReadWorkbook(rosterPath, &error);
    sheetio::Sheet sheet;
    if (!book || !SelectSheet(*book, parser.value(QStringLiteral("sheet")), sheet, &error)) {
        err << error << Qt::endl;
        return kBadInput;
    }
    if (book->SourceSha256.compare(published.Digest, Qt::CaseInsensitive) != 0) {
        out << QStringLiteral("名单与结果记录的SHA-256不同，名单已被修改") << Qt::endl;
        return kDisagree;
    }
    const std::optional<QStringList> redivided =
        Redivide(*book, sheet, rosterPath, published, *published.Seed, err, &error);
    if (!redivided) {
        err << QStringLiteral("无法重新分班：") << error << Qt::endl;
        return kBadInput;
    }
    if (redivided->size() != published.Classes.size()) {
        out << QStringLiteral("不一致：名单有%1名学生，公布结果有%2名")
                   .arg(redivided->size())
                   .arg(published.Classes.size())
            << Qt::endl;
        return kDisagree;
    }
    QStringList differences;
    for (qsizetype i = 0; i < redivided->size(); ++i)
        if ((*redivided)[i] != published.Classes[i])
            differences << QStringLiteral("第%1号%2（公布为%3，重新分班为%4）")
                               .arg(i + 1)
                               .arg(published.Names[i], published.Classes[i], (*redivided)[i]);
    if (differences.isEmpty()) {
        out << QStringLiteral("一致：按随机种子%1对该名单重新分班，结果与公布的分班完全相同")
                   .arg(*published.Seed)
            << Qt::endl;
        return kAgree;
    }
    QString listed = differences.mid(0, kListedDifferences).join(QStringLiteral("、"));
    if (differences.size() > kListedDifferences)
        listed += QStringLiteral("等");
    out << QStringLiteral("不一致：%1名学生的班级不同：%2").arg(differences.size()).arg(listed)
        << ExchangesClause(published, *redivided) << Qt::endl;
    return kDisagree;
}
