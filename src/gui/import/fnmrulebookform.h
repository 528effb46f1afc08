#pragma once

#include "core/import/fnmrule.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class TFNMRuleBook;

// Shows the field-name rule book dialog over the process-wide book, modally. When the book
// cannot be loaded the reason is shown and nothing opens.
void RunFNMRuleBookDialog(QWidget* parent);

// Copies rules, order and enabled set from one book into another (whose rules are replaced).
void CopyFNMRules(const TFNMRuleBook& from, TFNMRuleBook& to);

// The rule list: column 0 is the enabled switch (a check box), column 1 the rule's description.
// Lines can be dragged onto another line to move their rule there.
class TFNMRuleListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TFNMRuleListModel(TFNMRuleBook& book, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // Tells the views that the book's lines changed (rules added, removed or moved).
    void Reload();
    void RefreshRow(int row);

signals:
    // The user changed the book through the list (a check box, a drag).
    void bookEdited();
    // A dragged rule now stands at this line.
    void ruleMoved(int row);

private:
    TFNMRuleBook& FBook;
};

class TCuFormFNMRule;

// "字段自动识别规则管理": edits a copy of the book; closing saves the copy when it changed and
// then hands it to the book the dialog was opened on. A failed save keeps the dialog open.
class TCuFormFNMRuleBook : public QDialog
{
    Q_OBJECT

public:
    explicit TCuFormFNMRuleBook(TFNMRuleBook& book, QWidget* parent = nullptr);
    ~TCuFormFNMRuleBook() override;

    // The copy being edited.
    TFNMRuleBook& WorkBook() { return *FWork; }
    bool Changed() const { return FChanged; }
    QTableView* View() const { return FView; }

    void AddRule();
    void DefineRule();
    // Asks, then deletes the rules of the selected lines (and only those).
    void DeleteSelectedRules();
    void SetSelectedEnabled(bool enabled);
    void MoveSelectedUp();
    void MoveSelectedDown();

    // Used by the rule dialog.
    TFNMRule* AppendRule(const QString& flag, TFNMRuleFlagPos pos, TStudentFieldKind kind, bool noFlag);
    void UpdateRule(TFNMRule* rule, const QString& flag, TFNMRuleFlagPos pos, TStudentFieldKind kind,
                    bool noFlag);
    // Asks "确定要删除选中的规则吗？！"; false when the user says no.
    bool ConfirmDelete();
    void RemoveRules(const QList<TFNMRule*>& rules);

    // For tests: runs the rule dialog before it is shown (new mode when rule is null).
    std::function<void(TCuFormFNMRule&)> BeforeRuleDialog;

public slots:
    void done(int result) override;

private:
    QList<TFNMRule*> SelectedRules() const;
    void SelectRow(int row);
    void MoveSelected(bool up);
    void RunRuleDialog(TFNMRule* rule);
    void MarkChanged() { FChanged = true; }
    // Saves the copy; on failure asks whether to retry, leave without saving or stay.
    bool SaveOnClose();

    TFNMRuleBook& FBook;
    std::unique_ptr<TFNMRuleBook> FWork;
    TFNMRuleListModel* FModel;
    QTableView* FView;
    bool FChanged = false;
};

// "字段识别规则定义": shows, adds and edits one rule of the book dialog's copy.
class TCuFormFNMRule : public QDialog
{
    Q_OBJECT

public:
    enum TItemState { isBrowse, isNew, isEdit };

    // New mode when rule is null, else browse mode on that rule.
    TCuFormFNMRule(TCuFormFNMRuleBook* owner, TFNMRule* rule, QWidget* parent = nullptr);

    TItemState State() const { return FState; }

    void Edit();    // "修改"
    bool Confirm(); // "确定"; false (with a message) when an input is missing
    void Delete();  // "删除"
    void Cancel();  // "取消"

private:
    void ShowRule();
    void ClearToEmptyBrowse();
    void SetInputsEnabled(bool inputs);
    void UpdateNoFlagVisibility();
    bool KindOfCombo(TStudentFieldKind& kind) const;

    TCuFormFNMRuleBook* FOwner;
    TFNMRule* FRule;
    TItemState FState = isBrowse;
    QLineEdit* FFlagEdit;
    QComboBox* FFlagPosCombo;
    QComboBox* FKindCombo;
    QCheckBox* FNoFlagCheck;
    QPushButton* FEditButton;
    QPushButton* FDeleteButton;
    QPushButton* FCancelButton;
    QPushButton* FOkButton;
};
