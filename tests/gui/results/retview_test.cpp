// The statistics view "各班录取情况统计": columns and two-level titles, the class rows and their figures,
// footers, text order of the class rows, and the segment columns rebuilt when a side's parameters change.
#include "resultfixture.h"

#include "gui/results/exchangechangesview.h"
#include "gui/results/retmodel.h"
#include "gui/results/twolevelheaderview.h"
#include "gui/shell/messagebox.h"

#include "core/balancing/msubject.h"
#include "core/common/numeric.h"
#include "core/division/inst.h"
#include "core/results/resultstatistics.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QTest>

using namespace resultfixture;

namespace {

// Drives the statistics view through its document and checks what the user would read there.
// Segments, divisions, exchanges and clearing go through the document or the form, and the tests
// then read the column titles, the rows behind the table, the footers, the tooltips and the
// summary line. Expected figures come from counting students by hand or from collecting the
// statistics afresh, so the view is not compared with its own stored values. Most tests use 80
// students in 4 classes, and column numbers follow the title list checked in the first test.
constexpr int kStudents = 80;

// Turns UTF-16 literals into a QStringList, so that QCOMPARE sees the same type on both sides and
// can report the first differing entry. Each literal is read up to its terminating null.
QStringList Expected(std::initializer_list<const char16_t*> texts)
{
    QStringList out;
    for (const char16_t* t : texts)
        out << QString::fromUtf16(t);
    return out;
}

// One footer line as a list indexed by source column. A column without a footer adds an empty
// string, so positions stay equal to column numbers and callers can cut the list with mid().
QStringList FooterLine(const TResultGrid* grid, int line)
{
    QStringList texts;
    for (int c = 0; c < grid->SourceModel()->columnCount(); ++c)
        texts << grid->Footer()->Text(c, line);
    return texts;
}

// Relies on the fixture putting 语文 first among the mark subjects, which the title list of the
// first test confirms.
TMSubject* Chinese(const TInst& inst)
{
    return inst.MSubjects()[0];
}

} // namespace

// QTest runs the private slots one after another. Each test builds its own grade and document, so
// the shown-message list is the state they share.
class RetViewTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so that a test counting message boxes does not see
    // those of an earlier one.
    void init() { TMessageBox::ClearShown(); }

    void columnsAndFigures()
    {
        TTab tab(Grade(kStudents, 4));
        ApplySegments(*tab.Doc, Chinese(*tab.Inst), meL,
                      {QStringLiteral("后10名"), QStringLiteral("后20名")});
        TFormInstRet* view = tab.Ret();
        // Listens to the model until the end of the test, so the changes of rows by dividing,
        // exchanging and clearing are checked for consistent signals too.
        QAbstractItemModelTester tester(view->Model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The bar separates the upper title from the lower one. The indexes used below follow from
        // this list: 1 to 6 the subjects, 7 the total, 8 and 9 the sexes, 10 the class size, 11
        // and 12 the 语文 segments, 13 the segment of the total.
        QCOMPARE(Titles(view->Model()),
                 Expected({u"班级", u"语文", u"数学", u"英语", u"物理", u"化学", u"生物", u"总分", u"性别|男",
                           u"性别|女", u"人数", u"语文低分方向|后10名", u"语文低分方向|后20名",
                           u"高分方向|全段"}));
        // Not divided: no rows, the subjects' footers "--".
        QCOMPARE(view->Model()->rowCount(), 0);
        QCOMPARE(FooterLine(view->Grid(), 0).mid(0, 3), Expected({u"各班均差", u"--", u"--"}));
        QCOMPARE(FooterLine(view->Grid(), 1).mid(0, 3), Expected({u"最大相差", u"--", u"--"}));
        // A count column has an empty footer, not "--", which stands for a subject figure that
        // does not exist yet.
        QCOMPARE(FooterLine(view->Grid(), 0)[8], QString());

        QVERIFY(tab.Divide());
        const TResultStatistics st = TResultStatistics::Collect(*tab.Inst);
        // The table's own model gives the rows in displayed order. They line up with Bans() here
        // because the four classes come out in name order, which the first comparison in the loop
        // confirms.
        QAbstractItemModel* m = view->Grid()->Table()->model();
        QCOMPARE(m->rowCount(), 4);
        for (int r = 0; r < 4; ++r) {
            const TBan* ban = tab.Inst->Bans()[r];
            QCOMPARE(m->index(r, 0).data().toString(), ban->Name());
            int boys = 0;
            double sum = 0;
            for (const TStudent* s : ban->Students()) {
                boys += s->DSubjects()[0].DivisionedItemAsString == QStringLiteral("男") ? 1 : 0;
                sum += s->MSubjects()[0].MarkValue;
            }
            // The mean is rounded half to even and then printed with three fixed decimals: a sum
            // of 1421 over 20 students gives 71.05, shown as "71.050".
            QCOMPARE(m->index(r, 1).data().toString(),
                     QString::number(RoundHalfEvenTo(sum / ban->NOS(), 3), 'f', 3));
            QCOMPARE(m->index(r, 8).data().toInt(), boys);
            // Girls are taken as the remainder, which holds as long as the grade knows just the
            // two values of 性别.
            QCOMPARE(m->index(r, 9).data().toInt(), ban->NOS() - boys);
            QCOMPARE(m->index(r, 10).data().toInt(), ban->NOS());
            // Each segment holds every student with a 语文 mark, and everyone has one.
            QCOMPARE(m->index(r, 11).data().toInt(), ban->NOS());
            QCOMPARE(m->index(r, 12).data().toInt(), ban->NOS());
            QCOMPARE(m->index(r, 13).data().toInt(), ban->NOS());
        }
        QCOMPARE(view->Grid()->Footer()->Text(1, 0), FormatFigure00(st.MSubjects[0].AD));
        QCOMPARE(view->Grid()->Footer()->Text(1, 1), FormatFigure00(st.MSubjects[0].MaxDifference));
        QCOMPARE(view->Grid()->Footer()->Text(7, 1), FormatFigure00(st.MSubjects[6].MaxDifference));

        // An exchange moves the figures with it.
        TStudent* a = FirstFreeOf(tab.Inst->Bans()[0]);
        TStudent* b = FirstFreeOf(tab.Inst->Bans()[1]);
        QVERIFY(tab.Doc->ExchangeSettled(a, b));
        // The earlier statistics were collected before the exchange, so they are collected again.
        // The view gets no refresh call and has to follow the document by itself.
        const TResultStatistics moved = TResultStatistics::Collect(*tab.Inst);
        QCOMPARE(m->index(0, 7).data().toString(),
                 QString::number(RoundHalfEvenTo(moved.MSubjects[6].ClassAverages[0], 3), 'f', 3));
        QCOMPARE(view->Grid()->Footer()->Text(7, 0), FormatFigure00(moved.MSubjects[6].AD));

        // Clearing leads back to the state before dividing: the rows go and the footers return to
        // "--", while the view and its model stay in use.
        tab.Doc->ClearResult();
        QCOMPARE(m->rowCount(), 0);
        QCOMPARE(view->Grid()->Footer()->Text(1, 0), QStringLiteral("--"));
    }

    // The figures explain themselves: footers and titles carry tooltips, and the line above the
    // grid says what the evaluation value is and which items lie beyond their check values.
    void figuresAreExplained()
    {
        TTab tab(Grade(kStudents, 4));
        TFormInstRet* view = tab.Ret();
        TGridFooter* footer = view->Grid()->Footer();
        QCOMPARE(footer->ToolTip(0, 0), TFormInstRet::AverageDeviationHint());
        QCOMPARE(footer->ToolTip(0, 1), TFormInstRet::LargestDifferenceHint());
        QVERIFY(footer->ToolTip(1, 0).startsWith(QStringLiteral("语文：各班均差")));
        QVERIFY(footer->ToolTip(1, 1).startsWith(QStringLiteral("语文：最大相差")));
        QVERIFY(view->Summary()->text().startsWith(QStringLiteral("尚未分班")));
        // The segment of the total subject over all 80 students, at 4 classes.
        const int segment = view->Model()->columnCount() - 1;
        const QString tip = view->Model()->headerData(segment, Qt::Horizontal, Qt::ToolTipRole).toString();
        QVERIFY2(tip.startsWith(QStringLiteral("全段：总分在")), qPrintable(tip));
        // With 80 students in 4 classes the tip ends in "共80人，各班应有约20.0人". Dividing by 4.0 keeps
        // the fraction that one decimal is meant to show.
        QVERIFY2(tip.endsWith(QStringLiteral("共%1人，各班应有约%2人")
                                  .arg(kStudents)
                                  .arg(QString::number(kStudents / 4.0, 'f', 1))),
                 qPrintable(tip));

        QVERIFY(tab.Divide());
        const TResultStatistics st = TResultStatistics::Collect(*tab.Inst);
        const QString summary = view->Summary()->text();
        QVERIFY2(
            summary.startsWith(QStringLiteral("评价值 %1：").arg(QString::number(st.Evaluation, 'f', 3))),
            qPrintable(summary));
        // The margin keeps rounding noise from counting as an excess: 1.0000000001 is still within
        // the check value, 1.001 is beyond it. The division decides which of the two wordings is
        // then expected.
        int beyond = 0;
        for (const TEVItemFigures& item : st.EVItems)
            beyond += item.相对偏差 > 1.0 + 1e-9 ? 1 : 0;
        if (beyond == 0)
            QVERIFY(
                summary.contains(QStringLiteral("全部%1个评价项目都在检验值以内").arg(st.EVItems.size())));
        else
            QVERIFY(summary.contains(QStringLiteral("中%1个超出检验值").arg(beyond)));
        QCOMPARE(TFormInstRet::SummaryText(st), summary);

        // Items beyond their check values are named, the first few.
        TResultStatistics bad = st;
        // Puts all items at twice their check value, a case a real division need not produce.
        // QString::arg fills both %1 with the same count, and the closing "等。" tells that the
        // named items are not the whole list.
        for (TEVItemFigures& item : bad.EVItems)
            item.相对偏差 = 2.0;
        const QString named = TFormInstRet::SummaryText(bad);
        QVERIFY(named.contains(QStringLiteral("%1个评价项目中%1个超出检验值：").arg(bad.EVItems.size())));
        QVERIFY(named.contains(TExchangeChangesView::ItemCaption(*bad.EVItems[0].Item)));
        QVERIFY(named.endsWith(QStringLiteral("等。")));
    }

    void twoLevelTitlesShareTheirUpperCell()
    {
        TTab tab(Grade(kStudents, 4));
        ApplySegments(*tab.Doc, Chinese(*tab.Inst), meL, {QStringLiteral("a"), QStringLiteral("b")});
        TTwoLevelHeaderView* header = tab.Ret()->Grid()->Header();
        // Any column of a group yields the whole group: 12 is the second segment column, yet its
        // span starts at 11. Column 13 stays alone because its upper title differs from that of
        // its neighbour.
        auto span = [&](int column) {
            int first = 0;
            int last = 0;
            header->UpperSpan(column, &first, &last);
            return QPair<int, int>(first, last);
        };
        QCOMPARE(span(8), qMakePair(8, 9));    // 性别|男, 性别|女
        QCOMPARE(span(10), qMakePair(10, 10)); // 人数
        QCOMPARE(span(12), qMakePair(11, 12)); // 语文低分方向
        QCOMPARE(span(13), qMakePair(13, 13)); // 高分方向 of the total subject
        QVERIFY(header->sizeHint().height() >= 2 * header->fontMetrics().height());
    }

    // Classes named by numbers come in the natural order (2 before 10); a click on 班级 turns it
    // round, another back.
    void classRowsInNaturalOrder()
    {
        // Twelve classes are needed to tell the orders apart: sorted as plain text, "10" would
        // come before "2".
        TTab tab(Grade(120, 12));
        QVERIFY(tab.Divide());
        TResultGrid* grid = tab.Ret()->Grid();
        const QStringList ascending =
            Expected({u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"12"});
        QCOMPARE(ColumnTexts(grid, 0), ascending);
        QVERIFY(tab.ShowTab(tab.Form->AspectTabOfRet()));
        QHeaderView* header = grid->Table()->horizontalHeader();
        // The section position is relative to the viewport, which is also where the click is sent.
        // The tab has to be shown first, as the position depends on the laid-out header.
        const QPoint title(header->sectionViewportPosition(0) + 5, header->height() - 5);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(ColumnTexts(grid, 0), descending);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
        QCOMPARE(ColumnTexts(grid, 0), ascending);
        // A figure column sorts by number, its first click ascending.
        const QPoint nos(header->sectionViewportPosition(10) + 5, header->height() - 5);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nos);
        // Neighbours may be equal, since 120 students in 12 classes make about 10 in each. A
        // strict comparison would fail on such ties.
        const QStringList counts = ColumnTexts(grid, 10);
        for (int r = 1; r < counts.size(); ++r)
            QVERIFY(counts[r - 1].toInt() <= counts[r].toInt());
    }

    // A segment change of a count-style subject rebuilds that side's columns only, in place, and shows
    // the figures again; on a task not divided the rows stay away.
    void segmentChangeRebuildsOneSide_data()
    {
        QTest::addColumn<bool>("divided");
        QTest::newRow("divided") << true;
        QTest::newRow("not divided") << false;
    }
    void segmentChangeRebuildsOneSide()
    {
        QFETCH(bool, divided);
        TTab tab(Grade(kStudents, 4));
        ApplySegments(*tab.Doc, Chinese(*tab.Inst), meL, {QStringLiteral("a")});
        if (divided)
            QVERIFY(tab.Divide());
        TFormInstRet* view = tab.Ret();
        QAbstractItemModelTester tester(view->Model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The proxy gets a tester of its own, because columns put in and taken out of the source
        // must also reach the table as consistent signals.
        QAbstractItemModelTester proxyTester(view->Grid()->Proxy(),
                                             QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The high side had no columns before. Its two go in front of the low side's, although the
        // low side was there first.
        ApplySegments(*tab.Doc, Chinese(*tab.Inst), meH, {QStringLiteral("前5名"), QStringLiteral("前9名")});
        QCOMPARE(Titles(view->Model()).mid(10),
                 Expected({u"人数", u"语文高分方向|前5名", u"语文高分方向|前9名", u"语文低分方向|a",
                           u"高分方向|全段"}));
        // The low side grows from one column to three. The high side keeps 11 and 12, the new ones
        // take 13 to 15, and the total's segment moves to 16.
        ApplySegments(*tab.Doc, Chinese(*tab.Inst), meL,
                      {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
        QCOMPARE(Titles(view->Model()).mid(11),
                 Expected({u"语文高分方向|前5名", u"语文高分方向|前9名", u"语文低分方向|b", u"语文低分方向|c",
                           u"语文低分方向|d", u"高分方向|全段"}));
        QCOMPARE(view->Model()->rowCount(), divided ? 4 : 0);
        QCOMPARE(view->Grid()->Footer()->Text(0, 0), QStringLiteral("各班均差"));
        if (divided) {
            QCOMPARE(view->Grid()->Footer()->Text(1, 0),
                     FormatFigure00(TResultStatistics::Collect(*tab.Inst).MSubjects[0].AD));
            // Column 13 is now segment b. A positive count shows that the new column was filled
            // from the existing division and not left empty until the next one.
            QVERIFY(view->Model()->index(0, 13).data().toInt() > 0);
        }
    }

    // A total subject balanced point by point ("拟值") has no segment columns, and a change of its
    // parameters leaves the view as it is.
    void tentativeSubjectLeavesTheViewAlone()
    {
        // Built by hand because the style must be set on the task before its fields, document and
        // views are made.
        auto inst = Grade(kStudents, 4);
        inst->SetPVStyleZK(pvs拟值);
        AddFields(*inst);
        TInstDocument doc(inst.get());
        TNullDialogFactory dialogs;
        TResultViewFactory views;
        TFormInst form(&doc, dialogs, views);
        auto* view = static_cast<TFormInstRet*>(form.AspectTabOfRet()->TheAspectForm());
        const QStringList titles = Titles(view->Model());
        QCOMPARE(titles.last(), QStringLiteral("人数"));
        doc.SetNextRunSeed(3);
        QVERIFY(doc.Divide(10, nullptr));
        // The current cell serves as a marker: a model reset would drop it, so finding row 2
        // afterwards shows that the model was not rebuilt.
        view->Grid()->Table()->setCurrentIndex(view->Grid()->Table()->model()->index(2, 3));
        form.DoBeforeMexparasChange(inst->neoZKMSubject(), meH);
        QCOMPARE(view->Model()->rowCount(), 4);
        form.DoAfterMexparasChange(inst->neoZKMSubject(), meH);
        QCOMPARE(Titles(view->Model()), titles);
        QCOMPARE(view->Grid()->Table()->currentIndex().row(), 2); // not rebuilt
    }

    void footerByTitle()
    {
        TTab tab(Grade(kStudents, 4));
        TFormInstRet* view = tab.Ret();
        TMessageBox::SetNextAnswer(QMessageBox::Ok);
        // The upper title alone finds no column, as the lookup wants the full "性别|女". The call
        // then returns false after one message, whose answer has to be queued beforehand.
        QVERIFY(!view->ResetFooterOfColumn(QStringLiteral("性别"), 0, QStringLiteral("x")));
        QCOMPARE(TMessageBox::Shown().size(), 1);
        QCOMPARE(TMessageBox::Shown()[0].Text, QStringLiteral("FindColumn(性别):失败"));
        QVERIFY(view->ResetFooterOfColumn(QStringLiteral("性别|女"), 1, QStringLiteral("y")));
        QCOMPARE(view->Grid()->Footer()->Text(9, 1), QStringLiteral("y"));
    }
};

QTEST_MAIN(RetViewTest)
#include "retview_test.moc"
