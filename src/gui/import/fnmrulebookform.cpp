/*
 * Lets the user manage the ordered rules that map imported column names to student field kinds.
 * The list dialog edits a working copy, FWork, shown through a table model; changes come from the
 * model (check boxes, drag and drop), from the buttons, or from the rule dialog, which hands its
 * input to the list dialog instead of touching the book. Changes to the book reach the view only
 * through the model's Reload or RefreshRow, so each edit is followed by one of them and by
 * MarkChanged. Closing ends in done(), which saves a changed copy to the database and only then
 * copies it into the original book.
 */
#include "gui/import/fnmrulebookform.h"

#include "core/common/zeberror.h"
#include "core/import/fnmrulebook.h"
#include "core/import/thefnmrulebook.h"
#include "gui/shell/messagebox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The model accepts drops of this type alone, which keeps text or files dragged in from elsewhere
// out of the rule list.
const QString kRowMime = QStringLiteral("application/x-zeb-fnmrule-row");
const QString kFlagSuffix = QStringLiteral("标志字符串");

// The size is scaled from the label's own font, so the title follows the application's font: 10 pt
// becomes 12 pt.
QLabel* TitleLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    label->setFont(f);
    return label;
}

// Auto-default is switched off so that Enter does not click whichever button comes first; the rule
// dialog names its default button explicitly.
QPushButton* Button(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Makes to an equal list in the same order, with rules of its own; pointers to rules of one book
// mean nothing in the other. The two must be different books, because to is emptied before from is
// read.
void CopyFNMRules(const TFNMRuleBook& from, TFNMRuleBook& to)
{
    to.ClearRules();
    for (int i = 0; i < from.Count(); ++i) {
        const TFNMRule* r = from[i];
        to.AppendNewRule(r->Flag(), r->FlagPos(), r->DefaultFieldKind(), r->NoFlagWhenNotXBWB(),
                         r->Enabled());
    }
}

// Fetching the shared book can throw, in which case the message is shown and no dialog opens. Only
// that step is inside the try; the pointer carries the book out of it.
void RunFNMRuleBookDialog(QWidget* parent)
{
    TFNMRuleBook* book = nullptr;
    try {
        book = &TheFNMRuleBook();
    } catch (const EZebError& e) {
        TMessageBox::Error(parent, e.Message());
        return;
    }
    TCuFormFNMRuleBook form(*book, parent);
    form.exec();
}

// Keeps a reference and no copy of the rules: rows are read from the book when the view asks, so
// after a change the view only has to be told to ask again.
TFNMRuleListModel::TFNMRuleListModel(TFNMRuleBook& book, QObject* parent)
    : QAbstractTableModel(parent), FBook(book)
{
}

// A valid parent would be a table cell, and cells have no children.
int TFNMRuleListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FBook.Count();
}

int TFNMRuleListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TFNMRuleListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= FBook.Count())
        return {};
    const TFNMRule* rule = FBook[index.row()];
    if (index.column() == 0) {
        if (role == Qt::CheckStateRole)
            return rule->Enabled() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole)
            return rule->TitleOfEnabled();
    } else if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // The description doubles as the tool tip, since the view does not wrap and a long one may
        // be cut off.
        return rule->Description();
    }
    return {};
}

QVariant TFNMRuleListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1, so the header shows the rule's place in the order of priority.
    if (orientation == Qt::Vertical)
        return section + 1;
    return section == 0 ? QStringLiteral("启用") : QStringLiteral("规则描述");
}

Qt::ItemFlags TFNMRuleListModel::flags(const QModelIndex& index) const
{
    // The area outside the lines must accept drops too, otherwise a rule could not be dropped
    // below the last line.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// Only the check box of column 0 can be changed here. It works although the view has no edit
// triggers, because the delegate handles clicks on a check box itself.
bool TFNMRuleListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    TFNMRule* rule = FBook[index.row()];
    const bool enable = value.toInt() == Qt::Checked;
    // Setting the state the rule already has succeeds without bookEdited, so it does not count as
    // a change to be saved.
    if (enable == rule->Enabled())
        return true;
    if (enable)
        FBook.MakeRuleEnabled(rule);
    else
        FBook.MakeRuleDisabled(rule);
    RefreshRow(index.row());
    emit bookEdited();
    return true;
}

Qt::DropActions TFNMRuleListModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList TFNMRuleListModel::mimeTypes() const
{
    return {kRowMime};
}

// A drag carries one rule, that of the first index, even when several lines are selected. The
// payload is its row as decimal text, such as "3"; returning null means there is nothing to drag.
QMimeData* TFNMRuleListModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(kRowMime, QByteArray::number(indexes.first().row()));
    return data;
}

bool TFNMRuleListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                     const QModelIndex& parent)
{
    Q_UNUSED(column);
    if (action != Qt::MoveAction || !data || !data->hasFormat(kRowMime))
        return false;
    bool ok = false;
    const int from = data->data(kRowMime).toInt(&ok);
    // The row is checked against the present book, which also ensures that the book is not empty
    // when the target is worked out below.
    if (!ok || from < 0 || from >= FBook.Count())
        return false;
    // Dropped onto a line: that line's position; between lines or below the last: the nearest.
    int to = parent.isValid() ? parent.row() : row;
    if (to < 0 || to >= FBook.Count())
        to = FBook.Count() - 1;
    if (to == from)
        return false;
    FBook.MoveRule(FBook[from], to);
    // The reset drops the view's selection, so ruleMoved, which selects the moved rule again, has
    // to come after it.
    Reload();
    emit bookEdited();
    emit ruleMoved(to);
    // The move is done here; returning false keeps the view from removing the source line.
    return false;
}

// A full reset, called once the book has changed: the view rereads the number of rows and their
// contents and loses its selection and current line. A caller that wants a line selected calls
// SelectRow afterwards.
void TFNMRuleListModel::Reload()
{
    beginResetModel();
    endResetModel();
}

// For changes within a line: both columns are redrawn and the selection stays. When rules are
// added or removed, Reload is needed instead.
void TFNMRuleListModel::RefreshRow(int row)
{
    emit dataChanged(index(row, 0), index(row, 1));
}

TCuFormFNMRuleBook::TCuFormFNMRuleBook(TFNMRuleBook& book, QWidget* parent)
    : QDialog(parent), FBook(book), FWork(std::make_unique<TFNMRuleBook>())
{
    // From here on the edits go to the copy; FBook is written again only after a successful save.
    CopyFNMRules(FBook, *FWork);
    setWindowTitle(QStringLiteral("字段自动识别规则管理"));
    setObjectName(QStringLiteral("TCuFormFNMRuleBook"));

    FModel = new TFNMRuleListModel(*FWork, this);
    FView = new QTableView(this);
    FView->setObjectName(QStringLiteral("ruleList"));
    FView->setModel(FModel);
    FView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Double clicking opens the rule dialog instead of a cell editor.
    FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FView->setDragEnabled(true);
    FView->setAcceptDrops(true);
    FView->setDropIndicatorShown(true);
    FView->setDragDropMode(QAbstractItemView::DragDrop);
    FView->setDefaultDropAction(Qt::MoveAction);
    // In this mode a drop is aimed at a line, not at the gap between two. The model takes it as a
    // move to that line's position, so nothing is overwritten.
    FView->setDragDropOverwriteMode(true);
    FView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    FView->horizontalHeader()->setStretchLastSection(true);
    FView->setWordWrap(false);
    FView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FView->verticalHeader()->setDefaultSectionSize(FView->fontMetrics().height() + 10);
    FView->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* add = Button(QStringLiteral("添加规则"), QStringLiteral("addButton"), this);
    auto* define = Button(QStringLiteral("规则定义"), QStringLiteral("defineButton"), this);
    auto* del = Button(QStringLiteral("删除规则"), QStringLiteral("deleteButton"), this);
    auto* enable = Button(QStringLiteral("启用选中项"), QStringLiteral("enableButton"), this);
    auto* disable = Button(QStringLiteral("禁用选中项"), QStringLiteral("disableButton"), this);
    auto* up = Button(QStringLiteral("↑提升优先顺序"), QStringLiteral("upButton"), this);
    auto* down = Button(QStringLiteral("↓降低优先顺序"), QStringLiteral("downButton"), this);
    auto* close = Button(QStringLiteral("&C关闭"), QStringLiteral("closeButton"), this);

    // The actions are added to the view, not to the dialog, because the ActionsContextMenu policy
    // builds the menu from the widget's own actions. The slot may be a member function or a
    // lambda.
    const auto addAction = [this](const QString& text, auto slot) {
        auto* a = new QAction(text, FView);
        FView->addAction(a);
        connect(a, &QAction::triggered, this, slot);
    };
    addAction(QStringLiteral("添加新的规则"), &TCuFormFNMRuleBook::AddRule);
    addAction(QStringLiteral("规则定义"), &TCuFormFNMRuleBook::DefineRule);
    addAction(QStringLiteral("删除选中的规则"), &TCuFormFNMRuleBook::DeleteSelectedRules);
    addAction(QStringLiteral("启用选中的规则"), [this] { SetSelectedEnabled(true); });
    addAction(QStringLiteral("禁用选中的规则"), [this] { SetSelectedEnabled(false); });

    connect(add, &QPushButton::clicked, this, &TCuFormFNMRuleBook::AddRule);
    connect(define, &QPushButton::clicked, this, &TCuFormFNMRuleBook::DefineRule);
    connect(del, &QPushButton::clicked, this, &TCuFormFNMRuleBook::DeleteSelectedRules);
    connect(enable, &QPushButton::clicked, this, [this] { SetSelectedEnabled(true); });
    connect(disable, &QPushButton::clicked, this, [this] { SetSelectedEnabled(false); });
    connect(up, &QPushButton::clicked, this, &TCuFormFNMRuleBook::MoveSelectedUp);
    connect(down, &QPushButton::clicked, this, &TCuFormFNMRuleBook::MoveSelectedDown);
    // There is no button for leaving without saving: this one accepts, Escape and the window's
    // close box reject, and both ways lead through done().
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // A double click away from every line has no index and does nothing.
    connect(FView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            RunRuleDialog(FWork->operator[](index.row()));
    });
    // These two cover edits that start in the model. The dialog's own methods call MarkChanged and
    // SelectRow themselves.
    connect(FModel, &TFNMRuleListModel::bookEdited, this, &TCuFormFNMRuleBook::MarkChanged);
    connect(FModel, &TFNMRuleListModel::ruleMoved, this, &TCuFormFNMRuleBook::SelectRow);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {add, define, del, enable, disable, up, down})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);

    auto* body = new QHBoxLayout;
    body->addWidget(FView, 1);
    body->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TitleLabel(QStringLiteral("字段自动识别规则管理"), this));
    layout->addLayout(body, 1);
    resize(640, 420);
}

TCuFormFNMRuleBook::~TCuFormFNMRuleBook() = default;

QList<TFNMRule*> TCuFormFNMRuleBook::SelectedRules() const
{
    QList<int> rows;
    for (const QModelIndex& i : FView->selectionModel()->selectedRows())
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    QList<TFNMRule*> rules;
    for (int r : rows)
        rules.append((*FWork)[r]);
    return rules;
}

// Makes the line current as well as selected, which MoveSelected relies on. A row outside the list
// is ignored.
void TCuFormFNMRuleBook::SelectRow(int row)
{
    if (row < 0 || row >= FModel->rowCount())
        return;
    const QModelIndex index = FModel->index(row, 0);
    FView->selectionModel()->setCurrentIndex(index,
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FView->scrollTo(index);
}

// No rule means a new one: the rule dialog then opens ready for input.
void TCuFormFNMRuleBook::AddRule()
{
    RunRuleDialog(nullptr);
}

void TCuFormFNMRuleBook::DefineRule()
{
    const QList<TFNMRule*> rules = SelectedRules();
    if (rules.isEmpty())
        return;
    // The current line can be unselected, for example after a Ctrl click on it. The rule defined
    // is then the topmost selected one.
    const QModelIndex current = FView->currentIndex();
    TFNMRule* rule = current.isValid() && FView->selectionModel()->isRowSelected(current.row())
                         ? (*FWork)[current.row()]
                         : rules.first();
    RunRuleDialog(rule);
}

// A BeforeRuleDialog that is set takes the place of exec: it receives the form and no modal loop
// runs. The form lives on the stack, so it must not be kept after the call.
void TCuFormFNMRuleBook::RunRuleDialog(TFNMRule* rule)
{
    TCuFormFNMRule form(this, rule, this);
    if (BeforeRuleDialog) {
        BeforeRuleDialog(form);
        return;
    }
    form.exec();
}

// Asked by the list and by the rule dialog alike; anything but Yes means no.
bool TCuFormFNMRuleBook::ConfirmDelete()
{
    return TMessageBox::Question(this, QStringLiteral("确定要删除选中的规则吗？！")) == QMessageBox::Yes;
}

void TCuFormFNMRuleBook::DeleteSelectedRules()
{
    const QList<TFNMRule*> rules = SelectedRules();
    // The order of the tests matters: with nothing selected the user is not asked.
    if (rules.isEmpty() || !ConfirmDelete())
        return;
    RemoveRules(rules);
}

// Does not ask; callers confirm first. Taking rules instead of row numbers means that removing one
// does not upset the rest. The pointers passed in must not be used afterwards, which is why the
// rule dialog clears its own.
void TCuFormFNMRuleBook::RemoveRules(const QList<TFNMRule*>& rules)
{
    if (rules.isEmpty())
        return;
    for (TFNMRule* r : rules)
        FWork->RemoveExistRule(r);
    FModel->Reload();
    MarkChanged();
}

// Rules already in the wanted state are skipped, so a click that alters nothing leaves nothing to
// save. Lines are refreshed one by one instead of reloaded, which keeps the selection for a
// further click.
void TCuFormFNMRuleBook::SetSelectedEnabled(bool enabled)
{
    for (TFNMRule* r : SelectedRules()) {
        if (r->Enabled() == enabled)
            continue;
        if (enabled)
            FWork->MakeRuleEnabled(r);
        else
            FWork->MakeRuleDisabled(r);
        FModel->RefreshRow(r->Index());
        MarkChanged();
    }
}

void TCuFormFNMRuleBook::MoveSelectedUp()
{
    MoveSelected(true);
}

void TCuFormFNMRuleBook::MoveSelectedDown()
{
    MoveSelected(false);
}

// Moves one rule, that of the current line, and only if that line is selected; other selected
// lines stay where they are.
void TCuFormFNMRuleBook::MoveSelected(bool up)
{
    const QModelIndex current = FView->currentIndex();
    if (!current.isValid() || !FView->selectionModel()->isRowSelected(current.row()))
        return;
    TFNMRule* rule = (*FWork)[current.row()];
    const int before = rule->Index();
    if (up)
        FWork->MakeRule优先级提升(rule);
    else
        FWork->MakeRule优先级降低(rule);
    // An unchanged index means the rule could not go further, so nothing is marked as changed.
    if (rule->Index() == before)
        return;
    FModel->RefreshRow(before);
    FModel->RefreshRow(rule->Index());
    SelectRow(rule->Index());
    MarkChanged();
}

// A new rule starts enabled. The reload comes before SelectRow because it would clear the
// selection, and the rule is returned so that the rule dialog can go on showing and editing it.
TFNMRule* TCuFormFNMRuleBook::AppendRule(const QString& flag, TFNMRuleFlagPos pos, TStudentFieldKind kind,
                                         bool noFlag)
{
    TFNMRule* rule = FWork->AppendNewRule(flag, pos, kind, noFlag, true);
    FModel->Reload();
    SelectRow(rule->Index());
    MarkChanged();
    return rule;
}

// The number of rules stays the same, so refreshing the line is enough. Whether the rule is
// enabled is not part of the definition and is not passed.
void TCuFormFNMRuleBook::UpdateRule(TFNMRule* rule, const QString& flag, TFNMRuleFlagPos pos,
                                    TStudentFieldKind kind, bool noFlag)
{
    FWork->UpdateExistRule(rule, flag, pos, kind, noFlag);
    FModel->RefreshRow(rule->Index());
    MarkChanged();
}

// Returns true when the dialog may close: after a successful save, or when the user discards the
// changes. "重试" goes round the loop again; any other answer returns to the list with the working
// copy intact.
bool TCuFormFNMRuleBook::SaveOnClose()
{
    for (;;) {
        // Declared inside the loop so that a failed retry does not show the message of the attempt
        // before.
        QString error;
        if (FWork->UpdateRulesToDB(false, &error)) {
            // The original book follows only once the database has taken the rules, so a failed or
            // discarded save leaves it as it was.
            CopyFNMRules(*FWork, FBook);
            FChanged = false;
            return true;
        }
        QString text = QStringLiteral("提交规则列表失败！");
        if (!error.isEmpty())
            text += QStringLiteral("\n") + error;
        text += QStringLiteral("\n\n“重试”再次保存，“放弃”不保存修改而关闭，“取消”回到规则列表。");
        const TMessageBox::TButton answer = TMessageBox::Question(
            this, text, QMessageBox::Retry | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Retry);
        if (answer == QMessageBox::Discard)
            return true;
        if (answer != QMessageBox::Retry)
            return false;
    }
}

// QDialog's accept and reject both end here. Returning without calling the base leaves the dialog
// open and its exec running.
void TCuFormFNMRuleBook::done(int result)
{
    if (FChanged && !SaveOnClose())
        return;
    QDialog::done(result);
}

TCuFormFNMRule::TCuFormFNMRule(TCuFormFNMRuleBook* owner, TFNMRule* rule, QWidget* parent)
    : QDialog(parent), FOwner(owner), FRule(rule)
{
    setWindowTitle(QStringLiteral("字段识别规则定义"));
    setObjectName(QStringLiteral("TCuFormFNMRule"));

    FFlagEdit = new QLineEdit(this);
    FFlagEdit->setObjectName(QStringLiteral("flagEdit"));
    FFlagPosCombo = new QComboBox(this);
    FFlagPosCombo->setObjectName(QStringLiteral("flagPosCombo"));
    // Each entry carries its enum value as item data, and Confirm and ShowRule go by that value,
    // so the order of the entries is free.
    for (TFNMRuleFlagPos p : {fpSameToFlag, fpStartsAsFlag, fpEndsAsFlag, fpContainsFlag})
        FFlagPosCombo->addItem(FNMRuleFlagPosToString(p) + kFlagSuffix, static_cast<int>(p));
    FKindCombo = new QComboBox(this);
    FKindCombo->setObjectName(QStringLiteral("kindCombo"));
    for (TStudentFieldKind k : {sfkXingming, sfkWantBan, sfkBWK, sfkMSubjectDK, sfkDSubject})
        FKindCombo->addItem(StudentFieldKindToString(k), static_cast<int>(k));
    FNoFlagCheck = new QCheckBox(QStringLiteral("默认重命名时剔除标志字符串"), this);
    FNoFlagCheck->setObjectName(QStringLiteral("noFlagCheck"));

    FEditButton = Button(QStringLiteral("修改"), QStringLiteral("editButton"), this);
    FDeleteButton = Button(QStringLiteral("删除"), QStringLiteral("deleteButton"), this);
    FCancelButton = Button(QStringLiteral("取消"), QStringLiteral("cancelButton"), this);
    FOkButton = Button(QStringLiteral("确定"), QStringLiteral("okButton"), this);
    // Enter in an input confirms, as the enabled "确定" would.
    FOkButton->setDefault(true);

    connect(FEditButton, &QPushButton::clicked, this, &TCuFormFNMRule::Edit);
    connect(FDeleteButton, &QPushButton::clicked, this, &TCuFormFNMRule::Delete);
    connect(FCancelButton, &QPushButton::clicked, this, &TCuFormFNMRule::Cancel);
    connect(FOkButton, &QPushButton::clicked, this, &TCuFormFNMRule::Confirm);
    // Connected after the list was filled, so filling it calls nothing. ShowRule and
    // ClearToEmptyBrowse call the slot themselves, because setting the index it already has sends
    // no signal.
    connect(FKindCombo, &QComboBox::currentIndexChanged, this, &TCuFormFNMRule::UpdateNoFlagVisibility);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("标志字符串"), FFlagEdit);
    form->addRow(QStringLiteral("如果导入列名"), FFlagPosCombo);
    form->addRow(QStringLiteral("则默认识别为"), FKindCombo);
    form->addRow(QString(), FNoFlagCheck);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FEditButton);
    buttons->addWidget(FDeleteButton);
    buttons->addStretch();
    buttons->addWidget(FCancelButton);
    buttons->addWidget(FOkButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TitleLabel(QStringLiteral("字段识别规则定义"), this));
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(420);

    if (FRule) {
        ShowRule();
    } else {
        // This ends in the browse state with the inputs off, so the state for a new rule has to be
        // set after it. The position starts at the first entry, while the kind stays empty and
        // must be chosen.
        ClearToEmptyBrowse();
        FFlagPosCombo->setCurrentIndex(0);
        FState = isNew;
        SetInputsEnabled(true);
    }
}

// The inputs with "确定" and "取消" are on while a rule is being entered, "修改" and "删除" while one is
// being viewed. With no rule to view all of them are off and only closing the window is left.
// FRule must be up to date before the call.
void TCuFormFNMRule::SetInputsEnabled(bool inputs)
{
    for (QWidget* w : {static_cast<QWidget*>(FFlagEdit), static_cast<QWidget*>(FFlagPosCombo),
                       static_cast<QWidget*>(FKindCombo), static_cast<QWidget*>(FNoFlagCheck),
                       static_cast<QWidget*>(FOkButton), static_cast<QWidget*>(FCancelButton)})
        w->setEnabled(inputs);
    FEditButton->setEnabled(!inputs && FRule);
    FDeleteButton->setEnabled(!inputs && FRule);
}

// When nothing is selected kind is left unset, so callers may read it only after a true result.
bool TCuFormFNMRule::KindOfCombo(TStudentFieldKind& kind) const
{
    if (FKindCombo->currentIndex() < 0)
        return false;
    kind = static_cast<TStudentFieldKind>(FKindCombo->currentData().toInt());
    return true;
}

void TCuFormFNMRule::UpdateNoFlagVisibility()
{
    TStudentFieldKind kind;
    // The box is hidden only for a selected XBWB kind. The order of the tests keeps the unset kind
    // from being read when the combo is empty.
    FNoFlagCheck->setVisible(!KindOfCombo(kind) || !IsXBWBKind(kind));
}

// Fills the inputs from the rule and returns to the browse state, overwriting whatever was typed;
// Cancel uses it for just that. FRule must not be null.
void TCuFormFNMRule::ShowRule()
{
    FFlagEdit->setText(FRule->Flag());
    FFlagPosCombo->setCurrentIndex(FFlagPosCombo->findData(static_cast<int>(FRule->FlagPos())));
    // A rule from the database may name a kind the list does not offer; it is shown as it is.
    int k = FKindCombo->findData(static_cast<int>(FRule->DefaultFieldKind()));
    if (k < 0) {
        // The added entry stays in the list, so showing the rule again finds it and adds no second
        // one.
        FKindCombo->addItem(StudentFieldKindToString(FRule->DefaultFieldKind()),
                            static_cast<int>(FRule->DefaultFieldKind()));
        k = FKindCombo->count() - 1;
    }
    FKindCombo->setCurrentIndex(k);
    FNoFlagCheck->setChecked(!IsXBWBKind(FRule->DefaultFieldKind()) && FRule->NoFlagWhenNotXBWB());
    UpdateNoFlagVisibility();
    FState = isBrowse;
    SetInputsEnabled(false);
}

// Used when there is no rule to show: at the start of a new one, when that is cancelled, and after
// a deletion, where FRule would otherwise point to a removed rule.
void TCuFormFNMRule::ClearToEmptyBrowse()
{
    FRule = nullptr;
    FFlagEdit->clear();
    FFlagPosCombo->setCurrentIndex(-1);
    FKindCombo->setCurrentIndex(-1);
    FNoFlagCheck->setChecked(false);
    UpdateNoFlagVisibility();
    FState = isBrowse;
    SetInputsEnabled(false);
}

void TCuFormFNMRule::Edit()
{
    if (!FRule)
        return;
    FState = isEdit;
    SetInputsEnabled(true);
    // Focus comes after enabling, since a disabled widget cannot take it.
    FFlagEdit->setFocus();
}

// Checks the inputs from top to bottom; the first one missing is reported and given the focus, and
// nothing is changed. The flag is taken exactly as typed, so blanks belong to it. On success the
// dialog stays open and shows the stored rule.
bool TCuFormFNMRule::Confirm()
{
    if (FState == isBrowse)
        return false;
    const QString flag = FFlagEdit->text();
    if (flag.isEmpty()) {
        TMessageBox::Information(this, QStringLiteral("请确认标志字符串正确填写！"));
        FFlagEdit->setFocus();
        return false;
    }
    if (FFlagPosCombo->currentIndex() < 0) {
        TMessageBox::Information(this, QStringLiteral("请选择映射条件！"));
        FFlagPosCombo->setFocus();
        return false;
    }
    TStudentFieldKind kind;
    if (!KindOfCombo(kind)) {
        TMessageBox::Information(this, QStringLiteral("请设定默认映射的字段类型！"));
        FKindCombo->setFocus();
        return false;
    }
    const auto pos = static_cast<TFNMRuleFlagPos>(FFlagPosCombo->currentData().toInt());
    // The check box may still be ticked from before an XBWB kind was chosen and the box hidden;
    // for such a kind the value stored is false.
    const bool noFlag = !IsXBWBKind(kind) && FNoFlagCheck->isChecked();
    // Appending happens once: ShowRule below leaves the new state, so a later "修改" and "确定" update
    // the same rule.
    if (FState == isNew)
        FRule = FOwner->AppendRule(flag, pos, kind, noFlag);
    else if (FRule)
        FOwner->UpdateRule(FRule, flag, pos, kind, noFlag);
    ShowRule();
    return true;
}

// Works only while viewing, not during an edit. The dialog stays open afterwards, empty and with
// its inputs off.
void TCuFormFNMRule::Delete()
{
    if (!FRule || FState != isBrowse || !FOwner->ConfirmDelete())
        return;
    FOwner->RemoveRules({FRule});
    ClearToEmptyBrowse();
}

// Ends the input without closing the dialog. A new rule has not reached the book yet, so clearing
// is enough; an edited one is shown again with its stored values, which only Confirm replaces.
void TCuFormFNMRule::Cancel()
{
    if (FState == isNew)
        ClearToEmptyBrowse();
    else if (FState == isEdit && FRule)
        ShowRule();
}
