/*
 * Presents students as table rows and the task's fields as columns to Qt views. BuildColumns and
 * FillRows load two vectors of pointers, and the public methods that change them do so inside a
 * model reset, so that views drop their old indexes. Cell values are not copied: data takes the
 * field from the column and the student from the row, then reads the value from the task at that
 * moment. The two Refresh methods therefore load nothing and only announce which cells to read
 * again. Each value has two forms, a text for display and a typed or blank one for sorting.
 */
#include "gui/results/studentlistmodel.h"

#include "gui/results/resultgrid.h"
#include "gui/shell/banorder.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/msubject.h"
#include "core/common/numeric.h"
#include "core/division/inst.h"
#include "core/division/note.h"

#include <QColor>

#include <algorithm>

TStudentListModel::TStudentListModel(const TInst& inst, const TBan* ban, QObject* parent)
    : QAbstractTableModel(parent), FInst(inst), FBan(ban), FBanRanks(NaturalBanRanks(inst.Bans()))
{
    // No reset is signalled here, since no view can be attached during construction. The class
    // ranks are also worked out only here; the rebuilding methods leave them alone.
    BuildColumns();
    if (!FBan)
        FillRows();
}

void TStudentListModel::BuildColumns()
{
    FColumns.clear();
    const TStudentFieldInfos& fields = FInst.StudentFieldInfos();
    for (int i = 0; i < fields.Count(); ++i) {
        const TStudentFieldInfo* f = fields[i];
        switch (f->StudentFieldKind()) {
        case sfkSettledBan:
            // A class view leaves this column out because its rows all come from that one class.
            if (!FBan)
                FColumns.push_back(f);
            break;
        case sfkSN1:
        case sfkXingming:
        case sfkBWK:
        case sfkWantBan:
        case sfkMSubjectDK:
        case sfkMSubjectXK:
        case sfkDSubject:
        case sfkNote:
            FColumns.push_back(f);
            break;
        // A field of this kind gets no column, so column numbers can differ from positions in the
        // field list. Go through FColumns to find the field of a column.
        case sfkXingmingYin:
            break;
        }
    }
}

void TStudentListModel::FillRows()
{
    // The list of pointers is copied, so students added, removed or reordered in the task appear
    // only after the next fill.
    if (FBan)
        FRows.assign(FBan->Students().begin(), FBan->Students().end());
    else
        FRows.assign(FInst.Students().begin(), FInst.Students().end());
}

void TStudentListModel::RebuildColumns()
{
    // Columns and rows change within one reset, so a view never sees new columns with old rows.
    beginResetModel();
    BuildColumns();
    FillRows();
    endResetModel();
}

void TStudentListModel::Reload()
{
    beginResetModel();
    FillRows();
    endResetModel();
}

void TStudentListModel::Clear()
{
    // An already empty model skips the reset, which would make attached views discard their state
    // for nothing.
    if (FRows.empty())
        return;
    beginResetModel();
    FRows.clear();
    endResetModel();
}

void TStudentListModel::RefreshSettledBans()
{
    const int column = ColumnOfKind(sfkSettledBan);
    // The ends of the range are inclusive, so with no rows the last index would be row -1; the
    // check for empty rows prevents that.
    if (column >= 0 && !FRows.empty())
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

void TStudentListModel::RefreshStudent(const TStudent* student)
{
    const int row = RowOfStudent(student);
    // The whole row is announced because one change of a student can alter several cells,
    // including the colour of an unmet wish.
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int TStudentListModel::ColumnOfKind(TStudentFieldKind kind) const
{
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i]->StudentFieldKind() == kind)
            return static_cast<int>(i);
    return -1;
}

TStudent* TStudentListModel::StudentOfRow(int row) const
{
    return row >= 0 && row < rowCount() ? FRows[static_cast<std::size_t>(row)] : nullptr;
}

int TStudentListModel::RowOfStudent(const TStudent* student) const
{
    if (!student)
        return -1;
    // The all-students rows are in task order.
    const auto i = static_cast<std::size_t>(student->Index());
    // The student's index is tried as the row first and accepted only if that row holds the same
    // pointer. A negative index becomes a huge unsigned number and fails the size check. Class
    // views, and lists that no longer match, fall through to the linear search.
    if (!FBan && i < FRows.size() && FRows[i] == student)
        return student->Index();
    const auto found = std::find(FRows.begin(), FRows.end(), student);
    return found == FRows.end() ? -1 : static_cast<int>(found - FRows.begin());
}

std::vector<int> TStudentListModel::RelativeWidths() const
{
    // The result has one entry per column, in column order: SN1, name, one mark subject and a note
    // give 20, 40, 50, 0.
    std::vector<int> widths;
    for (const TStudentFieldInfo* f : FColumns) {
        switch (f->StudentFieldKind()) {
        case sfkSN1:
        case sfkSettledBan:
        case sfkBWK:
        case sfkWantBan:
            widths.push_back(20);
            break;
        case sfkXingming:
            widths.push_back(40);
            break;
        case sfkMSubjectDK:
        case sfkMSubjectXK:
        case sfkDSubject:
            widths.push_back(50);
            break;
        default:
            widths.push_back(0);
            break;
        }
    }
    return widths;
}

int TStudentListModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent has no children; without this each cell would seem to
    // hold the table again.
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TStudentListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

namespace {

QVariant TextOrEmpty(const QString& text)
{
    // An invalid QVariant lets a comparison of sort values tell a missing value from a real text.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

QVariant TStudentListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const TStudentFieldInfo* f = FColumns[static_cast<std::size_t>(index.column())];
    const TStudentFieldKind kind = f->StudentFieldKind();
    if (role == Qt::TextAlignmentRole) {
        switch (kind) {
        case sfkXingming:
        case sfkNote:
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        case sfkMSubjectDK:
        case sfkMSubjectXK:
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return QVariant(Qt::AlignCenter);
        }
    }
    const TStudent* s = FRows[static_cast<std::size_t>(index.row())];
    if (role == Qt::BackgroundRole || role == Qt::ToolTipRole || role == kUnmetWishRole) {
        const bool unmet = WishUnmet(*s);
        // This role is answered before the column is looked at, so it holds for every cell of the
        // row, while colour and tooltip are limited to three columns.
        if (role == kUnmetWishRole)
            return unmet;
        if (!unmet || (kind != sfkBWK && kind != sfkWantBan && kind != sfkSettledBan))
            return {};
        if (role == Qt::BackgroundRole)
            return QColor(0xff, 0xd8, 0xa8);
        // Both classes can be dereferenced because WishUnmet is true only when neither is null.
        return QStringLiteral("优先学生未如愿：预设%1，分在%2")
            .arg(s->WantBan()->Name(), s->SettledBan()->Name());
    }
    if (role != Qt::DisplayRole && role != kResultSortRole)
        return {};
    const bool sort = role == kResultSortRole;
    switch (kind) {
    case sfkSN1:
        // The sort value stays a number, so 9 comes before 10; as texts "10" would come first.
        return sort ? QVariant(s->SN1()) : QVariant(QString::number(s->SN1()));
    case sfkXingming:
        return sort ? TextOrEmpty(s->Xingming()) : QVariant(s->Xingming());
    case sfkSettledBan:
    case sfkWantBan: {
        const TBan* ban = kind == sfkSettledBan ? s->SettledBan() : s->WantBan();
        // Classes sort in the natural order of their names ("2" before "10"), not as text.
        if (sort) {
            if (!ban)
                return {};
            const auto i = static_cast<std::size_t>(ban->Index());
            // With classes "1", "10", "2" at indexes 0, 1, 2, the one at index 1 ranks after the
            // one at index 2. A class beyond the rank table falls back to its plain index.
            return i < FBanRanks.size() ? FBanRanks[i] : ban->Index();
        }
        return ban ? ban->Name() : QString();
    }
    case sfkBWK: {
        const QString text = BWKToString(s->BWK());
        return sort ? TextOrEmpty(text) : QVariant(text);
    }
    case sfkMSubjectDK:
    case sfkMSubjectXK: {
        // The mark is found by the index of the field's linked subject, not by column, so the
        // student's marks must be stored in subject order. Division subjects and notes below work
        // the same way.
        const TStudentMSubject& m = s->MSubjects()[static_cast<std::size_t>(f->MSubject()->Index())];
        // A missing mark is blank in both forms, so that it can't pass for a mark of 0.
        if (m.MarkIsNull)
            return sort ? QVariant() : QVariant(QString());
        return sort ? QVariant(m.MarkValue) : QVariant(FloatToStr(m.MarkValue));
    }
    case sfkDSubject: {
        const QString& text =
            s->DSubjects()[static_cast<std::size_t>(f->DSubject()->Index())].DivisionedItemAsString;
        return sort ? TextOrEmpty(text) : QVariant(text);
    }
    case sfkNote: {
        const QString& text = s->Notes()[static_cast<std::size_t>(f->Note()->Index())].Value;
        return sort ? TextOrEmpty(text) : QVariant(text);
    }
    default:
        return {};
    }
}

bool TStudentListModel::WishUnmet(const TStudent& s)
{
    // A student not yet placed, or without a wished class, doesn't count as unmet. Classes are
    // compared by pointer, so two classes of equal name remain different.
    return s.BWK() == bwkWish && s.WantBan() && s.SettledBan() && s.SettledBan() != s.WantBan();
}

QVariant TStudentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers take Qt's default, the row number counted from 1.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return FColumns[static_cast<std::size_t>(section)]->Name();
    if (role == Qt::InitialSortOrderRole)
        return Qt::AscendingOrder;
    return {};
}
