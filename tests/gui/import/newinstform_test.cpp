// The new-task wizard driven as a user drives it: real workbooks and CSV lists, the grid edited
// through its model, every modal window answered by the modal driver.
#include "gui/import/newinstform.h"

#include "gui/import/bannamesform.h"
#include "gui/import/importfieldsform.h"
#include "gui/import/pvstyleconfirmform.h"
#include "gui/import/xmtablemodel.h"
#include "gui/import/xmtableview.h"
#include "gui/shell/filedialog.h"
#include "gui/shell/guimessagesink.h"
#include "gui/shell/messagebox.h"
#include "gui/shell/stringsform.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/common/messagesink.h"
#include "core/division/ban.h"
#include "core/division/inst.h"
#include "core/division/student.h"
#include "core/division/studentfield.h"
#include "core/import/fnmrulebook.h"
#include "core/import/thefnmrulebook.h"
#include "core/import/xmtable.h"
#include "core/pronunciation/xingmingmarkwarningsetting.h"
#include "core/pronunciation/ziyinmanager.h"
#include "sheetio/biffwriter.h"
#include "sheetio/bookdoc.h"
#include "sheetio/workbook.h"
#include "core/storage/instmanager.h"
#include "core/storage/signin.h"
#include "core/storage/storagecontext.h"
#include "core/storage/theckbook.h"
#include "core/storage/useradmin.h"
#include "core/storage/userinfo.h"

#include "support/modaldriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// ZEB_TEST_DATA must expand to a string literal, because it is joined with the slash at compile
// time. The name is relative to that folder and may climb out of it, as the sample grade list
// does.
QString Fixture(const char* name)
{
    return QStringLiteral(ZEB_TEST_DATA "/") + QString::fromUtf8(name);
}

// Texts of the boxes shown since the last ClearShown. Tests clear the list halfway when only the
// boxes of the next step are to count.
QStringList ShownTexts()
{
    QStringList texts;
    for (const TMessageBox::TShown& s : TMessageBox::Shown())
        texts << s.Text;
    return texts;
}

// Takes the titles as they stand in the sheet, not the names after import, so the result can be
// compared with the wizard's XLSColumns().
QStringList Titles(const QList<TImportColumn>& columns)
{
    QStringList titles;
    for (const TImportColumn& c : columns)
        titles << c.XLSColumnName;
    return titles;
}

QStringList SheetNames(const QComboBox* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->itemText(i);
    return names;
}

QStringList BanNames(const TInst& inst)
{
    QStringList names;
    for (int i = 0; i < inst.Bans().Count(); ++i)
        names << inst.Bans()[i]->Name();
    return names;
}

// The enabled buttons and inputs and what the centre shows, in one line that a failure prints.
QString State(const TFormCuNewInst& w)
{
    // A plus means enabled and a minus disabled, so a failed comparison shows at a glance which
    // control differs.
    const auto flag = [](const QWidget* x) {
        return x->isEnabled() ? QStringLiteral("+") : QStringLiteral("-");
    };
    // The last word depends on the grid's isVisible, which is false for a child of a hidden
    // window. State is therefore meaningful only while the wizard is shown.
    return QStringLiteral("导入%1 清空%2 创建%3 取消%4 文件%5 工作表%6 %7")
        .arg(flag(w.ImportButton()), flag(w.ClearButton()), flag(w.CreateButton()), flag(w.CancelButton()),
             flag(w.FileEdit()), flag(w.SheetList()),
             w.Grid()->isVisible() ? QStringLiteral("表格") : QStringLiteral("图片"));
}

// The expected states of the wizard. The first two differ only in the sheet list, which is enabled
// from two sheets on. After an import the file and the sheet are locked, and only clearing,
// creating and cancelling remain.
const QString kInitial = QStringLiteral("导入+ 清空- 创建- 取消+ 文件+ 工作表- 图片");
const QString kInitialSheets = QStringLiteral("导入+ 清空- 创建- 取消+ 文件+ 工作表+ 图片");
const QString kImported = QStringLiteral("导入- 清空+ 创建+ 取消+ 文件- 工作表- 表格");

// The account that failedRegistrationSaysOnceAndRejects creates in its own temporary database.
const QString kUser = QStringLiteral("u1");
const QString kPassword = QStringLiteral("pw-1");

} // namespace

// The rule book and the readings are made once for the whole run; init rebuilds the rest for each
// test and each data row. A test changes FPrefs or FContext first if it needs to, then calls Open,
// which makes the task and the wizard over it, and then works through the wizard's own widgets and
// methods. Modal windows are answered by steps queued in FDriver beforehand.
class TNewInstFormTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void wholePathOnRealWorkbooks_data();
    void wholePathOnRealWorkbooks();
    void initialStateAndClassNames_data();
    void initialStateAndClassNames();
    void secondWorkbookReplacesTheFirst();
    void enterPressesTheFocusedButtonOnly();
    void markWarningsStayWithTheTask();
    void refusalsInOrderChangeNothing();
    void importReadsTheSheetAgain_data();
    void importReadsTheSheetAgain();
    void importOfAVanishedFileSaysSo();
    void importOfARenamedSheetListsTheSheetsAgain();
    void clearingKeepsTheColumnTable();
    void failedRecordCheckListsFindingsUntilCorrected_data();
    void failedRecordCheckListsFindingsUntilCorrected();
    void fiveFindingsAreAllInSight();
    void discardingAnImportAsksFirst_data();
    void discardingAnImportAsksFirst();
    void presetClassesEditedInTheGrid();
    void ownMarkerColumnIsShown_data();
    void ownMarkerColumnIsShown();
    void sameSoundOption_data();
    void sameSoundOption();
    void pointBalancingNeedsConfirmation_data();
    void pointBalancingNeedsConfirmation();
    void failedRegistrationSaysOnceAndRejects();
    void editedNameGetsItsOwnReadings();

private:
    // No class names means eight classes, and a null inst means a task owned by the fixture. The
    // reference returned is valid until FWizard is reset or replaced.
    TFormCuNewInst& Open(const QStringList& classes = {}, TInst* inst = nullptr);
    QString WriteFile(const QString& name, const QByteArray& bytes);
    // Chooses the file and imports its first sheet; false (with the messages shown) when refused.
    bool Import(const QString& path);
    int Column(const char* name) const;
    QModelIndex Cell(int row, const char* column) const;

    // Members are destroyed in reverse order, so the wizard, declared last, goes before the task,
    // the sink and the readings that it was given.
    std::unique_ptr<TFNMRuleBook> FRules;
    std::unique_ptr<T字音Manager> FReadings;
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TGuiMessageSink> FSink;
    std::unique_ptr<TScopedMessageSink> FScopedSink;
    std::unique_ptr<TModalDriver> FDriver;
    std::unique_ptr<TInst> FOwnInst;
    TUserPrefs FPrefs; // of the task Open makes
    TNewInstWizardContext FContext;
    std::unique_ptr<TFormCuNewInst> FWizard;
};

// Runs once before the first test. init hands the tests plain pointers to these two objects, so
// they must live until the last test has ended.
void TNewInstFormTest::initTestCase()
{
    FRules = DefaultFNMRuleBook();
    FReadings = Default字音Manager();
}

// Gives each test its own folder, message sink, modal driver, preferences and wizard context, and
// takes back queued answers, so that the tests do not depend on their order.
void TNewInstFormTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FSink = std::make_unique<TGuiMessageSink>();
    // Gets a plain pointer to the sink made above, hence the order here and the reverse order in
    // cleanup.
    FScopedSink = std::make_unique<TScopedMessageSink>(FSink.get());
    FDriver = std::make_unique<TModalDriver>();
    FPrefs = TUserPrefs();
    // A new context also drops the Manager pointer set by the registration test, which points to a
    // local variable of that test.
    FContext = TNewInstWizardContext();
    FContext.Rules = FRules.get();
    FContext.Readings = FReadings.get();
    // The message box and the confirmation of the balancing style each hold a queued answer of
    // their own, so both are reset.
    TMessageBox::SetNextAnswer(QMessageBox::NoButton);
    SetNextPVStyleConfirmAnswer(QMessageBox::NoButton);
    TMessageBox::ClearShown();
}

void TNewInstFormTest::cleanup()
{
    // A test also fails here if the driver has noted an unexpected window, even when its own
    // checks have passed. The entries are joined into one line for the report.
    if (FDriver)
        QVERIFY2(FDriver->Unexpected.isEmpty(), qPrintable(FDriver->Unexpected.join(QLatin1Char('|'))));
    // The wizard goes first because it was built over the task. The scoped sink goes before the
    // sink it points to, and the folder with the test's files goes last.
    FWizard.reset();
    FOwnInst.reset();
    FDriver.reset();
    FScopedSink.reset();
    FSink.reset();
    FDir.reset();
}

// To open a second wizard in one test, reset FWizard first: the fixture's own task is replaced
// before the wizard is, and the old wizard was built over the old task.
TFormCuNewInst& TNewInstFormTest::Open(const QStringList& classes, TInst* inst)
{
    if (!inst) {
        // The preferences are handed over at this point, so a test has to set FPrefs before it
        // calls Open.
        FOwnInst = std::make_unique<TInst>(TCKBook::Defaults(), FPrefs);
        inst = FOwnInst.get();
    }
    QStringList names = classes;
    // Gives the names 1 to 8, which the class box then shows as 8个班——1,2,3,4,5,6,7,8.
    if (names.isEmpty())
        for (int i = 1; i <= 8; ++i)
            names << QString::number(i);
    // The classes are set before the wizard is made, since the tests expect its class box to show
    // them from the start.
    inst->SetBans(names);
    FWizard = std::make_unique<TFormCuNewInst>(*inst, FContext);
    FWizard->show();
    return *FWizard;
}

// Writes into the test's own folder and returns the full path, or an empty string on failure. An
// existing file is overwritten, which the tests use to change a list after it was chosen.
QString TNewInstFormTest::WriteFile(const QString& name, const QByteArray& bytes)
{
    const QString path = FDir->filePath(name);
    QFile f(path);
    // A short write counts as a failure too. The file is closed when f goes out of scope, so the
    // bytes are written by the time the caller uses the path.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Stops at the first refusal, so a file that cannot be chosen is not followed by an import
// attempt.
bool TNewInstFormTest::Import(const QString& path)
{
    return FWizard->SetXLSFileName(path) && FWizard->ImportData();
}

// Looks the column up by its field name on each call, because the import adds columns of its own
// and fixed numbers would not hold.
int TNewInstFormTest::Column(const char* name) const
{
    return FWizard->XMTable().FieldIndexByName(QString::fromUtf8(name));
}

QModelIndex TNewInstFormTest::Cell(int row, const char* column) const
{
    return FWizard->Model()->index(row, Column(column));
}

// Each row pairs a real file with the sheets, the student count, the source of the total and the
// boxes that the import must show.
void TNewInstFormTest::wholePathOnRealWorkbooks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("sheets");
    QTest::addColumn<QStringList>("classes");
    QTest::addColumn<int>("students");
    QTest::addColumn<QString>("totalTerms"); // empty: the sheet's own 总分 column
    QTest::addColumn<QStringList>("importMessages");

    // The readers' fixture: 姓名, 性别, 语文, 数学, 英语, 总分, 预设班级 (张三 in "1班"), two rows, then
    // an empty row and one more that is not imported.
    const QStringList libreSheets{QStringLiteral("学生名单"), QStringLiteral("第二页")};
    // The classes have to match the file: its preset class 1班 would not be a class of a task with
    // the default names 1 to 8.
    const QStringList libreClasses{QStringLiteral("1班"), QStringLiteral("2班")};
    const QStringList blankRow{QStringLiteral("第4行为空行，其后的1行未导入")};
    QTest::newRow("xls") << Fixture("sheetio/libreoffice.xls") << libreSheets << libreClasses << 2
                         << QString() << blankRow;
    QTest::newRow("xlsx") << Fixture("sheetio/libreoffice.xlsx") << libreSheets << libreClasses << 2
                          << QString() << blankRow;
    // A macro-enabled workbook saved by openpyxl: 数学 and 总分 are formulas without results, which
    // the import names in its warning box (the first twenty, the others counted, then the columns).
    QStringList formulaWarnings;
    // Rows 2 to 11 with two columns each give the twenty lines that are named one by one.
    for (int row = 2; row <= 11; ++row)
        for (const char* column : {"数学", "总分"})
            formulaWarnings << QStringLiteral("第%1行“%2”是没有计算结果的公式，请在Excel中打开并保存后再导入")
                                   .arg(row)
                                   .arg(QString::fromUtf8(column));
    // The 12 students stand in rows 2 to 13. After the twenty named cells, rows 12 and 13 remain,
    // which makes 2 more cells in each column.
    formulaWarnings << QStringLiteral("“数学”另有2个单元格是没有计算结果的公式")
                    << QStringLiteral("“总分”另有2个单元格是没有计算结果的公式")
                    << QStringLiteral("“数学”列没有任何分数") << QStringLiteral("“总分”列没有任何分数");
    // All the lines appear in a single box, so they are joined into one expected text and not
    // listed as several.
    QTest::newRow("xlsm, formulas without results")
        << Fixture("sheetio/openpyxl-marks.xlsm") << QStringList{QStringLiteral("Sheet")} << QStringList()
        << 12 << QString() << QStringList{formulaWarnings.join(u'\n')};
    // This list has no total column of its own, so the total must be made from its six subjects,
    // each with the weight 1.
    QTest::newRow("sample grade") << Fixture("../../examples/grade.xls")
                                  << QStringList{QStringLiteral("grade")} << QStringList() << 480
                                  << QStringLiteral("1*语文+1*数学+1*英语+1*物理+1*化学+1*生物")
                                  << QStringList();
}

void TNewInstFormTest::wholePathOnRealWorkbooks()
{
    QFETCH(QString, file);
    QFETCH(QStringList, sheets);
    QFETCH(QStringList, classes);
    QFETCH(int, students);
    QFETCH(QString, totalTerms);
    QFETCH(QStringList, importMessages);
    TFormCuNewInst& w = Open(classes);
    const QString base = QFileInfo(file).completeBaseName();

    // The queued name answers the file dialog, so ChooseFile takes its normal path without waiting
    // for a user.
    TFileDialog::SetNextFileName(file);
    w.ChooseFile();
    QCOMPARE(TFileDialog::LastCaption(), QStringLiteral("请选择名单文件（.xls、.xlsx、.csv）"));
    QCOMPARE(w.SelectedXLSFileName(), file);
    // StartFolder is asked of the class and not of this wizard; it must now give the folder of the
    // file just chosen.
    QCOMPARE(TFormCuNewInst::StartFolder(), QFileInfo(file).absolutePath());
    QCOMPARE(SheetNames(w.SheetList()), sheets);
    QCOMPARE(w.SelectedXLSWorkSheetIndex(), 0);
    QCOMPARE(State(w), sheets.size() >= 2 ? kInitialSheets : kInitial);
    QCOMPARE(Titles(w.Columns()), w.XLSColumns());
    QVERIFY(w.XLSColumns().contains(QStringLiteral("姓名")));
    // The suggested brief is the file's base name, a dot and the sheet's name, for example
    // libreoffice.学生名单.
    QCOMPARE(w.BriefEdit()->text(), base + u'.' + sheets.first());
    if (sheets.size() >= 2) {
        // Another sheet picked in the list: its titles and the brief follow.
        QTest::keyClick(w.SheetList(), Qt::Key_Down);
        QCOMPARE(w.SelectedXLSWorkSheetIndex(), 1);
        QCOMPARE(w.BriefEdit()->text(), base + u'.' + sheets[1]);
        // The second sheet has no 姓名 title. This shows that the titles were read from the newly
        // selected sheet, and going back up must bring the first sheet's titles again.
        QVERIFY(!w.XLSColumns().contains(QStringLiteral("姓名")));
        QTest::keyClick(w.SheetList(), Qt::Key_Up);
        QCOMPARE(w.XLSColumns(), Titles(w.Columns()));
        QVERIFY(w.XLSColumns().contains(QStringLiteral("姓名")));
    }
    // Once typed into, the brief stays whatever is chosen.
    QTest::keyClicks(w.BriefEdit(), QStringLiteral(" 2026"));
    const QString brief = base + u'.' + sheets.first() + QStringLiteral(" 2026");
    QCOMPARE(w.BriefEdit()->text(), brief);
    // Selecting a sheet would normally set the brief anew; after the typing it must leave the text
    // alone.
    w.SelectSheet(0);
    QCOMPARE(w.BriefEdit()->text(), brief);
    QCOMPARE(w.NewInst().TaskBrief(), brief);

    // Clicks the button instead of calling ImportData, so the button's connection is tested as
    // well.
    w.ImportButton()->click();
    QCOMPARE(ShownTexts(), importMessages);
    QVERIFY(w.Imported());
    QCOMPARE(State(w), kImported);
    QCOMPARE(w.Model()->rowCount(), students);
    QCOMPARE(w.Grid()->currentIndex().row(), 0);
    // The digest of the bytes read, as `zeb divide` records it, goes with the task to the export.
    QFile read(file);
    // The expected digest is computed here from the raw bytes, independently of the reader:
    // SHA-256 over the whole file, as hexadecimal text.
    QVERIFY(read.open(QIODevice::ReadOnly));
    QCOMPARE(
        w.NewInst().InputDigest(),
        QString::fromLatin1(QCryptographicHash::hash(read.readAll(), QCryptographicHash::Sha256).toHex()));

    // Drops the import's warnings, so that the check after the creation sees only boxes shown by
    // the creation.
    TMessageBox::ClearShown();
    w.CreateButton()->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(!w.isVisible());
    QVERIFY2(ShownTexts().isEmpty(), qPrintable(ShownTexts().join(u'\n')));
    const TInst& inst = w.NewInst();
    QCOMPARE(static_cast<int>(inst.Students().size()), students);
    QCOMPARE(inst.Students()[0]->Xingming(), w.XMTable().Text(0, Column("姓名")));
    QVERIFY(inst.neoZKMSubject());
    QCOMPARE(inst.neoZKMSubject()->Name(), QStringLiteral("总分"));
    // A total taken from the sheet's own column has the kind mskDK and no terms. A computed one
    // has the kind mskXK and lists its terms.
    QCOMPARE(inst.neoZKMSubject()->MSubjectKind(), totalTerms.isEmpty() ? mskDK : mskXK);
    QCOMPARE(inst.neoZKMSubject()->XKCalcTermsAsString(), totalTerms);
    QCOMPARE(inst.TaskBrief(), brief);
    QCOMPARE(w.TaskDescrip(), brief);
    // The digest of the file imported, as zeb divide records it, so that the result can be verified.
    QString error;
    // Compares with the digest that the workbook reader itself reports, in addition to the one
    // computed above, and makes sure that it is not empty.
    QCOMPARE(inst.InputDigest(), sheetio::ReadWorkbook(file, &error)->SourceSha256);
    QVERIFY(!inst.InputDigest().isEmpty());
}

void TNewInstFormTest::initialStateAndClassNames_data()
{
    QTest::addColumn<QStringList>("names"); // empty: the dialog is cancelled
    QTest::addColumn<QString>("box");
    QTest::newRow("confirmed") << QStringList{QStringLiteral("一班"), QStringLiteral("二班"),
                                              QStringLiteral("三班")}
                               << QStringLiteral("3个班——一班,二班,三班");
    QTest::newRow("cancelled") << QStringList() << QStringLiteral("8个班——1,2,3,4,5,6,7,8");
}

void TNewInstFormTest::initialStateAndClassNames()
{
    QFETCH(QStringList, names);
    QFETCH(QString, box);
    TFormCuNewInst& w = Open();
    QCOMPARE(w.windowTitle(), QStringLiteral("新建分班任务(导入名单)"));
    QCOMPARE(State(w), kInitial);
    // Before a file is chosen no sheet is selected, which the index reports as -1.
    QCOMPARE(w.SelectedXLSWorkSheetIndex(), -1);
    QVERIFY(w.SelectedXLSFileName().isEmpty());
    QVERIFY(w.BriefEdit()->text().isEmpty());
    QCOMPARE(w.BanNamesEdit()->text(), QStringLiteral("8个班——1,2,3,4,5,6,7,8"));
    QCOMPARE(w.PVStyleList()->currentIndex(), 0);
    QCOMPARE(w.XingmingYinCheck()->isChecked(), w.NewInst().XingmingYinEnabled());

    QStringList offered;
    // The step must be queued before the double click, because that call comes back only after the
    // modal dialog has closed.
    FDriver->Steps << [&offered, names](QWidget* modal) {
        auto* form = qobject_cast<TfmBanNamesSetting*>(modal);
        QVERIFY(form);
        offered = form->Names();
        if (names.isEmpty()) {
            form->reject();
            return;
        }
        // Replaces the names in the list directly and then confirms, which runs the dialog's own
        // checks on them.
        form->List()->clear();
        form->List()->addItems(names);
        QVERIFY(form->Confirm());
    };
    // Taken before the dialog opens. It is what the dialog must offer, and what must still hold
    // when the dialog is cancelled.
    const QStringList eight = BanNames(w.NewInst());
    QTest::mouseDClick(w.BanNamesEdit(), Qt::LeftButton);
    QCOMPARE(offered, eight);
    QCOMPARE(w.BanNamesEdit()->text(), box);
    QCOMPARE(BanNames(w.NewInst()), names.isEmpty() ? eight : names);
    QVERIFY(TMessageBox::Shown().isEmpty());

    // Nothing has been imported, so cancelling closes the wizard without a question.
    w.CancelButton()->click();
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QVERIFY(!w.isVisible());
}

void TNewInstFormTest::secondWorkbookReplacesTheFirst()
{
    TFormCuNewInst& w = Open();
    QVERIFY(w.SetXLSFileName(Fixture("sheetio/libreoffice.xlsx")));
    QCOMPARE(w.SheetList()->count(), 2);
    // A CSV file counts as one sheet named after the file, which is why the brief expected below
    // is 名单.名单.
    const QString csv = WriteFile(QStringLiteral("名单.csv"), "姓名,英语\n张三,90\n李四,80\n");
    // A double click on the path box opens the file dialog as its button does.
    TFileDialog::SetNextFileName(csv);
    QTest::mouseDClick(w.FileEdit(), Qt::LeftButton);
    QCOMPARE(w.SelectedXLSFileName(), csv);
    QCOMPARE(SheetNames(w.SheetList()), QStringList{QStringLiteral("名单")});
    // The sheet list was enabled for the two sheets of the first workbook and must be disabled
    // again for the single one.
    QCOMPARE(State(w), kInitial);
    QCOMPARE(w.XLSColumns(), (QStringList{QStringLiteral("姓名"), QStringLiteral("英语")}));
    QCOMPARE(Titles(w.Columns()), w.XLSColumns());
    QCOMPARE(w.BriefEdit()->text(), QStringLiteral("名单.名单"));
    QVERIFY(w.ImportData());
    QCOMPARE(w.Model()->rowCount(), 2);
    // Only 英语 may count. A subject left over from the first workbook would raise the number.
    QCOMPARE(w.NewInst().MSubjects().Count(), 1);
}

// From the keyboard: after the file is chosen the focus is on 导入数据 and Enter imports; Enter in a
// field presses nothing (the task is not created behind the user's back).
void TNewInstFormTest::enterPressesTheFocusedButtonOnly()
{
    TFormCuNewInst& w = Open();
    // A widget reports focus only in the active window, so the test waits for activation before it
    // relies on hasFocus.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QString csv = WriteFile(QStringLiteral("名单.csv"), "姓名,英语\n张三,90\n李四,80\n");
    TFileDialog::SetNextFileName(csv);
    w.FileButton()->setFocus();
    QTest::keyClick(w.FileButton(), Qt::Key_Return);
    QCOMPARE(w.SelectedXLSFileName(), csv);
    // Retries, because the focus may move only when the event loop runs after the dialog step.
    QTRY_VERIFY(w.ImportButton()->hasFocus());
    QTest::keyClick(w.ImportButton(), Qt::Key_Return);
    QCOMPARE(w.Model()->rowCount(), 2);
    QVERIFY(w.CreateButton()->isEnabled());
    w.BriefEdit()->setFocus();
    QTest::keyClick(w.BriefEdit(), Qt::Key_Return);
    QVERIFY(w.isVisible());
    // A result of 0 together with a visible window means that the dialog was neither accepted nor
    // closed.
    QCOMPARE(w.result(), 0);
}

// A mark far below the others (88% typed as 0.88) is a yellow cell in the grid; once the task is made
// it is one of the task's input warnings, in the words `zeb divide` prints, for the tab's warning line.
void TNewInstFormTest::markWarningsStayWithTheTask()
{
    // Forty students with marks from 70 to 89, except for i = 12, which is 学生13 with 0.88. The
    // mean is about 77.5, so the limit at 0.3 of it is about 23, and only this one mark falls
    // below.
    QByteArray csv("姓名,语文\n");
    for (int i = 0; i < 40; ++i)
        csv += QStringLiteral("学生%1,%2\n")
                   .arg(i + 1)
                   .arg(i == 12 ? QStringLiteral("0.88") : QString::number(70 + i % 20))
                   .toUtf8();
    // The low-mark warning on, at 0.3 of the mean (the defaults of a new account).
    TXingmingMarkWarningSetting& setting = TheXingmingMarkWarningSetting();
    setting.SetLowMarkWarning(true);
    setting.SetLowMarkCordon(0.3);
    // The setting is shared by the whole process. The destructor restores it even when a failing
    // check leaves the test early.
    struct TReset
    {
        ~TReset() { ResetTheXingmingMarkWarningSetting(); }
    } reset;
    TFormCuNewInst& w = Open({QStringLiteral("1"), QStringLiteral("2")});
    QVERIFY(Import(WriteFile(QStringLiteral("名单.csv"), csv)));
    TMessageBox::ClearShown();
    w.CreateButton()->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    const QStringList warnings = w.NewInst().InputWarnings();
    // Row 14 is the row in the sheet: the title row plus the thirteenth student.
    QVERIFY2(warnings.size() == 1 &&
                 warnings.first().startsWith(QStringLiteral("第14行“学生13”的“语文”分值0.88过低")),
             qPrintable(warnings.join(u'\n')));
    // Said by the yellow cell before; no message on creation.
    QVERIFY2(ShownTexts().isEmpty(), qPrintable(ShownTexts().join(u'\n')));
}

// Goes through the refusals in turn: no file, no sheet, a damaged workbook, columns that fail the
// check and a list without students. After each failed import the task must be as empty as before
// it.
void TNewInstFormTest::refusalsInOrderChangeNothing()
{
    TFormCuNewInst& w = Open();
    QVERIFY(!w.ImportData());
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("请正确选择欲导入的Excel文件")});

    const QString csv = WriteFile(QStringLiteral("无姓名.csv"), "语文,数学\n90,80\n70,60\n");
    QVERIFY(w.SetXLSFileName(csv));
    // No worksheet selected: the readers refuse a workbook without one, so the selection is cleared here.
    w.SheetList()->setCurrentIndex(-1);
    TMessageBox::ClearShown();
    QVERIFY(!w.ImportData());
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("请正确选择目标工作表")});
    w.SelectSheet(0);

    // A damaged workbook is named with the reason, and the chosen one stays.
    QByteArray garbage(4096, '\0');
    // Fills the file by a fixed formula, so the bytes are the same on each run and do not form a
    // workbook.
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 7919) % 251);
    const QString bad = WriteFile(QStringLiteral("损坏.xls"), garbage);
    // A copy of the column table, compared again after the damaged file and after the refused
    // import.
    const QList<TImportColumn> columns = w.Columns();
    TMessageBox::ClearShown();
    QVERIFY(!w.SetXLSFileName(bad));
    // One statement of file and reason, not the file named twice.
    QCOMPARE(ShownTexts(),
             QStringList{QStringLiteral("无法读取文件“损坏.xls”：文件已损坏或不是Excel工作簿")});
    // From here on each value shown must still be that of the CSV file chosen before; a failed
    // choice may not leave half of the new file behind.
    QCOMPARE(w.SelectedXLSFileName(), csv);
    QCOMPARE(w.FileEdit()->text(), QDir::toNativeSeparators(csv));
    QCOMPARE(SheetNames(w.SheetList()), QStringList{QStringLiteral("无姓名")});
    QCOMPARE(Titles(w.Columns()), Titles(columns));
    QCOMPARE(w.BriefEdit()->text(), QStringLiteral("无姓名.无姓名"));

    // Failing column checks open the column dialog; giving up there imports nothing.
    bool dialogShown = false;
    // The list has no 姓名 column, so the check fails and the wizard offers the column dialog. The
    // variable shows that it was this dialog, and it is rejected without any change.
    FDriver->Steps << [&dialogShown](QWidget* modal) {
        auto* form = qobject_cast<TCuFormImportFields*>(modal);
        dialogShown = form;
        qobject_cast<QDialog*>(modal)->reject();
    };
    TMessageBox::ClearShown();
    QVERIFY(!w.ImportData());
    QVERIFY(dialogShown);
    QCOMPARE(TMessageBox::Shown().size(), 1);
    QVERIFY2(ShownTexts().first().startsWith(QStringLiteral("请确定姓名字段！")),
             qPrintable(ShownTexts().first()));
    QVERIFY(!w.Imported());
    QCOMPARE(State(w), kInitial);
    // The subjects and fields must not be created before the columns are accepted, or must be
    // removed again.
    QCOMPARE(w.NewInst().StudentFieldInfos().Count(), 0);
    QCOMPARE(w.NewInst().MSubjects().Count(), 0);
    QCOMPARE(Titles(w.Columns()), Titles(columns));

    // A list without students: the failed import names the file and leaves nothing behind.
    QVERIFY(w.SetXLSFileName(WriteFile(QStringLiteral("空名单.csv"), "姓名,语文\n")));
    TMessageBox::ClearShown();
    QVERIFY(!w.ImportData());
    QCOMPARE(TMessageBox::Shown().size(), 1);
    QVERIFY2(ShownTexts().first().startsWith(QStringLiteral("导入“空名单.csv”失败：")),
             qPrintable(ShownTexts().first()));
    QVERIFY(!w.Imported());
    QCOMPARE(State(w), kInitial);
    QCOMPARE(w.NewInst().StudentFieldInfos().Count(), 0);
    QCOMPARE(w.NewInst().MSubjects().Count(), 0);
    QCOMPARE(w.Model()->columnCount(), 0);
}

// The rewritten list replaces the chosen file before the import. With unchanged titles the new
// cells are simply used; with new titles the columns must be recognised again and confirmed.
void TNewInstFormTest::importReadsTheSheetAgain_data()
{
    QTest::addColumn<QByteArray>("rewritten");
    QTest::addColumn<bool>("titlesChanged");
    QTest::addColumn<QStringList>("marks");
    QTest::newRow("cells corrected") << QByteArray("姓名,语文\n张三,95\n李四,85\n王五,75\n") << false
                                     << QStringList{QStringLiteral("语文")};
    QTest::newRow("titles changed") << QByteArray("姓名,数学,英语\n张三,60,61\n李四,70,71\n王五,80,81\n")
                                    << true << QStringList{QStringLiteral("数学"), QStringLiteral("英语")};
}

void TNewInstFormTest::importReadsTheSheetAgain()
{
    QFETCH(QByteArray, rewritten);
    QFETCH(bool, titlesChanged);
    QFETCH(QStringList, marks);
    TFormCuNewInst& w = Open();
    const QString csv = WriteFile(QStringLiteral("名单.csv"), "姓名,语文\n张三,90\n李四,80\n");
    QVERIFY(w.SetXLSFileName(csv));
    // WriteFile returns an empty path on failure, so this makes sure that the file really changed
    // before the import relies on it.
    QVERIFY(!WriteFile(QStringLiteral("名单.csv"), rewritten).isEmpty());

    bool dialogShown = false;
    // The step is queued only for the row that expects the dialog; with unchanged titles the
    // import must go through without one.
    if (titlesChanged)
        FDriver->Steps << [&dialogShown](QWidget* modal) {
            auto* form = qobject_cast<TCuFormImportFields*>(modal);
            QVERIFY(form);
            dialogShown = true;
            // The dialog offers the new titles.
            QCOMPARE(Titles(form->Columns()),
                     (QStringList{QStringLiteral("姓名"), QStringLiteral("数学"), QStringLiteral("英语")}));
            QVERIFY(form->Confirm());
        };
    // The import reads the file again instead of using what was read when it was chosen. Otherwise
    // the third student would be missing and 张三 would still have 90.
    QVERIFY(w.ImportData());
    QCOMPARE(dialogShown, titlesChanged);
    QCOMPARE(ShownTexts(), titlesChanged
                               ? QStringList{QStringLiteral(
                                     "工作表“名单”的列标题已改变，已按新的列标题重新识别字段类型，请确认。")}
                               : QStringList());
    QCOMPARE(w.Model()->rowCount(), 3);
    QStringList subjects;
    for (int i = 0; i < w.NewInst().MSubjects().Count(); ++i)
        subjects << w.NewInst().MSubjects()[i]->Name();
    QCOMPARE(subjects, marks);
    QCOMPARE(Cell(2, "姓名").data().toString(), QStringLiteral("王五"));
    QCOMPARE(Cell(0, marks.first().toUtf8().constData()).data().toString(),
             titlesChanged ? QStringLiteral("60") : QStringLiteral("95"));
}

void TNewInstFormTest::importOfAVanishedFileSaysSo()
{
    TFormCuNewInst& w = Open();
    const QString csv = WriteFile(QStringLiteral("名单.csv"), "姓名,语文\n张三,90\n李四,80\n");
    QVERIFY(w.SetXLSFileName(csv));
    // The file was readable when it was chosen, so only the second reading during the import can
    // find it missing.
    QVERIFY(QFile::remove(csv));
    QVERIFY(!w.ImportData());
    QCOMPARE(ShownTexts(),
             QStringList{QStringLiteral("无法读取文件“名单.csv”：文件不存在，请检查文件名和所在的文件夹")});
    QVERIFY(!w.Imported());
    QCOMPARE(State(w), kInitial);
    QCOMPARE(w.NewInst().StudentFieldInfos().Count(), 0);
}

void TNewInstFormTest::importOfARenamedSheetListsTheSheetsAgain()
{
    // Writes a workbook with two sheets, the second under the given name, to the same path each
    // time, so the second call replaces the file. Returns an empty string if the writing fails.
    const auto write = [this](const QString& secondSheet) {
        sheetio::BookDoc doc;
        const QList<QStringList> sheets{
            {QStringLiteral("一班名单"), QStringLiteral("姓名"), QStringLiteral("语文")},
            {secondSheet, QStringLiteral("姓名"), QStringLiteral("数学")}};
        for (const QStringList& sheet : sheets) {
            sheetio::SheetDoc s;
            s.Name = sheet[0];
            // The coordinates are row and then column, counted from 0: the titles stand in row 0
            // and the single student in row 1.
            s.SetText(0, 0, sheet[1]);
            s.SetText(0, 1, sheet[2]);
            s.SetText(1, 0, QStringLiteral("张三"));
            s.SetNumber(1, 1, 90);
            doc.Sheets.append(s);
        }
        QString error;
        const QString path = FDir->filePath(QStringLiteral("名单.xls"));
        return sheetio::WriteXls(doc, path, &error) ? path : QString();
    };
    TFormCuNewInst& w = Open();
    const QString path = write(QStringLiteral("二班名单"));
    QVERIFY(w.SetXLSFileName(path));
    w.SelectSheet(1);
    QCOMPARE(w.XLSColumns(), (QStringList{QStringLiteral("姓名"), QStringLiteral("数学")}));
    // Equal paths show that the second writing succeeded; the chosen sheet 二班名单 is now called 补录.
    QCOMPARE(write(QStringLiteral("补录")), path);

    // The sheet is sought by its name. The second position still holds a sheet, but importing it
    // unasked could bring in the wrong class list, so the wizard refuses and offers the new names.
    QVERIFY(!w.ImportData());
    QCOMPARE(ShownTexts(),
             QStringList{QStringLiteral("工作簿中已没有工作表“二班名单”，请重新选择目标工作表。")});
    QVERIFY(!w.Imported());
    QCOMPARE(State(w), kInitialSheets);
    QCOMPARE(SheetNames(w.SheetList()), (QStringList{QStringLiteral("一班名单"), QStringLiteral("补录")}));
    // The selection falls back to the first sheet, and the columns and the brief follow it.
    QCOMPARE(w.SelectedXLSWorkSheetIndex(), 0);
    QCOMPARE(Titles(w.Columns()), (QStringList{QStringLiteral("姓名"), QStringLiteral("语文")}));
    QCOMPARE(w.BriefEdit()->text(), QStringLiteral("名单.一班名单"));
    QCOMPARE(w.NewInst().StudentFieldInfos().Count(), 0);

    // The refusal leaves the wizard usable: choosing the renamed sheet and importing again
    // succeeds without choosing the file anew.
    w.SelectSheet(1);
    QVERIFY(w.ImportData());
    QCOMPARE(w.NewInst().MSubjects()[0]->Name(), QStringLiteral("数学"));
}

void TNewInstFormTest::clearingKeepsTheColumnTable()
{
    TFormCuNewInst& w = Open();
    const QString csv =
        WriteFile(QStringLiteral("名单.csv"), "姓名,性别,语文,数学,备注\n张三,男,90,80,x\n李四,女,80,70,y\n");
    QVERIFY(Import(csv));
    TInst& inst = w.NewInst();
    // 语文 and 数学 are the two marks, 性别 is the division and 备注 the note, so each kind of field is
    // present before the clearing.
    QVERIFY(inst.MSubjects().Count() == 2 && inst.DSubjects().Count() == 1 && inst.Notes().Count() == 1);
    const QList<TImportColumn> columns = w.Columns();

    w.ClearButton()->click();
    QVERIFY(!w.Imported());
    QCOMPARE(State(w), kInitial);
    QCOMPARE(Titles(w.Columns()), Titles(columns));
    QCOMPARE(w.SelectedXLSFileName(), csv);
    QCOMPARE(w.SelectedXLSWorkSheetIndex(), 0);
    // Clearing empties the task and the table, while the file, the sheet and the column table stay
    // for the next import.
    QCOMPARE(inst.StudentFieldInfos().Count(), 0);
    QCOMPARE(inst.MSubjects().Count(), 0);
    QCOMPARE(inst.DSubjects().Count(), 0);
    QCOMPARE(inst.Notes().Count(), 0);
    QVERIFY(w.Candidates().isEmpty());
    QCOMPARE(w.Model()->rowCount(), 0);

    // Importing again builds the same task once, not twice.
    QVERIFY(w.ImportData());
    QCOMPARE(State(w), kImported);
    QCOMPARE(inst.MSubjects().Count(), 2);
    QCOMPARE(inst.DSubjects().Count(), 1);
    QCOMPARE(w.Model()->rowCount(), 2);
    QVERIFY(w.CreateInst());
    QCOMPARE(inst.Students().size(), size_t(2));
}

// The row is counted from 0 as in the model, while the finding counts from 1: row 1 is reported as
// 第2条.
void TNewInstFormTest::failedRecordCheckListsFindingsUntilCorrected_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("finding");
    QTest::addColumn<QString>("correction");
    QTest::newRow("mark that is no number")
        << QByteArray("姓名,语文,数学\n张三,90,80\n李四,八十,70\n王五,85,75\n") << 1 << QStringLiteral("语文")
        << QStringLiteral("第2条: 语文：“八十”不是分数") << QStringLiteral("80");
    // 1e308 can be read as a number, so it passes the first check and is refused for its size
    // alone.
    QTest::newRow("mark out of range")
        << QByteArray("姓名,语文,数学\n张三,90,80\n李四,1e308,70\n王五,85,75\n") << 1
        << QStringLiteral("语文") << QStringLiteral("第2条: 语文：1e308超出范围（±1,000,000,000）")
        << QStringLiteral("80");
    QTest::newRow("row without a name")
        << QByteArray("姓名,语文,数学\n张三,90,80\n,60,70\n王五,85,75\n") << 1 << QStringLiteral("姓名")
        << QStringLiteral("第2条: 姓名：为空") << QStringLiteral("李四");
    // The task has the eight default classes, so 20 is unknown to it and the correction 2 is
    // valid.
    QTest::newRow("class the task has not")
        << QByteArray("姓名,预设班级,语文\n张三,,90\n李四,20,60\n王五,,85\n") << 1
        << QStringLiteral("预设班级")
        << QStringLiteral("第2条: 预设班级(注意不要超出范围)：“20”不是本任务的班级（1–8）")
        << QStringLiteral("2");
}

void TNewInstFormTest::failedRecordCheckListsFindingsUntilCorrected()
{
    QFETCH(QByteArray, list);
    QFETCH(int, row);
    QFETCH(QString, column);
    QFETCH(QString, finding);
    QFETCH(QString, correction);
    TFormCuNewInst& w = Open();
    w.resize(1000, 700);
    QVERIFY(Import(WriteFile(QStringLiteral("名单.csv"), list)));
    const QModelIndex cell = w.Model()->index(row, Column(column.toUtf8().constData()));
    // The cell is red from the import on, with its finding as the tooltip.
    QCOMPARE(w.Model()->data(cell, Qt::BackgroundRole).value<QColor>(), TXMTableModel::ErrorColor());
    // section cuts the finding after its first full-width colon. From 第2条: 语文：“八十”不是分数 remains
    // “八十”不是分数, which must be the end of the tooltip.
    QVERIFY(w.Model()->data(cell, Qt::ToolTipRole).toString().endsWith(finding.section(u'：', 1)));
    // The cell is marked at once, but the list of findings appears only when the creation is
    // tried.
    QVERIFY(!w.FindingsShown());

    QVERIFY(!w.CreateInst());
    // The creation is all or nothing: one bad record keeps the two good ones from becoming
    // students as well.
    QVERIFY(w.NewInst().Students().empty());
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QVERIFY(w.isVisible());
    // Docked below the grid inside the wizard: no cell is covered.
    QVERIFY(w.FindingsShown());
    QVERIFY(w.FindingsPanel()->isVisible());
    QCOMPARE(w.FindingsPanel()->window(), &w);
    QCOMPARE(w.FindingsPanel()->title(), QStringLiteral("请检查以下信息："));
    // Both rectangles are mapped to the wizard's coordinates, because the two widgets may have
    // different parents and could not be compared otherwise.
    const QRect grid(w.Grid()->mapTo(&w, QPoint(0, 0)), w.Grid()->size());
    const QRect panel(w.FindingsPanel()->mapTo(&w, QPoint(0, 0)), w.FindingsPanel()->size());
    QVERIFY(!grid.intersects(panel));
    QVERIFY(w.Grid()->height() > panel.height());
    QListWidget* items = w.FindingsList();
    QCOMPARE(items->count(), 1);
    QCOMPARE(items->item(0)->text(), finding);

    // Enter on a finding takes the grid to its cell.
    w.Grid()->setCurrentIndex(w.Model()->index(0, 0));
    items->setCurrentRow(0);
    emit items->itemActivated(items->item(0));
    QCOMPARE(w.Grid()->currentIndex(), cell);

    // The grid stays open for the correction; the list and the colour follow it at once.
    QCOMPARE(State(w), kImported);
    QVERIFY(w.Model()->flags(cell) & Qt::ItemIsEditable);
    QVERIFY(w.Model()->setData(cell, correction));
    // Retries, since the list may be brought up to date only when the event loop runs. The panel
    // itself stays open when the list is empty.
    QTRY_COMPARE(items->count(), 0);
    QVERIFY(w.FindingsShown());
    QVERIFY(!w.Model()->data(cell, Qt::BackgroundRole).isValid());
    QVERIFY(w.CreateInst());
    QCOMPARE(w.NewInst().Students().size(), size_t(3));
    QCOMPARE(w.NewInst().Students()[1]->Xingming(), w.XMTable().Text(1, Column("姓名")));
}

// Escape, "取消" and the close button throw an imported list away only when the user says so.
// Five careless cells in a wizard of its first size: the docked list shows all five lines without
// scrolling, and the grid keeps the larger part.
void TNewInstFormTest::fiveFindingsAreAllInSight()
{
    TFormCuNewInst& w = Open();
    w.resize(900, 640);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // One fault in each of the first five rows: no name, 88%, a dash, 1e308 and the class 75. The
    // sixth row is correct and must add no line.
    QVERIFY(Import(WriteFile(QStringLiteral("名单.csv"),
                             "姓名,语文,数学,预设标识,预设班级\n,80,70,,\n张三,88%,70,,\n李四,80,—,,\n"
                             "王五,1e308,70,,\n赵六,80,70,优先,75\n钱七,80,70,,\n")));
    QVERIFY(!w.CreateInst());
    QListWidget* items = w.FindingsList();
    QCOMPARE(items->count(), 5);
    // The height is usable only after the new panel has been laid out, so the test waits for it.
    QTRY_VERIFY(items->viewport()->height() > 0);
    // The bottom edge of the last line must lie inside the viewport, which means that it can be
    // seen without scrolling. The message gives both numbers in case it fails.
    QVERIFY2(items->visualItemRect(items->item(4)).bottom() < items->viewport()->height(),
             qPrintable(QStringLiteral("%1 of %2")
                            .arg(items->visualItemRect(items->item(4)).bottom())
                            .arg(items->viewport()->height())));
    QVERIFY(w.Grid()->height() > w.FindingsPanel()->height());
}

void TNewInstFormTest::discardingAnImportAsksFirst_data()
{
    QTest::addColumn<int>("how"); // 0 Escape, 1 取消, 2 the window's close button
    QTest::newRow("Escape") << 0;
    QTest::newRow("取消") << 1;
    QTest::newRow("close button") << 2;
}

void TNewInstFormTest::discardingAnImportAsksFirst()
{
    QFETCH(int, how);
    TFormCuNewInst& w = Open();
    // The same way of leaving is used twice, first with the answer to stay and then with the
    // answer to discard.
    const auto leave = [&w, how] {
        if (how == 0)
            QTest::keyClick(w.Grid(), Qt::Key_Escape);
        else if (how == 1)
            w.CancelButton()->click();
        else
            w.close();
    };
    QVERIFY(Import(WriteFile(QStringLiteral("名单.csv"), "姓名,语文\n张三,90\n李四,80\n")));
    // An edit made after the import, so that the check below shows that going back keeps the
    // changes as well as the list.
    QVERIFY(w.Model()->setData(Cell(1, "语文"), QStringLiteral("85")));

    TMessageBox::SetNextAnswer(QMessageBox::Cancel); // 返回
    leave();
    QVERIFY(w.isVisible());
    QCOMPARE(w.XMTable().Text(1, Column("语文")), QStringLiteral("85"));
    QCOMPARE(TMessageBox::Shown().size(), 1);
    const TMessageBox::TShown& asked = TMessageBox::Shown()[0];
    QCOMPARE(asked.Text, QStringLiteral("放弃已导入的名单和所做的修改吗？"));
    // The two standard buttons carry captions of their own, so the captions are checked along with
    // the question.
    QCOMPARE(asked.Captions.value(QMessageBox::Discard), QStringLiteral("放弃"));
    QCOMPARE(asked.Captions.value(QMessageBox::Cancel), QStringLiteral("返回"));

    TMessageBox::SetNextAnswer(QMessageBox::Discard);
    leave();
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Rejected));

    // Without an import the wizard closes at once, as before.
    TMessageBox::ClearShown();
    // The first wizard must be gone before Open replaces the task it was built over.
    FWizard.reset();
    TFormCuNewInst& fresh = Open();
    // A file is chosen here but not imported; this alone must not lead to a question.
    QVERIFY(fresh.SetXLSFileName(WriteFile(QStringLiteral("另一个.csv"), "姓名\n张三\n")));
    QTest::keyClick(fresh.FileEdit(), Qt::Key_Escape);
    QVERIFY(!fresh.isVisible());
    QVERIFY(TMessageBox::Shown().isEmpty());
}

void TNewInstFormTest::presetClassesEditedInTheGrid()
{
    TFormCuNewInst& w = Open({QStringLiteral("1"), QStringLiteral("2")});
    QVERIFY(Import(
        WriteFile(QStringLiteral("预设.csv"), "姓名,预设班级,语文\n张三,1,90\n李四,,80\n王五,2,70\n")));
    // The sheet has no marker column, yet the table has one after the import. It is hidden, while
    // the class column from the sheet is shown.
    QVERIFY(w.Grid()->isColumnHidden(w.Model()->ColumnOfKind(sfkBWK)));
    QVERIFY(!w.Grid()->isColumnHidden(w.Model()->ColumnOfKind(sfkWantBan)));
    // Three cases in one list: 张三 loses his class, 李四 is given one, and 王五 keeps the class from
    // the sheet.
    QVERIFY(w.Model()->setData(Cell(0, "预设班级"), QString()));
    QVERIFY(w.Model()->setData(Cell(1, "预设班级"), QStringLiteral("2")));
    QVERIFY2(w.CreateInst(), qPrintable(w.FindingsShown() ? QStringLiteral("findings") : QString()));
    const TInst& inst = w.NewInst();
    const TStudent* zhang = inst.Students()[0];
    const TStudent* li = inst.Students()[1];
    const TStudent* wang = inst.Students()[2];
    // The marker has to follow the edits although its column is hidden. An emptied class makes the
    // student free, and a class typed in makes him bwkForced just like one from the sheet.
    QVERIFY(zhang->IsFree());
    QVERIFY(!zhang->WantBan());
    QCOMPARE(li->BWK(), bwkForced);
    QCOMPARE(li->WantBan(), inst.Bans()[1]);
    QCOMPARE(wang->BWK(), bwkForced);
    QCOMPARE(wang->WantBan(), inst.Bans()[1]);
}

// The marker column is shown only if the sheet brought it along; the class column follows the
// preference. The two are independent of each other.
void TNewInstFormTest::ownMarkerColumnIsShown_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("markerShown");
    QTest::addColumn<bool>("classShown"); // the user's preference
    QTest::newRow("sheet's own marker")
        << QByteArray("姓名,预设标识,预设班级\n张三,限定,1\n李四,,\n") << true << true;
    QTest::newRow("marker made by the import")
        << QByteArray("姓名,预设班级\n张三,1\n李四,\n") << false << true;
    QTest::newRow("classes not to be shown")
        << QByteArray("姓名,预设班级\n张三,1\n李四,\n") << false << false;
}

void TNewInstFormTest::ownMarkerColumnIsShown()
{
    QFETCH(QByteArray, list);
    QFETCH(bool, markerShown);
    QFETCH(bool, classShown);
    // Must come before Open, which passes the preferences to the new task.
    FPrefs.预设班级可见 = classShown;
    TFormCuNewInst& w = Open();
    QVERIFY(Import(WriteFile(QStringLiteral("预设.csv"), list)));
    const int marker = w.Model()->ColumnOfKind(sfkBWK);
    QVERIFY(marker >= 0);
    QCOMPARE(!w.Grid()->isColumnHidden(marker), markerShown);
    QCOMPARE(!w.Grid()->isColumnHidden(w.Model()->ColumnOfKind(sfkWantBan)), classShown);
    // Holds in all three rows, so the marker is filled in from the class even where the sheet has
    // none and the column is hidden.
    QCOMPARE(Cell(0, "预设标识").data().toString(), QStringLiteral("限定"));
}

void TNewInstFormTest::sameSoundOption_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::newRow("ticked") << true;
    QTest::newRow("unticked") << false;
}

void TNewInstFormTest::sameSoundOption()
{
    QFETCH(bool, ticked);
    TFormCuNewInst& w = Open();
    QVERIFY(w.XingmingYinCheck()->isChecked());
    // 张伟 and 章伟 are written differently but sound the same; the other two names share no reading
    // with them.
    QVERIFY(Import(WriteFile(QStringLiteral("同音.csv"), "姓名,语文\n张伟,90\n章伟,80\n李四,70\n王五,60\n")));
    const int yin = w.Model()->ColumnOfKind(sfkXingmingYin);
    QVERIFY(!w.Grid()->isColumnHidden(yin));
    const QString reading = Cell(0, "读音").data().toString();
    QVERIFY(!reading.isEmpty());
    QCOMPARE(Cell(1, "读音").data().toString(), reading);

    w.XingmingYinCheck()->click();
    // Unticking hides the column and switches the option off in the task, but the readings stay in
    // the table, so ticking again can show them at once.
    QVERIFY(w.Grid()->isColumnHidden(yin));
    QVERIFY(!w.NewInst().XingmingYinEnabled());
    QCOMPARE(Cell(0, "读音").data().toString(), reading);
    if (ticked) {
        w.XingmingYinCheck()->click();
        QVERIFY(!w.Grid()->isColumnHidden(yin));
    }
    QVERIFY(w.CreateInst());
    const TInst& inst = w.NewInst();
    QCOMPARE(inst.XingmingYinEnabled(), ticked);
    // A student keeps a reading only while the option is on.
    QCOMPARE(inst.Students()[0]->XingmingYin(), ticked ? reading : QString());
    // With the option on there is one entry, from the pair 张伟 and 章伟; with it off there is none.
    QCOMPARE(inst.Sans().Count(), ticked ? 1 : 0);
}

// Only Yes lets the second item stand. Cancel and No, the latter for a closed window, both lead
// back to item 0.
void TNewInstFormTest::pointBalancingNeedsConfirmation_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("item");
    QTest::newRow("give up") << int(QMessageBox::Cancel) << 0;
    QTest::newRow("window closed") << int(QMessageBox::No) << 0;
    QTest::newRow("confirmed") << int(QMessageBox::Yes) << 1;
}

void TNewInstFormTest::pointBalancingNeedsConfirmation()
{
    QFETCH(int, answer);
    QFETCH(int, item);
    TFormCuNewInst& w = Open();
    QComboBox* list = w.PVStyleList();
    QCOMPARE(list->itemText(0), QStringLiteral("经典逐段均衡(各分段按人数均衡)"));
    QCOMPARE(list->itemText(1), QStringLiteral("超强逐点均衡(分数点级精细平滑)"));
    // Queued before the key press, because the question comes up while the selection changes. The
    // data column holds an int, hence the cast.
    SetNextPVStyleConfirmAnswer(static_cast<QMessageBox::StandardButton>(answer));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex(), item);
    // The task must agree with the list in each case: a refused choice may not leave pvs拟值 behind
    // in it.
    QCOMPARE(w.NewInst().PVStyleZK(), item == 1 ? pvs拟值 : pvs计数);
    // Back to the first item: no question.
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(w.NewInst().PVStyleZK(), pvs计数);
}

void TNewInstFormTest::failedRegistrationSaysOnceAndRejects()
{
    // Set before the account is added, and it stays set for the rest of the process.
    qputenv("ZEB_PWHASH_FAST", "1");
    const QString dbFile = FDir->filePath(QStringLiteral("zeb.sqlite"));
    const TDBSettings settings = TDBSettings::Embedded(dbFile);
    QString error;
    // The order matters: the database must exist before the user is added, and the storage must
    // point to it before the user signs in.
    QVERIFY2(TryCreateDatabase(settings, &error), qPrintable(error));
    QVERIFY2(TryAddUser(settings, kUser, kPassword, &error), qPrintable(error));
    StorageContext().SetDBSettings(settings);
    ResetTheCKBook();
    ResetTheXingmingMarkWarningSetting();
    QVERIFY2(TrySignInAsCurrentUser(kUser, kPassword, &error), qPrintable(error));
    // Restores the shared storage state even when a check fails. It is declared before the manager
    // and so destroyed after it, which means that the manager still goes away under the signed-in
    // user.
    struct TSignOut
    {
        ~TSignOut()
        {
            StorageContext().SetCurrentUser(nullptr);
            ResetTheCKBook();
            ResetTheXingmingMarkWarningSetting();
            StorageContext().SetDBSettings(TDBSettings());
        }
    } signOut;
    TInstManager manager;
    // This task belongs to the manager, so Open gets it as an argument and makes none of its own.
    // RemoveInst gives it back at the end.
    TInst* inst = manager.NewInst();
    FContext.Manager = &manager;
    TFormCuNewInst& w = Open({QStringLiteral("1"), QStringLiteral("2")}, inst);
    QVERIFY(Import(WriteFile(QStringLiteral("名单.csv"), "姓名,语文,数学\n张三,90,80\n李四,80,70\n")));

    // The server refuses the task: its user is gone.
    {
        // A separate named connection, opened behind the wizard's back. It lives in its own block
        // because Qt requires all objects using a connection to be gone before removeDatabase is
        // called.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newinst-test"));
        db.setDatabaseName(dbFile);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("DELETE FROM \"Users\"")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newinst-test"));

    TMessageBox::ClearShown();
    // Unlike a failed record check, which keeps the wizard open for corrections, a refused
    // registration closes it as rejected.
    QVERIFY(!w.CreateInst());
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("当前网络保护，服务被拒绝，请重新尝试!！")});
    QCOMPARE(TMessageBox::Shown().first().Title, QStringLiteral("提示"));
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QVERIFY(!w.isVisible());
    // The task has received no identifier, which is also why the log entry checked below ends
    // right after InstID:.
    QVERIFY(inst->ID().isEmpty());
    // The wizard was built over this task, so it has to go before the manager removes the task.
    FWizard.reset();
    manager.RemoveInst(inst);

    QStringList notes;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newinst-test"));
        db.setDatabaseName(dbFile);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(
            q.exec(QStringLiteral("SELECT \"Note\" FROM \"UserLogs\" WHERE \"Operation\" = '创建任务失败'")));
        while (q.next())
            notes << q.value(0).toString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newinst-test"));
    // Exactly one entry: the failure is logged once, just as it is shown once.
    QCOMPARE(notes, QStringList{QStringLiteral("InstID:")});
}

void TNewInstFormTest::editedNameGetsItsOwnReadings()
{
    TFormCuNewInst& w = Open();
    QVERIFY(Import(WriteFile(QStringLiteral("名单.csv"), "姓名,语文\n张三,90\n李四,80\n")));
    // The candidates are stored under the student's 序号 and not under the row number, so the key is
    // read from the table first.
    const int sn = w.XMTable().Text(0, Column("序号")).toInt();
    const QStringList before = w.Candidates().value(sn);
    QVERIFY(!before.isEmpty());

    QVERIFY(w.Model()->setData(Cell(0, "姓名"), QStringLiteral("曾乐")));
    // The expected reading comes from the same manager that the wizard was given, so the test does
    // not depend on how readings are written.
    const QString reading = FReadings->Get姓名默认读音(QStringLiteral("曾乐"));
    QVERIFY(!reading.isEmpty());
    QCOMPARE(Cell(0, "读音").data().toString(), reading);
    const QStringList after = w.Candidates().value(sn);
    // Both characters of 曾乐 have more than one reading, so a single candidate would mean that the
    // list was not built from the new name.
    QVERIFY(after.size() >= 2);
    QVERIFY(after.contains(reading));
    // The candidates of 张三 must be replaced, not added to.
    QVERIFY(!after.contains(before.first()));
    QCOMPARE(w.Model()->CandidatesOfRow(0), after);

    QVERIFY(w.CreateInst());
    QCOMPARE(w.NewInst().Students()[0]->Xingming(), QStringLiteral("曾乐"));
    // The student gets the reading of the edited name, not the one prepared during the import.
    QCOMPARE(w.NewInst().Students()[0]->XingmingYin(), reading);
}

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the test class is defined in this source file.
QTEST_MAIN(TNewInstFormTest)
#include "newinstform_test.moc"
