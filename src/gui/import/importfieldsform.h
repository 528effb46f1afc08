#pragma once

#include "core/import/importcolumns.h"
#include "gui/shell/editingtableview.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>

// Shows "确定导入字段类型及命名" over a copy of the column table, modally. True, and columns replaced
// by the edited copy, only when the dialog closes with "确定" (which requires the column checks
// to pass); otherwise columns is left as it was.
bool RunImportFieldsDialog(QWidget* parent, QList<TImportColumn>& columns);

// The column table as a grid: "Excel工作表中的列" (read-only), "字段类型", "导入时重命名".
// Changing a kind renames the column the way the wizard expects; name edits that would break
// the table are refused with a message (shown over messageParent) and leave the old name.
class TImportFieldsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TColumn { colTitle, colKind, colName, colCount };

    TImportFieldsModel(QList<TImportColumn>& columns, QWidget* messageParent, QObject* parent = nullptr);

    // The texts the kind column offers, the empty entry last.
    static QStringList KindChoices();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    bool SetKind(int row, const QString& kindText);
    bool SetName(int row, const QString& name);

    QList<TImportColumn>& FColumns;
    QWidget* FMessageParent;
};

// The grid of the dialog; lets the dialog hand an open cell editor's text to the model.
class TImportFieldsView : public TEditingTableView
{
    Q_OBJECT

public:
    using TEditingTableView::TEditingTableView;

protected:
    // In the kind column, Enter opens the list and typed characters are ignored.
    void keyPressEvent(QKeyEvent* event) override;
};

class TCuFormImportFields : public QDialog
{
    Q_OBJECT

public:
    TCuFormImportFields(const QList<TImportColumn>& columns, QWidget* parent = nullptr);

    // The edited copy.
    const QList<TImportColumn>& Columns() const { return FColumns; }
    TImportFieldsView* View() const { return FView; }
    TImportFieldsModel* Model() const { return FModel; }

    // "确定": commits an open editor, runs the column checks (showing the first failure) and
    // closes with OK only when they pass. Returns whether it closed.
    bool Confirm();

private:
    QList<TImportColumn> FColumns;
    TImportFieldsModel* FModel;
    TImportFieldsView* FView;
};
