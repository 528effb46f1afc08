#pragma once

#include <QMainWindow>
#include <QUrl>

#include <functional>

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

public slots:
    void NewInst(int classCount);
    void HighBalancing();
    void LowBalancing();
    void Sans();
    void Refine();
    void Divide();
    void Export();
    void UndoExchange();
    void Feedback();
    void ChangePassword();
    void EditMenuedTracks();
    void Help();
    void About();
    void CloseInstTab(int index);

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

    TInstManager& FManager;
    TDialogFactory& FDialogs;
    TAspectViewFactory& FViews;
    TETMCounter FETMCounter;
    TUrlOpener FUrlOpener;
    QString FProgramFolder;

    QToolBar* FToolBar;
    QMenu* FpmNew;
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
};
