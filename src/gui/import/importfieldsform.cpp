/*
 * Lets the user correct the kind and import name of each sheet column in a modal grid. The dialog
 * holds its own copy of the column list, and the model edits that copy in place through a
 * reference. An edit goes from the cell editor through setData to SetKind or SetName, which keep
 * kind and name consistent with each other. Confirm has to commit an open editor first, because
 * the column checks read the list and not the screen.
 */
#include "gui/import/importfieldsform.h"

#include "core/division/enums.h"
#include "core/import/fnmrule.h"
#include "core/import/marktext.h"
#include "gui/shell/dialogbuttons.h"
#include "gui/shell/messagebox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// True for a kind whose column name is set by the kind and not by the user. Empty text counts as a
// kind with a free name; the initial sfkNote is never judged, since a failed parse ends the test
// first.
bool IsFixedNameKindText(const QString& text)
{
    TStudentFieldKind kind = sfkNote;
    return !text.isEmpty() && TryStringToStudentFieldKind(text, kind) && IsXBWBKind(kind);
}

// Names a column may not take: they would be read back as a kind.
bool IsKindText(const QString& text)
{
    // The whole text must match: "分值" is refused as a name, "分值1" is not.
    static const QStringList texts = {
        QStringLiteral("序号"),     QStringLiteral("姓名"),     QStringLiteral("预设标识"),
        QStringLiteral("录取班级"), QStringLiteral("预设班级"), QStringLiteral("分值"),
        QStringLiteral("自动分值"), QStringLiteral("分类"),     QStringLiteral("备注")};
    return texts.contains(text);
}

// Typed text never changes a kind: it is picked from the list.
bool IsTypedText(const QKeyEvent* event)
{
    // Arrow and function keys carry no text, and Enter's text is a control character, so these
    // still work; a space is printable and counts as typed.
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

class TKindEditorFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && IsTypedText(static_cast<QKeyEvent*>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// Edits the kind as a choice from a list. The text chosen goes back through the model, so SetKind
// adjusts the name as well.
class TKindDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        combo->addItems(TImportFieldsModel::KindChoices());
        // The combo box is the filter's parent, so the filter is deleted together with its editor.
        combo->installEventFilter(new TKindEditorFilter(combo));
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        // A stored kind that the list does not offer, such as "序号", selects the last entry, which
        // is the empty one.
        const int i = combo->findText(index.data(Qt::EditRole).toString());
        combo->setCurrentIndex(i >= 0 ? i : combo->count() - 1);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }
};

} // namespace

bool RunImportFieldsDialog(QWidget* parent, QList<TImportColumn>& columns)
{
    TCuFormImportFields form(columns, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    columns = form.Columns();
    return true;
}

// Keeps a reference to the list, so the list must outlive the model's use and keep its row count
// while a view is attached.
TImportFieldsModel::TImportFieldsModel(QList<TImportColumn>& columns, QWidget* messageParent, QObject* parent)
    : QAbstractTableModel(parent), FColumns(columns), FMessageParent(messageParent)
{
}

// setEditorData falls back to the last entry, so the empty text must stay at the end.
QStringList TImportFieldsModel::KindChoices()
{
    return {QStringLiteral("姓名"), QStringLiteral("预设班级"), QStringLiteral("分值"),
            QStringLiteral("分类"), QStringLiteral("备注"),     QString()};
}

int TImportFieldsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

int TImportFieldsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : colCount;
}

QVariant TImportFieldsModel::data(const QModelIndex& index, int role) const
{
    // Display and edit roles give the same text, so the delegate can look up the shown kind in its
    // list.
    if (!index.isValid() || index.row() >= FColumns.size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const TImportColumn& c = FColumns[index.row()];
    switch (index.column()) {
    case colTitle:
        return c.XLSColumnName;
    case colKind:
        return c.StudentFieldKindAsString;
    case colName:
        return c.StudentFieldName;
    default:
        return {};
    }
}

QVariant TImportFieldsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case colTitle:
        return QStringLiteral("Excel工作表中的列");
    case colKind:
        return QStringLiteral("字段类型");
    case colName:
        return QStringLiteral("导入时重命名");
    default:
        return {};
    }
}

Qt::ItemFlags TImportFieldsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() != colTitle)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TImportFieldsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= FColumns.size())
        return false;
    if (index.column() == colKind)
        return SetKind(index.row(), value.toString());
    if (index.column() == colName)
        return SetName(index.row(), value.toString());
    return false;
}

// Keeps the name in step with the kind. A fixed-name kind puts its own text in as the name.
// Leaving such a kind restores the sheet's title: a column titled "语文" is named "语文" again, while
// one titled "姓名" gets an empty name, as that text would be read as a kind. Between two free kinds
// the name stays.
bool TImportFieldsModel::SetKind(int row, const QString& kindText)
{
    TImportColumn& c = FColumns[row];
    // Choosing the same kind again must not touch a name the user typed.
    if (kindText == c.StudentFieldKindAsString)
        return true;
    QString name = c.StudentFieldName;
    if (IsFixedNameKindText(kindText))
        name = kindText;
    else if (IsFixedNameKindText(c.StudentFieldKindAsString))
        name = IsKindText(c.XLSColumnName) ? QString() : c.XLSColumnName;
    c.Set(c.XLSColumnName, kindText, name);
    emit dataChanged(index(row, colKind), index(row, colName));
    return true;
}

// An unchanged name is accepted before the checks, so opening and closing the editor on a
// fixed-name column brings no message. "备 注" is refused like "备注", but an accepted name is stored
// with its spaces.
bool TImportFieldsModel::SetName(int row, const QString& name)
{
    TImportColumn& c = FColumns[row];
    if (name == c.StudentFieldName)
        return true;
    if (IsFixedNameKindText(c.StudentFieldKindAsString)) {
        TMessageBox::Information(FMessageParent, QStringLiteral("当前字段名禁止编辑！"));
        return false;
    }
    // Spaces do not make a name different for the column checks, so they do not here either.
    if (IsKindText(RemoveAsciiSpaces(name))) {
        TMessageBox::Information(FMessageParent, QStringLiteral("字段名称非法！"));
        return false;
    }
    c.Set(c.XLSColumnName, c.StudentFieldKindAsString, name);
    emit dataChanged(index(row, colName), index(row, colName));
    return true;
}

void TImportFieldsView::keyPressEvent(QKeyEvent* event)
{
    if (state() != QAbstractItemView::EditingState &&
        currentIndex().column() == TImportFieldsModel::colKind) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            edit(currentIndex());
            event->accept();
            return;
        }
        // Without this the AnyKeyPressed trigger would open the kind list on a typed character.
        if (IsTypedText(event)) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

TCuFormImportFields::TCuFormImportFields(const QList<TImportColumn>& columns, QWidget* parent)
    : QDialog(parent), FColumns(columns)
{
    setWindowTitle(QStringLiteral("确定导入字段类型及命名"));

    auto* header = new QLabel(
        QStringLiteral(
            "凡需按分值进行均分高低分均衡的字段，请设置为‘分值’类型，其中，只允许有一个分值字段被命名"
            "为'总分'，如未指明‘总分’，则系统将自动计算总分；凡需按分类进行人数均衡的字段，请设置为‘分"
            "类’类型；不必导入序号列，系统会按行自动生成序号；备注字段仅用于附加注释。"),
        this);
    header->setWordWrap(true);

    // The model is given the dialog's own member, so Columns() reflects each accepted edit at
    // once.
    FModel = new TImportFieldsModel(FColumns, this, this);
    FView = new TImportFieldsView(this);
    FView->setModel(FModel);
    FView->setItemDelegateForColumn(TImportFieldsModel::colKind, new TKindDelegate(FView));
    FView->setSelectionBehavior(QAbstractItemView::SelectItems);
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    FView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    FView->verticalHeader()->hide();
    FView->horizontalHeader()->setStretchLastSection(true);
    FView->setColumnWidth(TImportFieldsModel::colTitle, 180);
    FView->setColumnWidth(TImportFieldsModel::colKind, 110);

    QDialogButtonBox* buttons = OkCancelButtons(this);
    // Connected to Confirm instead of accept, so that a failed check can keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &TCuFormImportFields::Confirm);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(FView, 1);
    layout->addWidget(buttons);
    resize(520, 420);
}

bool TCuFormImportFields::Confirm()
{
    // Otherwise a name still being typed would be missing from both the check and the result.
    FView->CommitOpenEditor();
    QString message;
    if (!CheckImportColumns(FColumns, false, &message)) {
        TMessageBox::Information(this, message);
        return false;
    }
    accept();
    return true;
}
