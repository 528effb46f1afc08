#include "gui/import/xmtablemodel.h"

#include "core/balancing/msubject.h"
#include "core/division/studentfield.h"
#include "core/import/marktext.h"
#include "core/import/xmtable.h"
#include "core/pronunciation/xingmingmarkwarningsetting.h"

#include <QBrush>

QColor TXMTableModel::WarningColor()
{
    return QColor(0xFF, 0xF1, 0x76);
}

QColor TXMTableModel::ErrorColor()
{
    return QColor(0xF2, 0x8B, 0x82);
}

TXMTableModel::TXMTableModel(TXMTable& table, const T字音Manager& manager, QObject* parent)
    : QAbstractTableModel(parent), FTable(table), FManager(manager)
{
}

void TXMTableModel::Reset(const std::function<void()>& change)
{
    beginResetModel();
    if (change)
        change();
    endResetModel();
}

void TXMTableModel::Refresh()
{
    // An empty table has no first or last cell to name in dataChanged, so nothing is emitted.
    if (rowCount() > 0 && columnCount() > 0)
        CellsChanged(0, rowCount() - 1, 0, columnCount() - 1);
}

// Looks the row up by the number in its sfkSN1 cell, not by its position: a row whose cell reads
// "12" gets the list stored under 12, wherever it stands. No hash, no such column, a text that is
// no integer and an unknown number all give an empty list.
QStringList TXMTableModel::CandidatesOfRow(int row) const
{
    if (!FCandidates)
        return {};
    const int sn1 = ColumnOfKind(sfkSN1);
    if (sn1 < 0)
        return {};
    bool ok = false;
    const int key = FTable.Text(row, sn1).toInt(&ok);
    return ok ? FCandidates->value(key) : QStringList();
}

void TXMTableModel::SetWarningSetting(const TXingmingMarkWarningSetting& setting)
{
    FTable.SetMarkWarningSetting(setting);
    // Only the colour roles are named, because a new setting changes how cells are judged and not
    // their texts.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole});
}

int TXMTableModel::FieldColumn(const TStudentFieldInfo* info) const
{
    return FTable.FieldIndexOf(info);
}

int TXMTableModel::ColumnOfKind(TStudentFieldKind kind) const
{
    for (int c = 0; c < FTable.FieldCount(); ++c)
        if (FTable.FieldInfo(c)->StudentFieldKind() == kind)
            return c;
    return -1;
}

int TXMTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FTable.RowCount();
}

int TXMTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FTable.FieldCount();
}

TStudentFieldKind TXMTableModel::KindOf(int column) const
{
    return FTable.FieldInfo(column)->StudentFieldKind();
}

void TXMTableModel::SetFindings(TFindingCells findings)
{
    std::swap(FFindings, findings);
    // The rows that had findings before and those that have them now.
    for (const TFindingCells* cells : {&findings, &FFindings})
        for (auto it = cells->cbegin(); it != cells->cend(); ++it)
            if (it.key() >= 0 && it.key() < rowCount() && columnCount() > 0)
                emit dataChanged(index(it.key(), 0), index(it.key(), columnCount() - 1),
                                 {Qt::BackgroundRole, Qt::ForegroundRole, Qt::ToolTipRole});
}

QVariant TXMTableModel::Background(int row, int column) const
{
    if (const auto it = FFindings.constFind(row); it != FFindings.cend() && it->contains(column))
        return ErrorColor();
    const TStudentFieldInfo* info = FTable.FieldInfo(column);
    switch (info->StudentFieldKind()) {
    case sfkXingming:
        if (FTable.MarkWarningSetting().IsXingmingFlagged(FTable.Text(row, column), FManager))
            return WarningColor();
        return {};
    case sfkMSubjectDK:
        switch (FTable.CheckMSubjectDKAt(row, info->MSubject()->Index())) {
        case rkWarning:
            return WarningColor();
        case rkError:
            return ErrorColor();
        case rkOK:
            return {};
        }
        return {};
    default:
        return {};
    }
}

QVariant TXMTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return FTable.Text(index.row(), index.column());
    case Qt::BackgroundRole:
        return Background(index.row(), index.column());
    case Qt::ForegroundRole:
        // The tints are light: keep the text dark on them whatever the palette.
        return Background(index.row(), index.column()).isValid() ? QVariant(QColor(Qt::black)) : QVariant();
    case Qt::ToolTipRole:
        if (const auto it = FFindings.constFind(index.row()); it != FFindings.cend())
            return it->value(index.column());
        return {};
    case CandidatesRole:
        if (KindOf(index.column()) != sfkXingmingYin)
            return {};
        return CandidatesOfRow(index.row());
    default:
        return {};
    }
}

QVariant TXMTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return FTable.FieldNames().at(section);
    // The base class numbers the rows from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TXMTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || index.column() >= columnCount())
        return f;
    // The 序号 keys the row's candidate readings and names the row in every message.
    if (KindOf(index.column()) != sfkSN1)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TXMTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount() ||
        index.column() >= columnCount())
        return false;
    const int row = index.row();
    const int column = index.column();
    const TStudentFieldKind kind = KindOf(column);
    // Refused here too, since flags only keeps views from opening an editor and does not stop a
    // direct call.
    if (kind == sfkSN1)
        return false;
    // Typed cells are kept as imported ones are: without ASCII spaces (a reading separates its
    // syllables by them).
    const QString text = kind == sfkXingmingYin ? value.toString() : RemoveAsciiSpaces(value.toString());
    // Comes before the candidate check, so committing an untouched reading succeeds even if it is
    // empty or not among the candidates. It also spares the name hook and the repaint when nothing
    // changed.
    if (text == FTable.Text(row, column))
        return true;
    // The comparison is exact, spaces between syllables included.
    if (kind == sfkXingmingYin && !CandidatesOfRow(row).contains(text))
        return false;

    // Written before the hook and the signals, because both the hook and the repainting views may
    // read the new text from the table.
    FTable.SetText(row, column, text);
    switch (kind) {
    case sfkMSubjectDK:
        // The subject's average moved, and with it the lines every mark of the column is judged by.
        CellsChanged(0, rowCount() - 1, column, column);
        break;
    case sfkXingming:
        // Runs before the signals, so that the reading cell is repainted with whatever the hook
        // has put there.
        if (FNameEditedHook)
            FNameEditedHook(row);
        CellsChanged(row, row, column, column);
        if (const int yin = ColumnOfKind(sfkXingmingYin); yin >= 0)
            CellsChanged(row, row, yin, yin);
        break;
    default:
        CellsChanged(row, row, column, column);
        break;
    }
    return true;
}

void TXMTableModel::CellsChanged(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    // Without a list of roles the signal covers all of them, so the tints are refreshed along with
    // the texts. Both corners are inclusive.
    emit dataChanged(index(firstRow, firstColumn), index(lastRow, lastColumn));
}
