// The program's texts do not depend on the system's language: run under LANG=C.UTF-8, as a
// freshly installed computer is, Qt's own windows and the small dialogs still speak Chinese.
#include "gui/shell/classcountform.h"
#include "gui/shell/look.h"
#include "gui/shell/progressform.h"
#include "gui/shell/stringform.h"
#include "gui/shell/stringsform.h"
#include "gui/shell/textform.h"

#include <QApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class TChineseLocaleTest : public QObject
{
    Q_OBJECT

private slots:
    void systemLocaleIsChineseAndTheEnvironmentIsKept();
    void fileDialogSpeaksChinese();
    void everyWindowTitleNamesTheWindow();
};

void TChineseLocaleTest::systemLocaleIsChineseAndTheEnvironmentIsKept()
{
    // QLocale::system() and the default QLocale() are checked apart because they are set
    // independently: Qt's own dialogs and formats ask one, code that names no locale gets the
    // other.
    QCOMPARE(QLocale::system().name(), QStringLiteral("zh_CN"));
    QCOMPARE(QLocale().name(), QStringLiteral("zh_CN"));
    // A short English date would carry the month's name, as in "3 Jan 2026", so the absence of
    // "Jan" shows that dates follow the Chinese locale too.
    const QString date = QLocale::system().toString(QDate(2026, 1, 3), QLocale::ShortFormat);
    QVERIFY2(!date.contains(QStringLiteral("Jan")), qPrintable(date));
    // Programs started from here see the user's own settings.
    QVERIFY(!qEnvironmentVariableIsSet("LC_ALL"));
    // LANG must still hold the value main() set before the locale object was made, although
    // QLocale already answers zh_CN.
    QCOMPARE(qgetenv("LANG"), QByteArray("C.UTF-8"));
}

void TChineseLocaleTest::fileDialogSpeaksChinese()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFileIconProvider icons;
    // The temporary folder exists on disk, so the provider answers with Qt's translated word for a
    // folder, not for a file.
    QCOMPARE(icons.type(QFileInfo(dir.path())), QStringLiteral("文件夹"));

    QFileDialog dialog(nullptr, QStringLiteral("导出结果"), dir.path(),
                       QStringLiteral("Excel 97-2003 工作簿 (*.xls)"));
    // A native dialog is drawn by the platform and has no QDialogButtonBox child to search, so
    // Qt's own dialog is forced.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // In save mode the accepting button reads 保存; in the default open mode the check below would
    // look for the wrong word.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.show();
    auto* box = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(box);
    QStringList texts;
    for (QAbstractButton* b : box->buttons())
        texts << b->text();
    // The texts are searched, not compared, so a mnemonic such as "(&S)" after the word does no
    // harm.
    QVERIFY2(texts.join(u'|').contains(QStringLiteral("保存")), qPrintable(texts.join(u'|')));
    QVERIFY2(texts.join(u'|').contains(QStringLiteral("取消")), qPrintable(texts.join(u'|')));
}

void TChineseLocaleTest::everyWindowTitleNamesTheWindow()
{
    const QString program = QCoreApplication::applicationName();
    TStringsForm findings(QStringLiteral("请检查以下信息："), {QStringLiteral("第1条: 姓名：为空")},
                          TStringsForm::TMode::Browse);
    // The title is the prompt without its closing colon; a prompt without a colon, as in the next
    // case, is taken unchanged.
    QCOMPARE(findings.windowTitle(), QStringLiteral("请检查以下信息"));
    TStringsForm choose(QStringLiteral("请选择"), {}, TStringsForm::TMode::Select);
    QCOMPARE(choose.windowTitle(), QStringLiteral("请选择"));
    TStringForm::TOptions options;
    options.Title = QStringLiteral("常用分班轨数设置");
    TStringForm tracks(QStringLiteral("请输入分班轨数,以逗号间隔,例:3,4,6"), QString(), options);
    // A title given in the options wins over the prompt; the same long prompt without one gives
    // the short 请输入 below.
    QCOMPARE(tracks.windowTitle(), QStringLiteral("常用分班轨数设置"));
    TStringForm longPrompt(QStringLiteral("请输入分班轨数,以逗号间隔,例:3,4,6"), QString(), {});
    QCOMPARE(longPrompt.windowTitle(), QStringLiteral("请输入"));
    TTextForm text(QStringLiteral("您有任何建议或评论，请在此给我们留言："), {}, TTextForm::TMode::Editable);
    QVERIFY(text.windowTitle() != program);
    TProgressForm progress;
    QCOMPARE(progress.windowTitle(), QStringLiteral("进行状态"));
    TClassCountForm count(20);
    QCOMPARE(count.windowTitle(), QStringLiteral("其他班数"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{&findings, &choose, &tracks, &longPrompt, &text, &progress, &count})
        QVERIFY2(!w->windowTitle().isEmpty() && w->windowTitle() != program, qPrintable(w->windowTitle()));
}

int main(int argc, char* argv[])
{
    // A computer set up without Chinese.
    qputenv("LANG", "C.UTF-8");
    // These variables take precedence over LANG on Unix, so one inherited from the developer's
    // shell would hide the language under test.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_TIME", "LC_NUMERIC", "LANGUAGE"})
        qunsetenv(name);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The environment is prepared first, then this object is made, and QApplication comes after
    // it. The hand-written main() exists for this order, which QTEST_MAIN would not allow.
    TChineseSystemLocale chinese;
    QApplication app(argc, argv);
    chinese.Release();
    QApplication::setApplicationName(QStringLiteral("ZebClient"));
    ApplyZebLook(app);
    TChineseLocaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "chineselocale_test.moc"
