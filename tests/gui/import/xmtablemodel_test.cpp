/*
 * Tests the student grid from the model up to the view, its reading editor and the reading popup.
 * Each test builds its own Grid, which imports a small sheet into a table and lays a model over
 * it; edits then go through the model's setData or through a real editor, and the test checks the
 * table, the colours and the dataChanged signals. The popup runs modally, so its answer is
 * arranged before the key or click that opens it. Shown messages and the next message answer are
 * shared static state, which init() resets before each test.
 */
#include "gui/import/xmtablemodel.h"

#include "core/division/inst.h"
#include "core/import/importcolumns.h"
#include "import/importtestutil.h"
#include "core/import/newtasksteps.h"
#include "core/import/sheetdata.h"
#include "gui/import/xingmingyindelegate.h"
#include "core/import/xmtable.h"
#include "gui/import/xmtableview.h"
#include "core/pronunciation/handict.h"
#include "core/pronunciation/xingmingmarkwarningsetting.h"
#include "gui/pronunciation/xingmingyinselectform.h"
#include "core/pronunciation/ziyinmanager.h"
#include "gui/shell/messagebox.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using importtest::L;
using importtest::MakeSheet;
using importtest::U;

namespace {

// The grid's data as the wizard has it after an import: the table with statistics, the
// candidate readings by 序号 and the default readings in the rows.
struct Grid
{
    // The model member is constructed over a still empty table, and this body fills the table
    // afterwards. Views, spies and model testers are therefore attached only once the constructor
    // has returned.
    explicit Grid(const sheetio::Sheet& sheet, const TXingmingMarkWarningSetting& warning = {})
    {
        inst.SetBans(L({"1", "2"}));
        const TSheetData data = TSheetData::FromSheet(sheet);
        const QStringList titles = data.TitleRow();
        for (const QString& title : titles) {
            TImportColumn c;
            // The kind decides how a column is treated: 姓名 keeps its title as kind, 性别 becomes a
            // class column, and every other title, such as 语文, becomes a mark column that enters
            // the statistics.
            const QString kind = title == U("姓名") ? title : title == U("性别") ? U("分类") : U("分值");
            c.Set(title, kind, title);
            columns.append(c);
        }
        fields = BuildStudentFields(inst, columns);
        MapAndImport(table, columns, fields, data);
        table.SetMarkWarningSetting(warning);
        PrepareXingmingYins(table, manager, &TheHanDict(), &candidates);
        table.导入后初步统计分值();
        model.SetCandidates(&candidates);
        // Without usual readings 曾乐 gets no default reading; give it its first candidate.
        table.SetText(2, Column("读音"), candidates.value(3).value(0));
    }
    // Columns are looked up by title because the table has fields the sheet lacks, such as 序号 and
    // 读音, so sheet positions and grid columns differ.
    int Column(const char* name) const { return table.FieldIndexByName(U(name)); }
    QModelIndex Cell(int row, const char* column) const { return model.index(row, Column(column)); }

    // The order of the members matters: table takes the address of inst, and model takes
    // references to table and manager and a pointer to candidates. Members are destroyed in
    // reverse order, so the model goes first, before anything it refers to.
    TInst inst;
    QList<TImportColumn> columns;
    std::vector<TStudentFieldInfo*> fields;
    TXMTable table{&inst};
    T字音Manager manager;
    QHash<int, QStringList> candidates;
    TXMTableModel model{table, manager};
};

// 语文 averages 90 over its four numbers: with ratios 0.6 and 1.5 the lines are 54 and 135.
sheetio::Sheet MarksSheet()
{
    // Row indexes in the tests count from 0 without the title row, while candidates are keyed by
    // 序号, which starts at 1. 曾乐 is thus row 2 and key 3. 八十 and the empty mark do not count as
    // numbers, which leaves 50 + 100 + 150 + 60 = 360 over four.
    return MakeSheet({{"姓名", "性别", "语文"},
                      {"张三", "男", "50"},
                      {"Tom", "男", "100"},
                      {"曾乐", "女", "150"},
                      {"李四", "女", "八十"},
                      {"王五", "男", ""},
                      {"赵六", "女", "60"}});
}

TXingmingMarkWarningSetting Warning(bool name, bool low, bool high)
{
    // Only the switches vary between tests. The ratios stay fixed, so the expected lines can be
    // worked out from the average alone.
    TXingmingMarkWarningSetting w;
    w.SetXingmingWarning(name);
    w.SetLowMarkWarning(low);
    w.SetLowMarkCordon(0.6);
    w.SetHighMarkWarning(high);
    w.SetHighMarkCordon(1.5);
    return w;
}

// One letter per row: '.' plain, 'W' warning colour, 'E' error colour.
QString Colours(const TXMTableModel& model, int column)
{
    QString out;
    for (int r = 0; r < model.rowCount(); ++r) {
        // A plain cell returns an invalid variant and not a white brush. A colour that is neither
        // of the two known ones becomes '?', which no expected string contains, so it fails the
        // comparison visibly.
        const QVariant v = model.index(r, column).data(Qt::BackgroundRole);
        if (!v.isValid())
            out += QLatin1Char('.');
        else if (v.value<QColor>() == TXMTableModel::WarningColor())
            out += QLatin1Char('W');
        else if (v.value<QColor>() == TXMTableModel::ErrorColor())
            out += QLatin1Char('E');
        else
            out += QLatin1Char('?');
    }
    return out;
}

// Answers the reading-select popup once it is open (it runs modally); where it stood goes to *at.
void ChooseInPopup(const QString& yin, QRect* at = nullptr)
{
    // The caller starts this before it opens the popup, and the call that opens it blocks. The
    // timer keeps polling every 10 ms and fires within the popup's own event loop. The target of
    // at must stay alive until then.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, yin, at] {
        auto* popup = qobject_cast<TCuFormXingmingYinSelect*>(QApplication::activeModalWidget());
        if (!popup)
            return;
        // Stopped before the popup is answered, so that no further tick can act on it. The
        // deletion is deferred because this lambda is running from the timer's own signal.
        timer->stop();
        timer->deleteLater();
        // The position is read while the popup is still open, since accept() closes it.
        if (at)
            *at = popup->geometry();
        popup->SelectYin(yin);
        popup->accept();
    });
    timer->start();
}

} // namespace

class TXMTableModelTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // QTest calls init() before every test function and every data row, so a message recorded
        // by one case cannot count in the next.
        TMessageBox::ClearShown();
        TMessageBox::SetNextAnswer(QMessageBox::NoButton);
    }

    void columnsFollowTheTable()
    {
        Grid g(MarksSheet());
        // The tester listens to the model's signals for the whole test, so the Reset() at the end
        // is checked for consistency as well.
        QAbstractItemModelTester tester(&g.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(g.model.columnCount(), g.table.FieldCount());
        QCOMPARE(g.model.rowCount(), 6);
        for (int c = 0; c < g.model.columnCount(); ++c)
            QCOMPARE(g.model.headerData(c, Qt::Horizontal).toString(), g.table.FieldNames().at(c));
        QCOMPARE(g.model.ColumnOfKind(sfkXingmingYin), g.Column("读音"));
        QCOMPARE(g.model.ColumnOfKind(sfkBWK), g.Column("预设标识"));
        // No field of this kind was built from the sheet, and a missing kind is reported as -1.
        QCOMPARE(g.model.ColumnOfKind(sfkSettledBan), -1);
        QCOMPARE(g.model.FieldColumn(g.inst.StudentFieldInfos().WantBanItem), g.Column("预设班级"));
        QCOMPARE(g.Cell(2, "姓名").data().toString(), U("曾乐"));
        QCOMPARE(g.Cell(2, "读音").data().toString(), g.table.Text(2, g.Column("读音")));
        // An invalid variant means that the column has no candidates at all, while the reading
        // column returns a list that may be empty, as for Tom below.
        QVERIFY(!g.Cell(2, "姓名").data(TXMTableModel::CandidatesRole).isValid());
        QVERIFY(g.Cell(2, "读音").data(TXMTableModel::CandidatesRole).toStringList().size() >= 2);
        // A name with a character the manager does not know has no candidates.
        QVERIFY(g.Cell(1, "读音").data(TXMTableModel::CandidatesRole).isValid());
        QVERIFY(g.Cell(1, "读音").data(TXMTableModel::CandidatesRole).toStringList().isEmpty());

        // The table is closed behind the model's back. Reset() is what tells the model and its
        // listeners that rows and columns are gone.
        g.table.Close();
        g.model.Reset();
        QCOMPARE(g.model.rowCount(), 0);
        QCOMPARE(g.model.columnCount(), 0);
    }

    void colours_data()
    {
        // The first three columns are the switches; the last two are the expected strings from
        // Colours(). 八十 is an error in every row whatever the switches say, and the empty mark of
        // 王五 stays plain in every row. 60 stays plain too, because it lies above the low line of
        // 54.
        QTest::addColumn<bool>("nameWarning");
        QTest::addColumn<bool>("lowWarning");
        QTest::addColumn<bool>("highWarning");
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("marks");
        // Rows: 张三 50, Tom 100, 曾乐 150, 李四 八十, 王五 (none), 赵六 60.
        QTest::newRow("warnings off: only a mark that is no number") << false << false << false << "......"
                                                                     << "...E..";
        QTest::newRow("unknown character in a name") << true << false << false << ".W...."
                                                     << "...E..";
        QTest::newRow("low marks") << false << true << false << "......"
                                   << "W..E..";
        QTest::newRow("high marks") << false << false << true << "......"
                                    << "..WE..";
        QTest::newRow("everything") << true << true << true << ".W...."
                                    << "W.WE..";
    }

    void colours()
    {
        QFETCH(bool, nameWarning);
        QFETCH(bool, lowWarning);
        QFETCH(bool, highWarning);
        QFETCH(QString, names);
        QFETCH(QString, marks);
        Grid g(MarksSheet(), Warning(nameWarning, lowWarning, highWarning));
        // The name warning expected for Tom rests on this: if the manager knew the letter T, row 1
        // would have nothing to warn about.
        QVERIFY(!g.manager.Contains(U'T'));
        QCOMPARE(Colours(g.model, g.Column("姓名")), names);
        QCOMPARE(Colours(g.model, g.Column("语文")), marks);
        QCOMPARE(Colours(g.model, g.Column("性别")), QStringLiteral("......"));
        // Coloured cells keep dark text whatever the palette.
        QCOMPARE(g.Cell(3, "语文").data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
        // An uncoloured cell supplies no text colour, so the view falls back on its palette.
        QVERIFY(!g.Cell(5, "语文").data(Qt::ForegroundRole).isValid());
    }

    void warningSettingRecoloursEverything()
    {
        Grid g(MarksSheet(), Warning(false, false, false));
        QSignalSpy changed(&g.model, &QAbstractItemModel::dataChanged);
        g.model.SetWarningSetting(Warning(true, true, true));
        // One signal spans the whole grid, from the first cell to the last column of row 5. It has
        // to name the background role, because a listener that filters by role would otherwise
        // keep the old colours.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex(), g.model.index(0, 0));
        QCOMPARE(changed[0][1].toModelIndex(), g.model.index(5, g.model.columnCount() - 1));
        QVERIFY(changed[0][2].value<QList<int>>().contains(Qt::BackgroundRole));
        QCOMPARE(Colours(g.model, g.Column("姓名")), QStringLiteral(".W...."));
        QCOMPARE(Colours(g.model, g.Column("语文")), QStringLiteral("W.WE.."));
        // The setting given to the model also lands in the table, which had every warning off
        // before.
        QVERIFY(g.table.MarkWarningSetting().XingmingWarning());
    }

    void serialNumberIsReadOnly()
    {
        Grid g(MarksSheet());
        const QModelIndex sn1 = g.Cell(0, "序号");
        // The flag keeps a view from opening an editor, and the refused setData covers callers
        // that write without looking at the flags.
        QVERIFY(!(g.model.flags(sn1) & Qt::ItemIsEditable));
        QVERIFY(!g.model.setData(sn1, QStringLiteral("9")));
        QCOMPARE(sn1.data().toString(), QStringLiteral("1"));
        for (const char* name : {"姓名", "读音", "预设标识", "预设班级", "性别", "语文"})
            QVERIFY2(g.model.flags(g.Cell(0, name)) & Qt::ItemIsEditable, name);
    }

    void markEditKeepsStatisticsAndRecoloursTheColumn()
    {
        Grid g(MarksSheet(), Warning(false, true, true));
        QCOMPARE(Colours(g.model, g.Column("语文")), QStringLiteral("W.WE.."));
        QSignalSpy changed(&g.model, &QAbstractItemModel::dataChanged);
        // 王五's new 300 moves the average from 360 / 4 = 90 to 660 / 5 = 132: lines 79.2 and 198,
        // so 60 is now low and 150 no longer high.
        QVERIFY(g.model.setData(g.Cell(4, "语文"), QStringLiteral("300")));
        QCOMPARE(g.table.MSubjecs()[0].ValidCount, 5);
        QCOMPARE(g.table.MSubjecs()[0].SUM, 660.0);
        // The signal covers the whole column and not just the edited cell, since a new average can
        // change the colour of any mark. The 300 itself is above 198, so row 4 turns to W together
        // with row 5, while row 2 becomes plain.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex(), g.Cell(0, "语文"));
        QCOMPARE(changed[0][1].toModelIndex(), g.Cell(5, "语文"));
        QCOMPARE(Colours(g.model, g.Column("语文")), QStringLiteral("W..EWW"));
    }

    void nameEditCallsTheHookThenRepaintsTheReading()
    {
        Grid g(MarksSheet());
        QList<int> hooked;
        // The hook writes the reading straight into the table, which bypasses setData. The repaint
        // of the reading cell therefore has to come from the model.
        g.model.SetNameEditedHook([&](int row) {
            hooked.append(row);
            g.table.SetText(row, g.Column("读音"), QStringLiteral("Yue Le"));
        });
        QSignalSpy changed(&g.model, &QAbstractItemModel::dataChanged);
        QVERIFY(g.model.setData(g.Cell(1, "姓名"), U("乐乐")));
        QCOMPARE(hooked, QList<int>{1});
        QCOMPARE(g.Cell(1, "姓名").data().toString(), U("乐乐"));
        QList<QModelIndex> repainted;
        // Only the top left index of each signal is collected, so a range counts for a cell only
        // when it starts there.
        for (const QList<QVariant>& args : changed)
            repainted.append(args[0].toModelIndex());
        QVERIFY(repainted.contains(g.Cell(1, "姓名")));
        QVERIFY(repainted.contains(g.Cell(1, "读音")));
        // Writing the same name again changes nothing and asks for nothing.
        QVERIFY(g.model.setData(g.Cell(1, "姓名"), U("乐乐")));
        QCOMPARE(hooked.size(), 1);
    }

    void readingTakesOnlyTheRowsCandidates_data()
    {
        // The real readings are known only once a Grid exists, so text may be a placeholder that
        // the test resolves: an empty string stands for one of the row's candidates, <empty> for
        // an empty string, and <row 0> for the reading of row 0.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        // Row 2 is 曾乐 with several candidates; row 1 (Tom) has none.
        QTest::newRow("a candidate") << 2 << QString() << true;
        QTest::newRow("typed text") << 2 << QStringLiteral("Zhang San") << false;
        QTest::newRow("empty") << 2 << QString(QStringLiteral("<empty>")) << false;
        QTest::newRow("another row's reading") << 2 << QStringLiteral("<row 0>") << false;
        QTest::newRow("row without candidates") << 1 << QStringLiteral("Tom") << false;
    }

    void readingTakesOnlyTheRowsCandidates()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(bool, taken);
        Grid g(MarksSheet());
        const QStringList candidates = g.model.CandidatesOfRow(2);
        QVERIFY(candidates.size() >= 2);
        const QModelIndex cell = g.Cell(row, "读音");
        const QString before = cell.data().toString();
        // Takes a candidate other than the current reading where it can. Writing the current one
        // back would be accepted anyway and would prove nothing.
        if (text.isEmpty())
            text = candidates.last() == before ? candidates.first() : candidates.last();
        else if (text == QStringLiteral("<empty>"))
            text.clear();
        else if (text == QStringLiteral("<row 0>"))
            text = g.Cell(0, "读音").data().toString();
        // A refused text must also leave the old reading in place, which the next comparison
        // checks.
        QCOMPARE(g.model.setData(cell, text), taken);
        QCOMPARE(cell.data().toString(), taken ? text : before);
        // The unchanged reading is always accepted, so closing an editor never complains.
        QVERIFY(g.model.setData(cell, cell.data().toString()));
    }

    void anOpenEditorIsCommittedOnRequest()
    {
        Grid g(MarksSheet());
        TXMTableView view;
        view.setModel(&g.model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QModelIndex cell = g.Cell(0, "语文");
        view.setCurrentIndex(cell);
        // The key goes to the viewport, where no editor is open yet. It opens one over the current
        // cell and becomes its first character in place of the old 50.
        QTest::keyClick(view.viewport(), Qt::Key_9);
        auto* editor = qobject_cast<QLineEdit*>(view.indexWidget(cell));
        QVERIFY(editor);
        // The second key goes to the editor itself. Up to the commit, 95 stands only in the editor
        // and has not reached the table.
        QTest::keyClick(editor, Qt::Key_5);
        view.CommitOpenEditor();
        QCOMPARE(cell.data().toString(), QStringLiteral("95"));
        QVERIFY(!view.indexWidget(cell));
        // The commit passes through the model and updates the statistics: 360 - 50 + 95 = 405.
        QCOMPARE(g.table.MSubjecs()[0].SUM, 405.0);
    }

    void copyGivesTabSeparatedRows()
    {
        Grid g(MarksSheet());
        TXMTableView view;
        view.setModel(&g.model);
        // The hidden column is selected below along with its neighbours, yet it must leave neither
        // text nor an extra tab in the copy.
        view.setColumnHidden(g.Column("预设标识"), true);
        // Adds single cells to the selection, so that it can have gaps.
        auto select = [&](int row, const char* column) {
            view.selectionModel()->select(g.Cell(row, column), QItemSelectionModel::Select);
        };
        // A block over a hidden column, and a gap in the second row.
        for (const char* c : {"姓名", "预设标识", "性别", "语文"})
            select(0, c);
        select(2, "姓名");
        select(2, "语文");
        // 性别 is not selected in row 2 but is in row 0. It leaves an empty field there, hence the
        // two tabs, so that 150 stays under 50. Row 1 has no selected cell and yields no line.
        const QString expected = U("张三\t男\t50\n曾乐\t\t150");
        QCOMPARE(view.SelectionText(), expected);
        view.setFocus();
        QApplication::clipboard()->clear();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), expected);

        // Tabs and line breaks inside a cell would read as separators when pasted, so each comes
        // out as a space.
        g.table.SetText(5, g.Column("性别"), QStringLiteral("a\tb\nc"));
        view.selectionModel()->select(g.Cell(5, "性别"), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(view.SelectionText(), QStringLiteral("a b c"));
    }

    void popupWritesTheChosenReading()
    {
        Grid g(MarksSheet());
        TXMTableView view;
        view.setModel(&g.model);
        view.resize(800, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QModelIndex cell = g.Cell(2, "读音");
        const QStringList candidates = g.model.CandidatesOfRow(2);
        const QString before = cell.data().toString();
        // Differs from the current reading, so the wait for it below cannot be satisfied by the
        // old value.
        const QString chosen = candidates.last() == before ? candidates.first() : candidates.last();

        // By the button.
        view.setCurrentIndex(cell);
        view.edit(cell);
        // Open editors are children of the viewport, which is where the view places them.
        auto* editor = view.viewport()->findChild<TXingmingYinEdit*>();
        QVERIFY(editor);
        QVERIFY(editor->DropDownButton()->isEnabled());
        // Measured in screen coordinates before the popup opens, because the popup is a window of
        // its own and its geometry is in screen coordinates too.
        const QRect cellRect = view.visualRect(cell);
        const QPoint cellOnScreen = view.viewport()->mapToGlobal(cellRect.topLeft());
        QRect popupAt;
        ChooseInPopup(chosen, &popupAt);
        QTest::mouseClick(editor->DropDownButton(), Qt::LeftButton);
        QTRY_COMPARE(cell.data().toString(), chosen);
        // Hung under the cell.
        QCOMPARE(popupAt.topLeft(), cellOnScreen + QPoint(0, cellRect.height() + 1));
        // A closed editor is deleted later from the event loop. Without this wait, the search
        // after the next edit() could find the old one.
        QTRY_VERIFY(!view.viewport()->findChild<TXingmingYinEdit*>());

        // By F4, back to the first reading.
        view.edit(cell);
        editor = view.viewport()->findChild<TXingmingYinEdit*>();
        QVERIFY(editor);
        ChooseInPopup(before);
        QTest::keyClick(editor, Qt::Key_F4);
        QTRY_COMPARE(cell.data().toString(), before);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // Both choices were candidates, so neither may raise the message for a wrong reading.
        QVERIFY(TMessageBox::Shown().isEmpty());
    }

    void typedReadingThatIsNoCandidateIsRefusedWithAMessage()
    {
        Grid g(MarksSheet());
        TXMTableView view;
        view.setModel(&g.model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QModelIndex cell = g.Cell(2, "读音");
        const QString before = cell.data().toString();
        view.setCurrentIndex(cell);
        view.edit(cell);
        auto* editor = view.viewport()->findChild<TXingmingYinEdit*>();
        QVERIFY(editor);
        // setText puts in a text that is no candidate; Return then tries to commit it.
        editor->setText(QStringLiteral("Zhang San"));
        // Has to be set before the commit, since the message asks for its answer while it is being
        // shown.
        TMessageBox::SetNextAnswer(QMessageBox::Ok);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(TMessageBox::Shown().size(), 1);
        QCOMPARE(TMessageBox::Shown()[0].Text, QStringLiteral("请正确选择!"));
        QCOMPARE(cell.data().toString(), before);
    }

    void rowWithoutCandidatesHasNoDropDown()
    {
        Grid g(MarksSheet());
        TXMTableView view;
        view.setModel(&g.model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QModelIndex cell = g.Cell(1, "读音");
        view.edit(cell);
        auto* editor = view.viewport()->findChild<TXingmingYinEdit*>();
        QVERIFY(editor);
        QVERIFY(!editor->DropDownButton()->isEnabled());
        // The spy shows that F4 and Alt+Down do not even ask for the popup when the row has no
        // candidates. No ChooseInPopup is running here, so a popup that did open would not be
        // answered.
        QSignalSpy asked(editor, &TXingmingYinEdit::DropDownRequested);
        QTest::keyClick(editor, Qt::Key_F4);
        QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(asked.size(), 0);
        QVERIFY(!QApplication::activeModalWidget());
        // Other columns get the usual editor.
        std::unique_ptr<QWidget> plain(
            view.YinDelegate()->createEditor(view.viewport(), QStyleOptionViewItem(), g.Cell(1, "姓名")));
        // This editor has the viewport as parent and the unique_ptr as owner. The pointer is
        // declared after view and so is destroyed first, which detaches the editor from the
        // viewport before the view goes.
        QVERIFY(plain);
        QVERIFY(!qobject_cast<TXingmingYinEdit*>(plain.get()));
    }
};

QTEST_MAIN(TXMTableModelTest)
#include "xmtablemodel_test.moc"
