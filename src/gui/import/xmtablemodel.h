#pragma once

#include "core/division/enums.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QStringList>

#include <functional>

class TStudentFieldInfo;
class TXMTable;
class TXingmingMarkWarningSetting;
class T字音Manager;

// The student table of the new-task wizard as a grid: one column per field of the table, headed
// by the field's name; cells are read from the table when painted, so a grade of thousands of
// students costs no copies.
//
// Cells are coloured as the user's warning setting (the table's) asks: a 姓名 with a character
// the reading manager does not know is yellow, a 分值 out of its subject's range yellow and one
// that is no number red. A cell with a finding of the record check (SetFindings) is red too,
// whatever its kind (a cleared 姓名, a 预设班级 the task does not have), with the finding as its
// tooltip.
//
// Every field but 序号 is editable. Edits go through the table, so a 分值 edit keeps its
// subject's statistics current (and may recolour the whole column). A 读音 takes only one of
// the row's candidate readings. A 姓名 edit calls the name hook, which gives the row its new
// candidates and default reading.
class TXMTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // For the 读音 column: the row's candidate readings (a QStringList, empty when the row has
    // none); an invalid QVariant in every other column.
    static constexpr int CandidatesRole = Qt::UserRole + 1;

    static QColor WarningColor();
    static QColor ErrorColor();

    // table and manager are not owned and must outlive the model.
    TXMTableModel(TXMTable& table, const T字音Manager& manager, QObject* parent = nullptr);

    TXMTable& Table() const { return FTable; }
    // Call after anything that changed the table's fields or rows (import, clearing); with change,
    // the change is made inside the reset, so that no view reads the table halfway.
    void Reset(const std::function<void()>& change = {});
    // Repaints every cell (after the table's texts were changed around the model).
    void Refresh();

    // The candidate readings by the row's 序号 (not owned; may be null: no row has candidates).
    void SetCandidates(const QHash<int, QStringList>* candidates) { FCandidates = candidates; }
    QStringList CandidatesOfRow(int row) const;
    // Called after a 姓名 cell was written, with the row; the 读音 cell is repainted afterwards.
    void SetNameEditedHook(std::function<void(int row)> hook) { FNameEditedHook = std::move(hook); }
    // Gives the table a new warning setting (the lines of its statistics follow) and repaints.
    void SetWarningSetting(const TXingmingMarkWarningSetting& setting);

    // The findings of the record check by row and column (the cause of each failed cell), from
    // the wizard after each check; replaces the ones before and repaints the cells concerned.
    using TFindingCells = QHash<int, QHash<int, QString>>;
    void SetFindings(TFindingCells findings);
    const TFindingCells& Findings() const { return FFindings; }

    // The column of a field, or of the first field of a kind; -1 when there is none.
    int FieldColumn(const TStudentFieldInfo* info) const;
    int ColumnOfKind(TStudentFieldKind kind) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // False, changing nothing, for 序号 and for a 读音 that is not one of the row's candidates.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    TStudentFieldKind KindOf(int column) const;
    QVariant Background(int row, int column) const;
    void CellsChanged(int firstRow, int lastRow, int firstColumn, int lastColumn);

    TXMTable& FTable;
    const T字音Manager& FManager;
    const QHash<int, QStringList>* FCandidates = nullptr;
    std::function<void(int)> FNameEditedHook;
    TFindingCells FFindings;
};
