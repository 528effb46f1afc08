/*
 * Checks the message box, file dialog and message sink wrappers with nobody at the screen. A test
 * queues an answer or a file name, calls the wrapper as a program would, then reads back what the
 * wrapper recorded about the call. Where no answer is queued, a real modal box opens, and a timer
 * armed beforehand answers it from inside the box's own event loop. The record of shown boxes is
 * static and shared by the tests, so it is cleared before each one.
 */
#include "gui/shell/filedialog.h"
#include "gui/shell/guimessagesink.h"
#include "gui/shell/messagebox.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TWrappersTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before each test function and each data row, so the size checks below
    // count the boxes of one run only.
    void init() { TMessageBox::ClearShown(); }
    void questionTakesNextAnswerOnce();
    void realBoxSpeaksChinese();
    void fileDialogTakesNextName();
    void sinkShowsKindAsBox_data();
    void sinkShowsKindAsBox();
};

void TWrappersTest::questionTakesNextAnswerOnce()
{
    TMessageBox::SetNextAnswer(QMessageBox::Yes);
    QCOMPARE(TMessageBox::Question(nullptr, QStringLiteral("确定要退出程序吗？！")), QMessageBox::Yes);
    QCOMPARE(TMessageBox::Shown().size(), 1);
    const TMessageBox::TShown& shown = TMessageBox::Shown().first();
    QCOMPARE(shown.Text, QStringLiteral("确定要退出程序吗？！"));
    QCOMPARE(shown.Title, QStringLiteral("提示"));
    QCOMPARE(shown.Icon, QMessageBox::NoIcon);
    QCOMPARE(shown.Buttons, QMessageBox::Yes | QMessageBox::No);

    // The answer was used: the next question shows a real box, answered here by Escape.
    QTimer::singleShot(0, this, [] {
        // The timer has to be armed before Question, which blocks until the box closes. The box
        // may not be active yet when the timer fires, hence the retrying check.
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    });
    // Escape comes back as No, so dismissing a question counts as declining it.
    QCOMPARE(TMessageBox::Question(nullptr, QStringLiteral("是否继续?")), QMessageBox::No);
}

void TWrappersTest::realBoxSpeaksChinese()
{
    QStringList captions;
    Qt::TextFormat format = Qt::AutoText;
    // Capturing locals by reference works because the lambda runs while Question is still blocking
    // this function.
    QTimer::singleShot(0, this, [&captions, &format] {
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        format = box->textFormat();
        for (QAbstractButton* button : box->buttons())
            captions << button->text();
        // The click ends the modal loop, so the format and captions are read before it.
        box->button(QMessageBox::Ok)->click();
    });
    QCOMPARE(TMessageBox::Question(nullptr, QStringLiteral("重新分班将清除当前分班结果，确定继续吗?"),
                                   QMessageBox::Ok | QMessageBox::Cancel),
             QMessageBox::Ok);
    // Texts from outside (names, paths) are never read as markup.
    QCOMPARE(format, Qt::PlainText);
    // Button order varies with the platform style, so both lists are sorted before they are
    // compared.
    captions.sort();
    QStringList expected{QStringLiteral("确定"), QStringLiteral("取消")};
    expected.sort();
    QCOMPARE(captions, expected);
}

void TWrappersTest::fileDialogTakesNextName()
{
    TFileDialog::SetNextFileName(QStringLiteral("/tmp/一年级_分班结果.xls"));
    QCOMPARE(TFileDialog::GetSaveFileName(nullptr, QStringLiteral("导出结果")),
             QStringLiteral("/tmp/一年级_分班结果.xls"));
    QCOMPARE(TFileDialog::LastCaption(), QStringLiteral("导出结果"));
    TFileDialog::SetNextFileName(QString()); // a cancel
    QCOMPARE(TFileDialog::GetOpenFileName(nullptr, QStringLiteral("打开")), QString());
}

void TWrappersTest::sinkShowsKindAsBox_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    QTest::newRow("hint") << 0 << QStringLiteral("提示") << int(QMessageBox::Information);
    QTest::newRow("warning") << 1 << QStringLiteral("警告") << int(QMessageBox::Warning);
    QTest::newRow("error") << 2 << QStringLiteral("错误") << int(QMessageBox::Critical);
    // Shares its title with the hint row and its icon with the warning row, so title and icon must
    // travel separately.
    QTest::newRow("guidance with warning icon") << 3 << QStringLiteral("提示") << int(QMessageBox::Warning);
}

void TWrappersTest::sinkShowsKindAsBox()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(int, icon);
    TGuiMessageSink sink;
    // Declared after sink and therefore destroyed before it, so the scope never outlives the
    // object it points to.
    TScopedMessageSink scope(&sink);
    const QString text = QStringLiteral("当前没有分班任务！");
    // Without a queued answer a real box would wait here, and this test arms no timer to close it.
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    switch (kind) {
    case 0:
        ShowHint(text);
        break;
    case 1:
        ShowWarning(text);
        break;
    case 2:
        ShowError(text);
        break;
    default:
        MessageSink().ShowMessage(text, QStringLiteral("提示"), TMessageIcon::Warning);
        break;
    }
    QCOMPARE(TMessageBox::Shown().size(), 1);
    QCOMPARE(TMessageBox::Shown().first().Text, text);
    QCOMPARE(TMessageBox::Shown().first().Title, title);
    QCOMPARE(int(TMessageBox::Shown().first().Icon), icon);
}

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TWrappersTest)
#include "wrappers_test.moc"
