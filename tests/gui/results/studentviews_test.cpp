// The all-students view and the class views over a divided synthetic grade: columns and rows, footers,
// sorting, how the notifications reach them, the exchange menu and copying.
#include "resultfixture.h"

#include "gui/results/studentlistmodel.h"
#include "gui/shell/messagebox.h"

#include "core/balancing/msubject.h"
#include "core/division/inst.h"
#include "core/division/note.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTest>

using namespace resultfixture;

namespace {

// The size of most grades below. With 4 classes it makes 15 students a class, a figure that
// unmetWishesAreMarked relies on.
constexpr int kStudents = 60;
constexpr int kClasses = 4;

QStringList Expected(std::initializer_list<const char16_t*> texts)
{
    QStringList out;
    for (const char16_t* t : texts)
        out << QString::fromUtf16(t);
    return out;
}

// Clicks a column title as the user does.
void ClickTitle(TResultGrid* grid, int column)
{
    // The middle of the section is hit because a press near its edge would start a column resize.
    // The viewport position already allows for scrolling, and the event goes to the viewport, the
    // widget that receives the mouse in a Qt scroll area.
    QHeaderView* header = grid->Table()->horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

} // namespace

// Tests of the student views through the tab that holds them. Each test function builds its own
// task and tab, so a division or an undo in one cannot reach the next; the list of shown message
// boxes is static and has to be emptied between them.
class StudentViewsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row. footerOfAMissingColumn counts
    // the boxes shown and would fail on one left over from an earlier test.
    void init() { TMessageBox::ClearShown(); }

    void columnsFollowTheFieldList_data()
    {
        QTest::addColumn<bool>("wantBanVisible");
        QTest::newRow("预设班级 shown") << true;
        QTest::newRow("预设班级 hidden") << false;
    }
    // Checks the titles, the hidden columns and the student count with the preference on and off.
    // Hiding leaves the column in the model: the title list is the same in both runs, and so are
    // the column numbers used here.
    void columnsFollowTheFieldList()
    {
        QFETCH(bool, wantBanVisible);
        TUserPrefs prefs;
        prefs.预设班级可见 = wantBanVisible;
        TTab tab(Grade(kStudents, kClasses, 7, prefs));
        TFormInstStudents* view = tab.Students();
        // Watches the model for as long as the tester lives and turns a breach of the item model
        // rules into a test failure, including breaches during later calls.
        QAbstractItemModelTester tester(view->Model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QStringList all = Expected({u"序号", u"姓名", u"预设标识", u"预设班级", u"语文", u"数学",
                                          u"英语", u"物理", u"化学", u"生物", u"总分", u"性别", u"录取班级"});
        QCOMPARE(Titles(view->Model()), all);
        // 预设标识 goes with 预设班级.
        QCOMPARE(view->Grid()->Table()->isColumnHidden(2), !wantBanVisible);
        QCOMPARE(view->Grid()->Table()->isColumnHidden(3), !wantBanVisible);
        QCOMPARE(view->Model()->rowCount(), kStudents);
        // The footer takes the column first, then its own row: this is the count under 姓名.
        QCOMPARE(view->Grid()->Footer()->Text(1, 0), QString::number(kStudents));

        // A class view lists no settled class.
        QStringList banTitles = all;
        // 录取班级 is the last title, so dropping it gives the list of a class view. Columns 2 and 3
        // keep their numbers there.
        banTitles.removeLast();
        QCOMPARE(Titles(tab.Ban(0)->Model()), banTitles);
        QCOMPARE(tab.Ban(0)->Grid()->Table()->isColumnHidden(2), !wantBanVisible);
        QCOMPARE(tab.Ban(0)->Grid()->Table()->isColumnHidden(3), !wantBanVisible);
    }

    // Compares cells with the task before the division, after it and after clearing. Nothing is
    // sorted here, so row r of the table is student r of the task, and row 4 shows the serial
    // number 5.
    void cellsReadTheTask()
    {
        TTab tab(Grade(kStudents, kClasses));
        const TStudent* s = tab.Inst->Students()[4];
        QAbstractItemModel* m = tab.Students()->Grid()->Table()->model();
        QCOMPARE(m->index(4, 0).data().toString(), QStringLiteral("5"));
        QCOMPARE(m->index(4, 1).data().toString(), s->Xingming());
        QCOMPARE(m->index(4, 2).data().toString(), BWKToString(s->BWK()));
        QCOMPARE(m->index(4, 4).data().toString(), QString::number(s->MSubjects()[0].MarkValue));
        QCOMPARE(m->index(4, 11).data().toString(), s->DSubjects()[0].DivisionedItemAsString);
        QCOMPARE(m->index(4, 12).data().toString(), QString()); // not divided

        QVERIFY(tab.Divide());
        // The same model pointer is read again with fresh indexes, so this also proves that the
        // division reached a view that already existed.
        for (int r = 0; r < kStudents; ++r)
            QCOMPARE(m->index(r, 12).data().toString(), tab.Inst->Students()[r]->SettledBan()->Name());
        QCOMPARE(tab.Students()->CurStudent(), tab.Inst->Students()[0]); // the first row is current

        tab.Doc->ClearResult();
        QCOMPARE(m->index(4, 12).data().toString(), QString());
    }

    // A class view made after the division shows its students at once; clearing empties it, a new
    // division fills it again.
    void classViewFollowsTheDivision()
    {
        TTab tab(Grade(kStudents, kClasses));
        // Made before the division on purpose: this view can only be filled by a notification,
        // while the one made later has to read the finished result itself.
        TFormInstBan* before = tab.Ban(1);
        QCOMPARE(before->Model()->rowCount(), 0);
        QCOMPARE(before->Grid()->Footer()->Text(1, 0), QString());

        QVERIFY(tab.Divide());
        TFormInstBan* after = tab.Ban(2); // made now, after the division
        for (TFormInstBan* view : {before, after}) {
            const TBan* ban = view->Ban();
            QCOMPARE(view->Model()->rowCount(), ban->NOS());
            QCOMPARE(view->Grid()->Footer()->Text(1, 0), QString::number(ban->NOS()));
            // Checks the order as well as the membership: row r is the student at place r in the
            // list of the class.
            for (int r = 0; r < ban->NOS(); ++r)
                QCOMPARE(view->Model()->StudentOfRow(r), ban->Students()[static_cast<std::size_t>(r)]);
        }
        tab.Doc->ClearResult();
        QCOMPARE(after->Model()->rowCount(), 0);
        QCOMPARE(after->Grid()->Footer()->Text(1, 0), QString());
    }

    // Exchanges one student between two classes and looks at the result in three views, then
    // undoes it. The list of all students is read through its own model rather than the table's,
    // so Index() can serve as the row.
    void exchangeReachesEveryView()
    {
        TTab tab(Grade(kStudents, kClasses));
        QVERIFY(tab.Divide());
        TBan* ban0 = tab.Inst->Bans()[0];
        TBan* ban1 = tab.Inst->Bans()[1];
        TFormInstBan* view0 = tab.Ban(0);
        TFormInstBan* view1 = tab.Ban(1);
        TStudent* a = FirstFreeOf(ban0);
        TStudent* b = FirstFreeOf(ban1);
        QVERIFY(tab.Doc->ExchangeSettled(a, b));

        QAbstractItemModel* all = tab.Students()->Model();
        QCOMPARE(all->index(a->Index(), 12).data().toString(), ban1->Name());
        QCOMPARE(all->index(b->Index(), 12).data().toString(), ban0->Name());
        QVERIFY(view0->Model()->RowOfStudent(b) >= 0);
        // RowOfStudent gives -1 for a student who is not in the view, which is how his departure
        // is checked.
        QCOMPARE(view0->Model()->RowOfStudent(a), -1);
        QVERIFY(view1->Model()->RowOfStudent(a) >= 0);
        // An exchange is one for one, so the view must still have as many rows as the class has
        // students.
        QCOMPARE(view0->Model()->rowCount(), ban0->NOS());

        // Undone through the document's stack: back where they were.
        tab.Doc->UndoStack()->undo();
        QCOMPARE(all->index(a->Index(), 12).data().toString(), ban0->Name());
        QVERIFY(view0->Model()->RowOfStudent(a) >= 0);
    }

    // A title click sorts ascending, the next one descending; marks compare as numbers and students
    // without a mark come last either way.
    void sortByTitleClick_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("numeric");
        QTest::newRow("序号") << 0 << true;
        QTest::newRow("姓名") << 1 << false;
        QTest::newRow("语文") << 4 << true;
        QTest::newRow("总分") << 10 << true;
    }
    // Clicks the same title twice and walks the rows in pairs after each click. The check uses the
    // sort role, not the shown text, because as text a mark of 100 would come before 95.
    void sortByTitleClick()
    {
        QFETCH(int, column);
        QFETCH(bool, numeric);
        // Two students without a 语文 mark.
        testsupport::SyntheticGrade grade = testsupport::MakeSyntheticGrade(kStudents, kClasses, 7);
        // Marks[0] is 语文. The marks must be emptied here, in the raw rows, since the task is built
        // from them two lines below.
        for (int i : {3, 17})
            grade.Rows.Rows[i].Marks[0].clear();
        TTab tab(testsupport::TaskOfGrade(grade, kClasses));
        TResultGrid* grid = tab.Students()->Grid();
        // The click needs a laid-out header, so the page has to be in front first.
        QVERIFY(tab.ShowTab(tab.Form->AspectTabOfStudents()));
        // The order of the list matters: the first click must give ascending, and the second
        // click, on the column already sorted, descending.
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            ClickTitle(grid, column);
            QCOMPARE(grid->Table()->horizontalHeader()->sortIndicatorOrder(), order);
            QAbstractItemModel* m = grid->Table()->model();
            bool seenEmpty = false;
            for (int r = 1; r < m->rowCount(); ++r) {
                const QVariant prev = m->index(r - 1, column).data(kResultSortRole);
                const QVariant cur = m->index(r, column).data(kResultSortRole);
                // An empty cell is noted and not compared. Any filled cell after it then fails the
                // check below, so the empty ones must form one block at the end in both
                // directions.
                if (!cur.isValid()) {
                    seenEmpty = true;
                    continue;
                }
                QVERIFY2(!seenEmpty, "an empty cell before a filled one");
                // Equal neighbours pass in either direction, as two students may share a mark or a
                // name. Text is compared by plain QString order.
                const bool inOrder = numeric
                                         ? (order == Qt::AscendingOrder ? prev.toDouble() <= cur.toDouble()
                                                                        : prev.toDouble() >= cur.toDouble())
                                         : (order == Qt::AscendingOrder ? prev.toString() <= cur.toString()
                                                                        : prev.toString() >= cur.toString());
                QVERIFY2(inOrder, qPrintable(QStringLiteral("row %1").arg(r)));
            }
        }
    }

    // A note titled like a fixed field shows its own values; the count footer and CurStudent go by the
    // field, not by the title.
    void columnTitledLikeAFixedField()
    {
        auto inst = Grade(kStudents, kClasses);
        TNote* sn1 = inst->Notes().NewItem(QStringLiteral("SN1"));
        TNote* name = inst->Notes().NewItem(QStringLiteral("姓名"));
        // With 60 students, number 1 gets the note "60" and the name of the student at index 59;
        // number 60 gets "1" and the name at index 0. Reading a note in place of the real field
        // would therefore lead to someone else.
        for (TStudent* s : inst->Students()) {
            // Values that would pick another student if read as the serial number or the name.
            s->Notes()[0].Value = QString::number(kStudents + 1 - s->SN1());
            s->Notes()[1].Value =
                inst->Students()[static_cast<std::size_t>(kStudents - s->SN1())]->Xingming();
        }
        // The note titled 姓名 comes first, before the students' own names.
        AddFields(*inst);
        TStudentFieldInfos& fields = inst->StudentFieldInfos();
        // Takes the field of this note out of its present place so that it can be inserted again
        // at column 0 without appearing twice. The loop must stop after the removal, because the
        // list it walks has just changed.
        for (int i = 0; i < fields.Count(); ++i)
            if (fields[i]->Note() == name) {
                fields.RemoveItem(fields[i]);
                break;
            }
        inst->InsertSField(0, sfkNote, name);
        TTab tab(std::move(inst), false);
        TFormInstStudents* view = tab.Students();
        const QStringList titles = Titles(view->Model());
        QCOMPARE(titles.mid(0, 3), Expected({u"姓名", u"序号", u"姓名"}));
        const int nameNote = 0;
        // The lookup by kind has to give 2. A search by the title 姓名 would stop at column 0, the
        // note.
        const int xingming = view->Model()->ColumnOfKind(sfkXingming);
        const int sn1Note = titles.indexOf(sn1->Name());
        QCOMPARE(xingming, 2);
        QCOMPARE(view->Grid()->Footer()->Text(xingming, 0), QString::number(kStudents));
        QCOMPARE(view->Grid()->Footer()->Text(nameNote, 0), QString());

        QVERIFY(tab.Divide());
        TResultGrid* grid = view->Grid();
        // Sorting by the note moves the rows away from the task order, so CurStudent has to
        // translate the row of the table into a student and cannot use it as an index.
        grid->SortBy(sn1Note, Qt::AscendingOrder);
        QAbstractItemModel* m = grid->Table()->model();
        for (int row : {0, 9, kStudents - 1}) {
            grid->Table()->setCurrentIndex(m->index(row, nameNote));
            TStudent* s = view->CurStudent();
            QVERIFY(s);
            QCOMPARE(m->index(row, xingming).data().toString(), s->Xingming());
            QCOMPARE(m->index(row, 1).data().toString(), QString::number(s->SN1()));
            QCOMPARE(m->index(row, nameNote).data().toString(), s->Notes()[1].Value);
            QCOMPARE(m->index(row, sn1Note).data().toString(), s->Notes()[0].Value);
        }
        // Notes are text: "9" comes last.
        QCOMPARE(view->CurStudent()->SN1(), kStudents + 1 - 9);
    }

    // Follows the menu through its whole life: absent before the division, offered only on a plain
    // click in the 录取班级 column or by keyboard, and gone again once the result is cleared.
    void exchangeMenuAfterDivisionOnly()
    {
        TTab tab(Grade(kStudents, kClasses));
        TFormInstStudents* view = tab.Students();
        struct TCall
        {
            TStudent* Student;
            TBan* Ban;
        };
        QList<TCall> calls;
        // Stands in for the real exchange: it only records which student and class it was handed,
        // so the task stays as it is and the later steps can count on the same rows.
        view->SetExchangeRunner([&calls](QWidget*, TInstDocument&, TStudent* s, TBan* b) {
            calls << TCall{s, b};
            return false;
        });
        TResultTableView* table = view->Grid()->Table();
        QVERIFY(tab.ShowTab(tab.Form->AspectTabOfStudents()));
        const int settled = view->Model()->ColumnOfKind(sfkSettledBan);
        // Clicks the middle of a cell given by its row and column in the table. The tab must be in
        // front and the row in sight, or the rectangle does not lie inside the viewport.
        auto clickCell = [&](int row, int column) {
            const QRect cell = table->visualRect(table->model()->index(row, column));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        };

        clickCell(2, settled);
        // ExchangeMenu may be null while no menu has been needed yet, so null and hidden both
        // count as not offered.
        QVERIFY(!view->ExchangeMenu() || !view->ExchangeMenu()->isVisible());

        QVERIFY(tab.Divide());
        QVERIFY(tab.ShowTab(tab.Form->AspectTabOfStudents())); // the division put the statistics in front
        clickCell(2, 1);                                       // another column: nothing
        QVERIFY(!view->ExchangeMenu() || !view->ExchangeMenu()->isVisible());
        // A click with Shift extends the selection and offers nothing.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          table->visualRect(table->model()->index(2, settled)).center());
        QVERIFY(!view->ExchangeMenu() || !view->ExchangeMenu()->isVisible());
        clickCell(2, settled);
        // This pointer is used to the end of the test: the keyboard steps expect the same menu
        // object to come up again.
        QMenu* menu = view->ExchangeMenu();
        QVERIFY(menu && menu->isVisible());
        QStringList items;
        // A separator has an empty text, which accounts for the empty entry in the expected list.
        for (QAction* a : menu->actions())
            items << a->text();
        // The classes, then (after a separator) the student's own record: he leaves, or it is corrected.
        QCOMPARE(items,
                 Expected({u"调整到1", u"调整到2", u"调整到3", u"调整到4", u"", u"转出学生…", u"修改学生…"}));
        // Action i leads to class i, so action 2, 调整到3, must hand over Bans()[2]. trigger() does
        // not close the popup; it is hidden by hand so that the next visibility check proves a new
        // opening.
        menu->actions()[2]->trigger();
        menu->hide();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].Student, tab.Inst->Students()[2]);
        QCOMPARE(calls[0].Ban, tab.Inst->Bans()[2]);

        // The menu key and Shift+F10 on the current cell do the same.
        table->setCurrentIndex(table->model()->index(5, settled));
        // The event carries the point (1, 1), which is not the cell in row 5. The student has to
        // come from the current index, as the check of calls[1] confirms.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(1, 1), table->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(table->viewport(), &key);
        QVERIFY(menu->isVisible());
        menu->actions()[0]->trigger();
        menu->hide();
        table->setCurrentIndex(table->model()->index(6, settled));
        QTest::keyClick(table, Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(menu->isVisible());
        menu->actions()[1]->trigger();
        menu->hide();
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[1].Student, tab.Inst->Students()[5]);
        QCOMPARE(calls[2].Student, tab.Inst->Students()[6]);
        QCOMPARE(calls[2].Ban, tab.Inst->Bans()[1]);

        tab.Doc->ClearResult();
        // The menu object still exists after clearing, so this click shows that the division is
        // asked about at each click. The unchanged count of 3 shows that no runner was called.
        clickCell(2, settled);
        QVERIFY(!menu->isVisible());
        QCOMPARE(calls.size(), 3);
    }

    // Copies a selection with holes. Row 3 has no selected cell and is left out, and so is column
    // 2; the rest becomes a grid of columns 0, 1 and 3, where a cell not selected is left empty
    // but keeps its tab.
    void copyOfTheSelection()
    {
        TTab tab(Grade(kStudents, kClasses));
        TResultTableView* table = tab.Students()->Grid()->Table();
        table->show();
        QAbstractItemModel* m = table->model();
        QItemSelection block(m->index(0, 0), m->index(2, 1));
        table->selectionModel()->select(block, QItemSelectionModel::ClearAndSelect);
        table->selectionModel()->select(m->index(4, 3), QItemSelectionModel::Select);
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        const auto name = [&](int i) {
            return tab.Inst->Students()[static_cast<std::size_t>(i)]->Xingming();
        };
        const QString mark = m->index(4, 3).data().toString();
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("1\t%1\t\n2\t%2\t\n3\t%3\t\n\t\t%4").arg(name(0), name(1), name(2), mark));
    }

    // A 优先 student outside his wished class is marked in his row; the others are not.
    void unmetWishesAreMarked()
    {
        // 20 students wish class 1, which holds 15.
        testsupport::SyntheticGrade grade = testsupport::MakeSyntheticGrade(kStudents, kClasses, 7, 0.0, 0.0);
        // These edits go into the raw rows before the task is built. All twenty wish the same
        // class, so they cannot all be satisfied.
        for (int i = 0; i < 20; ++i) {
            grade.Rows.Rows[i].BWK = QStringLiteral("优先");
            grade.Rows.Rows[i].WantBan = QStringLiteral("1");
        }
        TTab tab(testsupport::TaskOfGrade(grade, kClasses));
        QVERIFY(tab.Divide());
        QAbstractItemModel* m = tab.Students()->Model();
        int unmet = 0;
        for (int r = 0; r < m->rowCount(); ++r) {
            const TStudent* s = tab.Inst->Students()[static_cast<std::size_t>(r)];
            // Worked out from the task alone, so the role, the background and the tooltip are each
            // checked against something the model did not compute.
            const bool expected = s->BWK() == bwkWish && s->SettledBan() != s->WantBan();
            unmet += expected ? 1 : 0;
            QCOMPARE(m->index(r, 0).data(TStudentListModel::kUnmetWishRole).toBool(), expected);
            // The mark covers 预设标识, 预设班级 and 录取班级; the name beside them must stay plain, as
            // checked after the loop.
            for (int column : {2, 3, 12}) {
                QCOMPARE(m->index(r, column).data(Qt::BackgroundRole).isValid(), expected);
                QCOMPARE(
                    m->index(r, column).data(Qt::ToolTipRole).toString().contains(QStringLiteral("未如愿")),
                    expected);
            }
            QVERIFY(!m->index(r, 1).data(Qt::BackgroundRole).isValid());
        }
        // 20 wishes against 15 places leave at least 5 unmet. Without this the loop would also
        // pass on a grade where nothing had to be marked.
        QVERIFY(unmet >= 5);
        // A class view marks them too.
        TFormInstBan* ban = tab.Ban(1);
        for (int r = 0; r < ban->Model()->rowCount(); ++r)
            QCOMPARE(ban->Model()->index(r, 0).data(TStudentListModel::kUnmetWishRole).toBool(),
                     TStudentListModel::WishUnmet(*ban->Model()->StudentOfRow(r)));
    }

    // Sorting by 录取班级 or 预设班级 follows the natural order of the class names: 2 before 10.
    void classColumnsSortInNaturalOrder_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("录取班级") << int(sfkSettledBan);
        QTest::newRow("预设班级") << int(sfkWantBan);
    }
    void classColumnsSortInNaturalOrder()
    {
        QFETCH(int, kind);
        // Twelve classes are needed: with names of one digit, natural order and text order are the
        // same.
        testsupport::SyntheticGrade grade = testsupport::MakeSyntheticGrade(120, 12, 7, 0.0, 0.3);
        TTab tab(testsupport::TaskOfGrade(grade, 12));
        QVERIFY(tab.Divide());
        TResultGrid* grid = tab.Students()->Grid();
        QVERIFY(tab.ShowTab(tab.Form->AspectTabOfStudents()));
        const int column = tab.Students()->Model()->ColumnOfKind(static_cast<TStudentFieldKind>(kind));
        ClickTitle(grid, column);
        QAbstractItemModel* m = grid->Table()->model();
        QStringList seen;
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString name = m->index(r, column).data().toString();
            // Runs of the same name shrink to one entry and empty cells are skipped. A class whose
            // rows were split into two runs would enter twice and fail the comparison.
            if (!name.isEmpty() && (seen.isEmpty() || seen.last() != name))
                seen << name;
        }
        // Holds only classes that were seen, since a class nobody wished for does not occur in
        // 预设班级. Text order would give 1, 10, 11, 12, 2.
        QStringList natural;
        for (int i = 1; i <= 12; ++i)
            if (seen.contains(QString::number(i)))
                natural << QString::number(i);
        // Only nine names have a single digit, so ten different ones guarantee that a name of two
        // digits took part in the sort.
        QVERIFY(seen.size() >= 10);
        QCOMPARE(seen, natural);
    }

    // Ctrl+PgDn / Ctrl+PgUp reach the form from inside a grid, which keeps PgDn / PgUp for its rows.
    void ctrlPageKeysLeaveTheGrid()
    {
        TTab tab(Grade(kStudents, kClasses));
        QVERIFY(tab.ShowTab(tab.Form->AspectTabOfStudents()));
        tab.Form->activateWindow();
        // Keyboard focus only settles in an active window, and the step back below asks for the
        // focus widget.
        QVERIFY(QTest::qWaitForWindowActive(tab.Form.get()));
        TResultTableView* table = tab.Students()->Grid()->Table();
        table->setFocus();
        QTest::keyClick(table, Qt::Key_PageDown);
        // Plain PgDn is used up by the table, so the form stays on its first page.
        QCOMPARE(tab.Form->pg()->currentIndex(), 0);
        QTest::keyClick(table, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(tab.Form->pg()->currentWidget(), tab.Form->AspectTabOfRet());
        // The change of page may have moved the focus or left none, so the key goes to whichever
        // widget has it now, or else to the page control.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : tab.Form->pg(), Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(tab.Form->pg()->currentWidget(), tab.Form->AspectTabOfStudents());
    }

    void footerOfAMissingColumn()
    {
        TTab tab(Grade(kStudents, kClasses));
        TFormInstStudents* view = tab.Students();
        // The answer must be set before the call, because the box is shown and answered inside
        // ResetFooterOfColumn.
        TMessageBox::SetNextAnswer(QMessageBox::Ok);
        QVERIFY(!view->ResetFooterOfColumn(QStringLiteral("学号"), 0, QStringLiteral("x")));
        QCOMPARE(TMessageBox::Shown().size(), 1);
        QCOMPARE(TMessageBox::Shown()[0].Text, QStringLiteral("FindColumn(学号):失败"));
        // The failed call must leave the footer alone: the count under 姓名 is still there.
        QCOMPARE(view->Grid()->Footer()->Text(1, 0), QString::number(kStudents));
        QVERIFY(view->ResetFooterOfColumn(QStringLiteral("总分"), 0, QStringLiteral("合计")));
        QCOMPARE(view->Grid()->Footer()->Text(10, 0), QStringLiteral("合计"));
    }
};

QTEST_MAIN(StudentViewsTest)
#include "studentviews_test.moc"
