/*
 * Checks which button value the confirm dialog returns for each way of leaving it, how it looks
 * when it opens, and that a preset answer replaces the window for one call.
 * RunPVStyleConfirmDialog blocks until the form is closed, so the tests that let it open queue a
 * timer beforehand; the timer fires inside the dialog's event loop and works the form there.
 */
#include "gui/import/pvstyleconfirmform.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TPVStyleConfirmFormTest : public QObject
{
    Q_OBJECT

private slots:
    void resultFollowsHowTheWindowCloses_data();
    void resultFollowsHowTheWindowCloses();
    void giveUpIsTheDefault();
    void nextAnswerSkipsTheWindowOnce();
};

void TPVStyleConfirmFormTest::resultFollowsHowTheWindowCloses_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("confirm") << QStringLiteral("confirm") << int(QMessageBox::Yes);
    QTest::newRow("give up") << QStringLiteral("giveup") << int(QMessageBox::Cancel);
    // Leaving without pressing a button gives No, so a caller can tell it from an explicit give
    // up, which gives Cancel.
    QTest::newRow("escape") << QStringLiteral("escape") << int(QMessageBox::No);
    QTest::newRow("window closed") << QStringLiteral("close") << int(QMessageBox::No);
}

void TPVStyleConfirmFormTest::resultFollowsHowTheWindowCloses()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    QTimer::singleShot(0, [how] {
        auto* form = qobject_cast<TFMPVStyleConfirm*>(QApplication::activeModalWidget());
        QVERIFY(form);
        if (how == u"confirm")
            form->ConfirmButton()->click();
        else if (how == u"giveup")
            form->GiveUpButton()->click();
        else if (how == u"escape")
            QTest::keyClick(form, Qt::Key_Escape);
        else
            form->close();
    });
    QCOMPARE(int(RunPVStyleConfirmDialog(nullptr)), result);
}

void TPVStyleConfirmFormTest::giveUpIsTheDefault()
{
    TFMPVStyleConfirm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("确定要设置支持“超强逐点均衡”模式吗？"));
    QCOMPARE(form.ConfirmButton()->text(), QStringLiteral("我确定要设置“超强逐点均衡”"));
    QCOMPARE(form.GiveUpButton()->text(), QStringLiteral("放弃"));
    bool heading = false;
    // The heading has no accessor of its own, so it is looked for by its text among the form's
    // labels.
    for (QLabel* label : form.findChildren<QLabel*>())
        heading = heading || label->text() == QStringLiteral("=====超强逐点均衡=====");
    QVERIFY(heading);
    QCOMPARE(form.MessageResult(), QMessageBox::No);
    QVERIFY(form.GiveUpButton()->isDefault());
    // Return presses the default button, so the result moves from the initial No to Cancel.
    QTest::keyClick(&form, Qt::Key_Return);
    QCOMPARE(form.MessageResult(), QMessageBox::Cancel);
}

void TPVStyleConfirmFormTest::nextAnswerSkipsTheWindowOnce()
{
    SetNextPVStyleConfirmAnswer(QMessageBox::Yes);
    QCOMPARE(RunPVStyleConfirmDialog(nullptr), QMessageBox::Yes);
    // The first call used up the preset Yes. This one opens the window again, and Cancel can only
    // come from the click.
    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<TFMPVStyleConfirm*>(QApplication::activeModalWidget());
        QVERIFY(form);
        form->GiveUpButton()->click();
    });
    QCOMPARE(RunPVStyleConfirmDialog(nullptr), QMessageBox::Cancel);
}

QTEST_MAIN(TPVStyleConfirmFormTest)
#include "pvstyleconfirmform_test.moc"
