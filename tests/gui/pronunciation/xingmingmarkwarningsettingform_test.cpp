/*
 * Drives the dialog for name and mark warnings over an embedded database with one user, both made
 * anew for each test. Closing the dialog checks the two ratios, puts changed values into the user
 * object and then stores them in the user's row. The tests compare the user object with the stored
 * row and count the applied and saved signals to tell the two steps apart. Failed stores are
 * produced by renaming the table through a second connection. Answers to message boxes are set
 * before the action that raises them.
 */
#include "gui/pronunciation/xingmingmarkwarningsettingform.h"

#include "core/common/messagesink.h"
#include "gui/shell/messagebox.h"
#include "core/storage/dbconnection.h"
#include "core/storage/storagecontext.h"
#include "core/storage/useradmin.h"
#include "core/storage/userinfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kUser = QStringLiteral("教务处");

// Puts a whole record into one expression, so a test can compare all five values at once. The
// order is the name switch, then switch and ratio for high marks, then the same for low marks.
TWarningColumns Columns(bool xm, bool high, double highCordon, bool low, double lowCordon)
{
    TWarningColumns v;
    v.XingmingWarning = xm;
    v.HighMarkWarning = high;
    v.HighMarkCordon = highCordon;
    v.LowMarkWarning = low;
    v.LowMarkCordon = lowCordon;
    return v;
}

} // namespace

class TXingmingMarkWarningSettingFormTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsTheRecordsValues();
    void openingAndClosingKeepsUnroundedRatios();
    void refusesBadRatios_data();
    void refusesBadRatios();
    void storesChangedValues();
    void closingAgainAfterAFailedStoreRetries();
    void leavingAfterAFailedStoreKeepsTheValuesForThisRun();

private:
    TfmXingmingMarkWarningSetting* Open();
    // Builds the object name from the key: highMark gives highMarkCordonEdit. The labels are found
    // by the same scheme.
    TRatioEdit* Edit(const QString& key) const
    {
        return FForm->findChild<TRatioEdit*>(key + QStringLiteral("CordonEdit"));
    }
    QCheckBox* Check(const QString& name) const { return FForm->findChild<QCheckBox*>(name); }
    // Selects, deletes and types with key events, as a user would, instead of setting the text. An
    // empty text leaves the box blank, which the empty-ratio case relies on.
    void TypeRatio(const QString& key, const QString& text)
    {
        TRatioEdit* edit = Edit(key);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // Only clicks the button. The dialog may refuse to close, so the tests check its visibility
    // afterwards.
    void Close()
    {
        QTest::mouseClick(FForm->findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
    }
    TWarningColumns Stored() const
    {
        // Starts from ratios of -1, which no test expects, so a failed load cannot pass for a
        // correct result.
        TWarningColumns v = Columns(false, false, -1, false, -1);
        QString error;
        if (!TryLoadWarningColumns(kUser, v, &error))
            qWarning("%s", qPrintable(error));
        return v;
    }
    // Makes every store of the user's row fail until MendUsers().
    void BreakUsers() { Exec(QStringLiteral("ALTER TABLE \"Users\" RENAME TO \"UsersAway\"")); }
    // Gives the table its name back. The tests do this before they read the row again with
    // Stored().
    void MendUsers() { Exec(QStringLiteral("ALTER TABLE \"UsersAway\" RENAME TO \"Users\"")); }
    void Exec(const QString& sql)
    {
        {
            // The inner block ends the lives of the connection handle and the query before
            // removeDatabase is called. Qt warns that the connection is still in use when either
            // of them is alive at that point. A connection name of its own keeps this access apart
            // from the program's connections.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("testside"));
            db.setDatabaseName(FFile);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(sql));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("testside"));
    }

    std::unique_ptr<QTemporaryDir> FDir;
    QString FFile;
    // The form is built on a reference to this object, so cleanup() resets the form first.
    std::unique_ptr<TUserInfo> FUser;
    std::unique_ptr<TfmXingmingMarkWarningSetting> FForm;
    // A plain member that lasts through all tests, which is why init() empties its entries.
    TRecordingMessageSink FSink;
    std::unique_ptr<TScopedMessageSink> FScopedSink;
    // Counts the signal sent when changed values take effect in the user object, whether or not
    // they could be stored.
    int FApplied = 0;
    // Counts successful stores only: after a failed one FApplied is 1 while this is still 0.
    int FSaved = 0;
};

// An environment variable holds for the whole process, so setting it once, before init() creates
// the first user, covers every test.
void TXingmingMarkWarningSettingFormTest::initTestCase()
{
    qputenv("ZEB_PWHASH_FAST", "1");
}

// Creates the database, then the user's row, then points the storage context at it, because
// storing and loading the warning settings work on that row.
void TXingmingMarkWarningSettingFormTest::init()
{
    TMessageBox::ClearShown();
    TMessageBox::SetNextAnswer(QMessageBox::NoButton);
    FSink.Entries.clear();
    FScopedSink = std::make_unique<TScopedMessageSink>(&FSink);
    FDir = std::make_unique<QTemporaryDir>();
    FFile = FDir->filePath(QStringLiteral("zeb.sqlite"));
    const TDBSettings db = TDBSettings::Embedded(FFile);
    QString error;
    QVERIFY2(TryCreateDatabase(db, &error), qPrintable(error));
    QVERIFY2(TryAddUser(db, kUser, QStringLiteral("pw"), &error), qPrintable(error));
    StorageContext().SetDBSettings(db);
    FUser = std::make_unique<TUserInfo>(kUser, TUserPrefs());
    // Both ratios have two decimals while the boxes show one, so a value that was rounded on its
    // way through the dialog can be told from the original.
    const TWarningColumns start = Columns(true, true, 1.25, false, 0.55);
    QVERIFY(FUser->TryStoreWarningSettings(start, false));
    // Makes sure the row and the user object start out equal; later checks compare each with
    // values derived from these.
    QVERIFY(Stored() == start);
    // Qt Test runs all test functions on one object, so the counters would otherwise carry over.
    FApplied = 0;
    FSaved = 0;
}

// The form goes before the user object it was built on, and the folder with the database goes
// last.
void TXingmingMarkWarningSettingFormTest::cleanup()
{
    FForm.reset();
    FUser.reset();
    FScopedSink.reset();
    FDir.reset();
}

// Can be called again within a test: the new form then replaces the one before it. The counters go
// on counting across forms.
TfmXingmingMarkWarningSetting* TXingmingMarkWarningSettingFormTest::Open()
{
    FForm = std::make_unique<TfmXingmingMarkWarningSetting>(*FUser);
    // The form is also the context object, so the connection ends with the form.
    QObject::connect(FForm.get(), &TfmXingmingMarkWarningSetting::applied, FForm.get(),
                     [this] { ++FApplied; });
    QObject::connect(FForm.get(), &TfmXingmingMarkWarningSetting::saved, FForm.get(), [this] { ++FSaved; });
    FForm->show();
    return FForm.get();
}

void TXingmingMarkWarningSettingFormTest::showsTheRecordsValues()
{
    Open();
    QCOMPARE(FForm->windowTitle(), QStringLiteral("异常姓名分值警示"));
    QCOMPARE(FForm->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(),
             QStringLiteral("异常姓名分值检测警示"));
    QCOMPARE(Check(QStringLiteral("xingmingWarningCheckBox"))->text(), QStringLiteral("异常姓名填写警示"));
    QVERIFY(Check(QStringLiteral("xingmingWarningCheckBox"))->isChecked());
    QCOMPARE(Check(QStringLiteral("highMarkWarningCheckBox"))->text(), QStringLiteral("过高分值警告"));
    QVERIFY(Check(QStringLiteral("highMarkWarningCheckBox"))->isChecked());
    QCOMPARE(Check(QStringLiteral("lowMarkWarningCheckBox"))->text(), QStringLiteral("过低分值警告"));
    QVERIFY(!Check(QStringLiteral("lowMarkWarningCheckBox"))->isChecked());
    for (const QString& key : {QStringLiteral("highMark"), QStringLiteral("lowMark")})
        QCOMPARE(FForm->findChild<QLabel*>(key + QStringLiteral("CordonLabel"))->text(),
                 QStringLiteral("警戒阀值（与平均分的比率）"));
    // "#.#" and "0.#": one decimal shown.
    QCOMPARE(Edit(QStringLiteral("highMark"))->text(), QStringLiteral("1.3"));
    // A half in the second decimal goes up: 1.25 is shown as 1.3 and 0.55 as 0.6.
    QCOMPARE(Edit(QStringLiteral("lowMark"))->text(), QStringLiteral("0.6"));
    // The second argument decides about the zero before the point: 0.5 becomes .5 without it and
    // 0.5 with it. A whole number such as 2 gets no decimal point.
    QCOMPARE(TRatioEdit::Format(0.5, false), QStringLiteral(".5"));
    QCOMPARE(TRatioEdit::Format(2, false), QStringLiteral("2"));
    QCOMPARE(TRatioEdit::Format(0.5, true), QStringLiteral("0.5"));
    QCOMPARE(FForm->findChild<QPushButton*>(QStringLiteral("closeButton"))->text(), QStringLiteral("&C关闭"));
}

void TXingmingMarkWarningSettingFormTest::openingAndClosingKeepsUnroundedRatios()
{
    Open();
    // Focus passing through the boxes without typing changes nothing either.
    Edit(QStringLiteral("highMark"))->setFocus();
    Edit(QStringLiteral("lowMark"))->setFocus();
    // Changing a switch forces a store, and that store writes the ratios too. They have to be
    // written as 1.25 and 0.55, although the boxes show 1.3 and 0.6.
    Check(QStringLiteral("lowMarkWarningCheckBox"))->click();
    Close();
    QVERIFY(!FForm->isVisible());
    QVERIFY(TMessageBox::Shown().isEmpty());
    const TWarningColumns expected = Columns(true, true, 1.25, true, 0.55);
    QVERIFY(FUser->WarningColumns() == expected);
    QVERIFY(Stored() == expected);
    QCOMPARE(FSaved, 1);

    // Nothing changed: no store at all, even with the row gone.
    BreakUsers();
    Open();
    Close();
    QVERIFY(!FForm->isVisible());
    QVERIFY(TMessageBox::Shown().isEmpty());
    // With the table renamed, a store would have failed and left a message here, so an empty list
    // shows that none was tried.
    QVERIFY(FSink.Entries.isEmpty());
    MendUsers();
}

// The limits themselves are among the refused values: 1 for the high ratio, 0 and 1 for the low
// one. In the rows with one bad ratio the other is valid, so the message has to name the right
// box.
void TXingmingMarkWarningSettingFormTest::refusesBadRatios_data()
{
    QTest::addColumn<bool>("warningsOn");
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("message");
    const QString h = QStringLiteral("过高警戒阀值填写有误！");
    const QString l = QStringLiteral("过低警戒阀值填写有误！");
    QTest::newRow("high exactly 1") << true << "1"
                                    << "0.5" << h;
    QTest::newRow("high below 1") << true << "0.8"
                                  << "0.5" << h;
    QTest::newRow("high no number") << true << "abc"
                                    << "0.5" << h;
    QTest::newRow("high empty") << true << ""
                                << "0.5" << h;
    QTest::newRow("low 0") << true << "1.5"
                           << "0" << l;
    QTest::newRow("low 1") << true << "1.5"
                           << "1" << l;
    QTest::newRow("low negative") << true << "1.5"
                                  << "-0.2" << l;
    QTest::newRow("low no number") << true << "1.5"
                                   << "x" << l;
    // Two bad ratios give one message of two lines, the high one first.
    QTest::newRow("both, high first") << true << "1"
                                      << "1" << h + QLatin1Char('\n') + l;
    // The ratios are checked even when both warnings are switched off.
    QTest::newRow("warnings off, still checked") << false << "0.5"
                                                 << "2" << h + QLatin1Char('\n') + l;
}

void TXingmingMarkWarningSettingFormTest::refusesBadRatios()
{
    QFETCH(bool, warningsOn);
    QFETCH(QString, high);
    QFETCH(QString, low);
    QFETCH(QString, message);
    Open();
    Check(QStringLiteral("highMarkWarningCheckBox"))->setChecked(warningsOn);
    Check(QStringLiteral("lowMarkWarningCheckBox"))->setChecked(warningsOn);
    TypeRatio(QStringLiteral("highMark"), high);
    TypeRatio(QStringLiteral("lowMark"), low);
    const TWarningColumns before = FUser->WarningColumns();
    // Set before Close(), because the box comes up and is answered inside that call.
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    Close();
    QVERIFY(FForm->isVisible());
    // One box even when both ratios are bad.
    QCOMPARE(TMessageBox::Shown().size(), 1);
    QCOMPARE(TMessageBox::Shown().first().Text, message);
    QCOMPARE(TMessageBox::Shown().first().Title, QStringLiteral("提示"));
    QVERIFY(FUser->WarningColumns() == before);
    QVERIFY(Stored() == before);
    // Refused values do not reach the user object, not even for this run.
    QCOMPARE(FApplied, 0);
    // Escape and the window's close box ask the same.
    TMessageBox::ClearShown();
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    QTest::keyClick(FForm.get(), Qt::Key_Escape);
    // Each attempt to close raises a box of its own, so the answer is set again for the second
    // one.
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    QVERIFY(!FForm->close());
    QVERIFY(FForm->isVisible());
    // One box from Escape and one from close().
    QCOMPARE(TMessageBox::Shown().size(), 2);
}

void TXingmingMarkWarningSettingFormTest::storesChangedValues()
{
    Open();
    Check(QStringLiteral("xingmingWarningCheckBox"))->click();
    // A typed ratio is kept as typed: 1.75 has to come back as 1.75 and not rounded to the one
    // decimal used for display.
    TypeRatio(QStringLiteral("highMark"), QStringLiteral("1.75"));
    TypeRatio(QStringLiteral("lowMark"), QStringLiteral("0.4"));
    Close();
    QVERIFY(!FForm->isVisible());
    const TWarningColumns expected = Columns(false, true, 1.75, false, 0.4);
    QVERIFY(FUser->WarningColumns() == expected);
    QVERIFY(Stored() == expected);
    // Three changed fields are applied and stored together, so each signal comes once.
    QCOMPARE(FApplied, 1);
    QCOMPARE(FSaved, 1);
    QVERIFY(TMessageBox::Shown().isEmpty());
}

void TXingmingMarkWarningSettingFormTest::closingAgainAfterAFailedStoreRetries()
{
    Open();
    // The value is typed before the table is renamed, so the store on closing is the step that
    // fails.
    TypeRatio(QStringLiteral("highMark"), QStringLiteral("3"));
    BreakUsers();
    TMessageBox::SetNextAnswer(QMessageBox::No); // stay
    Close();
    QVERIFY(FForm->isVisible());
    // The failure itself is reported through the message sink; the question whether to close
    // anyway comes separately as a message box.
    QCOMPARE(FSink.Entries.last().Text, QStringLiteral("提交失败！"));
    QCOMPARE(TMessageBox::Shown().size(), 1);
    QVERIFY(TMessageBox::Shown().first().Text.contains(QStringLiteral("仍要关闭吗")));
    // In effect for this run already.
    QCOMPARE(FUser->WarningColumns().HighMarkCordon, 3.0);
    QCOMPARE(FApplied, 1);
    QCOMPARE(FSaved, 0);

    MendUsers();
    // Nothing was typed since the first try, yet the dialog has to store again, because the row
    // still lacks the value that is in effect.
    Close();
    QVERIFY(!FForm->isVisible());
    QCOMPARE(Stored().HighMarkCordon, 3.0);
    QCOMPARE(FSaved, 1);
    // Still 1: the second try only repeats the store and does not apply the values again.
    QCOMPARE(FApplied, 1);
}

void TXingmingMarkWarningSettingFormTest::leavingAfterAFailedStoreKeepsTheValuesForThisRun()
{
    Open();
    TypeRatio(QStringLiteral("lowMark"), QStringLiteral("0.3"));
    BreakUsers();
    // Yes closes the dialog although the store failed, where No in the test above kept it open.
    TMessageBox::SetNextAnswer(QMessageBox::Yes);
    Close();
    QVERIFY(!FForm->isVisible());
    QVERIFY(TMessageBox::Shown().first().Text.contains(QStringLiteral("只在本次运行中有效")));
    QCOMPARE(FUser->WarningColumns().LowMarkCordon, 0.3);
    MendUsers();
    // The row still has the 0.55 written by init(), while the user object holds 0.3 until the run
    // ends.
    QCOMPARE(Stored().LowMarkCordon, 0.55);
    QCOMPARE(FSaved, 0);
}

QTEST_MAIN(TXingmingMarkWarningSettingFormTest)
#include "xingmingmarkwarningsettingform_test.moc"
