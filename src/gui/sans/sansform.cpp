/*
 * Shows the groups of a TSansPlan built from the document's task and edits that plan, not the
 * task. Each tree row carries the address of its TSanInfo, which is how editing and deleting get
 * from a row to the plan's item. Creating, editing and removing change the plan and the rows
 * together, so that no row is left pointing to an item the plan has dropped. Apply hands a changed
 * plan to the document, and accept closes the dialog only if Apply succeeded.
 */
#include "gui/sans/sansform.h"

#include "gui/sans/sanform.h"
#include "gui/shell/dialogbuttons.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/messagebox.h"

#include "core/balancing/san.h"
#include "core/division/inst.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kMembersColumn = 0;
constexpr int kOriginColumn = 1;
// Holds the address of the row's TSanInfo as a quintptr; roles from Qt::UserRole upwards are free
// for applications.
constexpr int kInfoRole = Qt::UserRole + 1;

QAction* MakeAction(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* action = new QAction(text, parent);
    action->setObjectName(objectName);
    // Being the parent is not enough: the ActionsContextMenu policy builds the right-click menu
    // from the widget's action list, in the order of these calls.
    parent->addAction(action);
    return action;
}

} // namespace

TFMSans::TFMSans(TInstDocument& doc, QWidget* parent)
    : QDialog(parent), FDoc(doc), FPlan(std::make_unique<TSansPlan>(&doc.Inst()))
{
    setObjectName(QStringLiteral("sansDialog"));
    setWindowTitle(QStringLiteral("互斥分散组"));

    auto* description = new QLabel(
        QStringLiteral("“互斥分散组”用于强行拆散某些特定关系学生组合，如早恋学生、不良小团体、"
                       "同名同音或读音易混学生（须在任务新建时启用\"同名同音易混读音自动识别\"）等。"),
        this);
    description->setObjectName(QStringLiteral("descriptionLabel"));
    description->setWordWrap(true);

    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("sansTreeWidget"));
    FList->setColumnCount(2);
    FList->setHeaderLabels({QStringLiteral("组员"), QStringLiteral("来源")});
    FList->setRootIsDecorated(false);
    FList->setUniformRowHeights(true);
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FList->header()->setStretchLastSection(false);
    FList->header()->setSectionResizeMode(kMembersColumn, QHeaderView::Stretch);
    FList->header()->setSectionResizeMode(kOriginColumn, QHeaderView::ResizeToContents);
    FList->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(MakeAction(QStringLiteral("新建"), QStringLiteral("newAction"), FList), &QAction::triggered, this,
            &TFMSans::NewSan);
    connect(MakeAction(QStringLiteral("修改"), QStringLiteral("editAction"), FList), &QAction::triggered,
            this, &TFMSans::EditSan);
    connect(MakeAction(QStringLiteral("删除"), QStringLiteral("deleteAction"), FList), &QAction::triggered,
            this, &TFMSans::DeleteSans);
    connect(MakeAction(QStringLiteral("清空"), QStringLiteral("clearAction"), FList), &QAction::triggered,
            this, &TFMSans::ClearSans);
    // The signal names the row under the cursor; a double click beside the rows gives none.
    connect(FList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* row, int) { EditRow(row); });
    // The rows borrow plain pointers; the items stay owned by the plan.
    for (const auto& info : FPlan->Items())
        AddRow(info.get());

    auto* custom = new QPushButton(QStringLiteral("自定义组"), this);
    custom->setObjectName(QStringLiteral("newButton"));
    custom->setAutoDefault(false);
    QDialogButtonBox* buttons = OkCancelButtons(this);
    CancelButton(buttons)->setAutoDefault(false);
    // A button with ApplyRole does not emit accepted, so it gets its own connection below and
    // leaves the dialog open.
    auto* apply = buttons->addButton(QStringLiteral("应用"), QDialogButtonBox::ApplyRole);
    apply->setObjectName(QStringLiteral("applyButton"));
    apply->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(custom);
    bottom->addStretch();
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(description);
    layout->addWidget(FList, 1);
    layout->addLayout(bottom);
    resize(560, 420);

    connect(custom, &QPushButton::clicked, this, &TFMSans::NewSan);
    connect(apply, &QPushButton::clicked, this, &TFMSans::Apply);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFMSans::accept);
}

// Defined here, where TSansPlan is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
TFMSans::~TFMSans() = default;

TSanInfo* TFMSans::InfoOf(const QTreeWidgetItem* row)
{
    // Reverses the cast made in AddRow; the result may be used only while the plan still holds the
    // item.
    return reinterpret_cast<TSanInfo*>(row->data(kMembersColumn, kInfoRole).value<quintptr>());
}

void TFMSans::AddRow(TSanInfo* info)
{
    // Passing the tree as parent appends the row as the last top-level item, and NewSan relies on
    // that place to select it.
    auto* row = new QTreeWidgetItem(FList);
    row->setData(kMembersColumn, kInfoRole, QVariant::fromValue(reinterpret_cast<quintptr>(info)));
    ShowRow(row);
}

void TFMSans::ShowRow(QTreeWidgetItem* row) const
{
    const TSanInfo* info = InfoOf(row);
    const QString members = info->GetAsString(true);
    row->setText(kMembersColumn, members);
    // The tooltip repeats the members in full, as a long list can be cut off by the column width.
    row->setToolTip(kMembersColumn, members);
    row->setText(kOriginColumn, SanOriginText(info->Origin()));
}

bool TFMSans::Apply()
{
    // Nothing to apply: the task stays as it is, and unchanged (no save question for it).
    if (!FPlan->CheckChanged())
        return true;
    QString error;
    // On a refusal the reason comes back in error, and the plan is kept for the user to correct
    // and apply again.
    if (FDoc.ApplySansPlan(*FPlan, &error))
        return true;
    TMessageBox::Error(this, error);
    return false;
}

void TFMSans::accept()
{
    if (Apply())
        QDialog::accept();
}

void TFMSans::NewSan()
{
    // Starts from a fresh TSanInfo of origin Hand; a cancelled member dialog leaves the plan as it
    // was.
    TFMSan dialog(FDoc.Inst(), TSanInfo(TSanOrigin::Hand), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The plan gets a heap copy of its own, because the dialog and its Info() end with this
    // function; the row takes the pointer that AddItem returns.
    AddRow(FPlan->AddItem(std::make_unique<TSanInfo>(dialog.Info())));
    FList->setCurrentItem(FList->topLevelItem(FList->topLevelItemCount() - 1));
}

void TFMSans::EditSan()
{
    const QList<QTreeWidgetItem*> selected = FList->selectedItems();
    // With no row or several rows selected nothing happens, as the member dialog edits a single
    // group.
    if (selected.size() == 1)
        EditRow(selected.front());
}

void TFMSans::EditRow(QTreeWidgetItem* row)
{
    if (!row)
        return;
    TSanInfo* info = InfoOf(row);
    TFMSan dialog(FDoc.Inst(), *info, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The item is changed in place, so the address stored in the row stays valid and only the
    // row's texts need renewing.
    info->DoChange(dialog.Info());
    ShowRow(row);
}

void TFMSans::DeleteSans()
{
    // Counts down because deleting a row moves the later ones up: with rows 1 and 2 selected, 2
    // goes first and 1 is still at index 1.
    for (int i = FList->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = FList->topLevelItem(i);
        if (!row->isSelected())
            continue;
        // The pointer must be read before the row is deleted; deleting the row also takes it out
        // of the tree.
        FPlan->DelItem(InfoOf(row));
        delete row;
    }
}

void TFMSans::ClearSans()
{
    // Takes every row whatever the selection is, without asking; the task keeps its groups until
    // the plan is applied.
    for (int i = FList->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = FList->topLevelItem(i);
        FPlan->DelItem(InfoOf(row));
        delete row;
    }
}
