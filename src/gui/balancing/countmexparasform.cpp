/*
 * Shows a modal dialog for editing the segments of one side of one subject. The rows of the tree
 * are views on FPlan: each holds a pointer to an info in the plan, so rows and plan items must be
 * added and removed together. Adding, editing and deleting change the plan, and Apply is the
 * single place that hands it to the document. OK goes through Apply too and closes the dialog only
 * if that succeeds.
 */
#include "gui/balancing/countmexparasform.h"

#include "gui/balancing/mexparaform.h"
#include "gui/shell/dialogbuttons.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/messagebox.h"

#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/tentativescheme.h"
#include "core/common/zeberror.h"
#include "core/division/inst.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The row keeps the plan's info it shows; the plan owns it.
constexpr int kInfoRole = Qt::UserRole + 1;

// Gets the plan's info back from a row. The cast is valid because AddRow stores a TMexparaInfo* as
// void* under this same role; a row made in another way would give null here.
TMexparaInfo* InfoOf(const QTreeWidgetItem* row)
{
    return static_cast<TMexparaInfo*>(row->data(0, kInfoRole).value<void*>());
}

// Makes a named child button. Auto-default is switched off because Qt turns it on for push buttons
// in a dialog, and Enter could then press one of them.
QPushButton* MakeButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Builds the plan before any widget, since the list is filled from it. The document and subject
// are used again by later handlers, so both must outlive the dialog.
TFMCountMexparas::TFMCountMexparas(TInstDocument& doc, TMSubject& subject, TMextremeKind side,
                                   QWidget* parent)
    : QDialog(parent), FDoc(doc), FSubject(subject), FSide(side),
      FPlan(std::make_unique<TMexparasPlan>(&doc.Inst(), &subject, side))
{
    setObjectName(QStringLiteral("countMexparasDialog"));
    setWindowTitle(side == meH ? QStringLiteral("高分均衡") : QStringLiteral("低分均衡"));

    // The total subject is recognised by address, not by name, and its heading leaves the name
    // out.
    auto* heading = new QLabel(HeadingText(subject, doc.Inst().neoZKMSubject() == &subject, side), this);
    heading->setObjectName(QStringLiteral("headingLabel"));
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    heading->setFont(bold);
    auto* note = new QLabel(
        QStringLiteral(
            "注：本系统另外特别支持\"超强逐点均衡\",对尖子差生公平分配有极高要求者可在新建任务时选用。"),
        this);
    note->setObjectName(QStringLiteral("noteLabel"));
    note->setWordWrap(true);
    QPalette blue = note->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 160));
    note->setPalette(blue);

    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("mexparasTreeWidget"));
    FList->setRootIsDecorated(false);
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FList->setHeaderLabels({QStringLiteral("段落范围"), QStringLiteral("命名")});
    FList->header()->setSectionResizeMode(QHeaderView::Stretch);
    FList->setMinimumSize(420, 220);
    // Segments that the plan already holds get their rows first, in plan order.
    for (int i = 0; i < FPlan->Count(); ++i)
        AddRow(FPlan->Item(i));

    QPushButton* autoButton =
        MakeButton(QStringLiteral("自动划分均衡段落"), QStringLiteral("autoButton"), this);
    QPushButton* addButton = MakeButton(QStringLiteral("自定义段落"), QStringLiteral("addButton"), this);
    QPushButton* deleteButton = MakeButton(QStringLiteral("删除"), QStringLiteral("deleteButton"), this);
    QPushButton* clearButton = MakeButton(QStringLiteral("清空"), QStringLiteral("clearButton"), this);
    auto* side1 = new QVBoxLayout;
    side1->addWidget(autoButton);
    side1->addWidget(addButton);
    side1->addSpacing(12);
    side1->addWidget(deleteButton);
    side1->addWidget(clearButton);
    side1->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(FList, 1);
    middle->addLayout(side1);

    QDialogButtonBox* buttons = OkCancelButtons(this);
    QPushButton* applyButton = buttons->addButton(QStringLiteral("应用"), QDialogButtonBox::ApplyRole);
    applyButton->setObjectName(QStringLiteral("applyButton"));
    // With no default button and auto-default off on all of them, Enter in the dialog does not
    // trigger OK by accident.
    OkButton(buttons)->setDefault(false);
    for (QPushButton* b : {applyButton, OkButton(buttons), CancelButton(buttons)})
        b->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(note);
    layout->addLayout(middle, 1);
    layout->addWidget(buttons);

    connect(autoButton, &QPushButton::clicked, this, &TFMCountMexparas::AutoSegments);
    connect(addButton, &QPushButton::clicked, this, &TFMCountMexparas::AddSegment);
    connect(deleteButton, &QPushButton::clicked, this, &TFMCountMexparas::DeleteSelected);
    connect(clearButton, &QPushButton::clicked, this, &TFMCountMexparas::DeleteAll);
    // A button with ApplyRole does not emit accepted, so it needs its own connection. The result
    // of Apply is dropped because the dialog stays open either way.
    connect(applyButton, &QPushButton::clicked, this, [this] { Apply(); });
    // Leads to the override below, which applies the plan before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &TFMCountMexparas::accept);
    // The item under the cursor only, and only when it is the one selected row.
    connect(FList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) {
        const QList<QTreeWidgetItem*> selected = FList->selectedItems();
        if (row && selected.size() == 1 && selected.first() == row)
            EditSegment(row);
    });
}

// Defined here because deleting the plan needs its complete type. The plan goes before the child
// widgets do, so the rows briefly hold dangling pointers that must not be read during destruction.
TFMCountMexparas::~TFMCountMexparas() = default;

// Builds the bracketed heading from the side's character and, unless isTotal is set, the subject's
// name in parentheses. It uses only its arguments, so it can run before the dialog is set up.
QString TFMCountMexparas::HeadingText(const TMSubject& subject, bool isTotal, TMextremeKind side)
{
    QString text = QStringLiteral("【") + MextremeKindToCHChar(side) + QStringLiteral("分逐段均衡");
    if (!isTotal)
        text += QLatin1Char('(') + subject.Name() + QLatin1Char(')');
    return text + QStringLiteral("】");
}

// Appends a row for an info that is already in the plan. The tree owns the row but not the info,
// which must stay alive as long as the row does.
void TFMCountMexparas::AddRow(TMexparaInfo* info)
{
    auto* row = new QTreeWidgetItem(FList);
    row->setData(0, kInfoRole, QVariant::fromValue(static_cast<void*>(info)));
    RefreshRow(row);
}

// The range in the first column is computed from the info on every call, using the side and the
// PBStyle of the task, while the second shows the stored title. Call it after any change to the
// info, since the row does not follow by itself.
void TFMCountMexparas::RefreshRow(QTreeWidgetItem* row)
{
    const TMexparaInfo* info = InfoOf(row);
    row->setText(0, info->CalcNativeTitle(FSide, FDoc.Inst().PBStyle()));
    row->setText(1, info->Title);
}

// Fills an empty plan with proposed segments. It refuses when segments exist, so it neither mixes
// with nor replaces what the user has entered.
void TFMCountMexparas::AutoSegments()
{
    if (FPlan->Count() > 0) {
        TMessageBox::Information(this, NotEmptyText());
        return;
    }
    // The proposals are collected here first. If the scheme throws an EZebError, the method
    // returns before the plan or the list has been touched.
    std::vector<std::unique_ptr<TMexparaInfo>> infos;
    try {
        TTentativeScheme计数 scheme(&FDoc.Inst(), &FSubject, FSide);
        scheme.GetMexparaInfos(infos);
    } catch (const EZebError& e) {
        TMessageBox::Error(this, e.Message());
        return;
    }
    // The plan takes over each info, and the pointer returned by AddItem is what the row keeps;
    // the moved-from entry can no longer be used.
    for (auto& info : infos)
        AddRow(FPlan->AddItem(std::move(info)));
}

// Lets the dialog fill a local info and copies it to the plan only on acceptance, so cancelling
// leaves nothing to undo. The null argument stands where EditSegment passes the existing item.
void TFMCountMexparas::AddSegment()
{
    TMexparaInfo info(true, QString(), TMPInterval());
    TFMMexpara dialog(FDoc.Inst(), FSide, *FPlan, info, nullptr, this);
    if (dialog.exec() == QDialog::Accepted)
        AddRow(FPlan->AddItem(std::make_unique<TMexparaInfo>(info)));
}

void TFMCountMexparas::EditSegment(QTreeWidgetItem* row)
{
    TMexparaInfo* back = InfoOf(row);
    // The dialog works on a copy, so a cancelled edit leaves the plan's info unchanged.
    TMexparaInfo copy(*back);
    TFMMexpara dialog(FDoc.Inst(), FSide, *FPlan, copy, back, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The existing object is changed in place instead of being replaced, so the pointer stored in
    // the row stays valid.
    back->DoChange(copy);
    RefreshRow(row);
}

// Removes the given rows together with their plan items. An empty list does nothing.
void TFMCountMexparas::DeleteRows(const QList<QTreeWidgetItem*>& rows)
{
    // From the last row up, so that the rows still to go keep their places.
    QList<QTreeWidgetItem*> sorted = rows;
    // The order is settled before the first deletion, while the positions are still stable. For
    // rows 1 and 3, row 3 goes first.
    std::sort(sorted.begin(), sorted.end(), [this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return FList->indexOfTopLevelItem(a) > FList->indexOfTopLevelItem(b);
    });
    for (QTreeWidgetItem* row : sorted) {
        // The plan item must go first, because its pointer is read from the row. Deleting the row
        // then also takes it out of the tree.
        FPlan->DelItem(InfoOf(row));
        delete row;
    }
}

void TFMCountMexparas::DeleteSelected()
{
    DeleteRows(FList->selectedItems());
}

// Collects the rows before deleting, because each deletion shrinks topLevelItemCount and a loop
// that deleted as it went would skip rows.
void TFMCountMexparas::DeleteAll()
{
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < FList->topLevelItemCount(); ++i)
        rows << FList->topLevelItem(i);
    DeleteRows(rows);
}

// Hands the plan to the document if it has changed. True means that the dialog may close, which
// includes having nothing to apply; false means that the document refused, and the user has seen
// the error.
bool TFMCountMexparas::Apply()
{
    if (!FPlan->CheckChanged())
        return true;
    QString error;
    if (!FDoc.ApplyMexparasPlan(&FSubject, FSide, *FPlan, &error)) {
        TMessageBox::Error(this, error);
        return false;
    }
    return true;
}

// Replaces the plain closing of QDialog. After a refusal the dialog stays open with the plan as
// edited, so the user can correct it.
void TFMCountMexparas::accept()
{
    if (Apply())
        QDialog::accept();
}

// Blocks until the dialog is closed, so the references it holds stay valid. The result of exec is
// not needed, because changes reach the document through Apply while the dialog is open.
void RunCountMexparasDialog(QWidget* parent, TInstDocument& doc, TMSubject& subject, TMextremeKind side)
{
    TFMCountMexparas dialog(doc, subject, side, parent);
    dialog.exec();
}
