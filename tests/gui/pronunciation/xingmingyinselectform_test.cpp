/*
 * Exercises the popup in which the user picks one reading of a name from a list of candidates. The
 * placement rule is called directly with plain rectangles, while the other tests build a real
 * form, find its widgets by object name and send it mouse events. What counts afterwards is the
 * dialog's result() together with GetSelectedYin(). Message boxes go through static state in
 * TMessageBox, so init() clears it, and a test that expects a box sets the answer before it
 * clicks.
 */
#include "gui/pronunciation/xingmingyinselectform.h"

#include "gui/shell/messagebox.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

class TXingmingYinSelectFormTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void placement_data();
    void placement();
    void listsTheCandidatesWithTheDefaultSelected();
    void okAcceptsTheSelectedReading();
    void okWithNothingSelectedStaysOpen();
    void doubleClickAccepts();
    void cancelGivesNoReading();
    void onlyCandidatesCanBeSelected();
    void showsBelowTheHostCell();

private:
    static QListWidget* List(const TCuFormXingmingYinSelect& form)
    {
        return form.findChild<QListWidget*>(QStringLiteral("yinList"));
    }
    static QPushButton* Button(const TCuFormXingmingYinSelect& form, const QString& name)
    {
        return form.findChild<QPushButton*>(name);
    }
    const QStringList FYins{QStringLiteral("Zeng Lin"), QStringLiteral("Ceng Lin"),
                            QStringLiteral("Zeng Ling")};
};

// QTest calls this before each test and each data row, so neither a recorded box nor a prepared
// answer leaks into the next one.
void TXingmingYinSelectFormTest::init()
{
    TMessageBox::ClearShown();
    TMessageBox::SetNextAnswer(QMessageBox::NoButton);
}

void TXingmingYinSelectFormTest::placement_data()
{
    QTest::addColumn<QRect>("host");
    QTest::addColumn<QSize>("popup");
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QRect>("expected");
    const QRect screen(0, 0, 1000, 800);
    // The top is 100 + 20 + 1 = 121: row 120 stays free between the cell and the popup.
    QTest::newRow("below the cell") << QRect(100, 100, 80, 20) << QSize(200, 150) << screen
                                    << QRect(100, 121, 200, 150);
    // Starting at 900 the popup would end at 1100, so its left edge moves to 1000 - 200 = 800.
    QTest::newRow("pushed left at the right edge")
        << QRect(900, 100, 80, 20) << QSize(200, 150) << screen << QRect(800, 121, 200, 150);
    QTest::newRow("narrowed to the screen")
        << QRect(300, 100, 80, 20) << QSize(1200, 150) << screen << QRect(0, 121, 1000, 150);
    QTest::newRow("kept inside a work area that starts right")
        << QRect(20, 100, 80, 20) << QSize(200, 150) << QRect(50, 0, 950, 800) << QRect(50, 121, 200, 150);
    // Below remain 800 - 721 = 79 rows, too few for 150, and above there are 700. The popup then
    // ends right at the cell's top, 700 - 150 = 550, without the free row used below.
    QTest::newRow("above when more room above")
        << QRect(100, 700, 80, 20) << QSize(200, 150) << screen << QRect(100, 550, 200, 150);
    // 600 fits on neither side; below offers 800 - 321 = 479 and above only 300, so the larger
    // side wins and sets the height.
    QTest::newRow("stays below and is shortened when more room below")
        << QRect(100, 300, 80, 20) << QSize(200, 600) << screen << QRect(100, 321, 200, 479);
    QTest::newRow("above and shortened at the top")
        << QRect(100, 500, 80, 20) << QSize(200, 700) << screen << QRect(100, 0, 200, 500);
    // The room above counts from the work area's top, not from zero: 700 - 40 = 660.
    QTest::newRow("above under a top panel")
        << QRect(100, 700, 80, 20) << QSize(200, 700) << QRect(0, 40, 1000, 760) << QRect(100, 40, 200, 660);
    // 629 + 20 + 1 + 150 = 800, the very edge of the screen, so the test for fitting must include
    // equality.
    QTest::newRow("exactly fits below")
        << QRect(100, 629, 80, 20) << QSize(200, 150) << screen << QRect(100, 650, 200, 150);
}

void TXingmingYinSelectFormTest::placement()
{
    QFETCH(QRect, host);
    QFETCH(QSize, popup);
    QFETCH(QRect, workArea);
    QFETCH(QRect, expected);
    QCOMPARE(PlaceXingmingYinPopup(host, popup, workArea), expected);
}

void TXingmingYinSelectFormTest::listsTheCandidatesWithTheDefaultSelected()
{
    TCuFormXingmingYinSelect form(nullptr, QStringLiteral("Ceng Lin"), FYins);
    QVERIFY(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(form.isModal());
    QListWidget* list = List(form);
    QCOMPARE(list->count(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(list->item(i)->text(), FYins[i]);
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(Button(form, QStringLiteral("okButton"))->text(), QStringLiteral("确定"));
    QCOMPARE(Button(form, QStringLiteral("cancelButton"))->text(), QStringLiteral("取消"));
    // The preselected row is only a proposal; until the dialog is accepted there is no reading to
    // report.
    QCOMPARE(form.GetSelectedYin(), QString());
}

void TXingmingYinSelectFormTest::okAcceptsTheSelectedReading()
{
    TCuFormXingmingYinSelect form(nullptr, QStringLiteral("Ceng Lin"), FYins);
    form.show();
    List(form)->setCurrentRow(2);
    QTest::mouseClick(Button(form, QStringLiteral("okButton")), Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.GetSelectedYin(), QStringLiteral("Zeng Ling"));
    QVERIFY(TMessageBox::Shown().isEmpty());
}

void TXingmingYinSelectFormTest::okWithNothingSelectedStaysOpen()
{
    // The default is not among the candidates: nothing is selected.
    TCuFormXingmingYinSelect form(nullptr, QStringLiteral("Zhang San"), FYins);
    form.show();
    QCOMPARE(List(form)->currentRow(), -1);
    // Answers the box that the click is about to raise; it has to be set before the click.
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(Button(form, QStringLiteral("okButton")), Qt::LeftButton);
    QVERIFY(form.isVisible());
    QCOMPARE(TMessageBox::Shown().size(), 1);
    QCOMPARE(TMessageBox::Shown().first().Text, QStringLiteral("请正确选择!"));
    QCOMPARE(form.GetSelectedYin(), QString());
}

void TXingmingYinSelectFormTest::doubleClickAccepts()
{
    TCuFormXingmingYinSelect form(nullptr, QString(), FYins);
    form.show();
    QListWidget* list = List(form);
    // visualItemRect() gives viewport coordinates, so the events below go to the viewport and not
    // to the list itself.
    const QRect cell = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.GetSelectedYin(), QStringLiteral("Zeng Lin"));
}

void TXingmingYinSelectFormTest::cancelGivesNoReading()
{
    TCuFormXingmingYinSelect form(nullptr, QStringLiteral("Ceng Lin"), FYins);
    form.show();
    QTest::mouseClick(Button(form, QStringLiteral("cancelButton")), Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(form.GetSelectedYin(), QString());
}

void TXingmingYinSelectFormTest::onlyCandidatesCanBeSelected()
{
    TCuFormXingmingYinSelect form(nullptr, QStringLiteral("Ceng Lin"), FYins);
    QVERIFY(!form.SelectYin(QStringLiteral("Zhang San")));
    // A refused name must leave the earlier selection, row 1, as it was.
    QCOMPARE(List(form)->currentRow(), 1);
    QVERIFY(form.SelectYin(QStringLiteral("Zeng Ling")));
    form.accept();
    QCOMPARE(form.GetSelectedYin(), QStringLiteral("Zeng Ling"));
}

void TXingmingYinSelectFormTest::showsBelowTheHostCell()
{
    QWidget host;
    host.setGeometry(100, 100, 400, 300);
    host.show();
    const QRect cell(20, 40, 80, 22);
    TCuFormXingmingYinSelect form(&host, QString(), FYins, &host, cell);
    form.show();
    // The cell is given in the host's coordinates, but the popup is a window of its own and is
    // placed on the screen.
    const QPoint cellOnScreen = host.mapToGlobal(cell.topLeft());
    QCOMPARE(form.geometry(), PlaceXingmingYinPopup(QRect(cellOnScreen, cell.size()), form.size(),
                                                    host.screen()->availableGeometry()));
    // Checks the distance without the placement function, which the comparison above relies on
    // itself.
    QCOMPARE(form.geometry().top(), cellOnScreen.y() + cell.height() + 1);
}

QTEST_MAIN(TXingmingYinSelectFormTest)
#include "xingmingyinselectform_test.moc"
