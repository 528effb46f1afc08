#pragma once

#include "core/pronunciation/ziyinmanager.h"
#include "gui/shell/editingtableview.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QStyledItemDelegate>

class QLineEdit;

// The usual readings being edited: a copy of the manager's rows, so that nothing reaches the
// manager before a save succeeds. Cells are served on demand. A one-character filter shows only
// that character's row; every other filter text shows all rows. The filter only hides rows: Rows()
// always gives every row, edits in hidden rows included.
class TUsualReadingsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TColumn { colHC, col作姓, col作名, colCount };

    TUsualReadingsModel(const T字音Manager& Manager, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Takes a reading only when it is empty or one of the character's own readings: anything else
    // would be saved to the table every user shares and break same-sound detection.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Empty, or why Reading cannot be the usual reading of the character shown in Row.
    QString RefusalOf(int Row, const QString& Reading) const;
    // The character's readings in table order followed by one empty entry (which clears a reading).
    QStringList PickList(int Row) const;

    void SetFilter(const QString& Text);
    const QList<T多音字常用音Row>& Rows() const { return FRows; }

private:
    const T字音Manager& FManager;
    QList<T多音字常用音Row> FRows;
    QList<int> FShown; // indexes into FRows, in order
    QString FFilter;
};

// The editor of a reading cell: an editable list holding the cell's pick list. A typed reading the
// character does not have is refused with a message and the cell keeps its value.
class TUsualReadingDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // Whether the last setModelData was refused.
    bool LastRefused() const { return FLastRefused; }

private:
    mutable bool FLastRefused = false;
    mutable bool FShowing = false; // a message is up; a focus change it causes commits nothing
};

// The table of the dialog; it can commit the cell being edited before a save.
class TUsualReadingsView : public TEditingTableView
{
    Q_OBJECT

public:
    using TEditingTableView::TEditingTableView;
    // Commits the open cell editor, if any. False, with the editor left open, when its value was
    // refused.
    bool CommitOpenEditor();
};

// TFM多音字常用音 (moc takes ASCII class names only), captioned "FM多音字常用音": the usual reading of every
// polyphonic character as a surname and in a given name. "应用" saves every row to the database and, on
// success, updates the manager in place; "确定" does the same and closes on success; "取消" closes and
// changes nothing. A save that fails keeps the dialog open with every edit, and keeps the filter as it was.
class TFMUsualReadings : public QDialog
{
    Q_OBJECT

public:
    explicit TFMUsualReadings(T字音Manager& Manager, QWidget* parent = nullptr);

    TUsualReadingsModel* Model() const { return FModel; }
    TUsualReadingsView* View() const { return FView; }
    QLineEdit* FilterEdit() const { return FFilterEdit; }

public slots:
    void accept() override;

private:
    // Commits the open editor and saves; false when something was refused or the save failed.
    bool Save();

    T字音Manager& FManager;
    TUsualReadingsModel* FModel = nullptr;
    TUsualReadingsView* FView = nullptr;
    TUsualReadingDelegate* FDelegate = nullptr;
    QLineEdit* FFilterEdit = nullptr;
};

// Opens the dialog modally over the process-wide manager. When the manager cannot be loaded the
// failure has been reported and nothing is opened.
void RunUsualReadingsDialog(QWidget* parent);
