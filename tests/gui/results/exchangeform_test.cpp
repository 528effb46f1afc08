// The dialog "调班": its refusals, the ranked partners and what each would change, exchanging by the
// button or a double click, cancelling, and the class views told of the trials' reordering.
#include "gui/results/exchangechangesview.h"
#include "gui/results/exchangeform.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/insttab.h"
#include "gui/shell/messagebox.h"
#include "support/modaldriver.h"
#include "support/nulldialogs.h"
#include "support/taskfactory.h"

#include "core/division/ban.h"
#include "core/division/evbook.h"
#include "core/division/student.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <memory>
#include <set>

using namespace testsupport;

namespace {

// The class of every student, by index.
std::vector<int> Placement(const TInst& inst)
{
    // A student without a class counts as -1. The result follows the order of the task's students
    // and not that of the class lists, so the reordering done by trials does not show up in it.
    std::vector<int> bans;
    for (const TStudent* s : inst.Students())
        bans.push_back(s->SettledBan() ? s->SettledBan()->Index() : -1);
    return bans;
}

std::set<TStudent*> FreeStudentsOf(const TBan* ban)
{
    // A set, because the trials change the order within a class and only membership is to be
    // compared.
    std::set<TStudent*> out;
    for (TStudent* s : ban->Students())
        if (s->BWK() == bwkUnmeaning)
            out.insert(s);
    return out;
}

QStringList ListTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Where a target class is asked for by a test row.
enum class Target { None, Own, Other, OnlyPreset };

// A divided grade of 48 students in 4 classes, with some forced and wished students.
struct TFixture
{
    // Divides with a fixed seed, so each test starts from the same placement. The outcome is kept
    // in Ok, which the tests verify before they go on; Student then is the first student of class
    // 0 without a preset.
    TFixture() : Inst(TaskOfGrade(MakeSyntheticGrade(48, 4, 77, 0.08, 0.1), 4)), Doc(Inst.get())
    {
        Doc.SetNextRunSeed(5);
        Ok = Doc.Divide(10, nullptr);
        // A free student of the first class moves.
        for (TStudent* s : Inst->Bans()[0]->Students())
            if (s->BWK() == bwkUnmeaning && !Student)
                Student = s;
    }
    // Follows the student: after an exchange this is his new class. A test that needs the old one
    // has to store it beforehand.
    TBan* Own() const { return Student->SettledBan(); }
    TBan* Other() const { return Inst->Bans()[2]; }
    // Not a plain lookup: OnlyPreset presets the whole target class as forced, which leaves nobody
    // to exchange with. It therefore has to run before the dialog is opened.
    TBan* BanOf(Target t)
    {
        switch (t) {
        case Target::None:
            return nullptr;
        case Target::Own:
            return Own();
        case Target::Other:
            return Other();
        case Target::OnlyPreset:
            for (TStudent* s : Other()->Students())
                s->SetPreset(bwkForced, Other());
            return Other();
        }
        return nullptr;
    }
    // Leaves only n free students in the other class.
    void KeepFree(int n)
    {
        // The counter goes down only for free students, because the test before it cuts the
        // expression short. With n = 2 the first two see 2 and 1 and stay free; the third sees 0
        // and is forced, as are all later ones.
        for (TStudent* s : Other()->Students())
            if (s->BWK() == bwkUnmeaning && n-- <= 0)
                s->SetPreset(bwkForced, Other());
    }

    std::unique_ptr<TInst> Inst;
    TInstDocument Doc;
    bool Ok = false;
    TStudent* Student = nullptr;
};

struct TOpenDialog
{
    // The constructor shows the dialog without running it modally, so the test keeps control.
    // Waiting for the window to be exposed lets the list be laid out before its item positions are
    // used for clicks.
    TOpenDialog(TInstDocument& doc, TStudent* student, TBan* ban) : Form(doc, student, ban)
    {
        Form.show();
        (void)QTest::qWaitForWindowExposed(&Form);
    }
    QListWidget* List() const { return Form.findChild<QListWidget*>(QStringLiteral("partnerListWidget")); }
    QComboBox* Combo() const { return Form.findChild<QComboBox*>(QStringLiteral("banComboBox")); }
    QLineEdit* Edit(const char* name) const { return Form.findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QPushButton* Button(const char* name) const
    {
        return Form.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    TExchangeChangesView* Changes() const { return Form.findChild<TExchangeChangesView*>(); }
    void Select(int row) const { List()->setCurrentRow(row); }
    // As the user does it: the first click of a double click arrives as a click.
    void DoubleClick(QPoint at) const
    {
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, at);
    }

    TfmSettledExchange Form;
};

// A class view that counts what reached it.
class TCountingView : public TFormInstAspect
{
public:
    using TFormInstAspect::TFormInstAspect;
    void DoOfUnExecuted() override {}
    // The only event that is counted. DoAfterBanOrderChanged is not overridden, so its default
    // behaviour ends up here.
    void DoOfExecuted() override { ++Filled; }
    void DoBeforeMexparasChange(TMSubject*, TMextremeKind) override {}
    void DoAfterMexparasChange(TMSubject*, TMextremeKind) override {}
    void DoAfter已决学生调班(TStudent*, TStudent*) override {}
    int Filled = 0;
};

class TCountingViews : public TAspectViewFactory
{
public:
    // Every page gets the same kind of view, whatever is asked for; the cast to TCountingView
    // further down depends on that.
    TFormInstAspect* CreateView(TInstAspectTabKind, TInstDocument* doc, TBan*, QWidget* parent) override
    {
        return new TCountingView(doc, parent);
    }
};

} // namespace

// Lets the enum travel in a test data column. The macro has to stand at global scope, which is why
// it comes after the unnamed namespace.
Q_DECLARE_METATYPE(Target)

class TExchangeFormTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TMessageBox::ClearShown();
        TMessageBox::SetNextAnswer(QMessageBox::NoButton);
    }

    void opensWithTheStudentAndEveryClass()
    {
        TFixture f;
        QVERIFY(f.Ok);
        // Without a target class the combo box has no current entry and there are no partners to
        // list.
        TOpenDialog d(f.Doc, f.Student, nullptr);
        QCOMPARE(d.Form.windowTitle(), QStringLiteral("调班"));
        QCOMPARE(d.Edit("studentLineEdit")->text(), f.Student->Xingming());
        QCOMPARE(d.Edit("currentBanLineEdit")->text(), f.Own()->Name());
        QCOMPARE(d.Combo()->count(), f.Inst->Bans().Count());
        for (int i = 0; i < d.Combo()->count(); ++i)
            QCOMPARE(d.Combo()->itemText(i), f.Inst->Bans()[i]->Name());
        QCOMPARE(d.Combo()->currentIndex(), -1);
        QCOMPARE(d.List()->count(), 0);
        QVERIFY(d.Button("executeButton")->isDefault());
        QCOMPARE(d.Button("executeButton")->text(), QStringLiteral("执行"));
        QCOMPARE(d.Button("cancelButton")->text(), QStringLiteral("取消"));
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("withStudent");
        QTest::addColumn<Target>("target");
        QTest::addColumn<QString>("message");
        const QString noStudent = QStringLiteral("请确定需要调班的学生!");
        const QString noBan = QStringLiteral("请确定目标班级!");
        const QString same = QStringLiteral("目标班级不能与当前班级相同!");
        const QString noPartner = QStringLiteral("请正确选择需要对调的学生!");
        // Two things are missing here but only the student is reported, which fixes the order of
        // the checks: student first, then class.
        QTest::newRow("no student, no class") << false << Target::None << noStudent;
        QTest::newRow("no student") << false << Target::Other << noStudent;
        QTest::newRow("no class") << true << Target::None << noBan;
        QTest::newRow("his own class") << true << Target::Own << same;
        // The target has free students and they are listed; what is missing is a selection.
        QTest::newRow("no partner selected") << true << Target::Other << noPartner;
        QTest::newRow("only preset students in the target") << true << Target::OnlyPreset << noPartner;
    }

    // Each refusal shows its message ("提示", information) and leaves the dialog open, the task as it was.
    void refusals()
    {
        QFETCH(bool, withStudent);
        QFETCH(Target, target);
        QFETCH(QString, message);
        TFixture f;
        QVERIFY(f.Ok);
        // Comes before the placement is recorded and the dialog is built, since it may preset
        // students.
        TBan* ban = f.BanOf(target);
        const std::vector<int> before = Placement(*f.Inst);
        TOpenDialog d(f.Doc, withStudent ? f.Student : nullptr, ban);
        // In these two cases there is nobody to offer, so the list is empty from the start.
        if (target == Target::Own || target == Target::OnlyPreset)
            QCOMPARE(d.List()->count(), 0);

        TMessageBox::SetNextAnswer(QMessageBox::Ok);
        QTest::mouseClick(d.Button("executeButton"), Qt::LeftButton);
        QCOMPARE(TMessageBox::Shown().size(), 1);
        QCOMPARE(TMessageBox::Shown().first().Text, message);
        QCOMPARE(TMessageBox::Shown().first().Title, QStringLiteral("提示"));
        QCOMPARE(TMessageBox::Shown().first().Icon, QMessageBox::Information);
        QVERIFY(d.Form.isVisible());
        // 0 is also the value of QDialog::Rejected, so the result alone would not tell an open
        // dialog from a cancelled one; the visibility above does.
        QCOMPARE(d.Form.result(), 0);
        QCOMPARE(Placement(*f.Inst), before);
        QCOMPARE(f.Doc.UndoStack()->count(), 0);
    }

    // The free students of the chosen class, best first; another class replaces them; his own empties.
    void partnersFollowTheTargetBestFirst()
    {
        TFixture f;
        QVERIFY(f.Ok);
        TOpenDialog d(f.Doc, f.Student, nullptr);
        std::set<TStudent*> previous;
        // Class 2 comes first and then class 1, so the second round can show that nothing of the
        // first list is left.
        for (int b : {2, 1}) {
            TBan* ban = f.Inst->Bans()[b];
            d.Combo()->setCurrentIndex(b);
            QCOMPARE(d.Form.Ban2(), ban);
            const std::vector<T调班试算>& trials = d.Form.Trials();
            std::set<TStudent*> partners;
            QStringList names;
            for (std::size_t i = 0; i < trials.size(); ++i) {
                partners.insert(trials[i].Partner);
                names << trials[i].Partner->Xingming();
                QVERIFY(previous.count(trials[i].Partner) == 0);
                // A higher evaluation is better; equal neighbours are allowed.
                if (i > 0)
                    QVERIFY(trials[i - 1].Evaluation >= trials[i].Evaluation);
            }
            QVERIFY(!partners.empty());
            // Neither a preset student may be offered nor a free one left out.
            QVERIFY(partners == FreeStudentsOf(ban));
            QCOMPARE(ListTexts(d.List()), names);
            // The ranking is the core's suggestion list.
            const std::vector<TStudent*> suggested = f.Inst->Get已决学生调班回调建议名单(f.Student, ban);
            QCOMPARE(suggested.size(), trials.size());
            for (std::size_t i = 0; i < trials.size(); ++i)
                QCOMPARE(suggested[i]->Xingming(), names[static_cast<int>(i)]);
            QVERIFY(!d.Form.Student2());
            previous = partners;
        }
        // A double click on the student field makes the suggestions anew: same partners, none selected.
        // (Among equal evaluations the order may differ, since the trials reordered the class.)
        QStringList names = ListTexts(d.List());
        // A selection is made first, so that the check after the double click can see it
        // disappear.
        d.Select(0);
        QVERIFY(d.Form.Student2());
        QTest::mouseDClick(d.Edit("studentLineEdit"), Qt::LeftButton);
        QStringList again = ListTexts(d.List());
        names.sort();
        again.sort();
        QCOMPARE(again, names);
        QVERIFY(!d.Form.Student2());

        d.Combo()->setCurrentIndex(f.Own()->Index());
        QCOMPARE(d.List()->count(), 0);
        QVERIFY(d.Form.Trials().empty());
    }

    // The selected partner's evaluation and the items that move, as its trial says.
    void changesOfTheSelectedPartner()
    {
        TFixture f;
        QVERIFY(f.Ok);
        TOpenDialog d(f.Doc, f.Student, f.Other());
        QVERIFY(d.List()->count() >= 2);
        // The text shown while nobody is selected. It is compared again at the end, when the
        // selection is taken away.
        const QString hint = d.Changes()->EvaluationText();
        QVERIFY(d.Changes()->RowTexts().isEmpty());
        // Row 1 and then row 0: the second choice has to replace the rows of the first and not add
        // to them.
        for (int row : {1, 0}) {
            d.Select(row);
            const T调班试算& t = d.Form.Trials()[static_cast<std::size_t>(row)];
            QCOMPARE(d.Form.Student2(), t.Partner);
            const QString evaluation = d.Changes()->EvaluationText();
            QVERIFY2(
                evaluation.contains(TExchangeChangesView::FormatScorePair(t.EvaluationBefore, t.Evaluation)),
                qPrintable(evaluation));
            QVERIFY2(
                evaluation.contains(TExchangeChangesView::FormatChange(t.Evaluation - t.EvaluationBefore)),
                qPrintable(evaluation));
            const QList<QStringList> rows = d.Changes()->RowTexts();
            QCOMPARE(rows.size(), static_cast<int>(t.Changes.size()));
            QVERIFY(!rows.isEmpty());
            for (int r = 0; r < rows.size(); ++r) {
                const T调班试算变化& c = t.Changes[static_cast<std::size_t>(r)];
                QCOMPARE(rows[r][0], TExchangeChangesView::ItemCaption(*c.Item));
                QCOMPARE(rows[r][1], TExchangeChangesView::FormatFigurePair(c.Before[0], c.After[0], c.Unit));
                QCOMPARE(rows[r][2], TExchangeChangesView::FormatFigurePair(c.Before[1], c.After[1], c.Unit));
                QCOMPARE(rows[r][3],
                         TExchangeChangesView::FormatScorePair(c.EvaluationBefore, c.EvaluationAfter));
                // Every row is there because something moved: its texts show it.
                const QStringList sides = rows[r][1].split(QStringLiteral(" → ")) +
                                          rows[r][2].split(QStringLiteral(" → ")) +
                                          rows[r][3].split(QStringLiteral(" → "));
                // Each of the three texts splits at the arrow into before and after, so sides
                // holds six strings, and the pairs are 0 and 1, 2 and 3, 4 and 5. One differing
                // pair is enough.
                QVERIFY2(sides[0] != sides[1] || sides[2] != sides[3] || sides[4] != sides[5],
                         qPrintable(rows[r].join(QLatin1Char('|'))));
            }
        }
        d.List()->clearSelection();
        QVERIFY(!d.Form.Student2());
        QCOMPARE(d.Changes()->EvaluationText(), hint);
        QVERIFY(d.Changes()->RowTexts().isEmpty());
    }

    void figureFormats_data()
    {
        QTest::addColumn<double>("value");
        // The unit travels as a number and is cast back to the enum in the test.
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("text");
        // Rounding half up would give 85.113 instead.
        QTest::newRow("class mean, three decimals, half to even")
            << 85.1125 << int(T调班试算单位::Average) << QStringLiteral("85.112");
        QTest::newRow("class mean of an empty class")
            << 0.0 << int(T调班试算单位::Average) << QStringLiteral("0.000");
        QTest::newRow("head count") << 7.0 << int(T调班试算单位::Count) << QStringLiteral("7");
        QTest::newRow("拟值 amount, four decimals")
            << 3.14159 << int(T调班试算单位::Amount) << QStringLiteral("3.1416");
    }

    void figureFormats()
    {
        QFETCH(double, value);
        QFETCH(int, unit);
        QFETCH(QString, text);
        // Formats a single figure; the decimals depend on the unit alone here, while the pairs
        // tested below may need more.
        QCOMPARE(TExchangeChangesView::FormatFigure(value, static_cast<T调班试算单位>(unit)), text);
    }

    // A change is never hidden by rounding: as many decimals as it takes, the plain ones where they
    // suffice, and the change with its sign.
    void changesAreVisible_data()
    {
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("after");
        QTest::addColumn<int>("unit"); // -1: a score
        QTest::addColumn<QString>("pair");
        QTest::addColumn<QString>("change");
        // The change is -13247.21 + 13247.198 = -0.012, which three decimals show in full.
        QTest::newRow("score, three decimals suffice")
            << -13247.198 << -13247.21 << -1 << QStringLiteral("-13247.198 → -13247.210")
            << QStringLiteral("-0.012");
        // Three decimals tell the two apart, but the change needs the fourth.
        QTest::newRow("score, a change in the fourth decimal")
            << -13247.1984 << -13247.1986 << -1 << QStringLiteral("-13247.1984 → -13247.1986")
            << QStringLiteral("-0.0002");
        // With three or four decimals both sides would read as 1. The fifth separates them, and
        // the change of -0.000007 rounds to -0.00001 there.
        QTest::newRow("item score just below 1")
            << 1.0 << 0.999993 << -1 << QStringLiteral("1.00000 → 0.99999") << QStringLiteral("-0.00001");
        QTest::newRow("a rise keeps its plus")
            << 2.0 << 2.004 << -1 << QStringLiteral("2.000 → 2.004") << QStringLiteral("+0.004");
        // Equal values must not make the search for decimals go on: the pair stays at three, and a
        // change of zero has no sign.
        QTest::newRow("no change") << 0.5 << 0.5 << -1 << QStringLiteral("0.500 → 0.500")
                                   << QStringLiteral("0.000");
        // Three decimals would already differ, 80.123 and 80.124, but they suggest a change of
        // 0.001. The real one is 0.00021, which first shows in the fourth decimal.
        QTest::newRow("class mean") << 80.12341 << 80.12362 << int(T调班试算单位::Average)
                                    << QStringLiteral("80.1234 → 80.1236") << QString();
        // Head counts stay whole numbers. The change column is left empty for figures, because
        // only scores are checked for it.
        QTest::newRow("head count") << 3.0 << 4.0 << int(T调班试算单位::Count) << QStringLiteral("3 → 4")
                                    << QString();
    }

    void changesAreVisible()
    {
        QFETCH(double, before);
        QFETCH(double, after);
        QFETCH(int, unit);
        QFETCH(QString, pair);
        QFETCH(QString, change);
        if (unit < 0) {
            QCOMPARE(TExchangeChangesView::FormatScorePair(before, after), pair);
            QCOMPARE(TExchangeChangesView::FormatChange(after - before), change);
        } else {
            QCOMPARE(TExchangeChangesView::FormatFigurePair(before, after, static_cast<T调班试算单位>(unit)),
                     pair);
        }
    }

    void execute_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<bool>("forced");
        QTest::newRow("执行") << false << false;
        QTest::newRow("double click on the partner") << true << false;
        // Only the partner must be free: a forced student may be moved by hand.
        QTest::newRow("执行 for a forced student") << false << true;
    }

    // The chosen partner (not the first) is exchanged through the document, undoably, and the dialog
    // closes with OK; the evaluation is what the trial foretold.
    void execute()
    {
        QFETCH(bool, doubleClick);
        QFETCH(bool, forced);
        TFixture f;
        QVERIFY(f.Ok);
        // Stored now, since f.Own() gives the new class once the exchange is done.
        TBan* own = f.Own();
        if (forced)
            f.Student->SetPreset(bwkForced, own);
        TOpenDialog d(f.Doc, f.Student, f.Other());
        QVERIFY(d.List()->count() >= 2);
        // A copy and not a reference, so the checks after the dialog has closed do not depend on
        // its list. Row 1 is used because a dialog that ignored the selection and took the best
        // partner would pass with row 0.
        const T调班试算 chosen = d.Form.Trials()[1];
        QSignalSpy exchanged(&f.Doc, &TInstDocument::Exchanged);
        if (doubleClick) {
            QListWidgetItem* item = d.List()->item(1);
            d.DoubleClick(d.List()->visualItemRect(item).center());
        } else {
            d.Select(1);
            QTest::mouseClick(d.Button("executeButton"), Qt::LeftButton);
        }
        QCOMPARE(d.Form.result(), int(QDialog::Accepted));
        QVERIFY(!d.Form.isVisible());
        QVERIFY(TMessageBox::Shown().isEmpty());
        QCOMPARE(f.Student->SettledBan(), f.Other());
        QCOMPARE(chosen.Partner->SettledBan(), own);
        // One signal for the whole exchange, carrying the moved student first and the partner
        // second.
        QCOMPARE(exchanged.count(), 1);
        QCOMPARE(exchanged.first().at(0).value<TStudent*>(), f.Student);
        QCOMPARE(exchanged.first().at(1).value<TStudent*>(), chosen.Partner);
        QCOMPARE(f.Doc.UndoStack()->count(), 1);
        // A relative tolerance, since floating-point results reached by different steps may differ
        // in their last digits. An evaluation of -13247 allows a difference of about 0.000013.
        QVERIFY(std::abs(f.Inst->EVBook().Evaluation() - chosen.Evaluation) <=
                1e-9 * std::abs(chosen.Evaluation));
    }

    // A double click below the last partner selects nobody and exchanges with nobody.
    void doubleClickOnEmptySpaceDoesNothing()
    {
        TFixture f;
        QVERIFY(f.Ok);
        // Two partners leave free space under the last row; a full list would have no empty spot
        // to click.
        f.KeepFree(2);
        const std::vector<int> before = Placement(*f.Inst);
        TOpenDialog d(f.Doc, f.Student, f.Other());
        QCOMPARE(d.List()->count(), 2);
        // With a partner selected, as the double click's first click might leave one.
        d.Select(0);
        // Watches for modal windows while the clicks are sent; its list of unexpected ones must
        // stay empty.
        TModalDriver driver;
        const QPoint empty(10, d.List()->viewport()->height() - 5);
        // Makes sure that the point, 5 pixels above the lower edge, really lies on no item.
        QVERIFY(!d.List()->itemAt(empty));
        d.DoubleClick(empty);
        QVERIFY(d.Form.isVisible());
        QCOMPARE(d.Form.result(), 0);
        QCOMPARE(Placement(*f.Inst), before);
        QCOMPARE(f.Doc.UndoStack()->count(), 0);
        QVERIFY(TMessageBox::Shown().isEmpty());
        QVERIFY(driver.Unexpected.isEmpty());
    }

    // "取消" after choosing a partner: no exchange; the classes hold the same students, the evaluation is
    // the same.
    void cancelChangesNothing()
    {
        TFixture f;
        QVERIFY(f.Ok);
        const std::vector<int> before = Placement(*f.Inst);
        // Recorded before the dialog is opened, because its trials already work on the task when
        // it is built with a target class.
        const double evaluation = f.Inst->EVBook().Evaluation();
        QSignalSpy exchanged(&f.Doc, &TInstDocument::Exchanged);
        TOpenDialog d(f.Doc, f.Student, f.Other());
        d.Select(0);
        QTest::mouseClick(d.Button("cancelButton"), Qt::LeftButton);
        QCOMPARE(d.Form.result(), int(QDialog::Rejected));
        QCOMPARE(Placement(*f.Inst), before);
        // The trials have been made and taken back by now, so the comparison allows for rounding
        // instead of asking for equality.
        QVERIFY(std::abs(f.Inst->EVBook().Evaluation() - evaluation) <= 1e-9 * std::abs(evaluation));
        QCOMPARE(exchanged.count(), 0);
        QCOMPARE(f.Doc.UndoStack()->count(), 0);
    }

    // The trials move the tried students to the end of their class lists: the views of those two classes
    // are filled again (the default of DoAfterBanOrderChanged), no other class view.
    void trialsRefreshTheClassViewsConcerned()
    {
        TFixture f;
        QVERIFY(f.Ok);
        QTabWidget pg;
        TNullDialogFactory dialogs;
        TCountingViews views;
        // The tab gets a second document over the same task and owns it. The dialog below has to
        // use this one, because the class views listen to it and not to f.Doc.
        auto* tab = new TInstTab(std::make_unique<TInstDocument>(f.Inst.get()), dialogs, views, &pg);
        TInstDocument& doc = *tab->Document();
        std::vector<TCountingView*> classViews;
        for (int b = 0; b < f.Inst->Bans().Count(); ++b) {
            TInstAspectTab* aspect = tab->TheInstForm()->AspectTabsOfBan().value(f.Inst->Bans()[b]);
            // The views are made on demand; without this call the page would have none to count
            // with.
            aspect->CreateTheAspectForm();
            classViews.push_back(static_cast<TCountingView*>(aspect->TheAspectForm()));
        }
        // Creating a view may already have filled it, so the counts are compared with this
        // starting point and not with zero.
        std::vector<int> filled;
        for (TCountingView* v : classViews)
            filled.push_back(v->Filled);
        QSignalSpy reordered(&doc, &TInstDocument::BanOrderChanged);
        {
            // Opening the dialog with a target class is enough to run the trials; no partner is
            // chosen and nothing is exchanged.
            TOpenDialog d(doc, f.Student, f.Other());
            QVERIFY(d.List()->count() > 0);
        }
        // One signal covers both classes, so each of their views is filled once and not twice.
        QCOMPARE(reordered.count(), 1);
        for (std::size_t b = 0; b < classViews.size(); ++b) {
            const bool concerned =
                static_cast<int>(b) == f.Own()->Index() || static_cast<int>(b) == f.Other()->Index();
            QCOMPARE(classViews[b]->Filled - filled[b], concerned ? 1 : 0);
        }
        // Deleted while the dialog factory, the view factory and the task still exist. The tab
        // widget is declared before the two factories and would outlive them.
        delete tab;
    }

    // The entry point runs the dialog modally and reports whether an exchange was made.
    void runExchangeDialog_data()
    {
        QTest::addColumn<bool>("execute");
        QTest::newRow("执行") << true;
        QTest::newRow("取消") << false;
    }

    void runExchangeDialog()
    {
        QFETCH(bool, execute);
        TFixture f;
        QVERIFY(f.Ok);
        TModalDriver driver;
        // The step is queued before the call, because RunExchangeDialog returns only after the
        // dialog has closed. A failed check inside leaves the step alone and not the test.
        driver.Steps << [execute](QWidget* w) {
            auto* form = qobject_cast<TfmSettledExchange*>(w);
            QVERIFY(form);
            auto* list = form->findChild<QListWidget*>(QStringLiteral("partnerListWidget"));
            list->setCurrentRow(0);
            form->findChild<QPushButton*>(execute ? QStringLiteral("executeButton")
                                                  : QStringLiteral("cancelButton"))
                ->click();
        };
        TBan* target = f.Other();
        QCOMPARE(RunExchangeDialog(nullptr, f.Doc, f.Student, target), execute);
        QVERIFY2(driver.Unexpected.isEmpty(), qPrintable(driver.Unexpected.join(QLatin1Char('|'))));
        // After cancelling the student must not be in the target class, so one comparison serves
        // both rows.
        QCOMPARE(f.Student->SettledBan() == target, execute);
        QCOMPARE(f.Doc.UndoStack()->count(), execute ? 1 : 0);
    }
};

QTEST_MAIN(TExchangeFormTest)
#include "exchangeform_test.moc"
