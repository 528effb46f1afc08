#include "gui/pronunciation/usualreadingsform.h"

#include "gui/shell/dialogbuttons.h"
#include "gui/shell/guimessagesink.h"
#include "gui/shell/messagebox.h"

#include "core/common/messagesink.h"
#include "core/common/zeberror.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// QString holds UTF-16, where a character beyond the BMP takes two units, so taking the first
// QChar would yield half of it. Empty text gives 0.
char32_t FirstCodePoint(const QString& text)
{
    const QList<uint> ucs4 = text.toUcs4();
    return ucs4.isEmpty() ? 0 : char32_t(ucs4.first());
}

} // namespace

TUsualReadingsModel::TUsualReadingsModel(const T字音Manager& Manager, QObject* parent)
    : QAbstractTableModel(parent), FManager(Manager), FRows(Manager.ToRows())
{
    // Fills FShown with every row; until this runs the grid has none.
    SetFilter({});
}

int TUsualReadingsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FShown.size());
}

int TUsualReadingsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : colCount;
}

QVariant TUsualReadingsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= FShown.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // A shown row is a position in FShown, which holds the position in FRows. If the filter leaves
    // only FRows[7], FShown is {7} and shown row 0 reads FRows[7].
    const T多音字常用音Row& row = FRows[FShown[index.row()]];
    switch (index.column()) {
    case colHC:
        return row.HC;
    case col作姓:
        return row.作姓常用音;
    case col作名:
        return row.作名常用音;
    default:
        return {};
    }
}

QVariant TUsualReadingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case colHC:
        return QStringLiteral("多音字");
    case col作姓:
        return QStringLiteral("作姓读音");
    case col作名:
        return QStringLiteral("作名读音");
    default:
        return {};
    }
}

Qt::ItemFlags TUsualReadingsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() != colHC)
        f |= Qt::ItemIsEditable;
    return f;
}

// Returns an empty string when the reading may be stored, otherwise the message to show. Both
// setData and the delegate ask here, so they judge alike. An empty reading is accepted for any
// existing row.
QString TUsualReadingsModel::RefusalOf(int Row, const QString& Reading) const
{
    if (Row < 0 || Row >= FShown.size())
        return QStringLiteral("没有这一行");
    const QString& hc = FRows[FShown[Row]].HC;
    const QStringList yins = FManager.YinsOfHC(FirstCodePoint(hc));
    if (Reading.isEmpty() || yins.contains(Reading))
        return {};
    return QStringLiteral("“%1”没有读音“%2”。\n请选择它的读音（%3）之一，或留空。")
        .arg(hc, Reading, yins.join(QStringLiteral("、")));
}

QStringList TUsualReadingsModel::PickList(int Row) const
{
    if (Row < 0 || Row >= FShown.size())
        return {};
    QStringList list = FManager.YinsOfHC(FirstCodePoint(FRows[FShown[Row]].HC));
    // The blank entry at the end lets the user clear a reading from the list.
    list.append(QString());
    return list;
}

bool TUsualReadingsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() == colHC || index.row() >= FShown.size())
        return false;
    // The delegate trims in the same way before its check, so what was checked is what gets
    // stored.
    const QString reading = value.toString().trimmed();
    if (!RefusalOf(index.row(), reading).isEmpty())
        return false;
    T多音字常用音Row& row = FRows[FShown[index.row()]];
    // A reference into FRows, so the assignment below changes the model's copy directly. The
    // manager sees nothing of it until the dialog saves.
    QString& cell = index.column() == col作姓 ? row.作姓常用音 : row.作名常用音;
    // An unchanged reading counts as success but sends no signal.
    if (cell != reading) {
        cell = reading;
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    }
    return true;
}

// Empty text has 0 code points and a two-character text has 2, so both show every row, while a
// single character that matches no row empties the grid. The reset is needed because shown row
// numbers now point at other rows. Only FShown is rebuilt, so edits in hidden rows are kept.
void TUsualReadingsModel::SetFilter(const QString& Text)
{
    beginResetModel();
    FFilter = Text;
    FShown.clear();
    // One character, counted in code points, filters; a character beyond the BMP is one too.
    const QList<uint> ucs4 = Text.toUcs4();
    for (int i = 0; i < FRows.size(); ++i)
        if (ucs4.size() != 1 || FRows[i].HC == Text)
            FShown.append(i);
    endResetModel();
}

QWidget* TUsualReadingDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    const auto* model = qobject_cast<const TUsualReadingsModel*>(index.model());
    if (!model || index.column() == TUsualReadingsModel::colHC)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("readingPickList"));
    combo->setEditable(true);
    // Otherwise Enter would add typed text to the pick list, even a reading that is then refused.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(model->PickList(index.row()));
    return combo;
}

void TUsualReadingDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const QString value = index.data(Qt::EditRole).toString();
        const int at = combo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // findText gives -1 for a stored reading that is not in the list, which clears the
        // selection. The text is set afterwards, because changing the index overwrites it; this
        // way the editor shows the stored value in either case. An empty value finds the blank
        // entry.
        combo->setCurrentIndex(at);
        combo->setEditText(value);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TUsualReadingDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                         const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    auto* readings = qobject_cast<TUsualReadingsModel*>(model);
    if (!combo || !readings) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // A commit that arrives while the warning is open returns here, so the same refusal is not
    // shown twice.
    if (FShowing)
        return;
    const QString text = combo->currentText().trimmed();
    const QString refusal = readings->RefusalOf(index.row(), text);
    // Set on acceptance as well as refusal, so an earlier refusal does not linger.
    // CommitOpenEditor reads it right after commitData, which has no return value of its own.
    FLastRefused = !refusal.isEmpty();
    if (FLastRefused) {
        FShowing = true;
        TMessageBox::Warning(editor->window(), refusal, TMessageBox::Hint());
        FShowing = false;
        return;
    }
    readings->setData(index, text);
}

bool TUsualReadingsView::CommitOpenEditor()
{
    auto* delegate = qobject_cast<TUsualReadingDelegate*>(itemDelegateForIndex(currentIndex()));
    return TEditingTableView::CommitOpenEditor([delegate] { return delegate && delegate->LastRefused(); });
}

TFMUsualReadings::TFMUsualReadings(T字音Manager& Manager, QWidget* parent)
    : QDialog(parent), FManager(Manager)
{
    setObjectName(QStringLiteral("FM多音字常用音"));
    setWindowTitle(QStringLiteral("FM多音字常用音"));

    auto* filterLabel = new QLabel(QStringLiteral("多音字："), this);
    FFilterEdit = new QLineEdit(this);
    FFilterEdit->setObjectName(QStringLiteral("filterEdit"));
    FFilterEdit->setPlaceholderText(QStringLiteral("输入一个字，只看这个字"));
    filterLabel->setBuddy(FFilterEdit);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(FFilterEdit, 1);

    FModel = new TUsualReadingsModel(FManager, this);
    FView = new TUsualReadingsView(this);
    FView->setObjectName(QStringLiteral("readingsView"));
    FDelegate = new TUsualReadingDelegate(FView);
    FView->setModel(FModel);
    FView->setItemDelegate(FDelegate);
    FView->setSelectionBehavior(QAbstractItemView::SelectItems);
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    FView->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    FView->verticalHeader()->setDefaultSectionSize(FView->fontMetrics().height() + 10);
    FView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    FView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    QDialogButtonBox* buttons = OkCancelButtons(this);
    auto* apply = buttons->addButton(QStringLiteral("应用"), QDialogButtonBox::ApplyRole);
    apply->setObjectName(QStringLiteral("applyButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TFMUsualReadings::accept);
    connect(apply, &QPushButton::clicked, this, [this] { Save(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(FView, 1);
    layout->addWidget(buttons);

    connect(FFilterEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A cell being edited belongs to a row that may disappear: commit it first (a refused
        // value is reported and dropped with its editor).
        FView->CommitOpenEditor();
        FModel->SetFilter(text);
    });

    resize(420, 520);
}

void TFMUsualReadings::accept()
{
    // A refused reading or a failed save keeps the window open with the edits still in it.
    if (Save())
        QDialog::accept();
}

bool TFMUsualReadings::Save()
{
    // Has to come before the rows are copied, or the reading still in the open editor would be
    // left out of the save.
    if (!FView->CommitOpenEditor())
        return false;
    // The rows go to the database in full, whatever the filter shows, and the filter stays as the
    // user set it whether the save succeeds or not.
    const QList<T多音字常用音Row> rows = FModel->Rows();
    TGuiMessageSink sink(this);
    // Declared after the sink it points to, so it is destroyed first and never outlives it.
    TScopedMessageSink scope(&sink);
    if (!FManager.TrySave多音字常用音ToDB(rows, true))
        return false;
    QString error;
    // The manager takes over the rows only after the database has accepted them, so a failed save
    // leaves its readings as they were. If this step fails, the database write is not undone here.
    if (!FManager.LoadFromDataset(rows, &error)) {
        TMessageBox::Warning(this, error);
        return false;
    }
    return true;
}

void RunUsualReadingsDialog(QWidget* parent)
{
    T字音Manager* manager = nullptr;
    {
        // The inner block ends this sink's scope before the dialog opens; Save sets up its own,
        // with the dialog as parent.
        TGuiMessageSink sink(parent);
        TScopedMessageSink scope(&sink);
        try {
            manager = &The字音Manager();
        } catch (const EZebError&) {
            // The failure to load has been shown; the next request tries again.
            return;
        }
    }
    // The manager pointer is set here, since a failed load has already returned. The dialog holds
    // a reference to the manager and lives only until exec is done.
    TFMUsualReadings form(*manager, parent);
    form.exec();
}
