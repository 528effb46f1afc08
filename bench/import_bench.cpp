// The new-task wizard's "导入数据" on a real .xls: read the workbook, take the worksheet's cells,
// map the titles by the rule book and import the rows into a new task (fields, rows, every name's
// default and candidate readings, statistics). The grade follows the recipe of
// tools/make_example_grade.py (names from the same characters, sex, preset markers and classes,
// six subjects with correlated marks) and is written with the project's own .xls writer.
// "ms" counters are medians over the iterations; "ratio" is the 3000-student median over the
// 300-student median, both measured in this process (10 for a cost linear in the students).
//
// Run: build/bench/import_bench

#include "core/division/inst.h"
#include "core/import/fnmrulebook.h"
#include "core/import/importcolumns.h"
#include "core/import/sheetdata.h"
#include "core/import/taskbuilder.h"
#include "core/import/thefnmrulebook.h"
#include "core/import/xmtable.h"
#include "core/pronunciation/ziyinmanager.h"
#include "sheetio/biffwriter.h"
#include "sheetio/bookdoc.h"
#include "sheetio/workbook.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

const char16_t kSurnames[] =
    u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚"
    u"卢姜崔钟"
    u"谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤";
const char16_t kGivens[] =
    u"伟芳娜秀敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华建文辉玲红梅鑫宇浩然子涵欣怡梓轩雨萱思远嘉怡"
    u"俊杰佳琪晨阳一诺若曦博文雅婷志强";
const char* const kSubjects[] = {"语文", "数学", "英语", "物理", "化学", "生物"};

// The grade as tools/make_example_grade.py makes it: 姓名, 性别, 预设标识, 预设班级, six subjects.
sheetio::BookDoc Grade(int students, int classes)
{
    std::mt19937_64 rng(20261215);
    const auto pick = [&rng](const char16_t* chars, size_t count) {
        return QChar(chars[std::uniform_int_distribution<size_t>(0, count - 1)(rng)]);
    };
    QStringList names = {QStringLiteral("林平"), QStringLiteral("凌平"), QStringLiteral("林苹"),
                         QStringLiteral("王阳"), QStringLiteral("汪洋"), QStringLiteral("张静"),
                         QStringLiteral("章静"), QStringLiteral("李娜"), QStringLiteral("黎娜")};
    QSet<QString> seen(names.cbegin(), names.cend());
    while (names.size() < students) {
        QString name = pick(kSurnames, std::size(kSurnames) - 1);
        const int length = std::uniform_int_distribution<int>(0, 2)(rng) == 0 ? 1 : 2;
        for (int k = 0; k < length; ++k)
            name += pick(kGivens, std::size(kGivens) - 1);
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    std::normal_distribution<double> gauss(0, 1);
    std::uniform_real_distribution<double> unit(0, 1);
    sheetio::SheetDoc sheet;
    sheet.Name = QStringLiteral("Sheet1");
    const QStringList titles = {QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("预设标识"),
                                QStringLiteral("预设班级")};
    for (qsizetype c = 0; c < titles.size(); ++c)
        sheet.SetText(0, static_cast<int>(c), titles[c]);
    for (int s = 0; s < 6; ++s)
        sheet.SetText(0, 4 + s, QString::fromUtf8(kSubjects[s]));
    for (int i = 0; i < students; ++i) {
        const int row = i + 1;
        const double ability = gauss(rng);
        sheet.SetText(row, 0, names[i]);
        sheet.SetText(row, 1, unit(rng) < 0.52 ? QStringLiteral("男") : QStringLiteral("女"));
        if (i % 97 == 50 || i % 41 == 20) {
            sheet.SetText(row, 2, i % 97 == 50 ? QStringLiteral("限定") : QStringLiteral("优先"));
            sheet.SetText(row, 3, QString::number(std::uniform_int_distribution<int>(1, classes)(rng)));
        }
        for (int s = 0; s < 6; ++s) {
            const double full = s < 3 ? 120 : 100;
            const double mark = std::round(full * 0.68 + full * 0.12 * (ability + 0.6 * gauss(rng)));
            sheet.SetNumber(row, 4 + s, std::clamp(mark, 0.0, full));
        }
    }
    sheetio::BookDoc book;
    book.Sheets.append(sheet);
    return book;
}

const T字音Manager& Readings()
{
    static const T字音Manager manager = [] {
        T字音Manager m;
        m.LoadFromDataset({{QStringLiteral("单"), QStringLiteral("SHan"), QStringLiteral("Dan")},
                           {QStringLiteral("曾"), QStringLiteral("Zeng"), QStringLiteral("Ceng")},
                           {QStringLiteral("乐"), QStringLiteral("Yve"), QStringLiteral("Le")}});
        return m;
    }();
    return manager;
}

struct TGradeFile
{
    QString Path;
    int Students = 0;
    int Classes = 0;
};

// One "导入数据" from the file; returns the seconds taken and checks that every row came in.
double ImportOnce(const TGradeFile& file, const TFNMRuleBook& rules, benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();
    QString error;
    const std::optional<sheetio::Workbook> book = sheetio::ReadWorkbook(file.Path, &error);
    if (!book) {
        state.SkipWithError(error.toStdString().c_str());
        return 0;
    }
    const TSheetData data = TSheetData::FromSheet(book->Sheets.first());
    const QList<TImportColumn> columns = MapImportColumns(data.TitleRow(), rules);
    TInst inst;
    QStringList classes;
    for (int c = 1; c <= file.Classes; ++c)
        classes << QString::number(c);
    inst.SetBans(classes);
    TXMTable table(&inst);
    QHash<int, QStringList> candidates;
    QStringList warnings;
    const bool ok = ImportTaskRows(inst, table, data, columns, file.Path, Readings(), &candidates, nullptr,
                                   &error, &warnings);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok || table.RowCount() != file.Students)
        state.SkipWithError(ok ? "rows missing" : error.toStdString().c_str());
    benchmark::DoNotOptimize(candidates.size());
    return seconds;
}

double Median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_ImportGrade(benchmark::State& state)
{
    QTemporaryDir dir;
    const TGradeFile large{dir.filePath(QStringLiteral("g3000.xls")), 3000, 60};
    const TGradeFile small{dir.filePath(QStringLiteral("g300.xls")), 300, 6};
    for (const TGradeFile& f : {large, small}) {
        QString error;
        if (!sheetio::WriteXls(Grade(f.Students, f.Classes), f.Path, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    const std::unique_ptr<TFNMRuleBook> rules = DefaultFNMRuleBook();
    std::vector<double> largeTimes, smallTimes;
    for (auto _ : state) {
        largeTimes.push_back(ImportOnce(large, *rules, state));
        smallTimes.push_back(ImportOnce(small, *rules, state));
    }
    state.counters["ms3000"] = 1000 * Median(largeTimes);
    state.counters["ms300"] = 1000 * Median(smallTimes);
    state.counters["ratio"] = Median(largeTimes) / Median(smallTimes);
}
BENCHMARK(BM_ImportGrade)->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

int main(int argc, char** argv)
{
    // The rule book's seed rows are resources of the core library.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
