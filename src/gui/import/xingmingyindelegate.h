#pragma once

#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;
class QToolButton;

// The cell editor of a 读音: a line edit with a drop-down button at its right edge. The button,
// Alt+Down and F4 ask for the list of candidate readings; the button is disabled for a row
// without candidates, and the keys then do nothing.
class TXingmingYinEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TXingmingYinEdit(QWidget* parent = nullptr);

    void SetHasCandidates(bool has);
    QToolButton* DropDownButton() const { return FButton; }

signals:
    void DropDownRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* FButton;
};

// The grid delegate of the student table (TXMTableModel): in the 读音 column, the cells are
// edited with a TXingmingYinEdit whose drop-down opens the reading-select popup under the cell,
// with the row's candidates and its current reading; the chosen reading is written into the row
// through the model. Typed text is committed through the model too, which takes only a
// candidate: anything else is refused with "请正确选择!" and the cell keeps its reading. Other
// columns are edited as usual.
class TXingmingYinDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // view is the grid the delegate serves (the popup's owner; it hangs under the view's cell).
    explicit TXingmingYinDelegate(QAbstractItemView* view);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    void DropDown(TXingmingYinEdit* editor, const QPersistentModelIndex& index);
    void ChooseYin(const QPersistentModelIndex& index, const QString& current);

    QPointer<QAbstractItemView> FView;
};
