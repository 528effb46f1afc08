// What the result workbook records so that a division can be checked from outside: the settings
// line and object read back exactly (and what was never written is refused), a published result
// read as zeb verify reads it, the hand exchanges listed with their classes and evaluations,
// and the print setup of every sheet.
#include "resulttestutil.h"

#include "core/results/afterdivision.h"
#include "core/results/divisionsettings.h"
#include "core/results/exporter.h"
#include "core/results/exppage.h"
#include "core/results/publishedresult.h"
#include "sheetio/workbook.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Each item the refusal tests damage is spelled from these values, such as OTCK=12345 or
// 手工分散组=3,7,9/. Changing one here means changing the matching text in
// RefusesAWrongOrMissingValueNamingIt, where the ASSERT_NE stops on a text that is no longer
// found.
TDivisionSettings Unusual()
{
    TDivisionSettings s;
    s.PVStyleZK = pvs拟值;
    s.PBStyle = pbs名次;
    s.XingmingYin = false;
    // A third and 1e-7 show whether the line keeps full precision: written with six digits, the
    // first would come back as 0.333333, a different double, and the exact comparison would fail.
    s.CheckValues = {0.1, 0.3333333333333333, 12.5, 7, 2.25, 1e-7};
    s.Coefficients = {1, 2, 0.5, 3, 1.75, 1};
    s.OTCK = 12345;
    s.TripLimit = -1;
    s.DivisionThreshold = 0.45;
    s.ZeroNeglect = true;
    s.AutoZK = false;
    s.AutoGenHMexparas = false;
    s.AutoGenLMexparas = true;
    // Zero is the lowest budget accepted; the object test refuses -1. FromInst also records 0 when
    // polishing is switched off.
    s.PolishBudget = 0;
    // The second name holds a colon, the same sign that parts name and kind in the line (性别:分类).
    // It reads back only if the reader tells the colon of the name from the separator.
    s.Fields = {{QStringLiteral("性别"), QStringLiteral("分类")},
                {QStringLiteral("语文:上"), QStringLiteral("分值")}};
    // Two groups of different size, so both separators are used: commas within a group and a slash
    // between groups.
    s.HandGroups = {{3, 7, 9}, {12, 15}};
    return s;
}

} // namespace

TEST(DivisionSettings, LineAndJsonReadBackExactly)
{
    // The default object is run beside the unusual one, so that values nobody has set must also
    // survive both ways of writing.
    for (const TDivisionSettings& s : {TDivisionSettings(), Unusual()}) {
        const QString line = s.ToLine();
        EXPECT_FALSE(line.contains(u' ')) << "readers of .xls drop blanks: " << line.toStdString();
        QString error;
        const std::optional<TDivisionSettings> fromLine = TDivisionSettings::FromLine(line, &error);
        ASSERT_TRUE(fromLine) << error.toStdString();
        // The comparison covers the doubles bit for bit in value, with no tolerance. The ASSERT
        // above must come first, because an empty optional may not be dereferenced.
        EXPECT_EQ(*fromLine, s);
        const std::optional<TDivisionSettings> fromJson = TDivisionSettings::FromJson(s.ToJson(), &error);
        ASSERT_TRUE(fromJson) << error.toStdString();
        EXPECT_EQ(*fromJson, s);
    }
}

TEST(DivisionSettings, RefusesAWrongOrMissingValueNamingIt)
{
    const QString line = Unusual().ToLine();
    const struct
    {
        // Each case changes one item of a valid line, so a refusal can come only from that item,
        // and Named must appear in the message. An empty To removes the item altogether. The huge
        // 精细优化 value is still a valid 64-bit integer, so checking that the text is a whole number
        // is not enough to refuse it.
        QString From, To, Named;
    } cases[] = {
        {QStringLiteral("OTCK=12345"), QStringLiteral("OTCK=many"), QStringLiteral("OTCK")},
        {QStringLiteral("检查值=0.1/"), QStringLiteral("检查值=0.1/x/"), QStringLiteral("检查值")},
        {QStringLiteral("；精细优化=0"), QString(), QStringLiteral("精细优化")},
        {QStringLiteral("同音分散=否"), QStringLiteral("同音分散=也许"), QStringLiteral("同音分散")},
        // Values a task could never hold: the evaluation divides by check values and
        // coefficients, so each is above 0, and numbers are finite.
        {QStringLiteral("检查值=0.1/"), QStringLiteral("检查值=nan/"), QStringLiteral("检查值")},
        {QStringLiteral("优先系数=1/"), QStringLiteral("优先系数=0/"), QStringLiteral("优先系数")},
        {QStringLiteral("优先系数=1/"), QStringLiteral("优先系数=-1/"), QStringLiteral("优先系数")},
        {QStringLiteral("OTCK=12345"), QStringLiteral("OTCK=0"), QStringLiteral("OTCK")},
        {QStringLiteral("分类阈值=0.45"), QStringLiteral("分类阈值=nan"), QStringLiteral("分类阈值")},
        {QStringLiteral("精细优化=0"), QStringLiteral("精细优化=9223372036854775807"),
         QStringLiteral("精细优化")},
        {QStringLiteral("手工分散组=3,7,9/"), QStringLiteral("手工分散组=,/"), QStringLiteral("手工分散组")},
        {QStringLiteral("手工分散组=3,"), QStringLiteral("手工分散组=-3,"), QStringLiteral("手工分散组")},
        {QStringLiteral("；字段="), QStringLiteral("；；字段="), QStringLiteral("空的一项")},
        {QStringLiteral("性别:分类"), QStringLiteral("性别:总分"), QStringLiteral("字段")},
    };
    for (const auto& c : cases) {
        QString changed = line;
        changed.replace(c.From, c.To);
        // If From were not found, the line would stay valid and FromLine would accept it. Stopping
        // here shows that the case is out of step with Unusual(), not that the reader is wrong.
        ASSERT_NE(changed, line);
        QString error;
        EXPECT_FALSE(TDivisionSettings::FromLine(changed, &error));
        EXPECT_TRUE(error.contains(c.Named)) << error.toStdString();
    }
    // A seed line is well formed but is no settings line. Only the refusal is checked here, not
    // its wording.
    QString error;
    EXPECT_FALSE(TDivisionSettings::FromLine(QStringLiteral("随机种子：7"), &error));

    // The report's object: wrong types and numbers out of range (toInt() would give 0 for them,
    // a cast of 1e300 to an integer is undefined).
    const QJsonObject json = Unusual().ToJson();
    const struct
    {
        // The three otck cases cover a number too large for an integer, one below the range and
        // one with a fraction. The checkValues case has the right types but three numbers in place
        // of six, so the length has to be checked as well as the elements.
        const char* Key;
        QJsonValue Value;
    } wrong[] = {
        {"otck", 1e300},
        {"otck", 0},
        {"otck", 2.5},
        {"tripLimit", QStringLiteral("10")},
        {"polishBudget", 1e300},
        {"polishBudget", -1},
        {"coefficients", QJsonArray{1, 1, 0, 1, 1, 1}},
        {"checkValues", QJsonArray{1, 1, 1}},
        {"fields", QJsonArray{QJsonObject{{QStringLiteral("name"), 5}}}},
        {"fields", QStringLiteral("性别")},
        {"fields", QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("性别")},
                                          {QStringLiteral("kind"), QStringLiteral("姓名")}}}},
        {"handGroups", QJsonArray{QJsonArray{1, QStringLiteral("x")}}},
        {"handGroups", QJsonArray{QJsonArray{}}},
        {"homonymGroups", 1},
    };
    for (const auto& w : wrong) {
        QJsonObject changed = json;
        // Assigning through the key replaces the value or adds the key if the object has none, so
        // each case works whether or not ToJson wrote that key. The copy keeps the other keys
        // valid.
        changed[QString::fromLatin1(w.Key)] = w.Value;
        EXPECT_FALSE(TDivisionSettings::FromJson(changed, &error)) << w.Key;
        EXPECT_TRUE(error.contains(QString::fromLatin1(w.Key))) << error.toStdString();
    }
}

TEST(PublishedResult, ReadsWhatTheProgramWritesAndRefusesWhatItNeverWrites)
{
    auto inst = resulttest::MakeDividedTask(resulttest::Shape::Full);
    // The seed is a string here, and the plain number 7 is refused further down. The partner's
    // number of 1e300, by contrast, does not fail the report: it is out of range for an int and is
    // read as 0.
    QJsonObject report{
        {QStringLiteral("seed"), QStringLiteral("7")},
        {QStringLiteral("inputDigest"), QStringLiteral("ab")},
        {QStringLiteral("settings"), TDivisionSettings::FromInst(*inst).ToJson()},
        {QStringLiteral("classes"), QJsonArray{QStringLiteral("1班"), QStringLiteral("2班")}},
        {QStringLiteral("students"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("甲")},
                                                            {QStringLiteral("class"), QStringLiteral("1班")}},
                                                // Unplaced.
                                                QJsonObject{{QStringLiteral("name"), QStringLiteral("乙")},
                                                            {QStringLiteral("class"), QJsonValue()}}}},
        {QStringLiteral("afterDivision"),
         QJsonArray{QJsonObject{{QStringLiteral("kind"), QStringLiteral("手工调班")},
                                {QStringLiteral("sn1"), 1},
                                {QStringLiteral("partnerSn1"), 1e300}}}}};
    // The object is turned into bytes first, so these cases pass through the same entry point as
    // the broken byte strings below. The file name is there for the messages, which must repeat
    // it.
    auto read = [](const QJsonObject& o, TPublishedResult& p, QString& error) {
        return ReadPublishedReport(QJsonDocument(o).toJson(), QStringLiteral("r.json"), p, &error);
    };
    TPublishedResult p;
    QString error;
    ASSERT_TRUE(read(report, p, error)) << error.toStdString();
    EXPECT_EQ(p.Seed, 7u);
    // Classes has one entry per student, in the order of "students", and not one per class: 甲
    // gives 1班 and the unplaced 乙 gives an empty string. The report's own list of classes, with 2班
    // in it, is something else.
    EXPECT_EQ(p.Classes, (QStringList{QStringLiteral("1班"), QString()}));
    ASSERT_EQ(p.HandExchanges.size(), 1u);
    EXPECT_EQ(p.HandExchanges[0], (std::pair<int, int>{1, 0})); // 0: no student

    const struct
    {
        // The third seed has 23 digits, more than 64 bits can hold, so it must be refused and not
        // cut down to some other number.
        const char* Key;
        QJsonValue Value;
    } wrong[] = {
        {"seed", 7},
        {"seed", QStringLiteral("abc")},
        {"seed", QStringLiteral("99999999999999999999999")},
        {"inputDigest", QJsonValue()},
        {"settings", QJsonArray()},
        {"classes", QJsonArray{1, 2}},
        {"classes", QStringLiteral("1班,2班")},
        {"students", QJsonArray{5}},
        {"students", QJsonArray{QJsonObject{{QStringLiteral("name"), 1}}}},
        {"afterDivision", QJsonArray{QStringLiteral("手工调班")}},
    };
    for (const auto& w : wrong) {
        QJsonObject changed = report;
        changed[QString::fromLatin1(w.Key)] = w.Value;
        TPublishedResult q;
        EXPECT_FALSE(read(changed, q, error)) << w.Key;
        EXPECT_TRUE(error.contains(QStringLiteral("r.json"))) << error.toStdString();
        // A bad seed may be named by its Chinese term instead of the key; the other cases have to
        // show the key itself.
        EXPECT_TRUE(error.contains(QString::fromLatin1(w.Key)) || error.contains(QStringLiteral("随机种子")))
            << error.toStdString();
    }
    // Three ways of not being a report object: valid JSON with an array at the top, an object cut
    // off after a key, and bytes that cannot occur in UTF-8.
    for (const QByteArray& bytes :
         {QByteArray("[1,2]"), QByteArray("{\"seed\":"), QByteArray("\xff\xfe{}")}) {
        TPublishedResult q;
        EXPECT_FALSE(ReadPublishedReport(bytes, QStringLiteral("r.json"), q, &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("报告“r.json”不是分班报告："))) << error.toStdString();
        // Qt's JSON parser words several of its errors with "illegal". This check fails if such
        // English text is passed on inside the Chinese message.
        EXPECT_FALSE(error.contains(QStringLiteral("illegal"), Qt::CaseInsensitive)) << error.toStdString();
    }

    // A workbook: the evaluation sheet with the classes down to 全体, the seed and settings lines.
    auto book = [](const QList<QStringList>& evaluationRows) {
        // The roster sheet stays the same in each book, so the evaluation rows alone decide
        // whether reading succeeds.
        sheetio::Workbook b;
        sheetio::Sheet whole;
        whole.Name = QStringLiteral("全体名单");
        whole.Rows = {{QStringLiteral("班级"), QStringLiteral("姓名")},
                      {QStringLiteral("1班"), QStringLiteral("甲")}};
        sheetio::Sheet evaluation;
        evaluation.Name = QStringLiteral("分班结果评估");
        evaluation.Rows = evaluationRows;
        b.Sheets << whole << evaluation;
        return b;
    };
    // Positions matter, since the damaged cases address rows by index: three rows of heading,
    // classes from row 3, 全体 at row 5 closing the class list, the seed at 6 and the settings at 7,
    // all in the second column. The remark after the seed number must not disturb reading it as 7.
    const QList<QStringList> good{{},
                                  {},
                                  {},
                                  {QString(), QStringLiteral("1班")},
                                  {QString(), QStringLiteral("2班")},
                                  {QString(), QStringLiteral("全体")},
                                  {QString(), QStringLiteral("随机种子：7 （时钟）")},
                                  {QString(), TDivisionSettings::FromInst(*inst).ToLine()}};
    TPublishedResult w;
    ASSERT_TRUE(ReadPublishedWorkbook(book(good), QStringLiteral("r.xlsx"), w, &error))
        << error.toStdString();
    EXPECT_EQ(w.Seed, 7u);
    EXPECT_EQ(w.ClassNames, (QStringList{QStringLiteral("1班"), QStringLiteral("2班")}));
    EXPECT_TRUE(w.Settings);
    const struct
    {
        // Without 全体 in row 5 the list of classes has no end. The long settings line has 5000
        // items of four characters and ends in a separator, so an empty item is left at its end,
        // and that is what the message must name.
        int Row;
        QString Text, Named;
    } damaged[] = {
        {5, QStringLiteral("全部"), QStringLiteral("全体")},
        {6, QStringLiteral("随机种子：99999999999999999999999"), QStringLiteral("随机种子")},
        {7, QStringLiteral("分班设置：") + QStringLiteral("x=y；").repeated(5000),
         QStringLiteral("空的一项")},
        {7, QStringLiteral("分班设置：garbage"), QStringLiteral("garbage")},
    };
    for (const auto& d : damaged) {
        // Each case starts again from the good rows, so damage from one case never reaches the
        // next.
        QList<QStringList> rows = good;
        rows[d.Row][1] = d.Text;
        TPublishedResult q;
        EXPECT_FALSE(ReadPublishedWorkbook(book(rows), QStringLiteral("r.xlsx"), q, &error))
            << d.Text.left(20).toStdString();
        EXPECT_TRUE(error.contains(d.Named)) << error.toStdString();
    }
}

TEST(DivisionSettings, FromInstReadsTheTasksBooks)
{
    auto inst = resulttest::MakeDividedTask(resulttest::Shape::Full);
    // Six different numbers make a swapped or shifted coefficient visible.
    inst->PC0EBook().SetValues(1, 2, 3, 4, 5, 6, true);
    const TDivisionSettings s = TDivisionSettings::FromInst(*inst);
    EXPECT_EQ(s.Coefficients, (std::array<double, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(s.CheckValues[1], inst->CKBook().MSubject.Maverage.班均SD);
    // The record has no separate switch for polishing: a budget of 0 stands for switched off,
    // whatever budget the preferences hold.
    EXPECT_EQ(s.PolishBudget, inst->Prefs().PolishEnabled ? inst->Prefs().PolishBudget : 0);
    // The total the program made is no column of the roster.
    for (const auto& f : s.Fields)
        EXPECT_NE(f.first, inst->neoZKMSubject()->Name());
}

TEST(AfterDivision, HandExchangesAreListedWithClassesAndEvaluationsAndTheTaskStaysAsItWas)
{
    auto inst = resulttest::MakeDividedTask(resulttest::Shape::Full);
    TStudent* a = nullptr;
    TStudent* b = nullptr;
    // Takes the first student of kind bwkUnmeaning as a, then the first later one of that kind who
    // sits in another class as b. Students in the same class as a are passed over, since
    // exchanging them would change no class.
    for (TStudent* s : inst->Students()) {
        if (s->BWK() != bwkUnmeaning)
            continue;
        if (!a)
            a = s;
        else if (s->SettledBan() != a->SettledBan()) {
            b = s;
            break;
        }
    }
    ASSERT_TRUE(a && b);
    // The class names and the evaluation have to be read before the exchange, because afterwards a
    // sits in the class of b and the other way round.
    const QString from = a->SettledBan()->Name();
    const QString to = b->SettledBan()->Name();
    const double before = inst->EVBook().Evaluation();
    ASSERT_TRUE(inst->已决学生调班Execute(a, b));
    const double after = inst->EVBook().Evaluation();

    // The task handed over already contains the exchange, yet the change must tell the class and
    // evaluation from before it. The function therefore has to step back from the present state,
    // and does so on a copy.
    const std::vector<TAfterDivisionChange> changes =
        HandExchangeChanges(*inst, {{a->SN1(), b->SN1()}, {a->SN1(), a->SN1()}});
    ASSERT_EQ(changes.size(), 1u); // the pair of one student is left out
    EXPECT_EQ(changes[0].FromBan, from);
    EXPECT_EQ(changes[0].ToBan, to);
    EXPECT_EQ(changes[0].PartnerSN1, b->SN1());
    // The earlier evaluation is worked out again and may differ in the last digits, so it is
    // compared with a tolerance; the fixed 1e-9 keeps that above zero when before is 0. The later
    // one must match exactly.
    EXPECT_NEAR(*changes[0].EvaluationBefore, before, 1e-9 * std::abs(before) + 1e-9);
    EXPECT_EQ(*changes[0].EvaluationAfter, after);
    EXPECT_EQ(a->SettledBan()->Name(), to); // the copy moved, not the task
    EXPECT_EQ(inst->EVBook().Evaluation(), after);

    // One heading with the count and then one line per change, so a single change gives two lines.
    const QStringList lines = AfterDivisionLines(changes);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("分班后的手工改动：1项"));
    // The three strings are filled in one call, so a percent sign within one of them is not taken
    // for a marker while the others go in. Only the start of the line is compared.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1. 手工调班：第%1号%2：%3→%4，与第%5号")
                                        .arg(a->SN1())
                                        .arg(a->Xingming(), from, to)
                                        .arg(b->SN1())))
        << lines[1].toStdString();

    // The evaluation sheet holds the settings line and the list below the frame.
    TExportOptions options;
    options.Changes = changes;
    TExporter exporter(*inst, options);
    exporter.BuildSheets();
    // The evaluation sheet is expected to be the last one, and it can be read only after
    // BuildSheets has filled the book.
    const sheetio::SheetDoc& evaluation = exporter.Book().Sheets.last();
    // Cells hold values of several types; only the text cells are gathered, without their
    // positions, so the test does not depend on the rows where the lines land.
    QStringList texts;
    for (auto it = evaluation.Cells.cbegin(); it != evaluation.Cells.cend(); ++it)
        if (const QString* t = std::get_if<QString>(&it->Value))
            texts << *t;
    EXPECT_TRUE(texts.contains(TDivisionSettings::FromInst(*inst).ToLine()));
    EXPECT_TRUE(texts.contains(lines[1]));
}

TEST(PrintSetup, ListsFitTheWidthAndAPageTallPerFiftyStudents)
{
    const struct
    {
        // Tall is the number of students divided by fifty, rounded up, but at least 1: 50 gives 1,
        // 51 gives 2, 101 gives 3, and an empty list still gets one page.
        int Students, Tall;
    } cases[] = {{1, 1}, {50, 1}, {51, 2}, {100, 2}, {101, 3}, {0, 1}};
    for (const auto& c : cases) {
        const sheetio::PageSetup p =
            ListPageSetup(QStringLiteral("初一&初二"), QStringLiteral("一班"), c.Students);
        EXPECT_EQ(p.FitHeight, c.Tall) << c.Students;
        EXPECT_EQ(p.FitWidth, 1);
        EXPECT_EQ(p.Orientation, sheetio::PageOrientation::Portrait);
        // Rows count from 0, so first and last both 0 repeat just the heading row on each page.
        EXPECT_EQ(p.TitleRowFirst, 0);
        EXPECT_EQ(p.TitleRowLast, 0);
        // In Excel headers & starts a code, such as &L for left, &R for right, &P for the page and
        // &N for the page count. An & in the brief must therefore be doubled to print as itself.
        EXPECT_EQ(p.Header, QStringLiteral("&L初一&&初二&R一班"));
        EXPECT_EQ(p.Footer, QStringLiteral("&C第&P页 共&N页"));
    }
    // A brief too long for Excel's 255 characters is cut; the class stays.
    const sheetio::PageSetup longBrief = ListPageSetup(QString(300, u'&'), QStringLiteral("一班"), 10);
    // Doubling turns the 300 signs into 600 characters, so the limit has to be applied to the
    // escaped text. With &L, the ellipsis and &R一班 taking 7 characters, at most 248 remain for the
    // brief, or 124 whole pairs.
    EXPECT_LE(longBrief.Header.size(), 255);
    EXPECT_TRUE(longBrief.Header.endsWith(QStringLiteral("…&R一班")));
    const QString cut = longBrief.Header.section(QStringLiteral("…"), 0, 0).mid(2); // after "&L"
    EXPECT_EQ(cut.size() % 2, 0) << "no half of an escaped &";

    // The evaluation sheet: one landscape page, or for many classes the width and the title rows.
    const sheetio::PageSetup few = EvaluationPageSetup(QStringLiteral("b"), 20);
    // Twenty classes still go on one page, so no rows need repeating and the first title row is
    // -1.
    EXPECT_EQ(few.Orientation, sheetio::PageOrientation::Landscape);
    EXPECT_EQ(few.FitHeight, 1);
    EXPECT_EQ(few.TitleRowFirst, -1);
    const sheetio::PageSetup many = EvaluationPageSetup(QStringLiteral("b"), 80);
    // A height of 0 leaves the number of pages open while the width stays fitted. Rows 0 to 2 are
    // then repeated, the three rows above the first class. The test fixes the behaviour at 20 and
    // 80 classes, not the count where it switches.
    EXPECT_EQ(many.FitHeight, 0);
    EXPECT_EQ(many.TitleRowFirst, 0);
    EXPECT_EQ(many.TitleRowLast, 2);
}
