#pragma once

#include "core/division/enums.h"

#include <QAbstractTableModel>

#include <vector>

class TBan;
class TInst;
class TStudent;
class TStudentFieldInfo;

// The rows of a student list view: all students of the task in task order, or the students of one
// class in the class's order. Columns follow the task's student field list and are keyed by the field
// (its kind and linked subject or note), never by a title, so that a note or subject whose name equals
// a fixed field's ("SN1", "姓名") shows its own values. Cells are read from the task when asked.
class TStudentListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // A student marked 优先 who is placed outside his wished class: true in every cell of his row;
    // his 预设标识, 预设班级 and 录取班级 cells are also coloured and say so in their tooltips.
    static constexpr int kUnmetWishRole = Qt::UserRole + 2;
    static bool WishUnmet(const TStudent& student);

    // ban null: all students, with the column of the settled class; else that class's students, made
    // empty until Reload.
    TStudentListModel(const TInst& inst, const TBan* ban, QObject* parent = nullptr);

    // Builds the columns from the field list again, and the rows as Reload does.
    void RebuildColumns();
    // The rows again: the whole task, or the class's current list.
    void Reload();
    // No rows (a class view of a task that is not divided).
    void Clear();
    // Every row's settled class, or one student's, was changed by the task.
    void RefreshSettledBans();
    void RefreshStudent(const TStudent* student);

    // The first column of a field kind; -1 when the list does not show it.
    int ColumnOfKind(TStudentFieldKind kind) const;
    TStudent* StudentOfRow(int row) const;
    int RowOfStudent(const TStudent* student) const;
    // The relative width of each column (0: the default width).
    std::vector<int> RelativeWidths() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void BuildColumns();
    void FillRows();

    const TInst& FInst;
    const TBan* FBan;
    std::vector<const TStudentFieldInfo*> FColumns;
    // The students shown; pointers into the task, which owns them.
    std::vector<TStudent*> FRows;
    // Each class's place in the natural order of the names, by class index (for sorting).
    std::vector<int> FBanRanks;
};
