#pragma once

#include "core/import/importcolumns.h"
#include "core/import/sheetdata.h"
#include "sheetio/workbook.h"
#include "gui/shell/stringsform.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTimer;
class TFNMRuleBook;
class TInst;
class TInstManager;
class TXMTable;
class TXMTableModel;
class TXMTableView;
class T字音Manager;

// What the wizard works with besides its task. Null members mean the process-wide ones (rule book,
// reading manager) or no registration (manager, or nobody signed in).
struct TNewInstWizardContext
{
    TInstManager* Manager = nullptr;
    const TFNMRuleBook* Rules = nullptr;
    const T字音Manager* Readings = nullptr;
    // Opens the mark and name warning setting ("异常姓名分值警示") over the wizard; the grid then
    // repaints with the setting in force. Null: the grid's menu does not offer it.
    std::function<void(QWidget*)> OpenWarningSetting;
};

// "新建分班任务(导入名单)": from a worksheet of students to a new, checked and registered task.
// The task is made by the caller (classes "1".."N" set) and only filled here; on "取消" the caller
// discards it. Import and creation run the same core steps as `zeb divide`.
class TFormCuNewInst : public QDialog
{
    Q_OBJECT

public:
    TFormCuNewInst(TInst& newInst, const TNewInstWizardContext& context = {}, QWidget* parent = nullptr);
    ~TFormCuNewInst() override;

    TInst& NewInst() const { return FInst; }
    QString TaskDescrip() const;
    QString SelectedXLSFileName() const { return FFileName; }
    int SelectedXLSWorkSheetIndex() const;

    // The steps a user takes, public for tests. Each shows its own messages.
    void ChooseFile();                            // the file dialog, then SetXLSFileName
    bool SetXLSFileName(const QString& fileName); // reads the workbook and lists its sheets
    void SelectSheet(int index);                  // another worksheet: the sheet step
    bool ImportData();                            // "导入数据"
    void ClearData();                             // "清空数据"
    bool CreateInst();                            // "创建分班任务"
    void EditBanNames();                          // "目标班级": the class-name dialog

    bool Imported() const { return FImported; }
    const QList<TImportColumn>& Columns() const { return FColumns; }
    const QStringList& XLSColumns() const { return FXLSColumns; }
    TXMTable& XMTable() const { return *FXMTable; }
    const QHash<int, QStringList>& Candidates() const { return F读音准备表; }
    // "请检查以下信息：", the findings of the last failed record check, docked below the grid
    // (shown from a failed "创建分班任务" until it is closed or the task is created); it and the
    // grid's red cells follow every correction (RecheckRecords).
    QGroupBox* FindingsPanel() const { return FFindingsPanel; }
    QListWidget* FindingsList() const { return FFindingsList; }
    bool FindingsShown() const;
    // Runs the record check over the grid again: the cells with findings and, while it is shown,
    // the findings list. Called (once) after every edit of the grid.
    void RecheckRecords();

    QLineEdit* FileEdit() const { return FFileEdit; }
    QComboBox* SheetList() const { return FSheetList; }
    QPushButton* FileButton() const { return FFileButton; }
    QPushButton* ImportButton() const { return FImportButton; }
    QPushButton* ClearButton() const { return FClearButton; }
    QPushButton* CreateButton() const { return FCreateButton; }
    QPushButton* CancelButton() const { return FCancelButton; }
    QLineEdit* BanNamesEdit() const { return FBanNamesEdit; }
    QComboBox* PVStyleList() const { return FPVStyleList; }
    QCheckBox* XingmingYinCheck() const { return FXingmingYinCheck; }
    QLineEdit* BriefEdit() const { return FBriefEdit; }
    TXMTableView* Grid() const { return FGrid; }
    TXMTableModel* Model() const { return FModel; }

    // The folder the file dialog opens in: the last one a workbook was chosen from (kept by the
    // program between runs through SetStartFolder and the chosen-folder hook), else the user's
    // documents folder (or home).
    static QString StartFolder();
    static void SetStartFolder(const QString& folder);
    // Called with the folder of each workbook the user reads.
    static void SetFolderChosenHook(std::function<void(const QString&)> hook);

    // "放弃已导入的名单和所做的修改吗？" (放弃 / 返回) before an imported list is thrown away by
    // Escape, "取消" or the window's close button; without an import it closes at once.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    QGridLayout* BuildFileRow();
    void BuildGrid();
    void BuildFindingsAndCentre();
    QHBoxLayout* BuildSettingsRow();
    QHBoxLayout* BuildFootRow();
    void SheetStep();
    void FillColumnTable();
    void UpdateAutoBrief();
    void UpdateBanNamesBox();
    void SetImportedState(bool imported);
    void ApplyColumnVisibility();
    void PVStyleChosen(int index);
    void XingmingYinToggled(bool checked);
    void ShowGridMenu(const QPoint& pos);
    void ApplyWarningSetting();
    void ShowFindings(const QStringList& findings);
    void GoToFinding(int listRow);
    std::optional<sheetio::Workbook> ReadBook(const QString& fileName, QString* error) const;
    const TFNMRuleBook& Rules() const;
    const T字音Manager& Readings() const;

    TInst& FInst;
    TNewInstWizardContext FContext;
    // The reading manager in use: the given one, the process-wide one, or, when that cannot be
    // loaded, one with the dictionary's readings only (FReadingsNote says so once).
    std::unique_ptr<T字音Manager> FOwnReadings;
    const T字音Manager* FReadings = nullptr;
    QString FReadingsNote;
    std::unique_ptr<TXMTable> FXMTable;
    QStringList FBanNames;
    QString FFileName;
    std::optional<sheetio::Workbook> FBook;
    TSheetData FSelectedSheetData;
    QStringList FXLSColumns;
    QList<TImportColumn> FColumns; // the column table
    QHash<int, QStringList> F读音准备表;
    bool FAutoTaskBrief = true;
    bool FImported = false;
    bool FSheetHasBWKColumn = false;

    QLineEdit* FFileEdit;
    QPushButton* FFileButton;
    QComboBox* FSheetList;
    QPushButton* FImportButton;
    QPushButton* FClearButton;
    QStackedWidget* FCentre;
    QLabel* FGuide;
    TXMTableView* FGrid;
    TXMTableModel* FModel;
    QLineEdit* FBanNamesEdit;
    QPushButton* FBanNamesButton;
    QComboBox* FPVStyleList;
    QCheckBox* FXingmingYinCheck;
    QLineEdit* FBriefEdit;
    QPushButton* FCreateButton;
    QPushButton* FCancelButton;
    QSplitter* FGridSplitter;
    QGroupBox* FFindingsPanel;
    QListWidget* FFindingsList;
    QLabel* FFindingsNote;
    QTimer* FRecheckTimer;
    std::vector<int> FFindingRows; // the grid row of each finding listed
};

// Runs the wizard modally over inst; true when it ended with OK (the task is created and, with a
// manager and a signed-in user, registered).
bool RunNewInstWizardDialog(QWidget* parent, TInst& inst, const TNewInstWizardContext& context);
// For tests: while a driver is set, RunNewInstWizardDialog hands the wizard to it instead of showing
// it, and returns what the driver returns. An empty function clears it.
void SetNewInstWizardDriver(std::function<bool(TFormCuNewInst&)> driver);
