// The chart view of a task tab: the box plots and bars show the task's own figures, follow the
// document's changes (also those made while the page was hidden), show an empty state while the
// task is not divided, stay readable with many classes and save as a picture.
#include "core/results/chartfigures.h"
#include "gui/results/chartview.h"
#include "gui/shell/filedialog.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/insttab.h"
#include "gui/shell/messagebox.h"
#include "support/nulldialogs.h"
#include "support/taskfactory.h"

#include "core/balancing/mexpara.h"
#include "core/results/resultstatistics.h"

#include <QBarSeries>
#include <QBarSet>
#include <QBoxPlotSeries>
#include <QBoxSet>
#include <QChart>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <numeric>

using namespace testsupport;

namespace {

// Only the chart page has a view; the other pages stay empty.
class TChartOnlyViews : public TAspectViewFactory
{
public:
    TFormInstAspect* CreateView(TInstAspectTabKind kind, TInstDocument* doc, TBan*, QWidget* parent) override
    {
        return kind == iatkChart ? CreateChartView(doc, parent) : nullptr;
    }
};

// A synthetic grade (语文 … 生物, the total 总分, 性别) in a task form, shown, with its chart page
// made.
struct TFixture
{
    // Builds the task, its document and the form, then brings the chart page to the front, so that
    // a test can fetch Chart() at once. Nothing is divided yet; a test calls Divide() when it
    // needs a result.
    explicit TFixture(int classes, int students)
        : Inst(MakeSyntheticTask(students, classes, 17)), Doc(Inst.get()), Form(&Doc, Dialogs, Views)
    {
        Inst->SetTaskBrief(QStringLiteral("初一"));
        Form.resize(1000, 700);
        Form.show();
        ShowChart();
    }

    void ShowChart()
    {
        Form.pg()->setCurrentWidget(Form.AspectTabOfChart());
        // A view added to a shown page is shown from the event loop.
        QCoreApplication::processEvents();
    }
    // Null when the page has no view yet or one of another type, which is why the first test
    // verifies the pointer.
    TFormInstChart* Chart() const
    {
        return qobject_cast<TFormInstChart*>(Form.AspectTabOfChart()->TheAspectForm());
    }
    bool Divide() { return Doc.Divide(20, nullptr); }

    // The declaration order matters: Doc is built from Inst, and Form from Doc, Dialogs and Views.
    // Destruction runs the other way, so the form goes first and the task last.
    std::unique_ptr<TInst> Inst;
    TInstDocument Doc;
    TNullDialogFactory Dialogs;
    TChartOnlyViews Views;
    TFormInst Form;
};

// Gives the first series of the wanted type, or null. The tests use the null to tell that a chart
// lacks a series, and they fetch anew after a change instead of keeping an old pointer.
template <class T> T* SeriesOf(const QChart* chart)
{
    for (QAbstractSeries* s : chart->series())
        if (auto* t = qobject_cast<T*>(s))
            return t;
    return nullptr;
}

// The marks of a class in a subject, read straight from the students.
std::vector<double> MarksOf(const TBan* ban, const TMSubject* subject)
{
    // Students without a mark in the subject are left out, not counted as zero, so the result can
    // be shorter than the class.
    std::vector<double> marks;
    for (const TStudent* s : ban->Students())
        if (const TMarkItem* item = s->MSubjects()[static_cast<std::size_t>(subject->Index())].MarkItem)
            marks.push_back(item->Mark());
    return marks;
}

// Compares a mark chart with the task: a box per class from the class's lowest to highest mark,
// the class means and the grade mean of the statistics.
void CheckMarkChart(const QChart* chart, const TInst& inst, const TMSubject* subject)
{
    // The statistics are collected afresh from the task, so the chart is compared with the present
    // state and not with anything it keeps itself.
    const TResultStatistics st = TResultStatistics::Collect(inst);
    const TMSubjectFigures& figures = st.MSubjects[static_cast<std::size_t>(subject->Index())];
    QVERIFY(chart->title().startsWith(subject->Name()));
    auto* boxes = SeriesOf<QBoxPlotSeries>(chart);
    auto* means = SeriesOf<QScatterSeries>(chart);
    auto* grade = SeriesOf<QLineSeries>(chart);
    // A failed check returns from this helper only; the calling test goes on with its next line.
    QVERIFY(boxes && means && grade);
    QCOMPARE(boxes->count(), inst.Bans().Count());
    QCOMPARE(means->count(), inst.Bans().Count());
    // Box c is compared with class c, which holds when the classes already stand in the natural
    // order of their names. classesInTheNaturalOrderOfTheirNames covers names that do not.
    for (int c = 0; c < inst.Bans().Count(); ++c) {
        const TBan* ban = inst.Bans()[c];
        const QBoxSet* set = boxes->boxSets().at(c);
        const std::vector<double> marks = MarksOf(ban, subject);
        QCOMPARE(set->label(), ban->Name());
        // Needs at least one mark in the class, since the smallest element of an empty vector
        // cannot be read.
        QCOMPARE(set->at(QBoxSet::LowerExtreme), *std::min_element(marks.begin(), marks.end()));
        QCOMPARE(set->at(QBoxSet::UpperExtreme), *std::max_element(marks.begin(), marks.end()));
        // Only the order of the quartiles is checked here; their exact values are covered by
        // markSpreadInterpolatesLikeExcel.
        QVERIFY(set->at(QBoxSet::LowerQuartile) <= set->at(QBoxSet::Median));
        QVERIFY(set->at(QBoxSet::Median) <= set->at(QBoxSet::UpperQuartile));
        // The x value is the class position, which puts the mean on the box of the same class.
        QCOMPARE(means->at(c), QPointF(c, figures.ClassAverages[static_cast<std::size_t>(c)]));
    }
    QCOMPARE(grade->at(0).y(), figures.Maverage);
}

QByteArray ReadFile(const QString& path)
{
    // A file that cannot be opened reads as empty, the same as an empty file. The picture test
    // loads the image successfully first, so its comparison of bytes is not one of two failures.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class ChartViewTest : public QObject
{
    Q_OBJECT

private slots:
    // The message box and the file dialog keep their prepared answers in static state, so each
    // test starts with no answer, no recorded box and no file name.
    void init()
    {
        TMessageBox::SetNextAnswer(QMessageBox::NoButton);
        TMessageBox::ClearShown();
        TFileDialog::SetNextFileName(std::nullopt);
    }

    void markSpreadInterpolatesLikeExcel_data()
    {
        QTest::addColumn<QList<double>>("marks");
        QTest::addColumn<QList<double>>("figures"); // count, min, lower quartile, median, upper, max
        // No marks give zeros throughout instead of a failure.
        QTest::newRow("none") << QList<double>{} << QList<double>{0, 0, 0, 0, 0, 0};
        QTest::newRow("one") << QList<double>{88} << QList<double>{1, 88, 88, 88, 88, 88};
        // A quartile lies at position (n - 1) * p of the sorted marks, counted from zero. For 1,
        // 2, 3, 4 the lower one is at 3 * 0.25 = 0.75, hence 1.75; the median at 1.5 gives 2.5 and
        // the upper at 2.25 gives 3.25.
        QTest::newRow("four, unsorted")
            << QList<double>{4, 1, 3, 2} << QList<double>{4, 1, 1.75, 2.5, 3.25, 4};
        // With five marks the positions are 1, 2 and 3, so the quartiles are marks themselves and
        // nothing is interpolated.
        QTest::newRow("five") << QList<double>{50, 60, 70, 80, 100} << QList<double>{5, 50, 60, 70, 80, 100};
        // The upper quartile is at position 2.25, a quarter of the way from 7 to 9: 7.5.
        QTest::newRow("ties") << QList<double>{7, 7, 7, 9} << QList<double>{4, 7, 7, 7, 7.5, 9};
    }
    void markSpreadInterpolatesLikeExcel()
    {
        QFETCH(QList<double>, marks);
        QFETCH(QList<double>, figures);
        const TMarkSpread s = MarkSpreadOf(std::vector<double>(marks.begin(), marks.end()));
        // The extra parentheses are needed because the macro would otherwise take the commas in
        // the braces as separators of its arguments.
        QCOMPARE((QList<double>{double(s.Count), s.Min, s.LowerQuartile, s.Median, s.UpperQuartile, s.Max}),
                 figures);
    }

    void emptyUntilDividedThenTheTasksFigures()
    {
        TFixture f(4, 120);
        TFormInstChart* chart = f.Chart();
        QVERIFY(chart);
        QVERIFY(!chart->ShowsCharts());
        auto* empty = chart->findChild<QLabel*>(QStringLiteral("emptyLabel"));
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("尚未分班"));

        QVERIFY(f.Divide());
        f.ShowChart(); // a division brings the statistics to the front
        QVERIFY(chart->ShowsCharts());
        QVERIFY(!empty->isVisible());
        CheckMarkChart(chart->TotalChart(), *f.Inst, f.Inst->neoZKMSubject());
        // The subject box offers the subjects without the total; the chart follows the choice.
        QCOMPARE(chart->SubjectComboBox()->count(), 6);
        // Before any choice the subject chart shows the first subject.
        CheckMarkChart(chart->SubjectChart(), *f.Inst, f.Inst->MSubjects()[0]);
        chart->SubjectComboBox()->setCurrentIndex(chart->SubjectComboBox()->findText(QStringLiteral("物理")));
        CheckMarkChart(chart->SubjectChart(), *f.Inst, f.Inst->MSubjects()[3]);

        // 性别: one bar per class and item, counted from the students.
        QComboBox* counts = chart->CountComboBox();
        QCOMPARE(counts->itemText(0), QStringLiteral("人数"));
        counts->setCurrentIndex(counts->findText(QStringLiteral("性别")));
        auto* bars = SeriesOf<QBarSeries>(chart->CountChart());
        QVERIFY(bars);
        QStringList items;
        for (const QBarSet* set : bars->barSets()) {
            items << set->label();
            for (int c = 0; c < f.Inst->Bans().Count(); ++c) {
                const TBan* ban = f.Inst->Bans()[c];
                // Counts from the students' own items, matching the bar's label, so a bar set in
                // the wrong place or with the wrong label is noticed.
                const auto n =
                    std::count_if(ban->Students().begin(), ban->Students().end(), [&](const TStudent* s) {
                        const TDivisionItem* item = s->DSubjects()[0].DivisionedItem;
                        return item && item->Division() == set->label();
                    });
                QCOMPARE(set->at(c), double(n));
            }
        }
        // The order of the bar sets is not part of the check. Sorting goes by code point, which
        // puts 女 (U+5973) before 男 (U+7537).
        items.sort();
        QCOMPARE(items, (QStringList{QStringLiteral("女"), QStringLiteral("男")}));

        f.Doc.ClearResult();
        f.ShowChart();
        QVERIFY(!chart->ShowsCharts());
        QVERIFY(empty->isVisible());
        // The charts must be emptied and not merely hidden behind the label, or old figures would
        // remain in them.
        for (const QChart* c : {chart->TotalChart(), chart->SubjectChart(), chart->CountChart()})
            QVERIFY(c->series().isEmpty());
    }

    void exchangeAndSegmentsReachTheChartsAlsoWhileHidden()
    {
        TFixture f(4, 120);
        QVERIFY(f.Divide());
        TFormInstChart* chart = f.Chart();
        // The exchange happens while the statistics page is in front.
        QVERIFY(!chart->isVisible());
        // Finds a student who may be exchanged and whose total differs from the given mark.
        // Exchanging two equal totals would leave the class mean as it was, and the check for a
        // changed mean below would fail. Every free student it looks at must have a total, since
        // the mark item is read without a test.
        auto firstFree = [](const TBan* ban, double otherMark, const TMSubject* total) -> TStudent* {
            for (TStudent* s : ban->Students())
                if (s->BWK() == bwkUnmeaning &&
                    s->MSubjects()[static_cast<std::size_t>(total->Index())].MarkItem->Mark() != otherMark)
                    return s;
            return nullptr;
        };
        const TMSubject* total = f.Inst->neoZKMSubject();
        // The first student has no counterpart yet, so -1 is passed as a mark that excludes
        // nobody.
        TStudent* a = firstFree(f.Inst->Bans()[0], -1, total);
        QVERIFY(a);
        TStudent* b =
            firstFree(f.Inst->Bans()[1],
                      a->MSubjects()[static_cast<std::size_t>(total->Index())].MarkItem->Mark(), total);
        QVERIFY(b);
        const auto totalIndex = static_cast<std::size_t>(total->Index());
        // Taken before the exchange; it serves twice, to see that the mean moved and, at the end,
        // that undoing brought it back.
        const double before = TResultStatistics::Collect(*f.Inst).MSubjects[totalIndex].ClassAverages[0];
        QVERIFY(f.Doc.ExchangeSettled(a, b));
        f.ShowChart();
        QVERIFY(SeriesOf<QScatterSeries>(chart->TotalChart())->at(0).y() != before);
        CheckMarkChart(chart->TotalChart(), *f.Inst, total);

        // Two segments on 语文's high side: a block of two bars, chosen again after the change.
        TMSubject* chinese = f.Inst->MSubjects()[0];
        QCOMPARE(chinese->PVStyle(), pvs计数);
        TMexparasPlan plan(f.Inst.get(), chinese, meH);
        // With both limits off the segment takes in all marks. The second one is a copy with a
        // lower limit of 85 added, so its students are also counted in the first.
        TMPInterval all;
        all.LeftLimited = false;
        all.RightLimited = false;
        TMPInterval top = all;
        top.LeftLimited = true;
        top.LeftMark = 85;
        top.LeftMarkDecided = true;
        plan.AddItem(std::make_unique<TMexparaInfo>(false, QStringLiteral("全段"), all));
        plan.AddItem(std::make_unique<TMexparaInfo>(false, QStringLiteral("85以上"), top));
        QVERIFY(f.Doc.ApplyMexparasPlan(chinese, meH, plan));
        QComboBox* counts = chart->CountComboBox();
        const int block = counts->findText(QStringLiteral("语文高分方向"));
        // Rules out both -1, a block that is not offered, and 0, the entry 人数.
        QVERIFY(block > 0);
        counts->setCurrentIndex(block);
        auto* bars = SeriesOf<QBarSeries>(chart->CountChart());
        QCOMPARE(bars->count(), 2);
        // Entries 0 and 1 of Mexparas are taken to be the two segments in the order in which the
        // plan received them.
        const TResultStatistics st = TResultStatistics::Collect(*f.Inst);
        for (int k = 0; k < 2; ++k)
            for (int c = 0; c < f.Inst->Bans().Count(); ++c)
                QCOMPARE(bars->barSets().at(k)->at(c),
                         st.Mexparas[static_cast<std::size_t>(k)].ClassAmounts[c]);
        // One segment alone, against the even share of the classes.
        chart->CountItemComboBox()->setCurrentIndex(
            chart->CountItemComboBox()->findText(QStringLiteral("85以上")));
        // Fetched again because the choice redraws the chart with one bar set instead of two.
        bars = SeriesOf<QBarSeries>(chart->CountChart());
        QCOMPARE(bars->count(), 1);
        QCOMPARE(bars->barSets().at(0)->label(), QStringLiteral("85以上"));
        const std::vector<double>& top85 = st.Mexparas[1].ClassAmounts;
        auto* even = SeriesOf<QLineSeries>(chart->CountChart());
        QVERIFY(even);
        // The even share is the segment's total divided by the number of classes: amounts of 3, 5,
        // 4 and 4 would put the line at 16 / 4 = 4.
        QCOMPARE(even->at(0).y(), std::accumulate(top85.begin(), top85.end(), 0.0) / f.Inst->Bans().Count());

        // Moves the subject off its first entry, so that the checks after the undo can tell a kept
        // choice from one that was reset.
        chart->SubjectComboBox()->setCurrentIndex(2);
        // A single undo is expected to reach the exchange although the plan was applied after it.
        // The segments therefore stay, and so must the choices that refer to them.
        f.Doc.UndoStack()->undo(); // the exchange, back
        QCOMPARE(counts->currentText(), QStringLiteral("语文高分方向"));
        QCOMPARE(chart->CountItemComboBox()->currentText(), QStringLiteral("85以上"));
        QCOMPARE(chart->SubjectComboBox()->currentIndex(), 2);
        QCOMPARE(SeriesOf<QScatterSeries>(chart->TotalChart())->at(0).y(), before);
    }

    // Classes named out of order stand in the natural order of their names, each with its own figures.
    void classesInTheNaturalOrderOfTheirNames()
    {
        SyntheticGrade grade = MakeSyntheticGrade(80, 4, 5, 0.0, 0.0);
        auto inst = std::make_unique<TInst>(TCKBook::Defaults(), TUserPrefs());
        // The names are out of order on purpose of the test: position in the task and position in
        // the chart must differ.
        inst->SetBans(
            {QStringLiteral("10班"), QStringLiteral("2班"), QStringLiteral("1班"), QStringLiteral("3班")});
        // The total is made of one term per subject, so the subjects have to be created before it.
        TXKCalcTerms terms;
        for (const QString& subject : grade.Subjects)
            terms.push_back({inst->MSubjects().NewItem(subject), 1.0});
        inst->SetNeoZKMSubject(inst->MSubjects().NewItem(QStringLiteral("总分"), terms));
        inst->DSubjects().NewItem(QStringLiteral("性别"));
        inst->NewStudents(grade.Rows);
        TInstDocument doc(inst.get());
        TNullDialogFactory dialogs;
        TChartOnlyViews views;
        TFormInst form(&doc, dialogs, views);
        form.resize(1000, 700);
        form.show();
        // The chart page is opened before the division, so the view has to pass from its empty
        // state to the figures. It is brought back afterwards because the division puts another
        // page in front.
        form.pg()->setCurrentWidget(form.AspectTabOfChart());
        QCoreApplication::processEvents();
        QVERIFY(doc.Divide(10, nullptr));
        form.pg()->setCurrentWidget(form.AspectTabOfChart());
        QCoreApplication::processEvents();
        auto* chart = qobject_cast<TFormInstChart*>(form.AspectTabOfChart()->TheAspectForm());
        QVERIFY(chart && chart->ShowsCharts());
        auto* boxes = SeriesOf<QBoxPlotSeries>(chart->TotalChart());
        QVERIFY(boxes);
        // Maps a chart position to a class index: position 0 shows Bans()[2], 1班, and position 3
        // shows Bans()[0], 10班. Sorting the names as plain text would put 10班 first.
        const QList<int> natural{2, 1, 3, 0}; // 1班, 2班, 3班, 10班
        for (int c = 0; c < natural.size(); ++c) {
            const TBan* ban = inst->Bans()[natural[c]];
            const QBoxSet* set = boxes->boxSets().at(c);
            QCOMPARE(set->label(), ban->Name());
            const std::vector<double> marks = MarksOf(ban, inst->neoZKMSubject());
            // The label alone would not show that the figures moved along with the name, so the
            // highest mark is compared too.
            QCOMPARE(set->at(QBoxSet::UpperExtreme), *std::max_element(marks.begin(), marks.end()));
        }
        chart->CountComboBox()->setCurrentIndex(0); // 人数
        auto* bars = SeriesOf<QBarSeries>(chart->CountChart());
        QVERIFY(bars && !bars->barSets().isEmpty());
        for (int c = 0; c < natural.size(); ++c)
            QCOMPARE(bars->barSets().first()->at(c), double(inst->Bans()[natural[c]]->NOS()));
    }

    void manyClassesScrollInsteadOfSqueezing()
    {
        TFixture f(60, 600);
        QVERIFY(f.Divide());
        f.ShowChart();
        TFormInstChart* chart = f.Chart();
        QCOMPARE(SeriesOf<QBoxPlotSeries>(chart->TotalChart())->count(), 60);
        auto* scroll = chart->findChild<QScrollArea*>(QStringLiteral("chartScrollArea"));
        // A scroll range above zero means that the content is wider than the visible part.
        QVERIFY(scroll->horizontalScrollBar()->maximum() > 0);
        // Every class keeps a slot wide enough for its box.
        QVERIFY(scroll->widget()->width() >= 60 * 26);
    }

    void savesTheWholeChartsAsAPicture()
    {
        TFixture f(60, 600);
        QVERIFY(f.Divide());
        f.ShowChart();
        TFormInstChart* chart = f.Chart();
        QTemporaryDir dir;
        // The name is given without an extension; the picture is expected under the same name with
        // .png added.
        TFileDialog::SetNextFileName(dir.filePath(QStringLiteral("初一图表")));
        chart->SaveImageAs();
        QVERIFY(TMessageBox::Shown().isEmpty());
        const QString path = dir.filePath(QStringLiteral("初一图表.png"));
        QImage picture(path);
        QVERIFY(!picture.isNull());
        const QWidget* content = chart->findChild<QScrollArea*>(QStringLiteral("chartScrollArea"))->widget();
        // All of it, also what is scrolled out of sight.
        QCOMPARE(picture.size() / picture.devicePixelRatio(), content->size());
        // The picture is wider than the view itself, so it cannot be a mere capture of the visible
        // part.
        QVERIFY(picture.width() > chart->width());

        // Asked before replacing; No keeps the old picture.
        const QByteArray old = ReadFile(path);
        TMessageBox::SetNextAnswer(QMessageBox::No);
        TFileDialog::SetNextFileName(path);
        // Another subject changes what would be drawn. Without this a second picture could equal
        // the first, and unchanged bytes would not prove that nothing was written.
        chart->SubjectComboBox()->setCurrentIndex(1);
        chart->SaveImageAs();
        QCOMPARE(TMessageBox::Shown().size(), 1);
        QCOMPARE(ReadFile(path), old);
    }
};

QTEST_MAIN(ChartViewTest)
#include "chartview_test.moc"
