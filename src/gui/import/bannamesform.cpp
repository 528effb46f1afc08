/*
 * Lets the user edit an ordered list of class names in a modal dialog and hands the result back
 * only when it passed the checks. The list widget itself holds the data: the names are loaded into
 * editable items, the buttons work on those items, and Names() reads them back. A delegate reports
 * each in-place editor that opens or closes, and SetEditing keeps "确定" disabled while one is open,
 * because its text is not yet in the list. Confirm runs CheckBanNames and accepts only on success,
 * after which RunBanNamesDialog overwrites the caller's names.
 */
#include "gui/import/bannamesform.h"

#include "core/import/newtasksteps.h"
#include "gui/shell/messagebox.h"

#include "core/division/inst.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// Tells when an in-place editor opens and closes, however it closes (Enter, Escape, focus).
class TEditWatchDelegate : public QStyledItemDelegate
{
public:
    TEditWatchDelegate(std::function<void(bool)> onEditing, QObject* parent)
        : QStyledItemDelegate(parent), FOnEditing(std::move(onEditing))
    {
    }

    // The base class may return no editor. Such a call is not reported, since no destroyEditor
    // would follow and the dialog would count an editor that never closes.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor && FOnEditing)
            FOnEditing(true);
        return editor;
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        QStyledItemDelegate::destroyEditor(editor, index);
        if (FOnEditing)
            FOnEditing(false);
    }

    // No more reports: the dialog that receives them is being destroyed.
    void Detach() { FOnEditing = nullptr; }

private:
    // Empty after Detach, hence the test before each call.
    std::function<void(bool)> FOnEditing;
};

// The item has no parent; the list it is added to takes ownership. Items are not editable by
// default, so without the flag neither a click nor editItem would open an editor.
QListWidgetItem* NewItem(const QString& name)
{
    auto* item = new QListWidgetItem(name);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

} // namespace

// The dialog works on its own items, so names is untouched until exec has returned Accepted. The
// form still exists then, and its list can be read.
bool RunBanNamesDialog(QWidget* parent, QStringList& names)
{
    TfmBanNamesSetting form(names, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    names = form.Names();
    return true;
}

TfmBanNamesSetting::TfmBanNamesSetting(const QStringList& names, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("目标班级定义"));

    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("banNamesListWidget"));
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A click on the selected entry edits it; the first click only selects, so that several
    // entries can be selected for "删除".
    FList->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed);
    // The view does not take ownership of a delegate, so the list is made its parent. The lambda
    // uses FOkButton, which is created further down; that works because no editor opens before the
    // constructor has finished.
    FList->setItemDelegate(new TEditWatchDelegate([this](bool started) { SetEditing(started); }, FList));
    for (const QString& name : names)
        FList->addItem(NewItem(name));

    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Buttons in a dialog are auto-default unless told otherwise, and Enter typed in the spin
        // box could then click one of them.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* addButton = button(QStringLiteral("添加"), "addButton");
    QPushButton* modifyButton = button(QStringLiteral("修改"), "modifyButton");
    QPushButton* deleteButton = button(QStringLiteral("删除"), "deleteButton");
    QPushButton* clearButton = button(QStringLiteral("清空"), "clearButton");
    QPushButton* upButton = button(QStringLiteral("↑"), "upButton");
    QPushButton* downButton = button(QStringLiteral("↓"), "downButton");
    FOkButton = button(QStringLiteral("确定"), "okButton");
    QPushButton* cancelButton = button(QStringLiteral("取消"), "cancelButton");

    connect(addButton, &QPushButton::clicked, this, &TfmBanNamesSetting::Add);
    connect(modifyButton, &QPushButton::clicked, this, &TfmBanNamesSetting::Modify);
    connect(deleteButton, &QPushButton::clicked, this, &TfmBanNamesSetting::DeleteSelected);
    connect(clearButton, &QPushButton::clicked, this, &TfmBanNamesSetting::Clear);
    connect(upButton, &QPushButton::clicked, this, &TfmBanNamesSetting::MoveUp);
    connect(downButton, &QPushButton::clicked, this, &TfmBanNamesSetting::MoveDown);
    connect(FOkButton, &QPushButton::clicked, this, &TfmBanNamesSetting::Confirm);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {addButton, modifyButton, deleteButton, clearButton, upButton, downButton})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(FOkButton);
    side->addWidget(cancelButton);

    auto* body = new QHBoxLayout;
    body->addWidget(FList, 1);
    body->addLayout(side);

    // Many classes at once: 1 … N, to be renamed one by one where a school names them otherwise.
    FCountSpin = new QSpinBox(this);
    FCountSpin->setObjectName(QStringLiteral("countSpinBox"));
    FCountSpin->setRange(2, kMaxBansOfInst);
    // The starting value follows the present list within the allowed range: 6 names give 6, an
    // empty list or a single name gives 2.
    FCountSpin->setValue(std::clamp(static_cast<int>(names.size()), 2, kMaxBansOfInst));
    FCountSpin->setToolTip(QStringLiteral("班级数（2–%1）").arg(kMaxBansOfInst));
    QPushButton* generateButton = button(QStringLiteral("生成"), "generateButton");
    generateButton->setToolTip(QStringLiteral("以1、2、…、N重新命名全部班级"));
    connect(generateButton, &QPushButton::clicked, this, [this] { Generate(FCountSpin->value()); });
    auto* countLabel = new QLabel(QStringLiteral("生成1至"), this);
    countLabel->setBuddy(FCountSpin);
    auto* generateRow = new QHBoxLayout;
    generateRow->addWidget(countLabel);
    generateRow->addWidget(FCountSpin);
    generateRow->addWidget(new QLabel(QStringLiteral("班"), this));
    generateRow->addWidget(generateButton);
    generateRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("点击以下条目可直接编辑班级名称"), this));
    layout->addLayout(body, 1);
    layout->addLayout(generateRow);
    resize(380, 420);
}

// Reads the items in list order. Text in an editor that is still open is not included; the item
// keeps its former name until the editor commits.
QStringList TfmBanNamesSetting::Names() const
{
    QStringList names;
    for (int i = 0; i < FList->count(); ++i)
        names.append(FList->item(i)->text());
    return names;
}

TfmBanNamesSetting::~TfmBanNamesSetting()
{
    // The list and its delegate go after this part of the dialog; an editor the list closes on its
    // way out must not report to a dialog that is already gone.
    if (auto* delegate = dynamic_cast<TEditWatchDelegate*>(FList->itemDelegate()))
        delegate->Detach();
}

// Editors are counted rather than flagged, so that one may open before the closing of another is
// reported: 0, 1, 2, 1, and "确定" comes back only at 0. The floor at 0 matters as well: after an
// unmatched closing a count of -1 would rise to 0 at the next opening and leave the button enabled
// during the edit.
void TfmBanNamesSetting::SetEditing(bool started)
{
    FOpenEditors = std::max(0, FOpenEditors + (started ? 1 : -1));
    FOkButton->setEnabled(FOpenEditors == 0);
}

// The entry joins the list before its editor opens, so Escape in the editor leaves it there under
// its provisional name.
void TfmBanNamesSetting::Add()
{
    QListWidgetItem* item = NewItem(QStringLiteral("新的班级"));
    FList->addItem(item);
    FList->clearSelection();
    FList->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    FList->scrollToItem(item);
    // What is typed next names the new class (the editor starts with its text selected).
    FList->setFocus(Qt::OtherFocusReason);
    FList->editItem(item);
}

// Replaces the whole list, whatever it held. The lower limit here is 1 while the spin box starts
// at 2: Generate(1) makes the single class "1" and the spin box shows 2. At least one item is
// made, so row 0 exists to be selected.
void TfmBanNamesSetting::Generate(int n)
{
    n = std::clamp(n, 1, kMaxBansOfInst);
    FList->clear();
    for (int i = 1; i <= n; ++i)
        FList->addItem(NewItem(QString::number(i)));
    FList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    FCountSpin->setValue(std::max(n, FCountSpin->minimum()));
}

// Edits one entry even when several are selected. The current entry is preferred, but a Ctrl click
// can leave it current and unselected; then the first selected one is taken.
void TfmBanNamesSetting::Modify()
{
    const QList<QListWidgetItem*> selected = FList->selectedItems();
    if (selected.isEmpty()) {
        TMessageBox::Information(this, QStringLiteral("请选择需要修改的条目"));
        return;
    }
    QListWidgetItem* item =
        FList->currentItem() && FList->currentItem()->isSelected() ? FList->currentItem() : selected.first();
    FList->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    FList->editItem(item);
}

void TfmBanNamesSetting::DeleteSelected()
{
    QList<int> rows;
    for (QListWidgetItem* item : FList->selectedItems())
        rows.append(FList->row(item));
    if (rows.isEmpty()) {
        TMessageBox::Information(this, QStringLiteral("请选择需要删除的条目"));
        return;
    }
    // Rows are removed from the highest down so that the remaining numbers stay right: with rows 1
    // and 3, taking 1 first would shift the entry at 3 to 2. takeItem gives up ownership, so the
    // item is deleted here.
    std::sort(rows.begin(), rows.end());
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        delete FList->takeItem(*it);
    FList->clearSelection();
    // Selects what moved into the first gap, or the new last entry. With 5 entries, deleting rows
    // 1 and 3 selects row 1; deleting rows 3 and 4 leaves 3 entries and selects row 2.
    if (FList->count() > 0)
        FList->setCurrentRow(std::min(rows.first(), FList->count() - 1), QItemSelectionModel::ClearAndSelect);
}

void TfmBanNamesSetting::Clear()
{
    FList->clear();
}

void TfmBanNamesSetting::MoveUp()
{
    MoveCurrent(-1);
}

void TfmBanNamesSetting::MoveDown()
{
    MoveCurrent(1);
}

// Moves a single entry by step, chosen as in Modify; at either end of the list nothing happens.
void TfmBanNamesSetting::MoveCurrent(int step)
{
    const QList<QListWidgetItem*> selected = FList->selectedItems();
    if (selected.isEmpty())
        return;
    QListWidgetItem* item =
        FList->currentItem() && FList->currentItem()->isSelected() ? FList->currentItem() : selected.first();
    const int from = FList->row(item);
    const int to = from + step;
    if (to < 0 || to >= FList->count())
        return;
    // The target row needs no correction after the removal: moving A down in A, B, C leaves B, C,
    // and inserting at 1 gives B, A, C. The same item goes back in, so it must not be deleted in
    // between.
    FList->takeItem(from);
    FList->insertItem(to, item);
    FList->clearSelection();
    // Taking the item out dropped its selection; selecting it again lets repeated clicks carry the
    // same entry further.
    FList->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
}

// The button is disabled during an edit, but this method can also be called directly, so the state
// is tested here too. The result is true only when the dialog was accepted.
bool TfmBanNamesSetting::Confirm()
{
    if (Editing())
        return false;
    QString message;
    if (!CheckBanNames(Names(), false, &message)) {
        TMessageBox::Information(this, message);
        return false;
    }
    accept();
    return true;
}
