/*
 * Drives the main window: a start page, or one tab for each open task, with the tool bar and menus
 * acting on the current tab. The manager owns a task while its tab owns the document and views, so
 * a tab is deleted before its task is removed. Commands test Busy() first and do nothing while a
 * progress window is up. New, opened and restored tasks meet in AddDocumentTab; closing a tab or
 * the program goes through AskToSaveTab, which saves with SaveDocument. TurnToInstTab binds the
 * balancing menus and undo to the tab shown.
 */
#include "gui/shell/formmain.h"

#include "gui/results/forminststudents.h"
#include "gui/results/rosterdialogs.h"
#include "gui/shell/aboutbox.h"
#include "gui/shell/changepassword.h"
#include "gui/shell/classcountform.h"
#include "gui/shell/dialogfactory.h"
#include "gui/shell/filedialog.h"
#include "gui/shell/focuskeeper.h"
#include "gui/shell/guidewindow.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/insttab.h"
#include "gui/shell/messagebox.h"
#include "gui/shell/progressform.h"
#include "gui/shell/startpage.h"
#include "gui/shell/stringform.h"
#include "gui/shell/taskstore.h"
#include "gui/shell/textform.h"
#include "gui/shell/viewmemory.h"

#include "core/balancing/msubject.h"
#include "core/common/samefile.h"
#include "core/common/zeberror.h"
#include "core/division/evbook.h"
#include "core/division/divisionprogress.h"
#include "core/division/inst.h"
#include "core/results/exporter.h"
#include "core/results/exportoptions.h"
#include "gui/results/reportcommand.h"
#include "core/storage/dbsettings.h"
#include "core/storage/instmanager.h"
#include "core/storage/storagecontext.h"
#include "core/storage/userinfo.h"
#include "core/storage/userlog.h"
#include "core/taskfile/taskfile.h"
#include "core/taskfile/taskfilelock.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

QString NoTaskText()
{
    return QStringLiteral("当前没有分班任务！");
}

// Looked up afresh at each call and null while nobody is signed in, so callers test it before they
// use it.
TUserInfo* User()
{
    return StorageContext().CurrentUser();
}

QString XlsFilter()
{
    return QStringLiteral("Excel 97-2003 工作簿 (*.xls)");
}

QString XlsxFilter()
{
    return QStringLiteral("Excel 工作簿 (*.xlsx)");
}

// A name without an Excel extension gets the one of the filter chosen in the save dialog.
QString CompletedExportFileName(const QString& chosen, bool xlsxFilter)
{
    // ExportFileName alters a name that lacks an Excel extension, and that difference is the test.
    // With the xlsx filter "a" becomes "a.xlsx", while a typed "a.xls" is kept: an extension the
    // user typed wins over the filter.
    if (xlsxFilter && ExportFileName(chosen) != chosen)
        return chosen + QStringLiteral(".xlsx");
    return ExportFileName(chosen);
}

// The exporter's text ("分班结果导出失败！" and the reason), and what the user can do about a file
// that could not be written: on Windows mostly a workbook still open in Excel.
QString ExportFailureText(const QString& error, const QString& fileName, bool existed)
{
    QString text = error;
    // The advice is added only when the reason quotes the target file. The path is converted first
    // because the text holds it with the system's separators; searching for the form with "/"
    // would miss it on Windows.
    if (error.contains(QDir::toNativeSeparators(fileName)))
        text += QStringLiteral("\n请确认该文件没有在 Excel 等程序中打开，所在文件夹存在并且可以写入。");
    if (existed)
        text += QStringLiteral("\n原有的同名文件未被改动。");
    return text;
}

QString TaskFileFilter()
{
    return QStringLiteral("分班任务 (*.zebtask)");
}

// The tooltip of a command with a key: what it does and the key, as its menu item shows it.
void SetToolTipWithShortcut(QAction* action, const QString& tip)
{
    action->setToolTip(
        QStringLiteral("%1（%2）").arg(tip, action->shortcut().toString(QKeySequence::NativeText)));
}

// The line above a task's views after a division: what was divided and how well.
QString DivisionNoteText(const TInst& inst, double seconds)
{
    // Below 0.05 one decimal would show 0.0, so a phrase for "less than 0.1" stands in its place:
    // 0.04 gives the phrase, 12.34 gives "12.3".
    const QString time = seconds < 0.05 ? QStringLiteral("不到0.1") : QString::number(seconds, 'f', 1);
    return QStringLiteral("已自动分班：%1班，评价值%2，用时%3秒")
        .arg(inst.Bans().Count())
        .arg(inst.EVBook().Evaluation(), 0, 'f', 3)
        .arg(time);
}

// How long saving waits for another program's change of the task file to end.
constexpr int kSaveLockWaitMs = 3000;

} // namespace

TFormMain::TFormMain(TInstManager& manager, TDialogFactory& dialogs, TAspectViewFactory& views,
                     TETMCounter etmCounter, QWidget* parent)
    : QMainWindow(parent), FManager(manager), FDialogs(dialogs), FViews(views),
      FETMCounter(std::move(etmCounter)), FUrlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      FProgramFolder(QCoreApplication::applicationDirPath()), FToolBar(new QToolBar(this)),
      FpmNew(new QMenu(this)), FSystemMenu(new QMenu(this)), FCentral(new QStackedWidget(this)),
      FStartPage(new TStartPage(FCentral)), FPg(new QTabWidget(FCentral))
{
    setObjectName(QStringLiteral("formMain"));
    FpmNew->setObjectName(QStringLiteral("pmNew"));
    FSystemMenu->setObjectName(QStringLiteral("systemMenu"));
    // The order matters: BuildToolBar hangs the system menu, the recent-files menu and the file
    // actions on its buttons, so the two calls before it must have made them.
    BuildSystemMenu();
    BuildTaskFileActions();
    BuildToolBar();

    FPg->setObjectName(QStringLiteral("pgTabWidget"));
    FPg->setTabPosition(QTabWidget::South);
    FPg->setTabsClosable(true);
    FPg->setMovable(true);
    FPg->setDocumentMode(true);
    FCentral->addWidget(FStartPage);
    FCentral->addWidget(FPg);
    setCentralWidget(FCentral);
    UpdateCentral();

    // Each entry of the menu carries its class count as data. 0 can mark the entry that asks for a
    // number, because NewInst accepts no count below 2.
    connect(FpmNew, &QMenu::triggered, this, [this](QAction* action) {
        const int count = action->data().toInt();
        if (count == 0)
            NewInstOfOtherCount();
        else
            NewInst(count);
    });
    connect(FPg, &QTabWidget::tabCloseRequested, this, &TFormMain::CloseInstTab);
    // A change of tab moves the close button and hands the balancing menus and undo to the new
    // task. When the last tab has gone, ActiveInstTab() is null and both are detached.
    connect(FPg, &QTabWidget::currentChanged, this, [this] {
        UpdateCloseButtons();
        TurnToInstTab(ActiveInstTab());
    });
    connect(FPg->tabBar(), &QTabBar::tabMoved, this, &TFormMain::UpdateCloseButtons);
    connect(FStartPage, &TStartPage::NewTaskRequested, this, [this] { FpmNew->popup(QCursor::pos()); });
    connect(FStartPage, &TStartPage::OpenUrlRequested, this, &TFormMain::OpenUrl);

    // The tool bar's keys work again as soon as a dialog of the program closes.
    new TFocusKeeper(this);

    FitToScreen();
}

void TFormMain::FitToScreen()
{
    // The first start (nothing remembered yet): as large as the work is comfortable, but never beyond
    // the screen's work area (1366×768 with a task bar leaves about 1366×728), title bar included.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the usual 1366×728 work area is assumed.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 728);
    const int frame = 40;
    // On a 1366×728 area the width is min(1200, 1350) = 1200 and the height min(780, 688) = 688.
    // resize() does not count the window's frame, so 40 pixels are kept back for the title bar.
    const QSize size(std::min(1200, area.width() - 16), std::min(780, area.height() - frame));
    resize(size);
    // Centres the window with its frame: on a 1920×1040 area the size is 1200×780, so it starts
    // 360 from the left and (1040 − 780 − 40) / 2 = 110 from the top.
    move(area.left() + (area.width() - size.width()) / 2,
         area.top() + std::max(0, (area.height() - size.height() - frame) / 2));
}

TFormMain::~TFormMain()
{
    // Tabs go before the tasks they show; the tasks stay with the manager.
    while (FPg->count() > 0) {
        // removeTab only takes the page out and does not delete it, hence the delete below. It can
        // also emit currentChanged, whose handler uses this window's members; they are still alive
        // in the destructor's body.
        QWidget* tab = FPg->widget(0);
        FPg->removeTab(0);
        delete tab;
    }
}

// A negative standardIcon leaves the icon out, for buttons that get a default action and take
// their text and icon from it. Without a focus policy a click on a button leaves the keyboard
// focus where it was.
QToolButton* TFormMain::AddButton(const QString& text, const QString& objectName, int standardIcon)
{
    auto* button = new QToolButton(FToolBar);
    button->setObjectName(objectName);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    if (standardIcon >= 0)
        button->setIcon(style()->standardIcon(static_cast<QStyle::StandardPixmap>(standardIcon)));
    FToolBar->addWidget(button);
    return button;
}

void TFormMain::BuildToolBar()
{
    FToolBar->setObjectName(QStringLiteral("headBandToolBar"));
    FToolBar->setMovable(false);
    FToolBar->setFloatable(false);
    FToolBar->setIconSize(QSize(32, 32));
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The main window's context menu lists its tool bars through this action; hidden, it offers no
    // way to switch off the only tool bar.
    FToolBar->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, FToolBar);

    QToolButton* newButton =
        AddButton(QStringLiteral("新建任务"), QStringLiteral("newInstToolButton"), QStyle::SP_FileIcon);
    newButton->setMenu(FpmNew);
    newButton->setPopupMode(QToolButton::InstantPopup);

    // Task files: the recent files under 打开任务's arrow, 另存为… under 保存任务's.
    QToolButton* openButton = AddButton(QString(), QStringLiteral("openTaskToolButton"), -1);
    // The button mirrors the action, so text, icon, tooltip and enabled state follow it, and a
    // click does the same as the shortcut. The empty text given above is replaced by the action's.
    openButton->setDefaultAction(FOpenTaskAction);
    openButton->setMenu(FRecentMenu);
    openButton->setPopupMode(QToolButton::MenuButtonPopup);
    QToolButton* saveButton = AddButton(QString(), QStringLiteral("saveTaskToolButton"), -1);
    saveButton->setDefaultAction(FSaveTaskAction);
    auto* saveMenu = new QMenu(saveButton);
    saveMenu->setObjectName(QStringLiteral("saveTaskMenu"));
    saveMenu->addAction(FSaveTaskAsAction);
    saveButton->setMenu(saveMenu);
    saveButton->setPopupMode(QToolButton::MenuButtonPopup);

    // A click on the face runs the balancing of the total subject. The arrow opens a menu that is
    // not set here: CSPInst takes it from the form of the current task.
    FHighButton =
        AddButton(QStringLiteral("高分均衡"), QStringLiteral("highBalancingToolButton"), QStyle::SP_ArrowUp);
    FHighButton->setPopupMode(QToolButton::MenuButtonPopup);
    connect(FHighButton, &QToolButton::clicked, this, &TFormMain::HighBalancing);
    FLowButton =
        AddButton(QStringLiteral("低分均衡"), QStringLiteral("lowBalancingToolButton"), QStyle::SP_ArrowDown);
    FLowButton->setPopupMode(QToolButton::MenuButtonPopup);
    connect(FLowButton, &QToolButton::clicked, this, &TFormMain::LowBalancing);

    connect(AddButton(QStringLiteral("互斥分散"), QStringLiteral("sansToolButton"),
                      QStyle::SP_FileDialogListView),
            &QToolButton::clicked, this, &TFormMain::Sans);
    connect(
        AddButton(QStringLiteral("优化调节"), QStringLiteral("refineToolButton"), QStyle::SP_BrowserReload),
        &QToolButton::clicked, this, &TFormMain::Refine);
    connect(AddButton(QStringLiteral("自动分班"), QStringLiteral("divideToolButton"), QStyle::SP_MediaPlay),
            &QToolButton::clicked, this, &TFormMain::Divide);
    // 导出结果 writes the workbook; under its arrow the fairness report as a PDF and its print.
    QToolButton* exportButton = AddButton(QStringLiteral("导出结果"), QStringLiteral("exportToolButton"),
                                          QStyle::SP_DialogSaveButton);
    connect(exportButton, &QToolButton::clicked, this, &TFormMain::Export);
    auto* exportMenu = new QMenu(exportButton);
    exportMenu->setObjectName(QStringLiteral("exportMenu"));
    connect(exportMenu->addAction(QStringLiteral("分班结果(Excel工作簿)…")), &QAction::triggered, this,
            &TFormMain::Export);
    QAction* pdfAction = exportMenu->addAction(QStringLiteral("分班报告(PDF)…"));
    pdfAction->setObjectName(QStringLiteral("reportPdfAction"));
    // Busy() is asked before DocumentOrSay(), so that the message about a missing task cannot come
    // up in the middle of running work.
    connect(pdfAction, &QAction::triggered, this, [this] {
        if (TInstDocument* doc = Busy() ? nullptr : DocumentOrSay())
            ExportFairnessReportPdf(this, *doc);
    });
    QAction* printAction = exportMenu->addAction(QStringLiteral("打印…"));
    printAction->setObjectName(QStringLiteral("reportPrintAction"));
    printAction->setShortcut(QKeySequence::Print);
    addAction(printAction); // Ctrl+P works while the menu is closed
    connect(printAction, &QAction::triggered, this, [this] {
        if (TInstDocument* doc = Busy() ? nullptr : DocumentOrSay())
            PrintFairnessReport(this, *doc);
    });
    exportButton->setMenu(exportMenu);
    exportButton->setPopupMode(QToolButton::MenuButtonPopup);
    // Late arrivals, students who leave and corrections on a divided task.
    QToolButton* studentsButton = AddButton(QStringLiteral("学生"), QStringLiteral("studentsToolButton"),
                                            QStyle::SP_FileDialogNewFolder);
    auto* studentsMenu = new QMenu(studentsButton);
    studentsMenu->setObjectName(QStringLiteral("studentsMenu"));
    // Adds an entry whose handler is guarded like the other commands: nothing while busy, a
    // message without a task. run is copied into the handler, because that is called long after
    // this function and its references have gone.
    auto addStudentsAction = [&](const QString& text, const QString& name, auto run) {
        QAction* action = studentsMenu->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [this, run] {
            if (Busy())
                return;
            if (TInstDocument* doc = DocumentOrSay())
                run(doc);
        });
    };
    addStudentsAction(QStringLiteral("添加学生…"), QStringLiteral("addStudentAction"),
                      [this](TInstDocument* doc) { RunAddStudent(this, *doc); });
    addStudentsAction(QStringLiteral("从名单添加…"), QStringLiteral("addFromListAction"),
                      [this](TInstDocument* doc) { RunAddFromList(this, *doc); });
    addStudentsAction(
        QStringLiteral("转出学生…"), QStringLiteral("removeStudentsAction"), [this](TInstDocument* doc) {
            // An empty list means that the prompt was cancelled or held something that is no
            // number; the command then ends without touching the task.
            if (const std::vector<int> sn1s = ChosenStudents(QStringLiteral("转出学生"), true); !sn1s.empty())
                RunRemoveStudents(this, *doc, sn1s);
        });
    addStudentsAction(QStringLiteral("修改学生…"), QStringLiteral("editStudentAction"),
                      [this](TInstDocument* doc) {
                          if (const std::vector<int> sn1s = ChosenStudents(QStringLiteral("修改学生"), false);
                              !sn1s.empty())
                              RunEditStudent(this, *doc, sn1s.front());
                      });
    studentsButton->setMenu(studentsMenu);
    studentsButton->setPopupMode(QToolButton::InstantPopup);
    // After the Part's task commands: it takes back what the teacher did by hand after a division.
    FUndoExchangeAction =
        new QAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("撤销调班"), this);
    FUndoExchangeAction->setObjectName(QStringLiteral("undoExchangeAction"));
    FUndoExchangeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    SetToolTipWithShortcut(FUndoExchangeAction, QStringLiteral("撤销最近一次调班或学生变动"));
    // Stays off until UpdateUndoExchange finds something to take back in the current task; while
    // it is off, its shortcut does nothing either.
    FUndoExchangeAction->setEnabled(false);
    connect(FUndoExchangeAction, &QAction::triggered, this, &TFormMain::UndoExchange);
    AddButton(QString(), QStringLiteral("undoExchangeToolButton"), -1)->setDefaultAction(FUndoExchangeAction);

    // An empty widget that takes all the free width, so the buttons added after it stand at the
    // right end of the bar.
    auto* spacer = new QWidget(FToolBar);
    spacer->setObjectName(QStringLiteral("headBandSpacer"));
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    FToolBar->addWidget(spacer);

    QToolButton* systemButton = AddButton(QStringLiteral("系统"), QStringLiteral("systemToolButton"),
                                          QStyle::SP_FileDialogDetailedView);
    systemButton->setMenu(FSystemMenu);
    systemButton->setPopupMode(QToolButton::InstantPopup);
    connect(AddButton(QStringLiteral("留言"), QStringLiteral("feedbackToolButton"),
                      QStyle::SP_FileDialogContentsView),
            &QToolButton::clicked, this, &TFormMain::Feedback);
    connect(
        AddButton(QStringLiteral("帮助"), QStringLiteral("helpToolButton"), QStyle::SP_MessageBoxQuestion),
        &QToolButton::clicked, this, &TFormMain::Help);
}

void TFormMain::BuildSystemMenu()
{
    // An entry added with shown false is still created and connected, only invisible. Showing it
    // later needs no more than a change of this argument.
    auto add = [this](const QString& text, const QString& objectName, bool shown) {
        QAction* action = FSystemMenu->addAction(text);
        action->setObjectName(objectName);
        action->setVisible(shown);
        return action;
    };
    connect(add(QStringLiteral("修改密码"), QStringLiteral("changePasswordAction"), true),
            &QAction::triggered, this, &TFormMain::ChangePassword);
    connect(add(QStringLiteral("常用分班轨数设置"), QStringLiteral("menuedTracksAction"), true),
            &QAction::triggered, this, &TFormMain::EditMenuedTracks);
    connect(add(QStringLiteral("导入字段识别规则"), QStringLiteral("fnmRuleBookAction"), false),
            &QAction::triggered, this, [this] {
                if (!Busy() && User())
                    FDialogs.RunFNMRuleBook(this);
            });
    connect(add(QStringLiteral("异常姓名分值警示"), QStringLiteral("markWarningAction"), true),
            &QAction::triggered, this, [this] {
                if (!Busy() && User())
                    FDialogs.RunXingmingMarkWarningSetting(this, *User());
            });
    connect(add(QStringLiteral("高低分均衡"), QStringLiteral("userSettingMEXAction"), true),
            &QAction::triggered, this, [this] {
                if (!Busy() && User())
                    FDialogs.RunUserSettingMEX(this, *User());
            });
    // Both check items listen to triggered and not to toggled. setChecked() does not emit
    // triggered, so setting the mark at sign-in, or back after a refused change, does not run the
    // handler and store the preference again.
    F预设班级Action = add(QStringLiteral("显示预设班级"), QStringLiteral("presetClassVisibleAction"), false);
    F预设班级Action->setCheckable(true);
    connect(F预设班级Action, &QAction::triggered, this, &TFormMain::Toggle预设班级可见);
    FPolishAction = add(QStringLiteral("精细优化"), QStringLiteral("polishEnabledAction"), true);
    FPolishAction->setCheckable(true);
    connect(FPolishAction, &QAction::triggered, this, &TFormMain::TogglePolishEnabled);
    connect(add(QStringLiteral("多音字常用音"), QStringLiteral("polyphoneReadingsAction"), false),
            &QAction::triggered, this, [this] {
                if (!Busy() && User())
                    FDialogs.RunPolyphoneReadings(this);
            });
    connect(add(QStringLiteral("关于"), QStringLiteral("aboutAction"), true), &QAction::triggered, this,
            &TFormMain::About);
}

// An existing progress window is the sign of running work. Events are still handled meanwhile, so
// a close request or a command can arrive in the middle; refusing it keeps a task from being
// changed or removed while it is divided or exported.
bool TFormMain::Busy()
{
    return TProgressForm::Current() != nullptr;
}

// qobject_cast passes null through, so the answer is null when no tab is open. The three accessors
// below build on that and give null as well.
TInstTab* TFormMain::ActiveInstTab() const
{
    return qobject_cast<TInstTab*>(FPg->currentWidget());
}

TFormInst* TFormMain::ActiveInstForm() const
{
    TInstTab* tab = ActiveInstTab();
    return tab ? tab->TheInstForm() : nullptr;
}

const TInst* TFormMain::ActiveInst() const
{
    TInstTab* tab = ActiveInstTab();
    return tab ? &tab->Inst() : nullptr;
}

TInstDocument* TFormMain::ActiveDocument() const
{
    TInstTab* tab = ActiveInstTab();
    return tab ? tab->Document() : nullptr;
}

// For commands that need a task: tells the user when there is none, so a caller only has to return
// on null. ActiveDocument() is the silent form.
TInstDocument* TFormMain::DocumentOrSay()
{
    TInstDocument* doc = ActiveDocument();
    if (!doc)
        TMessageBox::Information(this, NoTaskText());
    return doc;
}

// Puts the menus of doc's form under the arrows of the two balancing buttons. The tab is searched
// by its document; with no document or no match both arrows lose their menu. The menus come from
// the form, so this has to run again whenever the form was replaced, or the buttons would go on
// pointing at the former one's.
void TFormMain::CSPInst(const TInstDocument* doc)
{
    TFormInst* form = nullptr;
    if (doc) {
        for (int i = 0; i < FPg->count() && !form; ++i) {
            auto* tab = qobject_cast<TInstTab*>(FPg->widget(i));
            if (tab && tab->Document() == doc)
                form = tab->TheInstForm();
        }
    }
    FHighButton->setMenu(form ? form->pmMEHParas() : nullptr);
    FLowButton->setMenu(form ? form->pmMELParas() : nullptr);
}

void TFormMain::TurnToInstTab(TInstTab* tab)
{
    CSPInst(tab ? tab->Document() : nullptr);
    // The link to the former task's undo stack is cut before a new one is made, so the undo button
    // follows only the task shown. It also makes repeated calls for the same tab harmless:
    // AddDocumentTab calls this after currentChanged may already have done so, and still one
    // connection is left.
    disconnect(FUndoStackConnection);
    if (TInstDocument* doc = tab ? tab->Document() : nullptr)
        FUndoStackConnection =
            connect(doc->UndoStack(), &QUndoStack::indexChanged, this, &TFormMain::UpdateUndoExchange);
    UpdateUndoExchange();
}

// Asks for serial numbers and returns them as typed, without looking up whether such students
// exist. "3，5 8" gives 3, 5 and 8. "3,x" gives a message about x and an empty list, not 3; 0 is
// refused the same way. With several false only the first number is kept, so "3,5" gives 3.
// Repeated numbers are passed on, and separators alone, such as ",", give an empty list with no
// message.
std::vector<int> TFormMain::ChosenStudents(const QString& caption, bool several)
{
    // The current student of the all-students view, else the numbers the user types.
    QString text;
    if (TFormInst* form = ActiveInstForm())
        if (TInstAspectTab* tab = form->AspectTabOfStudents())
            if (auto* view = qobject_cast<TFormInstStudents*>(tab->TheAspectForm()))
                if (const TStudent* s = view->CurStudent())
                    text = QString::number(s->SN1());
    TStringForm::TOptions options;
    options.EmptyAllowed = false;
    if (!TStringForm::Ask(this,
                          caption + (several ? QStringLiteral("：学生的序号（多名用逗号分隔）")
                                             : QStringLiteral("：学生的序号")),
                          &text, options))
        return {};
    std::vector<int> sn1s;
    for (const QString& part :
         text.split(QRegularExpression(QStringLiteral("[,，、\\s]+")), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int sn1 = part.toInt(&ok);
        if (!ok || sn1 < 1) {
            TMessageBox::Information(this, QStringLiteral("“%1”不是序号").arg(part));
            return {};
        }
        sn1s.push_back(sn1);
    }
    if (!several && sn1s.size() > 1)
        sn1s.resize(1);
    return sn1s;
}

// Called when the current tab changes and whenever the undo index of its document moves, which
// covers a new change as well as one taken back.
void TFormMain::UpdateUndoExchange()
{
    TInstDocument* doc = ActiveDocument();
    FUndoExchangeAction->setEnabled(doc && doc->CanUndoExchange());
}

void TFormMain::UndoExchange()
{
    if (Busy())
        return;
    // No message without a task: the action is disabled then.
    if (TInstDocument* doc = ActiveDocument())
        doc->UndoExchange();
}

void TFormMain::UpdateCentral()
{
    // The start page comes back as soon as the last tab is gone, so this has to follow each tab
    // added or removed.
    FCentral->setCurrentWidget(FPg->count() > 0 ? static_cast<QWidget*>(FPg) : FStartPage);
}

// Shows the close button on the current tab only. The style decides on which side of a tab the
// button sits, so both sides are tried, and a side without one gives null.
void TFormMain::UpdateCloseButtons()
{
    QTabBar* bar = FPg->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
            if (QWidget* button = bar->tabButton(i, side))
                button->setVisible(i == bar->currentIndex());
}

void TFormMain::RebuildPmNew()
{
    FpmNew->clear();
    // Without a user there are no stored numbers, and the menu stays empty.
    if (!User())
        return;
    int largest = 0;
    for (int n : User()->MenuedTracks()) {
        QAction* action = FpmNew->addAction(QStringLiteral("分%1个班").arg(n));
        action->setData(n);
        largest = std::max(largest, n);
    }
    // Any other number of classes (data 0: asked for when chosen).
    if (!FpmNew->isEmpty())
        FpmNew->addSeparator();
    QAction* other = FpmNew->addAction(QStringLiteral("其他班数…"));
    other->setObjectName(QStringLiteral("otherClassCountAction"));
    other->setData(0);
    // The number offered first under 其他班数 is at least the largest one in the menu: with 3, 4 and 6
    // listed a remembered 2 becomes 6, while a 20 chosen earlier stays.
    FOtherClassCount = std::max(FOtherClassCount, largest);
}

void TFormMain::NewInstOfOtherCount()
{
    if (Busy() || !User())
        return;
    int count = FOtherClassCount;
    if (!TClassCountForm::Ask(this, count))
        return;
    // Remembered before the task is made, so the same number is offered next time even when the
    // wizard is cancelled.
    FOtherClassCount = count;
    NewInst(count);
}

void TFormMain::DoAfterUserLogin()
{
    WriteUserLog(TUserLogOperation::Login);
    RebuildPmNew();
    if (TUserInfo* user = User()) {
        F预设班级Action->setChecked(user->Prefs().预设班级可见);
        FPolishAction->setChecked(user->Prefs().PolishEnabled);
        FStartPage->Load(FProgramFolder, user->Prefs().WelcomePage, user->Prefs().自动分班时机);
    } else {
        // Without a user the page is loaded with no welcome address and without the preference for
        // the time of division.
        FStartPage->Load(FProgramFolder, QString());
    }
    // The store belongs to one user, so the former one goes before a new one is made. It stays
    // null without a user or a data folder; recent files, autosave paths and the offer to restore
    // then fall away, which is why FTaskStore is tested wherever it is used.
    FTaskStore.reset();
    if (User() && !FUserDataRoot.isEmpty()) {
        FTaskStore = std::make_unique<TUserTaskStore>(FUserDataRoot, User()->UserCode());
        FTaskStore->BeginSession();
        // The window as this user left it, the columns as he set them.
        if (QDir().mkpath(FTaskStore->Folder())) {
            TViewMemory::SetFile(QDir(FTaskStore->Folder()).filePath(QStringLiteral("view.ini")));
            TViewMemory::RestoreGeometry(QStringLiteral("main"), *this);
        }
        // Last, because a restored task opens a tab at once: its autosave takes a path from the
        // new store, and its views should find this user's view settings already in place.
        OfferRestore();
    }
}

// Removes every tab without asking about changes and then lets go of the user's settings and
// store. False means that work is running and nothing was done. The loop relies on each page being
// a TInstTab: RemoveInstTab leaves any other page in place, and the count would never reach 0.
bool TFormMain::DoBeforeUserLogout()
{
    if (Busy())
        return false;
    WriteUserLog(TUserLogOperation::Logout);
    // The questions were asked before (closeEvent); the autosaves go with the tabs.
    while (FPg->count() > 0)
        RemoveInstTab(0);
    if (!TViewMemory::File().isEmpty()) {
        // The geometry is written while the memory still points at this user's file; clearing the
        // file name afterwards keeps later changes out of it.
        TViewMemory::SaveGeometry(QStringLiteral("main"), *this);
        TViewMemory::SetFile(QString());
    }
    FTaskStore.reset();
    return true;
}

// Leaving has two routes. While work runs the event is refused, and for a division the user may
// ask for a stop, after which Divide calls close() again. Otherwise the program asks for a
// confirmation, then about each changed task, and only when nothing was cancelled are the tabs
// removed and the event accepted.
void TFormMain::closeEvent(QCloseEvent* event)
{
    if (Busy()) {
        event->ignore();
        // Other long work takes seconds and is refused quietly; a division can run for minutes.
        TProgressForm* progress = TProgressForm::Current();
        // FLeaveAfterDivision already set means that the user has agreed to stop, so further
        // clicks on the close button do not ask again. The event was ignored above, so each return
        // from this block keeps the window open.
        if (!FDividing || !progress || FLeaveAfterDivision)
            return;
        // Over the progress window, which stays on top of the main window and would hide it.
        if (TMessageBox::Question(progress,
                                  QStringLiteral("正在自动分班。要停止分班并退出程序吗？\n"
                                                 "选择'是'停止分班（保留已得到的分班结果），停止后退出程序；"
                                                 "选择'否'继续分班。"),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        FLeaveAfterDivision = true;
        progress->RequestStop();
        return;
    }
    if (TMessageBox::Question(this, QStringLiteral("确定要退出程序吗？！"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    // Then each changed task in tab order; 取消 on any keeps everything open.
    for (int i = 0; i < FPg->count(); ++i) {
        // No tab is removed inside this loop. If the third of three tasks is cancelled, the first
        // two are still open too, though what was saved on the way stays saved.
        if (!AskToSaveTab(i)) {
            event->ignore();
            return;
        }
    }
    DoBeforeUserLogout();
    event->accept();
}

// The question comes before the removal, and a false answer, which includes a failed or cancelled
// save, leaves the tab as it is.
void TFormMain::CloseInstTab(int index)
{
    if (Busy() || !qobject_cast<TInstTab*>(FPg->widget(index)) || !AskToSaveTab(index))
        return;
    RemoveInstTab(index);
}

void TFormMain::RemoveInstTab(int index)
{
    auto* tab = qobject_cast<TInstTab*>(FPg->widget(index));
    if (!tab)
        return;
    // The document and the views refer to the task: they go first, then the manager frees it.
    const TInst* inst = tab->Document()->OriginalInst();
    // inst was fetched beforehand, since the document that knows it dies with the tab. From here
    // to RemoveInst it is only a key for the manager and is not looked into.
    FPg->removeTab(index);
    delete tab;
    FManager.RemoveInst(inst);
    UpdateCentral();
    UpdateCloseButtons();
    // Run once more after the task has been freed, so that the balancing menus and the undo
    // connection belong to the tab now in front, or to none.
    TurnToInstTab(ActiveInstTab());
}

// Creates a task with classes named "1" to "n" and lets the wizard fill it. Until the wizard ends
// with OK there is no tab, so each early end must take the task out of the manager itself.
// Afterwards the user's preference decides about dividing: 0 starts it at once, 1 asks, and any
// other value leaves it to the user.
void TFormMain::NewInst(int classCount)
{
    // The range is tested here as well, because the numbers in the menu come from the user's
    // stored list and not from the spin box that limits them.
    if (Busy() || !User() || classCount < 2 || classCount > kMaxBansOfInst)
        return;
    TInst* inst = nullptr;
    try {
        inst = FManager.NewInst();
        QStringList names;
        for (int i = 1; i <= classCount; ++i)
            names << QString::number(i);
        inst->SetBans(names);
    } catch (const EZebError& e) {
        // Null when NewInst() itself threw; set when SetBans() refused the names, and only then is
        // there a task to take back.
        if (inst)
            FManager.RemoveInst(inst);
        TMessageBox::Error(this, e.Message());
        return;
    }
    if (!FDialogs.RunNewInstWizard(this, *inst)) {
        FManager.RemoveInst(inst);
        return;
    }
    repaint();
    AddInstTab(inst);
    TMessageBox::Information(this, QStringLiteral("已成功创建分班任务！"));
    switch (User()->Prefs().自动分班时机) {
    case 0:
        Divide();
        break;
    case 1:
        if (TMessageBox::Question(
                this, QStringLiteral("是否立即执行自动分班？\n选择'是'立即执行自动分班,选择'否'稍候再执行。"),
                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            Divide();
        break;
    default:
        break;
    }
}

// Opens the balancing dialog for the total subject, for one side. A missing mark subject is
// reported on the high side only; the low side ends silently at the test for a total subject
// below.
void TFormMain::Balancing(bool high)
{
    if (Busy())
        return;
    TInstDocument* doc = DocumentOrSay();
    if (!doc)
        return;
    const TInst& inst = doc->Inst();
    if (high && inst.MSubjects().Count() == 0) {
        TMessageBox::Information(this, QStringLiteral("当前任务没有分值科目！"));
        return;
    }
    // Without a total subject the face does nothing; the subjects stay in the button's menu.
    TMSubject* total = inst.neoZKMSubject();
    if (!total)
        return;
    // The task's style for the total subject picks the dialog: pvs计数 takes the count-based one,
    // any other style the one with tentative values.
    const TMextremeKind side = high ? meH : meL;
    if (inst.PVStyleZK() == pvs计数)
        FDialogs.RunCountMexparas(this, *doc, *total, side);
    else
        FDialogs.RunTentativeMexparas(this, *doc, *total, side);
}

void TFormMain::HighBalancing()
{
    Balancing(true);
}

void TFormMain::LowBalancing()
{
    Balancing(false);
}

void TFormMain::Sans()
{
    if (Busy())
        return;
    if (TInstDocument* doc = DocumentOrSay())
        FDialogs.RunSans(this, *doc);
}

void TFormMain::Refine()
{
    if (Busy())
        return;
    if (TInstDocument* doc = DocumentOrSay())
        FDialogs.RunRefine(this, *doc);
}

// Runs the automatic division on the current task, from the confirmation to the messages
// afterwards. doc is used throughout; the disabled window and Busy() keep its tab from being
// closed during the run. It is also called straight from NewInst, so the same checks apply to a
// task just created.
void TFormMain::Divide()
{
    if (Busy() || !User())
        return;
    TInstDocument* doc = DocumentOrSay();
    if (!doc)
        return;
    if (doc->Inst().Executed()) {
        // Asked only when there is a result to lose; a task divided for the first time starts
        // without a question.
        if (TMessageBox::Question(this, QStringLiteral("重新分班将清除当前分班结果，确定继续吗?"),
                                  QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return;
    }
    // Checked before the result is cleared: a task that cannot be divided keeps the result it has.
    if (!doc->Inst().CheckBeforeExecuteFenban())
        return;
    if (doc->Inst().Executed()) {
        doc->ClearResult();
        CSPInst(doc);
    }

    setEnabled(false);
    bool ok = false;
    QString error;
    QElapsedTimer clock;
    clock.start();
    // Both flags are read by closeEvent while the run handles events: FDividing lets it offer a
    // stop, and FLeaveAfterDivision records that the user took it. The second is reset so that an
    // earlier answer cannot end the program after this run.
    FDividing = true;
    FLeaveAfterDivision = false;
    {
        // The main window is disabled instead of blocked, so that its close button is heard.
        TProgressFormHolder progress(this, DivisionRunTitle(), 100, Qt::NonModal);
        // "停止优化" keeps the division reached so far; the window stays clickable for it.
        progress->SetStopOffered(true);
        // The run's stages fill one bar that only grows; polishing gets its own.
        TStagedProgress staged = DivisionProgress(progress.Form());
        // Returns only when the run has ended. The surrounding scope then lets go of the progress
        // window before any message is shown.
        ok = doc->Divide(User()->Prefs().TripLimit(), &staged, &error);
    }
    // The clock started after the questions, so the time a user takes to answer is not counted.
    const double seconds = clock.elapsed() / 1000.0;
    // An empty text after a failed run removes the line of an earlier division, which would no
    // longer describe the task.
    if (TInstTab* tab = TabOfDocument(doc))
        tab->SetDivisionNote(ok ? DivisionNoteText(doc->Inst(), seconds) : QString());
    // Clicks made during the run reach a disabled window and are dropped here.
    QCoreApplication::processEvents();
    if (!ok) {
        WriteUserLog(TUserLogOperation::分班出错, QStringLiteral("Error"));
        setEnabled(true);
        activateWindow();
        QString text = QStringLiteral("当前网络保护，服务被拒绝，请退出程序重新尝试！");
        if (!error.isEmpty())
            text += QLatin1Char('\n') + error;
        TMessageBox::Information(this, text);
    }
    // Without a counter this step is skipped. A false answer only brings a message; the division
    // just made is kept.
    if (FETMCounter && !FETMCounter())
        TMessageBox::Error(this, QStringLiteral("culi_ETM_ETM Error!"));
    CSPInst(doc);
    QCoreApplication::processEvents();
    setEnabled(true);
    activateWindow();
    setFocus();
    FDividing = false;
    // The flag is cleared first, so a user who answers the coming question with no simply goes on
    // working. close() is queued and not called, so that Divide and its caller have returned
    // before the tabs are deleted.
    if (FLeaveAfterDivision) {
        FLeaveAfterDivision = false;
        // Asked as any leaving is ("确定要退出程序吗？！"), once the run is over.
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

// Writes the result of the current task to a workbook and then opens it. The name is settled
// first, with its extension, then checked against files in use, then against an existing file;
// only after that does any writing start.
void TFormMain::Export()
{
    if (Busy())
        return;
    TInstDocument* doc = DocumentOrSay();
    if (!doc)
        return;
    if (!doc->Inst().Executed()) {
        TMessageBox::Information(this, QStringLiteral("请先执行自动分班！"));
        return;
    }
    QString filter;
    // The name is offered with its extension: the dialog would otherwise take whatever follows a dot
    // of the brief ("grade.grade") for an extension and replace it by the filter's.
    QString fileName = TFileDialog::GetSaveFileName(
        this, QStringLiteral("导出结果"), doc->Inst().TaskBrief() + QStringLiteral("_分班结果.xls"),
        XlsFilter() + QStringLiteral(";;") + XlsxFilter(), &filter);
    if (fileName.isEmpty())
        return;
    // Completed before the checks below, so that they look at the file that will really be
    // written: "a" chosen with the xlsx filter is tested as "a.xlsx".
    fileName = CompletedExportFileName(fileName, filter == XlsxFilter());
    // Writers follow links: a workbook name that leads to a task file or the database would replace it.
    if (const QString used = FileOfTheProgram(fileName, nullptr); !used.isEmpty()) {
        TMessageBox::Information(this, QStringLiteral("不能导出到“%1”：它是%2，请换一个文件名。")
                                           .arg(QDir::toNativeSeparators(fileName), used));
        return;
    }
    // Kept for the failure text as well, which speaks of an untouched old file only when there was
    // one.
    const bool existed = QFileInfo::exists(fileName);
    // The old file is replaced only once the new one is complete (the core writes beside it and
    // renames), so a failed export leaves it as it was; nothing is deleted beforehand.
    if (existed &&
        TMessageBox::Question(this, QStringLiteral("已存在同名文件,继续执行将导致原文件被删除！是否继续?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    TExportOptions options;
    options.Version = QStringLiteral(ZEB_VERSION);
    options.Seed = doc->LastRunSeed();
    // Exchanges made by hand and roster changes are gathered now, so the workbook matches the task
    // as it stands and not as the run left it.
    options.Changes = AfterDivisionChanges(doc->Inst(), doc->HandExchanges(), doc->RosterChanges());
    bool ok = false;
    QString error;
    {
        TProgressFormHolder progress(this, QStringLiteral("正在导出分班结果..."));
        // Points at a window that lives only as long as this block, so options must not be used
        // for another export after it.
        options.Progress = progress.Form();
        ok = TryExportInstResult(doc->Inst(), fileName, options, false, &error);
    }
    if (!ok) {
        TMessageBox::Warning(this, ExportFailureText(error, fileName, existed));
        return;
    }
    WriteUserLog(TUserLogOperation::导出);
    TMessageBox::Information(this, QStringLiteral("分班结果已成功导出!"));
    // The name may be relative, as typed; a file address needs the full path.
    OpenUrl(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
}

void TFormMain::Feedback()
{
    if (Busy() || !User())
        return;
    QStringList lines;
    while (TTextForm::Edit(this, QStringLiteral("您有任何建议或评论，请在此给我们留言："), &lines,
                           QStringLiteral("留言"))) {
        // The lines are joined into one log entry. Cancelling the form ends the loop without
        // storing anything.
        if (WriteUserLog(TUserLogOperation::留言, lines.join(QLatin1Char('\n')))) {
            TMessageBox::Information(this, QStringLiteral("感谢您的留言，我们将认真阅览！"));
            return;
        }
        // The text is offered again, so nothing typed is lost.
        TMessageBox::Warning(this, QStringLiteral("留言未能保存，请稍后再试。"), TMessageBox::Hint());
    }
}

void TFormMain::ChangePassword()
{
    if (Busy())
        return;
    AskAndChangePassword(this);
}

void TFormMain::EditMenuedTracks()
{
    if (Busy() || !User())
        return;
    // The stored numbers are shown as text and parsed back from it, so what the user leaves
    // untouched returns as it was.
    QString text = JoinMenuedTracks(User()->MenuedTracks());
    TStringForm::TOptions options;
    options.Title = QStringLiteral("常用分班轨数设置");
    if (!TStringForm::Ask(this, QStringLiteral("请输入分班轨数,以逗号间隔,例:3,4,6"), &text, options))
        return;
    const QList<int> tracks = ParseMenuedTracks(text);
    if (tracks.isEmpty()) {
        TMessageBox::Information(this, QStringLiteral("没有有效的分班轨数"));
        return;
    }
    // The menu is rebuilt only after the numbers were stored, so it does not show a list that
    // would be gone at the next sign-in.
    if (User()->TryStoreMenuedTracks(tracks))
        RebuildPmNew();
}

void TFormMain::Help()
{
    if (Busy() || !User())
        return;
    // Only web addresses: the record is shared data, and a file or program address must not be
    // started from it. Without one, the guide that ships with the program.
    const QUrl url(User()->Prefs().HelpPage, QUrl::StrictMode);
    // The guide gets a callback, so addresses followed in it also go through OpenUrl and the same
    // opener.
    if (IsWebAddress(url))
        OpenUrl(url);
    else
        TGuideWindow::ShowGuide(this, [this](const QUrl& page) { OpenUrl(page); });
}

void TFormMain::About()
{
    if (Busy())
        return;
    ShowAbout(this);
}

// Addresses are handed to FUrlOpener here and nowhere else. The constructor sets it to the
// desktop's handler, and with an empty one nothing opens.
void TFormMain::OpenUrl(const QUrl& url)
{
    if (FUrlOpener)
        FUrlOpener(url);
}

// Tasks take the preference when they are created; the ones already open keep theirs.
void TFormMain::TogglePolishEnabled(bool on)
{
    // The click has already flipped the mark, so a refusal has to flip it back by hand. After a
    // failed store the mark is read from the preference instead, which tells what is really in
    // force.
    if (Busy() || !User()) {
        FPolishAction->setChecked(!on);
        return;
    }
    if (!User()->TrySetPolishEnabled(on))
        FPolishAction->setChecked(User()->Prefs().PolishEnabled);
}

void TFormMain::Toggle预设班级可见(bool visible)
{
    // As with the polishing item: the mark was flipped by the click and has to return when the
    // change is refused or not stored.
    if (Busy() || !User()) {
        F预设班级Action->setChecked(!visible);
        return;
    }
    if (!User()->TrySet预设班级可见(visible))
        F预设班级Action->setChecked(User()->Prefs().预设班级可见);
}

void TFormMain::BuildTaskFileActions()
{
    FOpenTaskAction =
        new QAction(style()->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("打开任务"), this);
    FOpenTaskAction->setObjectName(QStringLiteral("openTaskAction"));
    FOpenTaskAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    SetToolTipWithShortcut(FOpenTaskAction, QStringLiteral("打开保存的分班任务"));
    connect(FOpenTaskAction, &QAction::triggered, this, &TFormMain::OpenTask);
    FSaveTaskAction =
        new QAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("保存任务"), this);
    FSaveTaskAction->setObjectName(QStringLiteral("saveTaskAction"));
    FSaveTaskAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    SetToolTipWithShortcut(FSaveTaskAction, QStringLiteral("保存当前分班任务"));
    connect(FSaveTaskAction, &QAction::triggered, this, &TFormMain::SaveTask);
    FSaveTaskAsAction = new QAction(QStringLiteral("另存为…"), this);
    FSaveTaskAsAction->setObjectName(QStringLiteral("saveTaskAsAction"));
    // Spelled out: the platform's standard "save as" key is empty on some systems (Windows).
    FSaveTaskAsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    SetToolTipWithShortcut(FSaveTaskAsAction, QStringLiteral("以新的文件名保存当前分班任务"));
    connect(FSaveTaskAsAction, &QAction::triggered, this, &TFormMain::SaveTaskAs);
    // The shortcuts work with the menus closed too, whatever has the focus in the window.
    for (QAction* action : {FOpenTaskAction, FSaveTaskAction, FSaveTaskAsAction}) {
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
        addAction(action);
    }
    FRecentMenu = new QMenu(this);
    FRecentMenu->setObjectName(QStringLiteral("recentTaskMenu"));
    // Filled each time it opens, so files added since the last time are listed without anyone
    // having to tell the menu.
    connect(FRecentMenu, &QMenu::aboutToShow, this, &TFormMain::RebuildRecentMenu);
    connect(FRecentMenu, &QMenu::triggered, this, [this](QAction* action) {
        // The placeholder for an empty list carries no data, and its empty string is passed over
        // here.
        if (!Busy() && User() && !action->data().toString().isEmpty())
            OpenTaskFile(action->data().toString());
    });
}

void TFormMain::RebuildRecentMenu()
{
    FRecentMenu->clear();
    const QStringList files = FTaskStore ? FTaskStore->RecentFiles() : QStringList();
    for (const QString& file : files) {
        // The entry shows the bare file name; the full path travels as data, so two files of the
        // same name in different folders still open correctly.
        QAction* action = FRecentMenu->addAction(QFileInfo(file).fileName());
        action->setData(file);
        action->setToolTip(QDir::toNativeSeparators(file));
        action->setStatusTip(QDir::toNativeSeparators(file));
    }
    if (files.isEmpty())
        FRecentMenu->addAction(QStringLiteral("（没有最近的任务）"))->setEnabled(false);
}

// Null when no tab shows the document. UpdateTabCaption accepts that null, and Divide tests for
// it.
TInstTab* TFormMain::TabOfDocument(const TInstDocument* doc) const
{
    for (int i = 0; i < FPg->count(); ++i) {
        auto* tab = qobject_cast<TInstTab*>(FPg->widget(i));
        if (tab && tab->Document() == doc)
            return tab;
    }
    return nullptr;
}

void TFormMain::UpdateTabCaption(TInstTab* tab)
{
    // A null tab, or one that is not in the tab widget, gives −1 and is passed over, so a signal
    // that comes before the tab was added does nothing.
    const int index = tab ? FPg->indexOf(tab) : -1;
    if (index < 0)
        return;
    const TInstDocument* doc = tab->Document();
    const QString brief = doc->Inst().TaskBrief();
    // A task "grade" with unsaved changes reads "*grade". The tooltip shows its file and, on a
    // second line, why the file cannot be locked, if there is such a reason.
    FPg->setTabText(index, doc->IsModified() ? QStringLiteral("*") + brief : brief);
    const QString path = QDir::toNativeSeparators(doc->FilePath());
    FPg->setTabToolTip(
        index, doc->FileLockProblem().isEmpty() ? path : path + QLatin1Char('\n') + doc->FileLockProblem());
}

// For a task just created, whose owner is the signed-in user. OpenLoadedInst does not come this
// way, because it takes the owner from the file.
TInstTab* TFormMain::AddInstTab(TInst* inst)
{
    auto doc = std::make_unique<TInstDocument>(inst);
    doc->SetOwnerUserCode(User() ? User()->UserCode() : QString());
    return AddDocumentTab(std::move(doc));
}

// The last step for every task that gets a tab. The document moves into the tab, which owns it
// from then on, so the plain pointer is taken beforehand. The autosave is found later as a child
// of the document and thus lives exactly as long; without a store its path is empty.
TInstTab* TFormMain::AddDocumentTab(std::unique_ptr<TInstDocument> doc)
{
    TInstDocument* document = doc.get();
    auto* autosave = new TTaskAutosave(document, FTaskStore ? FTaskStore->NewAutosavePath() : QString());
    TUserTaskStore::NoteSavedPath(autosave->Path(), document->FilePath());
    auto* tab = new TInstTab(std::move(doc), FDialogs, FViews, FPg);
    // Added here only if the tab is not yet in the widget, so it cannot appear twice.
    if (FPg->indexOf(tab) < 0)
        FPg->addTab(tab, document->Inst().TaskBrief());
    // The tab is the receiver, so the connection ends with it and the captured pointer is not used
    // after its deletion.
    connect(document, &TInstDocument::ModifiedChanged, tab, [this, tab](bool modified) {
        UpdateTabCaption(tab);
        // The task file is being changed elsewhere (zeb swap, another copy with unsaved changes):
        // told once, when this task's changes begin, with who it is.
        if (modified && tab->Document()->FileLockedElsewhere())
            TMessageBox::Information(this, tab->Document()->FileLockProblem() +
                                               QStringLiteral("\n在它结束之前，本任务的修改不能保存。"));
    });
    // The balancing menus come from the form, so a new form in the current tab needs them attached
    // again. A tab in the background is left for TurnToInstTab, when the user comes to it.
    connect(tab, &TInstTab::FormReplaced, this, [this, tab] {
        if (ActiveInstTab() == tab)
            CSPInst(tab->Document());
        UpdateTabCaption(tab);
    });
    UpdateTabCaption(tab);
    // This emits nothing when the tab is already current, as the first tab is from the moment it
    // is added. The updates below are therefore called directly and do not rely on currentChanged.
    FPg->setCurrentWidget(tab);
    UpdateCentral();
    UpdateCloseButtons();
    TurnToInstTab(tab);
    return tab;
}

void TFormMain::OpenTask()
{
    if (Busy() || !User())
        return;
    const QStringList recent = FTaskStore ? FTaskStore->RecentFiles() : QStringList();
    // The dialog starts in the folder of the first recent file; with none, an empty folder leaves
    // the choice to the dialog.
    const QString folder = recent.isEmpty() ? QString() : QFileInfo(recent.first()).absolutePath();
    const QString path =
        TFileDialog::GetOpenFileName(this, QStringLiteral("打开任务"), folder, TaskFileFilter());
    if (!path.isEmpty())
        OpenTaskFile(path);
}

// Opens a task file in a new tab, or brings its tab to the front when it is open already; two tabs
// on one file would overwrite each other's saves. True means that the task is now shown. The path
// is made absolute first, since the document and the recent list keep it.
bool TFormMain::OpenTaskFile(const QString& path)
{
    if (Busy() || !User())
        return false;
    const QString file = QFileInfo(path).absoluteFilePath();
    for (int i = 0; i < FPg->count(); ++i) {
        auto* tab = qobject_cast<TInstTab*>(FPg->widget(i));
        if (tab && SameFile(tab->Document()->FilePath(), file)) {
            FPg->setCurrentWidget(tab);
            return true;
        }
    }
    TTaskFileExtras extras;
    QString error;
    std::unique_ptr<TInst> inst = LoadTaskFile(file, &extras, &error);
    if (!inst) {
        TMessageBox::Warning(this, error);
        return false;
    }
    OpenLoadedInst(std::move(inst), extras, file, false);
    // Only a file that could be read gets into the recent list.
    if (FTaskStore)
        FTaskStore->AddRecent(file);
    return true;
}

// Turns a loaded task into a tab, for files the user opens and for restored autosaves. The manager
// takes the task over first, and from then on only its pointer is used. savedPath becomes the
// document's file: for a restored task the file it was last saved to, not the autosave.
void TFormMain::OpenLoadedInst(std::unique_ptr<TInst> loaded, const TTaskFileExtras& extras,
                               const QString& savedPath, bool restored)
{
    TInst* inst = FManager.AdoptInst(std::move(loaded));
    inst->SetInputWarnings(extras.InputWarnings);
    auto doc = std::make_unique<TInstDocument>(inst);
    bool historyOk = doc->RestoreHistory(extras.HandExchanges, extras.RunSeed, extras.RosterChanges);
    // A history that does not fit the students is dropped as a whole and only the seed of the run
    // is kept. The task still opens; the message waits until its tab is there.
    if (!historyOk)
        doc->RestoreHistory({}, extras.RunSeed);
    doc->SetFilePath(savedPath);
    doc->SetOwnerUserCode(extras.UserCode);
    // The register stays true: a file of another user (or of a task never registered) becomes a
    // task of the signed-in user, with a new ID, which the file gets at the next save.
    const QString me = User()->UserCode();
    bool registered = true;
    // A restored task counts as changed from the start, since its content is not in the user's own
    // file yet.
    bool changed = restored;
    if (extras.UserCode != me || inst->ID().isEmpty()) {
        QString instId;
        registered = FManager.TrySaveNewInstToDB(inst, instId, false);
        // When registering fails, the owner from the file is kept. The test above then holds again
        // at the next opening, and registering is tried once more.
        if (registered) {
            doc->SetOwnerUserCode(me);
            changed = true;
        }
    }
    // Done before AddDocumentTab connects to ModifiedChanged, so this change brings no message
    // about a locked file; the caption reads the state by itself.
    if (changed)
        doc->MarkChanged();
    AddDocumentTab(std::move(doc));
    if (!historyOk)
        TMessageBox::Warning(this, QStringLiteral("任务文件中的调班记录与学生名单不符，这些调班不能撤销。"));
    if (!registered)
        TMessageBox::Warning(this, QStringLiteral("任务“%1”已打开，但未能登记为您的分班任务；"
                                                  "下次打开时将再次登记。")
                                       .arg(inst->TaskBrief()));
}

// Offers the autosaves that an earlier run left behind, all with one question. Called at the end
// of signing in, when the store exists. Each chosen one is loaded like a task file and opened as a
// changed task.
void TFormMain::OfferRestore()
{
    if (!FTaskStore || !User())
        return;
    const std::vector<TUserTaskStore::TOrphan> orphans = FTaskStore->TakeOrphans();
    if (orphans.empty()) {
        FTaskStore->ForgetOrphans();
        return;
    }
    const QString text = QStringLiteral("程序上次没有正常退出，留下了 %1 个未保存的分班任务。\n"
                                        "选择“恢复”打开这些任务，选择“放弃”将其删除。")
                             .arg(orphans.size());
    if (TMessageBox::Ask(
            this, text,
            {{QMessageBox::Yes, QStringLiteral("恢复")}, {QMessageBox::No, QStringLiteral("放弃")}},
            QMessageBox::Yes) == QMessageBox::Yes) {
        QStringList failures;
        for (const TUserTaskStore::TOrphan& orphan : orphans) {
            TTaskFileExtras extras;
            QString error;
            std::unique_ptr<TInst> inst = LoadTaskFile(orphan.AutosaveFile, &extras, &error);
            if (!inst) {
                // One unreadable autosave does not stop the others; the reasons are collected and
                // shown together at the end.
                failures << error;
                continue;
            }
            // The saved path goes to the document, so a later save writes to the user's own file.
            // It is empty for a task never saved, and SaveDocument then asks for a name.
            OpenLoadedInst(std::move(inst), extras, orphan.SavedPath, true);
            // Written into this run's folder before the old one goes.
            if (TInstTab* tab = ActiveInstTab())
                if (auto* autosave = tab->Document()->findChild<TTaskAutosave*>())
                    autosave->Flush();
        }
        if (!failures.isEmpty())
            TMessageBox::Warning(this,
                                 QStringLiteral("以下任务未能恢复：\n") + failures.join(QLatin1Char('\n')));
    }
    FTaskStore->ForgetOrphans();
}

bool TFormMain::SaveTask()
{
    if (Busy())
        return false;
    TInstDocument* doc = DocumentOrSay();
    return doc && SaveDocument(doc, false);
}

bool TFormMain::SaveTaskAs()
{
    if (Busy())
        return false;
    TInstDocument* doc = DocumentOrSay();
    return doc && SaveDocument(doc, true);
}

// Saves a document, asking for a name when told to or when it has none. True means that the file
// is written and the document marked as saved; a cancelled dialog, a refused name and a failed
// write all give false. AskToSaveTab passes this on, so a tab does not close on a save that did
// not happen.
bool TFormMain::SaveDocument(TInstDocument* doc, bool askName)
{
    QString path = doc->FilePath();
    if (askName || path.isEmpty()) {
        // The present file is suggested for 另存为. A task never saved gets its brief with the
        // suffix, placed in the folder of the first recent file if there is one.
        QString suggestion = path;
        if (suggestion.isEmpty()) {
            const QStringList recent = FTaskStore ? FTaskStore->RecentFiles() : QStringList();
            const QString name = doc->Inst().TaskBrief() + QLatin1String(kTaskFileSuffix);
            suggestion =
                recent.isEmpty() ? name : QDir(QFileInfo(recent.first()).absolutePath()).filePath(name);
        }
        path = TFileDialog::GetSaveFileName(this, QStringLiteral("保存任务"), suggestion, TaskFileFilter());
        if (path.isEmpty())
            return false;
        // The suffix and the full path are settled before the checks, so these and the question
        // about replacing look at the file that will really be written.
        if (!path.endsWith(QLatin1String(kTaskFileSuffix), Qt::CaseInsensitive))
            path += QLatin1String(kTaskFileSuffix);
        path = QFileInfo(path).absoluteFilePath();
        for (int i = 0; i < FPg->count(); ++i) {
            auto* tab = qobject_cast<TInstTab*>(FPg->widget(i));
            if (tab && tab->Document() != doc && SameFile(tab->Document()->FilePath(), path)) {
                TMessageBox::Information(this,
                                         QStringLiteral("该文件已在另一个任务标签中打开，请换一个文件名。"));
                return false;
            }
        }
        // The loop above has already turned away the files of other open tasks with a message of
        // its own; what is still caught here is the database file.
        if (const QString used = FileOfTheProgram(path, doc); !used.isEmpty()) {
            TMessageBox::Information(this, QStringLiteral("不能保存到“%1”：它是%2，请换一个文件名。")
                                               .arg(QDir::toNativeSeparators(path), used));
            return false;
        }
        // TFileDialog switches off the dialog's own question about an existing file, so it is
        // asked here. Choosing the document's present file again is a plain save and needs no
        // question.
        if (QFileInfo::exists(path) && !SameFile(path, doc->FilePath()) &&
            TMessageBox::Question(
                this, QStringLiteral("文件“%1”已存在，是否替换？").arg(QDir::toNativeSeparators(path)),
                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return false;
    }
    QString error;
    // Another program (zeb swap, another copy) changing the file now would lose its change or ours.
    std::unique_ptr<TTaskFileLock> lock;
    // Waits up to 3 seconds for the lock. If it cannot be had, the || skips the write, and error
    // holds the reason in either case. The lock object lives to the end of the function, so the
    // document's new state is also set while it is held.
    if (!doc->LockFileForSave(path, kSaveLockWaitMs, lock, &error) ||
        !SaveTaskFile(path, doc->Inst(), TaskFileExtrasOf(*doc), &error)) {
        TMessageBox::Warning(this, error + QStringLiteral("\n任务未能保存，原有的文件未被改动。"));
        return false;
    }
    // The document's state changes only after the write has succeeded. After a failure it keeps
    // its former path and stays marked as modified, so the user can try again.
    doc->SetFilePath(path);
    doc->MarkSaved();
    // The autosave is told of the file as well, which after 另存为 is a different one.
    if (auto* autosave = doc->findChild<TTaskAutosave*>())
        autosave->Saved(path);
    if (FTaskStore)
        FTaskStore->AddRecent(path);
    UpdateTabCaption(TabOfDocument(doc));
    return true;
}

// Tells what path already is to the program, as words to be put into the caller's message; an
// empty string means that it may be used. Saving passes its own document as except, since that
// file may be written again. Export passes null, so the file of every open task is refused as a
// target.
QString TFormMain::FileOfTheProgram(const QString& path, const TInstDocument* except) const
{
    for (int i = 0; i < FPg->count(); ++i) {
        auto* tab = qobject_cast<TInstTab*>(FPg->widget(i));
        if (tab && tab->Document() != except && SameFile(tab->Document()->FilePath(), path))
            return QStringLiteral("任务“%1”的任务文件").arg(tab->Document()->Inst().TaskBrief());
    }
    const TDBSettings& db = StorageContext().DBSettings();
    // Only an embedded database is a local file to compare with; for a server this test is
    // skipped.
    if (!db.IsServer() && SameFile(db.EmbeddedFile(), path))
        return QStringLiteral("本程序的数据库文件");
    return QString();
}

// Answers whether the tab may be closed; it does not close it. An unchanged task gives true
// without a question. Saving gives the result of SaveDocument, so cancelling the file dialog there
// keeps the tab open, just as 取消 here does.
bool TFormMain::AskToSaveTab(int index)
{
    auto* tab = qobject_cast<TInstTab*>(FPg->widget(index));
    if (!tab || !tab->Document()->IsModified())
        return true;
    // Brings the task to the front, so the user sees what the question is about, which matters
    // when several tabs are asked about in turn.
    FPg->setCurrentIndex(index);
    const QString text =
        QStringLiteral("任务“%1”已修改，是否保存？").arg(tab->Document()->Inst().TaskBrief());
    switch (TMessageBox::Question(this, text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                  QMessageBox::Save)) {
    case QMessageBox::Save:
        return SaveDocument(tab->Document(), false);
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}
