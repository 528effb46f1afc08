// The task tab and its form: the inner tabs and when their views are made, where each notification
// goes, the per-subject balancing menus and the progress window while the tabs are made.
#include "gui/shell/banselector.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/insttab.h"
#include "gui/shell/progressform.h"
#include "gui/shell/resultwarningsbar.h"
#include "support/nulldialogs.h"
#include "support/taskfactory.h"

#include "core/balancing/mexpara.h"
#include "core/results/resultwarnings.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QTest>

using namespace testsupport;

namespace {

struct TViewEvent
{
    TInstAspectTabKind Kind;
    QString Ban;
    QString What;
};

class TRecordingView;

// Makes views that write every notification they receive into one shared log.
class TRecordingViewFactory : public TAspectViewFactory
{
public:
    // Defined further down, after TRecordingView, because its body constructs one and needs the
    // complete type.
    TFormInstAspect* CreateView(TInstAspectTabKind kind, TInstDocument* doc, TBan* ban,
                                QWidget* parent) override;

    // Created, ProgressDone and ProgressTotal each gain one entry per CreateView call, so one
    // index means the same view in all three. A test that clears Created alone gives up that
    // match.
    QStringList Created;        // "students", a class's name, "ret", "chart"
    QList<qint64> ProgressDone; // the progress window's parts at each creation, -1 without window
    QList<qint64> ProgressTotal;
    // Shared by the views of this factory, so entries stand in the order the notifications
    // arrived, across views. Merely constructing a form adds "students:UnExecuted" and
    // "ret:UnExecuted".
    QStringList Log; // "<view>:<notification>"
};

// Gives the short name that prefixes a view's log entries. The class is dereferenced only for
// iatkBan, so the other kinds need none. A kind without a case yields an empty name, which would
// show up as an entry starting with a colon.
QString ViewName(TInstAspectTabKind kind, const TBan* ban)
{
    switch (kind) {
    case iatkStudnets:
        return QStringLiteral("students");
    case iatkBan:
        return ban->Name();
    case iatkRet:
        return QStringLiteral("ret");
    case iatkChart:
        return QStringLiteral("chart");
    }
    return QString();
}

// Turns each notification it overrides into one line of text through Note. It holds the factory by
// reference and writes into it, so the factory has to outlive the view.
class TRecordingView : public TFormInstAspect
{
public:
    TRecordingView(TRecordingViewFactory& factory, const QString& name, TInstDocument* doc, QWidget* parent)
        : TFormInstAspect(doc, parent), FFactory(factory), FName(name)
    {
    }
    void DoOfUnExecuted() override { Note(QStringLiteral("UnExecuted")); }
    void DoOfExecuted() override { Note(QStringLiteral("Executed")); }
    // The side is left out of the entry: a change on the high side and one on the low side read
    // alike in the log, here and in the matching After entry.
    void DoBeforeMexparasChange(TMSubject* s, TMextremeKind) override
    {
        Note(QStringLiteral("Before ") + s->Name());
    }
    void DoAfterMexparasChange(TMSubject* s, TMextremeKind) override
    {
        Note(QStringLiteral("After ") + s->Name());
    }
    // Both students are recorded by SN1 in the order received, so an exchange reported with the
    // two swapped would not compare equal.
    void DoAfter已决学生调班(TStudent* a, TStudent* b) override
    {
        Note(QStringLiteral("Exchanged %1 %2").arg(a->SN1()).arg(b->SN1()));
    }
    void DoAfterBalancingChange() override { Note(QStringLiteral("Balancing")); }

private:
    // The + operators bind tighter than <<, so the joined text goes in as a single entry, for
    // example "3:Executed".
    void Note(const QString& what) { FFactory.Log << FName + QLatin1Char(':') + what; }
    TRecordingViewFactory& FFactory;
    QString FName;
};

// Records the call before building the view, including how far the progress window has come at
// that moment. The tests use these numbers to tell where in the form's construction each view was
// made.
TFormInstAspect* TRecordingViewFactory::CreateView(TInstAspectTabKind kind, TInstDocument* doc, TBan* ban,
                                                   QWidget* parent)
{
    const QString name = ViewName(kind, ban);
    Created << name;
    // Null when no progress window is open, as when a class view is made later by switching pages;
    // -1 then goes into both progress lists.
    TProgressForm* progress = TProgressForm::Current();
    ProgressDone << (progress ? progress->ProPartsComplete() : -1);
    ProgressTotal << (progress ? progress->ProTotalParts() : -1);
    return new TRecordingView(*this, name, doc, parent);
}

// Notes which balancing dialog a menu item opens; opens no dialog.
class TRecordingDialogs : public TNullDialogFactory
{
public:
    // The first word tells the two dialogs apart and the last letter the side, as in "Count 英语 H".
    // A side other than meH is written as L.
    void RunCountMexparas(QWidget*, TInstDocument&, TMSubject& subject, TMextremeKind side) override
    {
        Calls << QStringLiteral("Count %1 %2")
                     .arg(subject.Name())
                     .arg(side == meH ? QLatin1Char('H') : QLatin1Char('L'));
    }
    void RunTentativeMexparas(QWidget*, TInstDocument&, TMSubject& subject, TMextremeKind side) override
    {
        Calls << QStringLiteral("Tentative %1 %2")
                     .arg(subject.Name())
                     .arg(side == meH ? QLatin1Char('H') : QLatin1Char('L'));
    }

    // One entry per dialog asked for, in order. Comparing the whole list therefore also shows that
    // a menu item opened just one.
    QStringList Calls;
};

// Several expectations spell out what follows from three classes, such as the captions "1" to "3",
// the progress total of 14 and class indexes up to 2. Changing this value means changing those
// too.
constexpr int kClasses = 3;

// 3 classes, 语文 … 生物 and the total 总分 (7 mark subjects), 性别 with 男 and 女 evaluated, and one
// high-side segment of the total subject.
std::unique_ptr<TInst> Grade()
{
    auto inst = MakeSyntheticTask(60, kClasses, 99);
    inst->SetTaskBrief(QStringLiteral("初一分班"));
    // The segment is gathered in a plan first and reaches the task only through ApplyPlan. It is
    // the "1" in the "1 + 0" of the progress sum: one high-side segment, no low-side one.
    TMexparasPlan plan(inst.get(), inst->neoZKMSubject(), meH);
    TMPInterval all;
    // With both limits off the interval is open at either end, so this single segment covers every
    // value.
    all.LeftLimited = false;
    all.RightLimited = false;
    plan.AddItem(std::make_unique<TMexparaInfo>(false, QStringLiteral("全段"), all));
    ApplyPlan(plan);
    return inst;
}

// Picks a student whose BWK is bwkUnmeaning, for use in an exchange. The result is null if the
// class has none, so callers check it before use. The tests call this after a division.
TStudent* FirstFreeOf(const TBan* ban)
{
    for (TStudent* s : ban->Students())
        if (s->BWK() == bwkUnmeaning)
            return s;
    return nullptr;
}

// The order of the members matters. They are initialised from top to bottom, and Doc needs Inst
// while Form needs Doc, Dialogs and Views. Destruction runs the other way, so Form and its views
// go before the log and the task they refer to.
struct TFixture
{
    std::unique_ptr<TInst> Inst = Grade();
    TInstDocument Doc{Inst.get()};
    TRecordingDialogs Dialogs;
    TRecordingViewFactory Views;
    TFormInst Form{&Doc, Dialogs, Views};

    TBan* Ban(int i) const { return Inst->Bans()[i]; }
    // Finds the page through the form's class-to-tab map, so tests need not know how many pages
    // precede the classes. A class without a tab would give -1.
    int IndexOfBanTab(int i) const { return Form.pg()->indexOf(Form.AspectTabsOfBan().value(Ban(i))); }
};

} // namespace

class InstTabTest : public QObject
{
    Q_OBJECT

private slots:
    void tabsAndViewsOfANewForm()
    {
        TFixture f;
        QTabWidget* pg = f.Form.pg();
        QStringList captions;
        for (int i = 0; i < pg->count(); ++i)
            captions << pg->tabText(i);
        // The pages of the whole grade first, then the classes.
        QCOMPARE(captions, (QStringList{QStringLiteral("全体学生"), QStringLiteral("各班录取情况统计"),
                                        QStringLiteral("图表"), QStringLiteral("1"), QStringLiteral("2"),
                                        QStringLiteral("3")}));
        // Six pages exist but just two views. The chart's and the classes' pages start out empty.
        QCOMPARE(f.Views.Created, (QStringList{QStringLiteral("students"), QStringLiteral("ret")}));
        for (int i = 0; i < kClasses; ++i)
            QVERIFY(!f.Form.AspectTabsOfBan().value(f.Ban(i))->TheAspectForm());
        // Not divided: the views are told so and the all-students tab is in front.
        QCOMPARE(f.Views.Log,
                 (QStringList{QStringLiteral("students:UnExecuted"), QStringLiteral("ret:UnExecuted")}));
        QCOMPARE(pg->currentWidget(), f.Form.AspectTabOfStudents());
    }

    void progressWindowWhileTabsAreMade()
    {
        TFixture f;
        // classes 3 + mark subjects 7 + 1 + the total's segments 1 + 0 + division items 2
        QCOMPARE(TFormInst::InitProgressTotal(*f.Inst), qint64(14));
        QCOMPARE(f.Views.ProgressTotal, (QList<qint64>{14, 14}));
        // The all-students view before any part, the result view after it (the classes follow).
        QCOMPARE(f.Views.ProgressDone, (QList<qint64>{0, 1}));
        // The window the form opened for itself is gone once its constructor has returned.
        QVERIFY(!TProgressForm::Current());
    }

    void tabMadeWhileAnotherOperationShowsTheProgressWindow()
    {
        // Opened before the form is built, so the form finds a progress window already there and
        // has to work with it.
        TProgressFormHolder outer(nullptr, QStringLiteral("正在导入..."));
        auto inst = Grade();
        TInstDocument doc(inst.get());
        TRecordingDialogs dialogs;
        TRecordingViewFactory views;
        TFormInst form(&doc, dialogs, views); // a second window would be refused
        QCOMPARE(TProgressForm::Current(), outer.Form());
        // The form takes over the existing window: it puts in its own title and its own total of
        // 14.
        QCOMPARE(outer->Title(), QStringLiteral("正在创建任务..."));
        QCOMPARE(views.ProgressTotal, (QList<qint64>{14, 14}));
        // One part was done when the result view was made and the three classes add one each: 1 +
        // 3 = 4 of the 14 parts announced.
        QCOMPARE(outer->ProPartsComplete(), qint64(1 + kClasses));
    }

    void classViewIsMadeWhenItsTabIsShown()
    {
        TFixture f;
        // Drops the two views made with the form, so the list holds only what the page switches
        // below create.
        f.Views.Created.clear();
        f.Form.pg()->setCurrentIndex(f.IndexOfBanTab(1));
        // Made at the switch, before anything paints.
        QCOMPARE(f.Views.Created, QStringList{QStringLiteral("2")});
        QVERIFY(f.Form.AspectTabsOfBan().value(f.Ban(1))->TheAspectForm());
        QVERIFY(!f.Form.AspectTabsOfBan().value(f.Ban(0))->TheAspectForm());
        f.Form.pg()->setCurrentIndex(0);
        f.Form.pg()->setCurrentIndex(f.IndexOfBanTab(1));
        QCOMPARE(f.Views.Created, QStringList{QStringLiteral("2")}); // once
    }

    void divideAndClearReachTheExistingViews()
    {
        TFixture f;
        // Gives class 3 a view. Classes 1 and 2 stay without one and must not appear in the log.
        f.Form.pg()->setCurrentIndex(f.IndexOfBanTab(2));
        f.Views.Log.clear();
        QVERIFY(f.Doc.Divide(10, nullptr));
        // The order is part of the check: all students first, then the class, then the result. The
        // form also brings the result page to the front, and clearing the result returns to the
        // students.
        QCOMPARE(f.Views.Log, (QStringList{QStringLiteral("students:Executed"), QStringLiteral("3:Executed"),
                                           QStringLiteral("ret:Executed")}));
        QCOMPARE(f.Form.pg()->currentWidget(), f.Form.AspectTabOfRet());

        f.Views.Log.clear();
        f.Doc.ClearResult();
        QCOMPARE(f.Views.Log,
                 (QStringList{QStringLiteral("students:UnExecuted"), QStringLiteral("3:UnExecuted"),
                              QStringLiteral("ret:UnExecuted")}));
        QCOMPARE(f.Form.pg()->currentWidget(), f.Form.AspectTabOfStudents());
    }

    void exchangeReachesTheTwoClassesViewsOnly()
    {
        TFixture f;
        QVERIFY(f.Doc.Divide(10, nullptr));
        // Views of classes 1 and 3 exist; 2 has none.
        f.Form.pg()->setCurrentIndex(f.IndexOfBanTab(0));
        f.Form.pg()->setCurrentIndex(f.IndexOfBanTab(2));
        // One student each from class 1, which has a view, and class 2, which has none. Class 3
        // has a view but no part in the exchange, so its absence from the log shows that
        // uninvolved classes are left out.
        TStudent* a = FirstFreeOf(f.Ban(0));
        TStudent* b = FirstFreeOf(f.Ban(1));
        QVERIFY(a && b);
        f.Views.Log.clear();
        QVERIFY(f.Doc.ExchangeSettled(a, b));
        const QString e = QStringLiteral(":Exchanged %1 %2").arg(a->SN1()).arg(b->SN1());
        const QStringList expected{QStringLiteral("students") + e, QStringLiteral("1") + e,
                                   QStringLiteral("ret") + e};
        QCOMPARE(f.Views.Log, expected);
        // Undo tells the same views of the same two.
        f.Views.Log.clear();
        // The expected text is unchanged, so undoing must report the two students in the same
        // order as the exchange did.
        f.Doc.UndoStack()->undo();
        QCOMPARE(f.Views.Log, expected);
    }

    void chartViewIsMadeWhenShownAndHearsTheResultsChanges()
    {
        TFixture f;
        f.Views.Created.clear();
        f.Form.pg()->setCurrentWidget(f.Form.AspectTabOfChart());
        QCOMPARE(f.Views.Created, QStringList{QStringLiteral("chart")});
        QCOMPARE(f.Form.pg()->indexOf(f.Form.AspectTabOfChart()), 2);

        f.Views.Log.clear();
        QVERIFY(f.Doc.Divide(10, nullptr));
        TStudent* a = FirstFreeOf(f.Ban(0));
        TStudent* b = FirstFreeOf(f.Ban(1));
        QVERIFY(a && b);
        QVERIFY(f.Doc.ExchangeSettled(a, b));
        TMSubject* subject = f.Inst->MSubjects()[0];
        // No item is added to the plan; applying it still has to produce the Before and After
        // pair.
        TMexparasPlan plan(f.Inst.get(), subject, meL);
        QVERIFY(f.Doc.ApplyMexparasPlan(subject, meL, plan));
        f.Doc.ClearResult();
        // The students and result views write to the same log, so only the chart's entries are
        // kept. Their order still follows the steps above.
        QStringList chart = f.Views.Log.filter(QRegularExpression(QStringLiteral("^chart:")));
        QCOMPARE(chart, (QStringList{QStringLiteral("chart:Executed"),
                                     QStringLiteral("chart:Exchanged %1 %2").arg(a->SN1()).arg(b->SN1()),
                                     QStringLiteral("chart:Before 语文"), QStringLiteral("chart:After 语文"),
                                     QStringLiteral("chart:UnExecuted")}));
    }

    void balancingChangesGoToTheResultViewOnly()
    {
        TFixture f;
        // Makes the view of class 1, so that its silence below means it was not told and not
        // merely that it did not exist. The chart is not shown here and so has no view to write an
        // entry.
        f.Form.pg()->setCurrentIndex(f.IndexOfBanTab(0));
        f.Views.Log.clear();
        TMSubject* subject = f.Inst->MSubjects()[0];
        TMexparasPlan plan(f.Inst.get(), subject, meL);
        QVERIFY(f.Doc.ApplyMexparasPlan(subject, meL, plan));
        TPC0EValues values;
        values.San = 2.0;
        f.Doc.SetPC0E(values);
        QCOMPARE(f.Views.Log,
                 (QStringList{QStringLiteral("ret:Before 语文"), QStringLiteral("ret:After 语文"),
                              QStringLiteral("ret:Balancing")}));
    }

    // Supplies two rows, so the test of the same name without "_data" runs once for the high
    // side's menu and once for the low side's.
    void balancingMenusListTheSubjectsAndOpenTheirDialogs_data()
    {
        QTest::addColumn<bool>("high");
        QTest::newRow("high") << true;
        QTest::newRow("low") << false;
    }
    void balancingMenusListTheSubjectsAndOpenTheirDialogs()
    {
        QFETCH(bool, high);
        TFixture f;
        QMenu* menu = high ? f.Form.pmMEHParas() : f.Form.pmMELParas();
        QStringList items;
        for (QAction* action : menu->actions())
            items << action->text();
        // In subject order, without the total subject.
        QCOMPARE(items,
                 (QStringList{QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
                              QStringLiteral("物理"), QStringLiteral("化学"), QStringLiteral("生物")}));
        // Index 2 is 英语, the third subject. An item from the middle shows that each entry is tied
        // to its own subject, not just to the first or last.
        menu->actions().at(2)->trigger();
        const QString side = high ? QStringLiteral("H") : QStringLiteral("L");
        QCOMPARE(f.Dialogs.Calls, QStringList{QStringLiteral("Count 英语 ") + side});
    }

    void instTabShowsAndHidesTheTaskTabControl()
    {
        auto inst1 = Grade();
        auto inst2 = Grade();
        inst2->SetTaskBrief(QStringLiteral("初二分班"));
        TRecordingDialogs dialogs;
        TRecordingViewFactory views;
        // Declared after both tasks, so it is destroyed before them, along with any tab it still
        // holds.
        QTabWidget pg;
        // Starts hidden, so the first check proves that adding a task tab is what shows the
        // control.
        pg.hide();
        auto* tab1 = new TInstTab(std::make_unique<TInstDocument>(inst1.get()), dialogs, views, &pg);
        QVERIFY(!pg.isHidden());
        auto* tab2 = new TInstTab(std::make_unique<TInstDocument>(inst2.get()), dialogs, views, &pg);
        QCOMPARE(pg.count(), 2);
        QCOMPARE(pg.tabText(0), QStringLiteral("初一分班"));
        QCOMPARE(pg.tabText(1), QStringLiteral("初二分班"));
        QCOMPARE(&tab2->Inst(), inst2.get());
        QCOMPARE(tab2->TheInstForm()->Document(), tab2->Document());
        // Deleting a page takes it out of its tab widget. The second tab is still there, so the
        // control must stay shown.
        delete tab1;
        QVERIFY(!pg.isHidden());
        // The first tab is gone, so index 0 is now tab2. removeTab leaves the page alive, which is
        // why it is deleted separately; the control must end up hidden even though the page was
        // out of it by then.
        pg.removeTab(0); // closed the way a tab's close button does: out of pg, then freed
        delete tab2;
        QVERIFY(pg.isHidden());
    }

    // At 60 classes the whole grade's pages stay first in the bar, and every class is two clicks away:
    // the class selector, then the class in its grid.
    void classSelectorReachesEveryClassInTwoClicks()
    {
        auto inst = MakeSyntheticTask(180, 60, 5);
        TInstDocument doc(inst.get());
        TRecordingDialogs dialogs;
        TRecordingViewFactory views;
        TFormInst form(&doc, dialogs, views);
        form.resize(1366, 700);
        form.show();
        // The checks below ask for real visibility and send clicks, which need the window on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTabWidget* pg = form.pg();
        QCOMPARE(pg->indexOf(form.AspectTabOfStudents()), 0);
        QCOMPARE(pg->indexOf(form.AspectTabOfRet()), 1);
        QCOMPARE(pg->indexOf(form.AspectTabOfChart()), 2);
        TBanSelector* selector = form.BanSelector();
        QVERIFY(selector && selector->isVisible());
        QCOMPARE(pg->cornerWidget(Qt::TopRightCorner), selector);
        QCOMPARE(static_cast<int>(selector->BanButtons().size()), 60);
        for (int i = 0; i < 60; ++i)
            QCOMPARE(selector->BanButtons()[static_cast<std::size_t>(i)]->text(), QString::number(i + 1));
        // The first class, one from the middle and the last. Buttons and classes count from 0, so
        // class 42 is index 41 in both.
        for (int n : {1, 42, 60}) {
            QToolButton* target = selector->BanButtons()[static_cast<std::size_t>(n - 1)];
            bool shownInPopup = false;
            // Queued before the click on the selector, because shownInPopup is checked as soon as
            // that click returns: the lambda has to run while the click is still being handled.
            // Queued afterwards, it would come too late to press the class in the open popup.
            QTimer::singleShot(0, this, [&] {
                shownInPopup = selector->Popup()->isVisible() && target->isVisible();
                QTest::mouseClick(target, Qt::LeftButton);
            });
            QTest::mouseClick(selector, Qt::LeftButton);
            QVERIFY(shownInPopup);
            QTRY_VERIFY(!selector->Popup()->isVisible());
            QCOMPARE(pg->currentWidget(), form.AspectTabsOfBan().value(inst->Bans()[n - 1]));
            QCOMPARE(selector->text(), QStringLiteral("班级：%1").arg(n));
            QVERIFY(target->isChecked());
        }
        // From the keyboard: the grid opens on the class shown; arrows move, Enter opens the class.
        bool keyed = false;
        // The loop above ended on class 60, so the focus should start on button 59. With 10
        // columns, Up goes from 60 to 50 and Left to 49, which is index 48 in the list of classes.
        QTimer::singleShot(0, this, [&] {
            // On a timeout this macro returns from the lambda alone. keyed then stays false, and
            // the wait for it after the click is what fails the test.
            QTRY_VERIFY(selector->BanButtons()[59]->hasFocus());
            // The receiver is looked up anew for each key, since every arrow moves the focus to
            // another button.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);   // 50
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left); // 49
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            keyed = true;
        });
        QTest::mouseClick(selector, Qt::LeftButton);
        QTRY_VERIFY(keyed);
        QCOMPARE(pg->currentWidget(), form.AspectTabsOfBan().value(inst->Bans()[48]));
        // Class 49's tab has scrolled the whole grade's tabs out of the bar: the popup's first row
        // brings them back in two clicks too.
        QCOMPARE(static_cast<int>(selector->GradePageButtons().size()), 3);
        // Pairs each button's position in the popup's first row with the page it must open. The
        // button's caption is compared with that page's own tab text.
        const std::vector<std::pair<int, QWidget*>> gradePages{
            {0, form.AspectTabOfStudents()}, {1, form.AspectTabOfRet()}, {2, form.AspectTabOfChart()}};
        for (const auto& [i, page] : gradePages) {
            QToolButton* target = selector->GradePageButtons()[static_cast<std::size_t>(i)];
            QCOMPARE(target->text(), pg->tabText(pg->indexOf(page)));
            // Copies the pointer into the lambda, so the click does not depend on the loop's local
            // variable.
            QTimer::singleShot(0, this, [&, target = target] { QTest::mouseClick(target, Qt::LeftButton); });
            QTest::mouseClick(selector, Qt::LeftButton);
            QTRY_VERIFY(!selector->Popup()->isVisible());
            QCOMPARE(pg->currentWidget(), page);
            // With a page of the whole grade in front there is no current class, so the selector
            // goes back to its prompt.
            QCOMPARE(selector->text(), QStringLiteral("选择班级"));
        }
        // The grid fits a school screen: 10 columns of 6.
        QCOMPARE(TBanSelector::ColumnsFor(60), 10);
        // 700 is the height given to the form above; the popup, with its row of grade pages and
        // six rows of classes, has to stay below it.
        QVERIFY(selector->Popup()->sizeHint().height() < 700);
    }

    // Ctrl+PgDn and Ctrl+PgUp go to the next and previous page from inside a page, around the ends.
    void ctrlPageKeysMoveBetweenPages()
    {
        TFixture f;
        f.Form.show();
        f.Form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.Form));
        QTabWidget* pg = f.Form.pg();
        pg->setCurrentIndex(0);
        QWidget* inside = pg->currentWidget();
        inside->setFocusPolicy(Qt::StrongFocus);
        inside->setFocus();
        QTest::keyClick(inside, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(pg->currentIndex(), 1);
        // Switching pages can move the focus or leave none, so the key goes to whichever widget
        // has it now, with the tab widget as fallback.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : pg, Qt::Key_PageUp,
                        Qt::ControlModifier);
        QCOMPARE(pg->currentIndex(), 0);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : pg, Qt::Key_PageUp,
                        Qt::ControlModifier);
        // Going back from page 0 wraps to the last one, index 5 of the six pages.
        QCOMPARE(pg->currentIndex(), pg->count() - 1);
    }

    // In the main window the focus is often outside the task's form (a tool bar button, the task tabs
    // after a division or a class picked from the selector): the keys still move the shown task's pages,
    // and only its pages.
    void ctrlPageKeysWorkWithTheFocusOutsideTheForm()
    {
        QWidget window; // outlives the forms, which leave it when they go
        TFixture f;
        TFixture hidden;
        auto* layout = new QVBoxLayout(&window);
        auto* outside = new QLineEdit(&window);
        layout->addWidget(outside);
        // Adding the form to the layout makes it a child of window. The form is a member of a
        // local fixture and not on the heap, so it must be destroyed before its parent would
        // delete it.
        layout->addWidget(&f.Form);
        layout->addWidget(&hidden.Form);
        window.show();
        hidden.Form.hide();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        outside->setFocus();
        QTRY_VERIFY(outside->hasFocus());
        f.Form.pg()->setCurrentIndex(0);
        // Both forms start on page 0, so a key that also reached the hidden task would show as a
        // changed index there.
        hidden.Form.pg()->setCurrentIndex(0);
        QTest::keyClick(outside, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(f.Form.pg()->currentIndex(), 1);
        QCOMPARE(hidden.Form.pg()->currentIndex(), 0);
        QTest::keyClick(outside, Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(f.Form.pg()->currentIndex(), 0);
    }

    // Class pages and the selector follow the natural order of the names, whatever order the classes
    // were given in.
    void classesInNaturalOrder()
    {
        auto inst = std::make_unique<TInst>(TCKBook::Defaults(), TUserPrefs());
        // Given as 10, 2, 1. Plain text order would be 1, 10, 2, so the expected 1, 2, 10 can come
        // neither from keeping the given order nor from an ordinary string sort.
        inst->SetBans(
            {QStringLiteral("高一(10)班"), QStringLiteral("高一(2)班"), QStringLiteral("高一(1)班")});
        inst->MSubjects().NewItem(QStringLiteral("语文"));
        TStudentRows rows;
        for (int i = 0; i < 9; ++i)
            rows.Rows.append(Row(QStringLiteral("学生%1").arg(i + 1), {QString::number(60 + i)}));
        inst->NewStudents(rows);
        TInstDocument doc(inst.get());
        TRecordingDialogs dialogs;
        TRecordingViewFactory views;
        TFormInst form(&doc, dialogs, views);
        const QStringList natural{QStringLiteral("高一(1)班"), QStringLiteral("高一(2)班"),
                                  QStringLiteral("高一(10)班")};
        QStringList tabs;
        // Skips the three pages of the whole grade, which come before the classes.
        for (int i = 3; i < form.pg()->count(); ++i)
            tabs << form.pg()->tabText(i);
        QCOMPARE(tabs, natural);
        QStringList grid;
        for (QToolButton* b : form.BanSelector()->BanButtons())
            grid << b->text();
        QCOMPARE(grid, natural);
    }

    // After a division the line above the views names the result's warnings and the input's; it opens
    // the whole list. Without any it is hidden.
    void warningsLineAfterADivision()
    {
        // 24 of 60 students wish class 1, which holds 20: at least four cannot have it.
        SyntheticGrade grade = MakeSyntheticGrade(60, kClasses, 3, 0.0, 0.0);
        // Changes the rows before the task is built from them. With 20 places in class 1, 24 - 20
        // = 4 wishes are bound to fail however the division turns out.
        for (int i = 0; i < 24; ++i) {
            grade.Rows.Rows[i].BWK = QStringLiteral("优先");
            grade.Rows.Rows[i].WantBan = QStringLiteral("1");
        }
        auto inst = TaskOfGrade(grade, kClasses);
        TInstDocument doc(inst.get());
        TRecordingDialogs dialogs;
        TRecordingViewFactory views;
        TFormInst form(&doc, dialogs, views);
        form.show();
        TResultWarningsBar* bar = form.WarningsBar();
        QVERIFY(bar->isHidden());

        // Fixes the seed of the next division, so the run and its warnings can be repeated.
        doc.SetNextRunSeed(4);
        QVERIFY(doc.Divide(10, nullptr));
        // Collected from the divided task itself, so the bar is compared with the current result
        // and not with texts written out here. The count is at least 4 but may be higher.
        const TResultWarnings expected = CollectResultWarnings(*inst);
        QVERIFY(expected.UnmetWishes >= 4);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->Warnings(), expected.Texts);
        QVERIFY2(bar->LineText().contains(QStringLiteral("%1名优先学生未如愿").arg(expected.UnmetWishes)),
                 qPrintable(bar->LineText()));
        QVERIFY(bar->LineText().contains(expected.Texts.first()));

        bar->findChild<QPushButton*>(QStringLiteral("showWarningsButton"))->click();
        // The dialog is a child of the form and is still visible after click() has returned, so
        // showing the list does not block the caller.
        auto* list = form.findChild<QDialog*>(QStringLiteral("resultWarningsDialog"));
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->windowTitle(), QStringLiteral("分班结果警告"));
        auto* items = list->findChild<QListWidget*>(QStringLiteral("warningsListWidget"));
        QCOMPARE(items->count(), static_cast<int>(expected.Texts.size()));
        list->close();

        // The input's warnings stay; the result's go with the result.
        inst->SetInputWarnings({QStringLiteral("语文分数超出常见范围：学生3 150")});
        doc.ClearResult();
        QCOMPARE(bar->Warnings(), QStringList{QStringLiteral("名单：语文分数超出常见范围：学生3 150")});
        QVERIFY(bar->isVisible());
        inst->SetInputWarnings({});
        // No document operation follows this change, so the bar is asked to read the task again.
        // With neither kind of warning left it hides.
        bar->Refresh();
        QVERIFY(bar->isHidden());
    }
};

// Supplies main with a QApplication and runs the private slots as tests. The moc file is included
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(InstTabTest)
#include "insttab_test.moc"
