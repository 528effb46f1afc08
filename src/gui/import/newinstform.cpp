/*
 * Takes the user from a roster workbook to a new division task. Choosing a file and sheet fills
 * FBook, FSelectedSheetData and FColumns; ImportData reads the file again and fills the task and
 * FXMTable; edits in the grid then start a new check of the records; CreateInst builds the task
 * and registers it when there is a manager and a signed-in user. FImported separates the two
 * phases: the file controls work only before an import, clearing and creating only after it. The
 * task is the caller's object and is changed while the dialog is open, not only on acceptance.
 */
#include "gui/import/newinstform.h"

#include "gui/import/bannamesform.h"
#include "gui/import/importfieldsform.h"
#include "gui/import/pvstyleconfirmform.h"
#include "gui/import/xmtablemodel.h"
#include "gui/import/xmtableview.h"
#include "gui/shell/filedialog.h"
#include "gui/shell/messagebox.h"
#include "gui/shell/progressform.h"
#include "gui/shell/startup.h"
#include "gui/shell/stringsform.h"

#include "core/common/randomsource.h"
#include "core/common/zeberror.h"
#include "core/division/inst.h"
#include "core/division/student.h"
#include "core/division/studentfield.h"
#include "core/import/fnmrulebook.h"
#include "core/import/newtasksteps.h"
#include "core/import/taskbuilder.h"
#include "core/import/taskregistration.h"
#include "core/import/thefnmrulebook.h"
#include "core/import/xmrecordchecker.h"
#include "core/import/xmtable.h"
#include "core/pronunciation/xingmingmarkwarningsetting.h"
#include "core/pronunciation/ziyinmanager.h"
#include "core/storage/storagecontext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString gLastFolder; // where the last workbook was chosen
// Called when a workbook was read from a folder other than gLastFolder. SetStartFolder changes
// gLastFolder without calling it.
std::function<void(const QString&)> gFolderChosenHook;

QString FileDialogTitle()
{
    return QStringLiteral("请选择名单文件（.xls、.xlsx、.csv）");
}

QString WorkbookFilter()
{
    return QStringLiteral(
        "学生名单 (*.xls *.xlsx *.xlsm *.csv);;Excel 97-2003 工作簿 (*.xls);;Excel 工作簿 (*.xlsx *.xlsm);;"
        "CSV 文件 (*.csv)");
}

// The guide shown before an import: the picture "NewTask.jpg" from the program's data folder or
// the school's folders (beside the program, the installation's share/zebclient) when one is
// there, else the steps as text.
void FillGuide(QLabel* guide)
{
    // The order decides: a picture in the user's data folder is taken before one that came with
    // the installation.
    const QStringList folders =
        QStringList{QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)} +
        SchoolFileFolders(QCoreApplication::applicationDirPath());
    for (const QString& folder : folders) {
        // The pixmap is null when the file is missing or cannot be decoded; both lead on to the
        // next folder.
        const QPixmap picture(QDir(folder).filePath(QStringLiteral("NewTask.jpg")));
        if (!picture.isNull()) {
            guide->setPixmap(picture);
            return;
        }
    }
    guide->setTextFormat(Qt::RichText);
    guide->setText(QStringLiteral(
        "<p align='center' style='font-size:15pt; color:#1f4e8c'><b>从学生名单新建分班任务</b></p><p></p>"
        "<table align='center' cellspacing='0' cellpadding='5'>"
        "<tr><td>①</td><td>选择学生名单所在的Excel文件（.xls、.xlsx）或CSV文件</td></tr>"
        "<tr><td>②</td><td>选择名单所在的工作表，名单第一行应为列标题（姓名、性别、各科分数……）</td></tr>"
        "<tr><td>③</td><td>点击“导入数据”，确认各列的字段类型后导入</td></tr>"
        "<tr><td>④</td><td>在表格中核对、修改学生信息；黄色、红色单元格为需留意的姓名或分值</td></tr>"
        "<tr><td>⑤</td><td>设置目标班级、均衡模式后点击“创建分班任务”</td></tr>"
        "</table>"));
}

} // namespace

// The order of the steps matters. FReadings must be set before BuildLayout, because BuildGrid
// hands Readings() to the model, and the settings applied afterwards need the widgets and the
// model that BuildLayout makes.
TFormCuNewInst::TFormCuNewInst(TInst& newInst, const TNewInstWizardContext& context, QWidget* parent)
    : QDialog(parent), FInst(newInst), FContext(context), FXMTable(std::make_unique<TXMTable>(&newInst))
{
    FReadings = FContext.Readings;
    if (!FReadings) {
        try {
            FReadings = &The字音Manager();
        } catch (const EZebError& e) {
            // The wizard stays usable without the shared readings: it works with a manager of its
            // own, and the reason is kept until the first import gets as far as reading rows,
            // where it is shown once.
            FOwnReadings = std::make_unique<T字音Manager>();
            FReadings = FOwnReadings.get();
            FReadingsNote =
                QStringLiteral("无法读取多音字常用音（%1），含多音字的姓名没有默认读音，可在“读音”列中选择。")
                    .arg(e.Message());
        }
    }
    setWindowTitle(QStringLiteral("新建分班任务(导入名单)"));
    for (int i = 0; i < FInst.Bans().Count(); ++i)
        FBanNames << FInst.Bans()[i]->Name();
    BuildLayout();
    ApplyWarningSetting();
    UpdateBanNamesBox();
    // The toggled signal is already connected, so a change here runs XingmingYinToggled, which
    // writes the same value back to the task.
    FXingmingYinCheck->setChecked(FInst.XingmingYinEnabled());
    {
        const QSignalBlocker block(FPVStyleList);
        // Index 1 is pvs拟值 and index 0 stands for any other style; PVStyleChosen uses the same
        // order.
        FPVStyleList->setCurrentIndex(FInst.PVStyleZK() == pvs拟值 ? 1 : 0);
    }
    SetImportedState(false);
    resize(900, 640);
}

TFormCuNewInst::~TFormCuNewInst()
{
    // The grid's model serves the table: it goes before the table does.
    FGrid->setModel(nullptr);
    // The model is a child of the dialog, and children are deleted in the base class destructor,
    // after the members. Left to that, it would outlive FXMTable.
    delete FModel;
    FModel = nullptr;
}

// The file row: the roster file, its worksheet, and the buttons that import and clear it.
QGridLayout* TFormCuNewInst::BuildFileRow()
{
    // The widgets are made without a parent; they become the dialog's children when BuildLayout
    // adds this row to its layout.
    auto* top = new QGridLayout;
    auto* fileLabel = new QLabel(QStringLiteral("名单文件"));
    FFileEdit = new QLineEdit;
    FFileEdit->setReadOnly(true);
    const QString fileHint = QStringLiteral("①选择学生名单文件（.xls、.xlsx、.csv）");
    FFileEdit->setPlaceholderText(fileHint);
    FFileEdit->setToolTip(fileHint);
    // Lets eventFilter open the file dialog on a double click in this read-only field.
    FFileEdit->installEventFilter(this);
    fileLabel->setBuddy(FFileEdit);
    FFileButton = new QPushButton(QStringLiteral("浏览..."));
    FFileButton->setToolTip(fileHint);
    auto* sheetLabel = new QLabel(QStringLiteral("工作表"));
    FSheetList = new QComboBox;
    FSheetList->setMinimumContentsLength(12);
    FSheetList->setToolTip(QStringLiteral("②选择名单所在的具体工作表Sheet"));
    sheetLabel->setBuddy(FSheetList);
    FImportButton = new QPushButton(QStringLiteral("导入数据"));
    FImportButton->setToolTip(QStringLiteral("③执行导入"));
    FClearButton = new QPushButton(QStringLiteral("清空数据"));
    top->addWidget(fileLabel, 0, 0);
    top->addWidget(FFileEdit, 0, 1);
    top->addWidget(FFileButton, 0, 2);
    top->addWidget(sheetLabel, 0, 3);
    top->addWidget(FSheetList, 0, 4);
    top->addWidget(FImportButton, 0, 5);
    top->addWidget(FClearButton, 0, 6);
    // Spare width goes to the path and the sheet list in the ratio 3 to 1.
    top->setColumnStretch(1, 3);
    top->setColumnStretch(4, 1);
    return top;
}

// The guide shown before an import, and the grid of the imported students.
void TFormCuNewInst::BuildGrid()
{
    FCentre = new QStackedWidget;
    FGuide = new QLabel;
    FGuide->setAlignment(Qt::AlignCenter);
    FGuide->setAutoFillBackground(true);
    FGuide->setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid #b8c7dc; }"));
    FillGuide(FGuide);
    FGrid = new TXMTableView;
    FModel = new TXMTableModel(*FXMTable, Readings(), this);
    // The import and the refresh after a name edit are given this same table, so the model and
    // they work on one set of candidates.
    FModel->SetCandidates(&F读音准备表);
    // A changed name needs a new reading for its row. The error is caught here because the hook
    // runs within an edit in the grid, and an exception must not pass through Qt's event handling.
    FModel->SetNameEditedHook([this](int row) {
        try {
            RefreshRowXingmingYin(*FXMTable, row, Readings(), &F读音准备表);
        } catch (const EZebError& e) {
            TMessageBox::Warning(this, e.Message());
        }
    });
    FGrid->setModel(FModel);
    // 序号 numbers the rows as the sheet does; the row header would only repeat it.
    FGrid->verticalHeader()->hide();
    // The row height follows the font: a font 16 pixels high gives rows of 24.
    FGrid->verticalHeader()->setDefaultSectionSize(FGrid->fontMetrics().height() + 8);
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FGrid, &QWidget::customContextMenuRequested, this, &TFormCuNewInst::ShowGridMenu);
}

// The findings of a check below the grid, the timer that checks again after edits, and the
// centre that shows the guide or the grid.
void TFormCuNewInst::BuildFindingsAndCentre()
{
    // The findings of a failed check dock below the grid, so that no cell is hidden behind them.
    FFindingsPanel = new QGroupBox(QStringLiteral("请检查以下信息："));
    FFindingsPanel->setObjectName(QStringLiteral("findingsGroupBox"));
    FFindingsList = new QListWidget;
    FFindingsList->setObjectName(QStringLiteral("findingsListWidget"));
    // All rows have one height, so ShowFindings can measure the first and multiply.
    FFindingsList->setUniformItemSizes(true);
    FFindingsList->setToolTip(QStringLiteral("双击（或按回车）转到该学生所在行"));
    FFindingsNote = new QLabel;
    FFindingsNote->setObjectName(QStringLiteral("findingsNoteLabel"));
    auto* closeFindings = new QToolButton;
    closeFindings->setObjectName(QStringLiteral("closeFindingsToolButton"));
    closeFindings->setText(QStringLiteral("关闭"));
    closeFindings->setToolTip(QStringLiteral("关闭检查结果"));
    auto* findingsHead = new QHBoxLayout;
    findingsHead->setContentsMargins(0, 0, 0, 0);
    findingsHead->addWidget(FFindingsNote, 1);
    findingsHead->addWidget(closeFindings);
    auto* findingsLayout = new QVBoxLayout(FFindingsPanel);
    findingsLayout->setContentsMargins(6, 4, 6, 6);
    findingsLayout->setSpacing(4);
    findingsLayout->addLayout(findingsHead);
    findingsLayout->addWidget(FFindingsList, 1);
    // Hidden until a check fails; FindingsShown reads this same state.
    FFindingsPanel->hide();
    FGridSplitter = new QSplitter(Qt::Vertical);
    FGridSplitter->setObjectName(QStringLiteral("gridSplitter"));
    FGridSplitter->setChildrenCollapsible(false);
    FGridSplitter->addWidget(FGrid);
    FGridSplitter->addWidget(FFindingsPanel);
    FGridSplitter->setStretchFactor(0, 3);
    FGridSplitter->setStretchFactor(1, 1);
    connect(closeFindings, &QToolButton::clicked, FFindingsPanel, &QWidget::hide);
    // The position in the list is the index into FFindingRows, so list and vector must be filled
    // together, as ShowFindings does.
    connect(FFindingsList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { GoToFinding(FFindingsList->row(item)); });
    FRecheckTimer = new QTimer(this);
    FRecheckTimer->setSingleShot(true);
    // An interval of 0 fires once control is back in the event loop. Starting a pending timer
    // again only restarts it, so a paste that reports 40 changes in one go leads to one check.
    FRecheckTimer->setInterval(0);
    connect(FRecheckTimer, &QTimer::timeout, this, &TFormCuNewInst::RecheckRecords);
    // Many cells may change at once (a paste): one check after them all.
    connect(FModel, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // In Qt an empty role list means that any role may have changed. A change that
                // names only other roles, such as a colour, needs no check.
                if (FImported && (roles.isEmpty() || roles.contains(Qt::EditRole)))
                    FRecheckTimer->start();
            });
    FCentre->addWidget(FGuide);
    FCentre->addWidget(FGridSplitter);
}

// The row of the target classes, the balancing mode and the reading of like names.
QHBoxLayout* TFormCuNewInst::BuildSettingsRow()
{
    auto* below = new QHBoxLayout;
    auto* banLabel = new QLabel(QStringLiteral("目标班级"));
    FBanNamesEdit = new QLineEdit;
    FBanNamesEdit->setReadOnly(true);
    // The names change only through EditBanNames, which keeps this text, FBanNames and the task's
    // classes in step.
    FBanNamesEdit->setToolTip(QStringLiteral("双击可编辑定义班级名称"));
    FBanNamesEdit->installEventFilter(this);
    banLabel->setBuddy(FBanNamesEdit);
    FBanNamesButton = new QPushButton(QStringLiteral("定义..."));
    FBanNamesButton->setToolTip(QStringLiteral("双击可编辑定义班级名称"));
    auto* pvLabel = new QLabel(QStringLiteral("均衡模式"));
    FPVStyleList = new QComboBox;
    // The positions have a meaning: PVStyleChosen and the constructor take index 0 as pvs计数 and
    // index 1 as pvs拟值.
    FPVStyleList->addItems(
        {QStringLiteral("经典逐段均衡(各分段按人数均衡)"), QStringLiteral("超强逐点均衡(分数点级精细平滑)")});
    pvLabel->setBuddy(FPVStyleList);
    FXingmingYinCheck = new QCheckBox(QStringLiteral("同名易混读音识别"));
    below->addWidget(banLabel);
    below->addWidget(FBanNamesEdit, 1);
    below->addWidget(FBanNamesButton);
    below->addSpacing(12);
    below->addWidget(pvLabel);
    below->addWidget(FPVStyleList);
    below->addSpacing(12);
    below->addWidget(FXingmingYinCheck);
    return below;
}

// The task's brief and the buttons that create the task or cancel.
QHBoxLayout* TFormCuNewInst::BuildFootRow()
{
    auto* foot = new QHBoxLayout;
    auto* briefLabel = new QLabel(QStringLiteral("任务简述"));
    FBriefEdit = new QLineEdit;
    // The limit also cuts text set by the program, so an automatic brief cannot be longer either.
    FBriefEdit->setMaxLength(200);
    briefLabel->setBuddy(FBriefEdit);
    FCreateButton = new QPushButton(QStringLiteral("创建分班任务"));
    FCreateButton->setToolTip(QStringLiteral("⑤完成任务创建"));
    FCancelButton = new QPushButton(QStringLiteral("取消"));
    foot->addWidget(briefLabel);
    foot->addWidget(FBriefEdit, 1);
    foot->addSpacing(12);
    foot->addWidget(FCreateButton);
    foot->addWidget(FCancelButton);
    return foot;
}

// BuildGrid has to come before BuildFindingsAndCentre, which puts the grid into the splitter,
// connects to the model and fills the FCentre made there.
void TFormCuNewInst::BuildLayout()
{
    QGridLayout* top = BuildFileRow();
    BuildGrid();
    BuildFindingsAndCentre();
    QHBoxLayout* below = BuildSettingsRow();
    QHBoxLayout* foot = BuildFootRow();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FCentre, 1);
    layout->addLayout(below);
    layout->addLayout(foot);

    // Enter in a field must not create the task or cancel it behind the user's back; Enter on the
    // button that has the focus (导入数据 after a file is chosen) presses it, as the space bar does.
    for (QPushButton* b :
         {FFileButton, FImportButton, FClearButton, FBanNamesButton, FCreateButton, FCancelButton}) {
        b->setAutoDefault(false);
        b->installEventFilter(this);
    }

    connect(FFileButton, &QPushButton::clicked, this, &TFormCuNewInst::ChooseFile);
    // The activated signal comes only from the user's choice. Code that sets the index itself must
    // call SheetStep too.
    connect(FSheetList, &QComboBox::activated, this, &TFormCuNewInst::SelectSheet);
    connect(FImportButton, &QPushButton::clicked, this, &TFormCuNewInst::ImportData);
    connect(FClearButton, &QPushButton::clicked, this, &TFormCuNewInst::ClearData);
    connect(FBanNamesButton, &QPushButton::clicked, this, &TFormCuNewInst::EditBanNames);
    connect(FPVStyleList, &QComboBox::activated, this, &TFormCuNewInst::PVStyleChosen);
    connect(FXingmingYinCheck, &QCheckBox::toggled, this, &TFormCuNewInst::XingmingYinToggled);
    // textChanged comes for typed and for automatic text, so the task always holds what the field
    // shows.
    connect(FBriefEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { FInst.SetTaskBrief(text); });
    // textEdited comes only when the user types; from then on UpdateAutoBrief leaves the text
    // alone.
    connect(FBriefEdit, &QLineEdit::textEdited, this, [this] { FAutoTaskBrief = false; });
    connect(FCreateButton, &QPushButton::clicked, this, &TFormCuNewInst::CreateInst);
    connect(FCancelButton, &QPushButton::clicked, this, &TFormCuNewInst::reject);
}

// Reached by the cancel button, by Esc and by closing the window. The question is asked only when
// there is an imported list to lose; CreateInst calls QDialog::reject directly where the task can
// no longer be used and asking would be pointless.
void TFormCuNewInst::reject()
{
    if (FImported) {
        FGrid->CommitOpenEditor();
        if (TMessageBox::Ask(this, QStringLiteral("放弃已导入的名单和所做的修改吗？"),
                             {{QMessageBox::Discard, QStringLiteral("放弃")},
                              {QMessageBox::Cancel, QStringLiteral("返回")}},
                             QMessageBox::Cancel) != QMessageBox::Discard)
            return;
    }
    QDialog::reject();
}

QString TFormCuNewInst::TaskDescrip() const
{
    return FBriefEdit->text();
}

int TFormCuNewInst::SelectedXLSWorkSheetIndex() const
{
    return FSheetList->currentIndex();
}

QString TFormCuNewInst::StartFolder()
{
    // The remembered folder may have been deleted or its drive removed since, so it is tested each
    // time.
    if (!gLastFolder.isEmpty() && QFileInfo(gLastFolder).isDir())
        return gLastFolder;
    // Before the first list: the user's documents (an installed program's own folder holds none).
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void TFormCuNewInst::SetStartFolder(const QString& folder)
{
    gLastFolder = folder;
}

void TFormCuNewInst::SetFolderChosenHook(std::function<void(const QString&)> hook)
{
    gFolderChosenHook = std::move(hook);
}

// Rules given by the context take precedence. Loading the shared book can fail with an EZebError,
// which FillColumnTable catches.
const TFNMRuleBook& TFormCuNewInst::Rules() const
{
    if (FContext.Rules)
        return *FContext.Rules;
    return TheFNMRuleBook();
}

const T字音Manager& TFormCuNewInst::Readings() const
{
    // Never null after the constructor: it points to the context's manager, the shared one or
    // FOwnReadings.
    return *FReadings;
}

bool TFormCuNewInst::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* button = qobject_cast<QPushButton*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeated presses are left out, so holding Enter down clicks the button once.
        if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier && !key->isAutoRepeat()) {
            if (button->isEnabled())
                button->click();
            // The key is used up even when the button is disabled, so the dialog does not see it.
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The filter sees mouse events before the widget drops them as disabled, so the state is
        // tested here; after an import the file must stay as it is.
        if (watched == FFileEdit && FFileEdit->isEnabled()) {
            ChooseFile();
            return true;
        }
        if (watched == FBanNamesEdit && FBanNamesEdit->isEnabled()) {
            EditBanNames();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormCuNewInst::ChooseFile()
{
    if (FImported)
        return;
    const QString fileName =
        TFileDialog::GetOpenFileName(this, FileDialogTitle(), StartFolder(), WorkbookFilter());
    // An empty name means that the user cancelled; the earlier choice stays.
    if (fileName.isEmpty())
        return;
    SetXLSFileName(fileName);
}

// An unreadable file gives an empty result and a text in error, not a dialog, so each caller
// decides what to show. The wait cursor is taken off again before the caller can show a message.
std::optional<sheetio::Workbook> TFormCuNewInst::ReadBook(const QString& fileName, QString* error) const
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<sheetio::Workbook> book = sheetio::ReadWorkbook(fileName, error);
    QApplication::restoreOverrideCursor();
    return book;
}

// The workbook is read before anything is changed, so a file that cannot be read leaves the
// earlier file, sheet and columns in place. True means that fileName is now the chosen file.
bool TFormCuNewInst::SetXLSFileName(const QString& fileName)
{
    // Choosing the same file again does not read it; ImportData reads the current contents anyway.
    if (fileName == FFileName)
        return true;
    QString error;
    std::optional<sheetio::Workbook> book = ReadBook(fileName, &error);
    if (!book) {
        // The reader's text names the file and the reason.
        TMessageBox::Warning(this, error);
        return false;
    }
    const QString folder = QFileInfo(fileName).absolutePath();
    if (folder != gLastFolder) {
        gLastFolder = folder;
        if (gFolderChosenHook)
            gFolderChosenHook(folder);
    }
    if (!FFileName.isEmpty()) {
        FSheetList->setEnabled(true);
        // Index -1 makes SheetStep drop the earlier file's columns and data before the new
        // workbook takes its place.
        FSheetList->setCurrentIndex(-1);
        SheetStep();
    }
    FFileName = fileName;
    FBook = std::move(book);
    FFileEdit->setText(QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(fileName).absoluteFilePath())));
    FFileEdit->setCursorPosition(0);
    FSheetList->clear();
    for (const sheetio::Sheet& sheet : FBook->Sheets)
        FSheetList->addItem(sheet.Name);
    // With a single sheet there is nothing to choose, and the focus goes to the import button
    // below.
    FSheetList->setEnabled(FBook->Sheets.size() >= 2);
    if (!FBook->Sheets.isEmpty()) {
        // Setting the index from code does not emit activated, so the step is run by hand.
        FSheetList->setCurrentIndex(0);
        SheetStep();
    } else {
        FSheetList->setCurrentIndex(-1);
    }
    // A workbook without sheets did not pass through SheetStep, so the brief is brought up to date
    // here too.
    UpdateAutoBrief();
    // The next step is the import (or another sheet when there are several).
    if (FSheetList->isEnabled())
        FSheetList->setFocus();
    else
        FImportButton->setFocus();
    return true;
}

void TFormCuNewInst::SelectSheet(int index)
{
    if (FImported || !FBook || index < 0 || index >= FBook->Sheets.size())
        return;
    FSheetList->setCurrentIndex(index);
    SheetStep();
}

// Loads the current sheet's data, titles and proposed columns. Everything is cleared first, so
// that with no valid sheet nothing of the previous one remains.
void TFormCuNewInst::SheetStep()
{
    FColumns.clear();
    FXLSColumns.clear();
    FSelectedSheetData = TSheetData();
    const int index = FSheetList->currentIndex();
    if (FBook && index >= 0 && index < FBook->Sheets.size()) {
        FSelectedSheetData = TSheetData::FromSheet(FBook->Sheets[index]);
        // ImportData compares these titles with the file's titles at that time to see whether the
        // columns must be mapped again.
        FXLSColumns = FSelectedSheetData.TitleRow();
        FillColumnTable();
    }
    UpdateAutoBrief();
}

// Proposes kind and name for each title from the rule book. It replaces FColumns, including kinds
// the user had set, so it is called only when the sheet or its titles change.
void TFormCuNewInst::FillColumnTable()
{
    try {
        FColumns = MapImportColumns(FXLSColumns, Rules());
    } catch (const EZebError& e) {
        // Without the rule book every column is proposed as a note; the user sets the kinds.
        FColumns = MapImportColumns(FXLSColumns, TFNMRuleBook());
        TMessageBox::Warning(
            this,
            QStringLiteral("无法读取导入字段识别规则，请在导入时逐列确定字段类型。\n%1").arg(e.Message()));
    }
}

// Builds the brief from the file name and the current sheet, until the user types one. Setting the
// text also stores it in the task, through the textChanged connection.
void TFormCuNewInst::UpdateAutoBrief()
{
    if (!FAutoTaskBrief)
        return;
    const int index = FSheetList->currentIndex();
    FBriefEdit->setText(AutoTaskBrief(FFileName, index >= 0 ? FSheetList->itemText(index) : QString()));
}

// Reads the workbook again, finds the chosen sheet, has the columns confirmed where needed, then
// fills the task and the grid. Each return of false leaves the wizard in the state before an
// import, so the user can correct something and try again. True means that the grid now shows the
// imported rows, even if there were warnings.
bool TFormCuNewInst::ImportData()
{
    if (FImported)
        return false;
    if (FFileName.isEmpty()) {
        TMessageBox::Information(this, QStringLiteral("请正确选择欲导入的Excel文件"));
        return false;
    }
    const int index = FSheetList->currentIndex();
    if (!FBook || index < 0 || index >= FBook->Sheets.size()) {
        TMessageBox::Information(this, QStringLiteral("请正确选择目标工作表"));
        return false;
    }

    // The workbook as it is now: it may have been corrected in Excel since it was chosen.
    QString error;
    std::optional<sheetio::Workbook> book = ReadBook(FFileName, &error);
    if (!book) {
        TMessageBox::Warning(this, error);
        return false;
    }
    const QString sheetName = FSheetList->itemText(index);
    int found = -1;
    // The sheet is looked up by name because positions may have shifted: after a sheet is inserted
    // in front, the one chosen at index 1 is at index 2.
    for (int i = 0; i < book->Sheets.size() && found < 0; ++i)
        if (book->Sheets[i].Name == sheetName)
            found = i;
    if (found < 0) {
        // The sheet was renamed or removed: list the workbook's sheets again for a new choice.
        FBook = std::move(book);
        FSheetList->clear();
        for (const sheetio::Sheet& sheet : FBook->Sheets)
            FSheetList->addItem(sheet.Name);
        FSheetList->setEnabled(FBook->Sheets.size() >= 2);
        FSheetList->setCurrentIndex(FBook->Sheets.isEmpty() ? -1 : 0);
        // The first sheet is now selected, so its titles and columns replace those of the lost
        // one.
        SheetStep();
        TMessageBox::Warning(
            this, QStringLiteral("工作簿中已没有工作表“%1”，请重新选择目标工作表。").arg(sheetName));
        return false;
    }
    // From here on FBook is what the rows come from, so its digest belongs to exactly the imported
    // data.
    FBook = std::move(book);
    FSelectedSheetData = TSheetData::FromSheet(FBook->Sheets[found]);
    const QStringList titles = FSelectedSheetData.TitleRow();
    // With unchanged titles FColumns is kept, and with it the kinds the user set in an earlier
    // attempt.
    if (titles != FXLSColumns) {
        FXLSColumns = titles;
        FillColumnTable();
        TMessageBox::Information(
            this, QStringLiteral("工作表“%1”的列标题已改变，已按新的列标题重新识别字段类型，请确认。")
                      .arg(sheetName));
        if (!RunImportFieldsDialog(this, FColumns))
            return false;
    }

    QString message;
    // The first check is called without a message: when it fails the second is skipped, message
    // stays empty and the fields dialog opens without comment. Only wrong kinds are explained
    // beforehand.
    if (!CheckImportColumns(FColumns, true) || !CheckImportColumnKinds(FColumns, &message)) {
        if (!message.isEmpty())
            TMessageBox::Information(this, message);
        if (!RunImportFieldsDialog(this, FColumns))
            return false;
    }
    // The kinds are checked once more because the fields dialog runs only CheckImportColumns
    // before it closes. This time a failure ends the import.
    if (!CheckImportColumnKinds(FColumns, &message) ||
        !CheckImportSize(FSelectedSheetData, static_cast<int>(FColumns.size()), &message)) {
        TMessageBox::Information(this, message);
        return false;
    }

    // Said once, at the first import that gets this far, then forgotten.
    if (!FReadingsNote.isEmpty()) {
        TMessageBox::Warning(this, FReadingsNote);
        FReadingsNote.clear();
    }
    QStringList warnings;
    bool ok = false;
    {
        // The inner block closes the progress window before any message is shown.
        TProgressFormHolder progress(this, QStringLiteral("正在导入学生名单..."));
        // The grid is off the table while it is filled: the progress window lets it paint.
        FModel->Reset([&] {
            try {
                ok = ImportTaskRows(FInst, *FXMTable, FSelectedSheetData, FColumns, FFileName, Readings(),
                                    &F读音准备表, progress.Form(), &error, &warnings);
            } catch (const EZebError& e) {
                // The error is dealt with inside the function given to Reset, so Reset returns
                // normally. Rows already taken over are removed, and ok stays false, which leads
                // to the message below.
                ClearImportedTask(FInst, *FXMTable, &F读音准备表);
                error = e.Message();
            }
        });
    }
    if (!ok) {
        TMessageBox::Warning(this, error);
        return false;
    }
    // ApplyColumnVisibility needs this to tell a marker column of the sheet from one the program
    // fills itself.
    FSheetHasBWKColumn = !FXMTable->XMap().BWKColumn.isEmpty();
    // The digest of the bytes that were read, as `zeb divide` records it; the export shows it.
    FInst.SetInputDigest(FBook->SourceSha256);
    FModel->Reset();
    // Must come before the next two calls, which both return at once while FImported is false.
    SetImportedState(true);
    RecheckRecords();
    ApplyColumnVisibility();
    if (FModel->rowCount() > 0)
        FGrid->setCurrentIndex(FModel->index(0, 0));
    FGrid->setFocus();
    // Kept with the task: its tab lists them again after the division.
    FInst.SetInputWarnings(warnings);
    if (!warnings.isEmpty())
        TMessageBox::Warning(this, warnings.join(QLatin1Char('\n')));
    return true;
}

// Goes back to the state before the import. File, sheet and column kinds stay chosen, so the same
// list can be imported again straight away.
void TFormCuNewInst::ClearData()
{
    if (!FImported)
        return;
    FGrid->CommitOpenEditor();
    FFindingsPanel->hide();
    // The commit above may have started a check of rows that are about to go.
    FRecheckTimer->stop();
    // Findings are stored by row number, so they must not outlast the rows.
    FModel->SetFindings({});
    // The table is emptied inside Reset because the model is reading from it.
    FModel->Reset([this] { ClearImportedTask(FInst, *FXMTable, &F读音准备表); });
    FInst.SetInputDigest(QString());
    SetImportedState(false);
}

// The one place that switches between the phases: the file controls and the guide before an
// import, the grid with clear and create after it. It only sets states and moves no data.
void TFormCuNewInst::SetImportedState(bool imported)
{
    FImported = imported;
    FImportButton->setEnabled(!imported);
    FClearButton->setEnabled(imported);
    FCreateButton->setEnabled(imported);
    FCancelButton->setEnabled(true);
    FCentre->setCurrentWidget(imported ? static_cast<QWidget*>(FGridSplitter) : FGuide);
    FFileEdit->setEnabled(!imported);
    FFileButton->setEnabled(!imported);
    // The same rule as when a file is chosen: the list is of use only with two sheets or more.
    FSheetList->setEnabled(!imported && FBook && FBook->Sheets.size() >= 2);
}

void TFormCuNewInst::ApplyColumnVisibility()
{
    if (!FImported)
        return;
    // ColumnOfKind gives a negative number when the table has no such column, here and for the
    // kinds below.
    const int yin = FModel->ColumnOfKind(sfkXingmingYin);
    if (yin >= 0)
        FGrid->setColumnHidden(yin, !FXingmingYinCheck->isChecked());
    // The marker follows the class when the sheet has none of its own (set again before the
    // check); a sheet's own marker column is shown so that it can be corrected.
    const int bwk = FModel->ColumnOfKind(sfkBWK);
    if (bwk >= 0)
        FGrid->setColumnHidden(bwk, !FSheetHasBWKColumn);
    const int wantBan = FModel->ColumnOfKind(sfkWantBan);
    if (wantBan >= 0)
        FGrid->setColumnHidden(wantBan, !FInst.Prefs().预设班级可见);
    const int sn1 = FModel->ColumnOfKind(sfkSN1);
    if (sn1 >= 0)
        FGrid->resizeColumnToContents(sn1);
}

// Shows the count and the names: the classes A, B and C give "3个班——A,B,C".
void TFormCuNewInst::UpdateBanNamesBox()
{
    FBanNamesEdit->setText(QString::number(FBanNames.size()) + QStringLiteral("个班——") +
                           FBanNames.join(QLatin1Char(',')));
    FBanNamesEdit->setCursorPosition(0);
}

void TFormCuNewInst::EditBanNames()
{
    QStringList names = FBanNames;
    if (!RunBanNamesDialog(this, names))
        return;
    try {
        // The task takes the names first. If it refuses them, FBanNames and the field still show
        // the old ones, which the task is checked against.
        FInst.SetBans(names);
    } catch (const EZebError& e) {
        TMessageBox::Warning(this, e.Message());
        return;
    }
    FBanNames = names;
    UpdateBanNamesBox();
}

void TFormCuNewInst::PVStyleChosen(int index)
{
    if (index == 0) {
        FInst.SetPVStyleZK(pvs计数);
        return;
    }
    // Already in use, so choosing it again does not bring up the confirmation.
    if (FInst.PVStyleZK() == pvs拟值)
        return;
    if (RunPVStyleConfirmDialog(this) == QMessageBox::Yes) {
        FInst.SetPVStyleZK(pvs拟值);
        return;
    }
    // The user declined. The task's style was not touched, so only the list has to go back to the
    // first entry.
    const QSignalBlocker block(FPVStyleList);
    FPVStyleList->setCurrentIndex(0);
}

void TFormCuNewInst::XingmingYinToggled(bool checked)
{
    FInst.SetXingmingYinEnabled(checked);
    ApplyColumnVisibility();
}

void TFormCuNewInst::ShowGridMenu(const QPoint& pos)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("复制"));
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, FGrid, &TXMTableView::CopySelection);
    // The entry appears only when the caller supplied a way to open the setting.
    if (FContext.OpenWarningSetting) {
        menu.addSeparator();
        QAction* warning = menu.addAction(QStringLiteral("异常姓名分值警示..."));
        connect(warning, &QAction::triggered, this, [this] {
            // The setting may have been changed there, so it is read again and given to the model
            // as soon as the call returns.
            FContext.OpenWarningSetting(this);
            ApplyWarningSetting();
        });
    }
    // For a scrolling view the position is relative to the viewport, not to the whole widget.
    menu.exec(FGrid->viewport()->mapToGlobal(pos));
}

void TFormCuNewInst::ApplyWarningSetting()
{
    TXingmingMarkWarningSetting setting;
    try {
        setting = TheXingmingMarkWarningSetting();
    } catch (const EZebError&) {
        // Not loadable now: the user's own values, as they were read at sign-in.
        setting = MarkWarningSettingOf(FInst.Prefs());
    }
    FModel->SetWarningSetting(setting);
}

// Builds the task from the table, keeps its warnings, saves it where that is possible and closes
// the dialog. True only when the dialog was accepted. After false the wizard either stays open for
// corrections or has already been rejected, depending on how far the build came.
bool TFormCuNewInst::CreateInst()
{
    // The button's state also guards against re-entry: it is disabled during the work, so a second
    // call meanwhile ends here.
    if (!FImported || !FCreateButton->isEnabled())
        return false;
    FGrid->CommitOpenEditor();
    FCreateButton->setEnabled(false);
    // The destructor enables the button again on each way out, early returns and exceptions
    // included.
    struct TReenable
    {
        QPushButton* Button;
        ~TReenable() { Button->setEnabled(true); }
    } reenable{FCreateButton};

    // The commit may have started the timer. Its check is not needed here: if the build finds
    // faults, RecheckRecords is called directly.
    FRecheckTimer->stop();
    TTaskBuildResult result;
    bool built = false;
    {
        TProgressFormHolder progress(this, QStringLiteral("正在建立任务..."));
        // Segments of the 拟值 style draw: one run of the random source from here, as zeb does.
        RandomSource().StartRun(StartSeed());
        // The digest of the bytes imported goes on the result, so that the division can be checked.
        if (FBook)
            FInst.SetInputDigest(FBook->SourceSha256);
        built = CreateTaskFromTable(FInst, *FXMTable, FInst.Prefs(), {}, result, progress.Form());
    }
    // Findings concern single records and can be corrected in the grid. A failure without findings
    // has only the text in Error.
    if (!built && !result.Findings.isEmpty()) {
        // The grid stays editable, with the findings below it while the rows are corrected.
        FModel->Refresh();
        // Marks the cells first; ShowFindings then lists the build's own findings, which also
        // opens the panel if it is closed.
        RecheckRecords();
        ShowFindings(result.Findings);
        return false;
    }
    if (!built) {
        TMessageBox::Warning(this, result.Error);
        // A refused check leaves the task as it was, to be corrected and tried again; a failure
        // after students were made leaves a task that cannot be used.
        if (FInst.Students().GetNOS() > 0)
            QDialog::reject();
        return false;
    }
    // The build's warnings (class sizes, marks beyond the warning lines, as `zeb divide` prints them)
    // stay with the task: its tab lists them after the division. The yellow cells showed the marks
    // already; the class sizes are said now.
    QStringList inputWarnings = FInst.InputWarnings();
    // Adds only texts not yet there: import warnings A and B with build warnings B and C give A,
    // B, C.
    for (const QString& w : std::as_const(result.Warnings))
        if (!inputWarnings.contains(w))
            inputWarnings << w;
    FInst.SetInputWarnings(inputWarnings);
    const QString classes = ClassCountWarning(FInst.Bans().Count(), FXMTable->RowCount());
    if (!classes.isEmpty())
        TMessageBox::Warning(this, classes);

    // Without a manager or a signed-in user nothing is saved here, and the finished task is simply
    // left to the caller.
    if (FContext.Manager && StorageContext().CurrentUser()) {
        QString error;
        bool saved = false;
        {
            TProgressFormHolder progress(this, QStringLiteral("正在保存任务..."));
            saved = RegisterNewTask(*FContext.Manager, &FInst, false, progress.Form(), &error);
        }
        if (!saved) {
            // The wizard closes before the message appears, so the message belongs to the window
            // behind it.
            QWidget* owner = parentWidget();
            QDialog::reject();
            TMessageBox::Information(owner, error);
            return false;
        }
    }
    accept();
    return true;
}

bool TFormCuNewInst::FindingsShown() const
{
    // isHidden tells only whether the panel itself was hidden. isVisible would also be false while
    // the guide page covers it or the dialog is not on screen.
    return !FFindingsPanel->isHidden();
}

// Checks the whole table again and gives the model the faulty cells as row, then column, then
// text. It runs from the timer after edits and directly after an import or a failed build.
void TFormCuNewInst::RecheckRecords()
{
    FRecheckTimer->stop();
    if (!FImported)
        return;
    // The markers follow the classes as they will when the task is created.
    SyncBWKWithWantBan(*FXMTable);
    const TXMDataChecker checker(FBanNames, *FXMTable);
    TXMTableModel::TFindingCells cells;
    for (size_t i = 0; i < checker.ErrorRecords.size(); ++i) {
        // ErrorRecords and ErrorRows run in parallel: entry i of the second is the grid row of
        // record i.
        QHash<int, QString>& row = cells[checker.ErrorRows[i]];
        for (const TRecordFinding& f : checker.ErrorRecords[i]->Findings()) {
            // A finding about a particular field goes to that field's column, any other to the
            // column of its kind. Without such a column there is no cell to mark.
            const int column = f.Field ? FModel->FieldColumn(f.Field) : FModel->ColumnOfKind(f.Kind);
            if (column < 0)
                continue;
            // A cell holds one text, so of several findings for the same cell the last one stays.
            row.insert(column, f.Label + QStringLiteral("：") + f.Cause);
            // A hidden 预设班级 (by the user's preference) is shown while it holds a finding.
            if (FGrid->isColumnHidden(column) && f.Kind != sfkBWK)
                FGrid->setColumnHidden(column, false);
        }
    }
    FModel->SetFindings(std::move(cells));
    // An open list follows the corrections, but an edit does not open a closed one.
    if (FindingsShown())
        ShowFindings(checker.ErrorText);
}

// Fills the list below the grid and opens the panel. FFindingRows gets one entry per line, so that
// GoToFinding can get from a line to its row.
void TFormCuNewInst::ShowFindings(const QStringList& findings)
{
    static const QRegularExpression number(QStringLiteral("^第(\\d+)条"));
    // Remembered before the list is cleared, so that the selection stays at its place while
    // findings disappear one by one.
    const int current = FFindingsList->currentRow();
    FFindingsList->clear();
    FFindingsList->addItems(findings);
    FFindingRows.clear();
    for (const QString& line : findings) {
        const QRegularExpressionMatch m = number.match(line);
        // The text counts from 1 and the grid from 0: "第12条" gives row 11. A line without such a
        // number gets -1 and leads nowhere.
        FFindingRows.push_back(m.hasMatch() ? m.captured(1).toInt() - 1 : -1);
    }
    // Happens when the last fault is corrected while the panel is open; the panel stays and says
    // so.
    if (findings.isEmpty())
        FFindingsNote->setText(QStringLiteral("已全部改正，可以点击“创建分班任务”。"));
    else
        FFindingsNote->setText(QStringLiteral("共%1条需要改正，红色单元格即为有误之处；双击某条转到该行。")
                                   .arg(findings.size()));
    if (current >= 0 && current < FFindingsList->count())
        FFindingsList->setCurrentRow(current);
    // The sizes are set only on opening, so a height the user has dragged survives later checks.
    if (FFindingsPanel->isHidden()) {
        FFindingsPanel->show();
        // Room for up to six findings (five were cut at the fourth at 1366×768), at most half the
        // grid's height.
        const int total = FGridSplitter->height();
        // Two findings still get three lines, and ten get six with a scroll bar.
        const int lines = std::clamp(static_cast<int>(findings.size()), 3, 6);
        // For an empty list sizeHintForRow gives -1, so the font height is the least value.
        const int row = std::max(FFindingsList->sizeHintForRow(0), FFindingsList->fontMetrics().height());
        // The panel around the list: its title, the note and 关闭, the margins.
        const int around = FFindingsPanel->sizeHint().height() - FFindingsList->sizeHint().height();
        const int wanted = around + lines * row + 2 * FFindingsList->frameWidth() + 4;
        // With a height of 400 and 230 wanted, the panel gets 200. With a height of 200, half
        // would be 100, so the minimum of 120 applies instead.
        const int panel = std::max(120, std::min(wanted, total / 2));
        FGridSplitter->setSizes({total - panel, panel});
    }
}

void TFormCuNewInst::GoToFinding(int listRow)
{
    if (listRow < 0 || listRow >= static_cast<int>(FFindingRows.size()))
        return;
    const int row = FFindingRows[static_cast<size_t>(listRow)];
    // Besides lines without a number, this stops rows that the table does not have.
    if (row < 0 || row >= FModel->rowCount())
        return;
    // To the first cell with a finding in that row, else the name.
    int column = FModel->ColumnOfKind(sfkXingming);
    if (const auto it = FModel->Findings().constFind(row);
        it != FModel->Findings().cend() && !it->isEmpty()) {
        // A QHash has no order, so the columns are sorted to find the leftmost faulty cell.
        QList<int> columns = it->keys();
        std::sort(columns.begin(), columns.end());
        column = columns.first();
    }
    FGrid->setCurrentIndex(FModel->index(row, column));
    FGrid->scrollTo(FGrid->currentIndex(), QAbstractItemView::PositionAtCenter);
    FGrid->setFocus();
}

namespace {

// Returns a reference to the one stored function, through which it is both set and read. As a
// local static it is constructed on first use.
std::function<bool(TFormCuNewInst&)>& WizardDriver()
{
    static std::function<bool(TFormCuNewInst&)> driver;
    return driver;
}

} // namespace

bool RunNewInstWizardDialog(QWidget* parent, TInst& inst, const TNewInstWizardContext& context)
{
    TFormCuNewInst wizard(inst, context, parent);
    // An installed driver takes the place of the modal loop: it gets the finished wizard without
    // its being shown here, and its answer counts as the dialog's result.
    if (WizardDriver())
        return WizardDriver()(wizard);
    return wizard.exec() == QDialog::Accepted;
}

// An empty function brings back the normal modal dialog.
void SetNewInstWizardDriver(std::function<bool(TFormCuNewInst&)> driver)
{
    WizardDriver() = std::move(driver);
}
