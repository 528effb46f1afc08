// Same-sound grouping of a grade's names: default readings, candidate readings and the homonym
// check that makes the dispersion groups, on grades of 300, 1000 and 3000 students.

#include "core/common/randomsource.h"
#include "core/pronunciation/handict.h"
#include "core/pronunciation/hwcheckret.h"
#include "core/pronunciation/ziyinmanager.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

// Common surnames (some polyphonic) and given-name characters, so that the grade has realistic
// collisions: many students share a surname and some share or nearly share a whole name.
const char16_t kSurnames[] =
    u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶"
    u"程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺"
    u"顾毛郝龚邵万钱严覃武戴莫孔向汤单查乐仇区朴";
// A character listed twice, such as 文 or 欣, is drawn twice as often. The closing 行, 乐, 长 and 重
// also have rows in Manager's dataset, so the names exercise those entries.
const char16_t kGivens[] =
    u"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红鹏辉建国文斌宇浩凯晨子轩涵梓"
    u"欣怡博文雨萱一诺嘉豪思琪俊熙佳宁天佑婷雪琳晶颖欢宏志林玲凌苹菲飞翔阳扬彦燕岩烨鑫新"
    u"馨心欣昕行乐长重";

// The fixed seed makes each call with the same count return the same names, and a smaller grade is
// the beginning of a larger one. Names are not checked for repeats, so whole-name collisions can
// occur.
QStringList Names(int count)
{
    TRandomSource random;
    random.Seed(20240901);
    // std::size counts the literal's terminating null; taking one off keeps it from being drawn
    // into a name.
    const qsizetype surnames = std::size(kSurnames) - 1, givens = std::size(kGivens) - 1;
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString name(QChar(kSurnames[random.Draw(std::uint64_t(surnames))]));
        const int length = random.Draw(3) == 0 ? 1 : 2; // a third have one-character given names
        for (int k = 0; k < length; ++k)
            name += QChar(kGivens[random.Draw(std::uint64_t(givens))]);
        names.append(name);
    }
    return names;
}

// The manager is built on the first call and then shared read-only, so the dataset is loaded once
// per process.
const T字音Manager& Manager()
{
    static const T字音Manager manager = [] {
        T字音Manager m;
        m.LoadFromDataset({{QStringLiteral("单"), QStringLiteral("SHan"), QStringLiteral("Dan")},
                           {QStringLiteral("曾"), QStringLiteral("Zeng"), QStringLiteral("Ceng")},
                           {QStringLiteral("乐"), QStringLiteral("Yve"), QStringLiteral("Le")},
                           {QStringLiteral("行"), QStringLiteral("Xing"), QStringLiteral("Xing")},
                           {QStringLiteral("长"), QStringLiteral("CHang"), QStringLiteral("CHang")},
                           {QStringLiteral("重"), QStringLiteral("CHong"), QStringLiteral("ZHong")}});
        return m;
    }();
    return manager;
}

// Keeps the order and length of names: reading i belongs to name i, as the grouping call takes the
// two lists side by side.
QStringList Readings(const QStringList& names)
{
    QStringList yins;
    yins.reserve(names.size());
    for (const QString& name : names)
        yins.append(Manager().Get姓名默认读音(name));
    return yins;
}

void BM_SameSoundGroups(benchmark::State& state)
{
    const QStringList names = Names(int(state.range(0)));
    // Taken before the loop, so that only the grouping is timed.
    const QStringList yins = Readings(names);
    qsizetype groups = 0;
    for (auto _ : state) {
        const QList<QList<int>> result = AutoGenSanInfosOfXingmingYin(names, yins, TheHanDict());
        // Overwritten, not summed: every iteration groups the same names.
        groups = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["groups"] = double(groups);
}

void BM_DefaultReadings(benchmark::State& state)
{
    const QStringList names = Names(int(state.range(0)));
    for (auto _ : state) {
        QStringList yins = Readings(names);
        benchmark::DoNotOptimize(yins.data());
    }
}

void BM_CandidateReadings(benchmark::State& state)
{
    const QStringList names = Names(int(state.range(0)));
    for (auto _ : state) {
        qsizetype total = 0;
        for (const QString& name : names) {
            // A fresh list for each name, so its size counts that name's readings alone.
            QStringList yins;
            TheHanDict().GetYinsOfHW(name, yins);
            total += yins.size();
        }
        // Using the total keeps the compiler from dropping the lookups.
        benchmark::DoNotOptimize(total);
    }
}

// The whole step of task creation: default readings, then the groups.
void BM_ReadingsAndGroups(benchmark::State& state)
{
    const QStringList names = Names(int(state.range(0)));
    for (auto _ : state) {
        // Readings runs inside the timed loop here, unlike in BM_SameSoundGroups.
        const QList<QList<int>> result = AutoGenSanInfosOfXingmingYin(names, Readings(names), TheHanDict());
        benchmark::DoNotOptimize(result.data());
    }
}

} // namespace

// Three sizes show how the cost grows: from 300 to 3000 students, a linear cost would rise
// tenfold.
BENCHMARK(BM_SameSoundGroups)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultReadings)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CandidateReadings)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadingsAndGroups)->Arg(3000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
