#pragma once

#include <QMainWindow>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QToolButton;
class TAspectViewFactory;
class TDialogFactory;
class TFormInst;
class TInst;
class TInstDocument;
class TInstManager;
class TInstTab;
class TStartPage;
class TUserTaskStore;
struct TTaskFileExtras;

// The one top-level window: the tool bar through which every task command starts, and below it the
// start page or, once a task is open, the task tabs (at the bottom, closable, movable).
//
// The signed-in user is StorageContext().CurrentUser(); commands that need him do nothing before
// sign-in. While the progress window exists (a long operation runs), every command, closing a tab
// and leaving are refused without a message: the progress window is application-modal, so only
// scripts and queued events can get here then.
class TFormMain : public QMainWindow
{
    Q_OBJECT

public:
    // Adds one to the division counter of this computer and stores it; false when it could not be
    // stored ("culi_ETM_ETM Error!" is shown then).
    using TETMCounter = std::function<bool()>;
    // Opens an address with the system's handler; replaceable for tests.
    using TUrlOpener = std::function<void(const QUrl&)>;

    // None of the arguments is owned; all must outlive the window.
    TFormMain(TInstManager& manager, TDialogFactory& dialogs, TAspectViewFactory& views,
              TETMCounter etmCounter, QWidget* parent = nullptr);
    ~TFormMain() override;

    TInstTab* ActiveInstTab() const;
    TFormInst* ActiveInstForm() const;
    const TInst* ActiveInst() const;
    TInstDocument* ActiveDocument() const;

    // Ties the balancing buttons to a task's form (null: no task).
    void CSPInst(const TInstDocument* doc);
    void TurnToInstTab(TInstTab* tab);

    // After sign-in: log "Login", rebuild the new-task menu, show the start page.
    void DoAfterUserLogin();
    // Before leaving: log "Logout", close every task tab (first first). False while a long
    // operation runs (nothing done).
    bool DoBeforeUserLogout();

    // The folder searched for Welcome.html; the program's folder by default.
    void SetProgramFolder(const QString& folder) { FProgramFolder = folder; }
    void SetUrlOpener(TUrlOpener opener) { FUrlOpener = std::move(opener); }

    QMenu* pmNew() const { return FpmNew; }
    QMenu* SystemMenu() const { return FSystemMenu; }
    QTabWidget* pg() const { return FPg; }
    TStartPage* wb() const { return FStartPage; }
    QToolBar* ToolBar() const { return FToolBar; }
    QToolButton* HighBalancingButton() const { return FHighButton; }
    QToolButton* LowBalancingButton() const { return FLowButton; }
    // "撤销调班" (Ctrl+Z): enabled while the active task's last change is a hand exchange.
    QAction* UndoExchangeAction() const { return FUndoExchangeAction; }
    // Whether a long operation runs (the progress window exists).
    static bool Busy();

    // The folder under which each signed-in user's recent task files and autosaves are kept (see
    // TUserTaskStore); set before DoAfterUserLogin(). Empty (the default): none are kept.
    void SetUserDataRoot(const QString& folder) { FUserDataRoot = folder; }
    // The signed-in user's store; null before sign-in or without a data root.
    TUserTaskStore* TaskStore() const { return FTaskStore.get(); }
    // "打开任务" (Ctrl+O), with the recent files in its button's menu; "保存任务" (Ctrl+S), with
    // "另存为…" in its button's menu.
    QAction* OpenTaskAction() const { return FOpenTaskAction; }
    QAction* SaveTaskAction() const { return FSaveTaskAction; }
    QAction* SaveTaskAsAction() const { return FSaveTaskAsAction; }
    QMenu* RecentMenu() const { return FRecentMenu; }
    // Opens a task file in a new tab, or turns to the tab that has it open. False, with the
    // reason shown, when the file cannot be read.
    bool OpenTaskFile(const QString& path);
    // Opens a task the manager owns in a new tab of a new document (its user: the signed-in one).
    TInstTab* AddInstTab(TInst* inst);
    // The autosaved tasks of runs that died: asks "恢复" / "放弃" and opens or deletes them.
    // DoAfterUserLogin() calls it; nothing when there are none.
    void OfferRestore();

public slots:
    void NewInst(int classCount);
    // "其他班数…" of the new-task menu: asks for the number of classes, then NewInst.
    void NewInstOfOtherCount();
    void HighBalancing();
    void LowBalancing();
    void Sans();
    void Refine();
    void Divide();
    void Export();
    void UndoExchange();
    // The 序号 of the students a command of the menu 学生 acts on: asked for, the current student of the
    // all-students view proposed; empty when the user cancels or types something else than numbers.
    std::vector<int> ChosenStudents(const QString& caption, bool several);
    void Feedback();
    void ChangePassword();
    void EditMenuedTracks();
    void Help();
    void About();
    void CloseInstTab(int index);
    void OpenTask();
    bool SaveTask();
    bool SaveTaskAs();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildToolBar();
    void BuildSystemMenu();
    QToolButton* AddButton(const QString& text, const QString& objectName, int standardIcon);
    void RebuildPmNew();
    void Balancing(bool high);
    // The active task's document, or null after "当前没有分班任务！".
    TInstDocument* DocumentOrSay();
    void UpdateCentral();
    void UpdateCloseButtons();
    void OpenUrl(const QUrl& url);
    void Toggle预设班级可见(bool visible);
    void TogglePolishEnabled(bool on);
    void UpdateUndoExchange();
    // The size and place of a first start: within the screen's work area, centred.
    void FitToScreen();

    void BuildTaskFileActions();
    void RebuildRecentMenu();
    TInstTab* AddDocumentTab(std::unique_ptr<TInstDocument> doc);
    TInstTab* TabOfDocument(const TInstDocument* doc) const;
    void UpdateTabCaption(TInstTab* tab);
    // Opens a task read from a file: its history, its register entry, its tab.
    void OpenLoadedInst(std::unique_ptr<TInst> loaded, const TTaskFileExtras& extras,
                        const QString& savedPath, bool restored);
    // Saves under the document's file, or asks for one (always with askName); false when the user
    // cancelled or the file could not be written (shown).
    bool SaveDocument(TInstDocument* doc, bool askName);
    // For a tab with unsaved changes: "保存" / "不保存" / "取消". False on 取消 or a failed save.
    bool AskToSaveTab(int index);
    // What the file at path is to the program when it is one the program keeps (the task file of
    // an open task other than `except`, the embedded database), as a phrase for a refusal; empty
    // otherwise. Compared as files: links and other names of one file included.
    QString FileOfTheProgram(const QString& path, const TInstDocument* except) const;
    // Closes a tab without asking.
    void RemoveInstTab(int index);

    TInstManager& FManager;
    TDialogFactory& FDialogs;
    TAspectViewFactory& FViews;
    TETMCounter FETMCounter;
    TUrlOpener FUrlOpener;
    QString FProgramFolder;
    // A division runs (Divide); the user asked to leave once it has stopped.
    bool FDividing = false;
    bool FLeaveAfterDivision = false;

    QToolBar* FToolBar;
    QMenu* FpmNew;
    int FOtherClassCount = 20; // offered by "其他班数…": the last one chosen
    QMenu* FSystemMenu;
    QToolButton* FHighButton = nullptr;
    QToolButton* FLowButton = nullptr;
    QAction* F预设班级Action = nullptr;
    QAction* FPolishAction = nullptr;
    QAction* FUndoExchangeAction = nullptr;
    // To the undo stack of the active task, whose changes enable or disable "撤销调班".
    QMetaObject::Connection FUndoStackConnection;
    QStackedWidget* FCentral;
    TStartPage* FStartPage;
    QTabWidget* FPg;

    QString FUserDataRoot;
    std::unique_ptr<TUserTaskStore> FTaskStore;
    QAction* FOpenTaskAction = nullptr;
    QAction* FSaveTaskAction = nullptr;
    QAction* FSaveTaskAsAction = nullptr;
    QMenu* FRecentMenu = nullptr;
};
