/*
 * Shows a task as read-only tables: a student list for the task or one class, or a row of figures
 * per class. CreateView pairs a TTableView with a TStudentsModel or TRetModel, and leaves the
 * chart tab to CreateChartView. The view owns its model and calls Reload once when built and again
 * after the document reports a change. The student model keeps pointers and reads values through
 * them, while the class model computes its cells in Reload and later only looks them up. Both hold
 * a reference to the task, so the task must outlive the views.
 */
#include "shell/placeholderviews.h"

#include "results/chartview.h"
#include "shell/instdocument.h"

#include "balancing/dsubject.h"
#include "balancing/msubject.h"
#include "division/note.h"
#include "division/studentfield.h"
#include "division/inst.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include <vector>

namespace {

// The students of the task, or of one class in the class's order, with one column per field of the
// task's field list that a student list shows (the class a student is settled in: all-students only).
class TStudentsModel : public QAbstractTableModel
{
public:
    // Only stores its arguments: there are no rows or columns until the first Reload. A null ban
    // selects the students of the whole task.
    TStudentsModel(const TInst& inst, const TBan* ban, QObject* parent)
        : QAbstractTableModel(parent), FInst(inst), FBan(ban)
    {
    }

    void Reload()
    {
        // Columns and rows may change only between begin and end of the reset: an attached view
        // then drops its old indexes and asks for the counts again. Otherwise it could keep
        // indexes that no longer match the vectors.
        beginResetModel();
        FColumns.clear();
        const TStudentFieldInfos& fields = FInst.StudentFieldInfos();
        for (int i = 0; i < fields.Count(); ++i) {
            const TStudentFieldInfo* f = fields[i];
            switch (f->StudentFieldKind()) {
            case sfkSettledBan:
                if (!FBan)
                    FColumns.push_back(f);
                break;
            case sfkSN1:
            case sfkXingming:
            case sfkWantBan:
            case sfkMSubjectDK:
            case sfkMSubjectXK:
            case sfkDSubject:
            case sfkNote:
                FColumns.push_back(f);
                break;
            // Other kinds get no column. A kind added to the list above also needs a case in
            // data(), or its column stays blank.
            default:
                break;
            }
        }
        // Copies pointers to the task's students, in the order of the class or the task. When
        // students are added, removed or moved, Reload must run before the table is read again.
        FRows.clear();
        if (FBan)
            FRows.assign(FBan->Students().begin(), FBan->Students().end());
        else
            FRows.assign(FInst.Students().begin(), FInst.Students().end());
        endResetModel();
    }

    // The column of a field kind (the first), -1 when not shown.
    int ColumnOf(TStudentFieldKind kind) const
    {
        for (std::size_t i = 0; i < FColumns.size(); ++i)
            if (FColumns[i]->StudentFieldKind() == kind)
                return static_cast<int>(i);
        return -1;
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A table has no child rows, so Qt expects 0 for a valid parent; columnCount follows the
        // same rule.
        return parent.isValid() ? 0 : static_cast<int>(FRows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Row headers, other roles and sections out of range go to the base class, so the access
        // below stays within FColumns.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= columnCount())
            return QAbstractTableModel::headerData(section, orientation, role);
        return FColumns[static_cast<std::size_t>(section)]->Name();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // A valid index is never negative, so only the upper bounds need a check before the
        // vectors are accessed.
        if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
            return {};
        const TStudentFieldInfo* f = FColumns[static_cast<std::size_t>(index.column())];
        // Alignment depends on the column alone and is answered before other roles are turned
        // away. Names and notes, being free text, align left; the other columns are centred.
        if (role == Qt::TextAlignmentRole)
            return f->StudentFieldKind() == sfkXingming || f->StudentFieldKind() == sfkNote
                       ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                       : QVariant(Qt::AlignCenter);
        if (role != Qt::DisplayRole)
            return {};
        const TStudent* s = FRows[static_cast<std::size_t>(index.row())];
        switch (f->StudentFieldKind()) {
        case sfkSN1:
            return s->SN1();
        case sfkXingming:
            return s->Xingming();
        // A student not yet settled in a class has a null pointer here and shows empty text; the
        // wanted class below works the same way.
        case sfkSettledBan:
            return s->SettledBan() ? s->SettledBan()->Name() : QString();
        case sfkWantBan:
            return s->WantBan() ? s->WantBan()->Name() : QString();
        case sfkMSubjectDK:
        case sfkMSubjectXK: {
            // The mark is found by the subject's own index, not by the table column: with number
            // and name first, the subject with index 0 sits in column 2. A missing mark gives an
            // empty cell, so it can't be mistaken for a mark of 0.
            const TStudentMSubject& m = s->MSubjects()[static_cast<std::size_t>(f->MSubject()->Index())];
            return m.MarkIsNull ? QVariant() : QVariant(m.MarkValue);
        }
        case sfkDSubject:
            return s->DSubjects()[static_cast<std::size_t>(f->DSubject()->Index())].DivisionedItemAsString;
        case sfkNote:
            return s->Notes()[static_cast<std::size_t>(f->Note()->Index())].Value;
        default:
            return {};
        }
    }

private:
    const TInst& FInst;
    // Not owned; null means all students. It also decides whether the settled class gets a column.
    const TBan* FBan;
    std::vector<const TStudentFieldInfo*> FColumns;
    // Borrowed from the task and valid only as long as those students exist.
    std::vector<const TStudent*> FRows;
};

// One row per class and a last row "全体" over the grade: 班级, each mark subject's mean, the count of each
// division item that needs evaluation ("性别|男"), 人数. Class figures are shown once the task is divided.
class TRetModel : public QAbstractTableModel
{
public:
    TRetModel(const TInst& inst, QObject* parent) : QAbstractTableModel(parent), FInst(inst) {}

    void Reload()
    {
        // Titles and cells are rebuilt within one reset because columnCount reads FTitles and
        // rowCount reads FCells; the two must agree whenever a view asks.
        beginResetModel();
        FTitles = {QStringLiteral("班级")};
        const TMSubjects& subjects = FInst.MSubjects();
        for (int j = 0; j < subjects.Count(); ++j)
            FTitles << subjects[j]->Name();
        // The flat list of counted items, in title order. Position k in it is also the position in
        // itemCounts and the offset from firstItem, so an item and its title must be added
        // together.
        std::vector<const TDivisionItem*> items;
        const TDSubjects& dsubjects = FInst.DSubjects();
        for (int d = 0; d < dsubjects.Count(); ++d) {
            const TDivisionItems& di = dsubjects[d]->DivisionItems();
            for (int k = 0; k < di.Count(); ++k)
                if (di[k]->NeedEV()) {
                    items.push_back(di[k]);
                    FTitles << dsubjects[d]->Name() + QLatin1Char('|') + di[k]->Division();
                }
        }
        FTitles << QStringLiteral("人数");

        const int nb = FInst.Bans().Count();
        // One row per class plus row nb for the grade. Cells start as empty QVariants, so whatever
        // is not filled in below shows as blank.
        FCells.assign(static_cast<std::size_t>(nb + 1),
                      std::vector<QVariant>(static_cast<std::size_t>(FTitles.size())));
        for (int r = 0; r <= nb; ++r)
            FCells[static_cast<std::size_t>(r)][0] =
                r == nb ? QStringLiteral("全体") : FInst.Bans()[r]->Name();
        // Row r of a student: his class, and the whole grade.
        auto rowsOf = [&](const TStudent* s, int rows[2]) {
            rows[0] = nb;
            // -1 marks "no class row", used while the task is undivided or the student is
            // unsettled; such a student still counts in row nb. The class's Index() must match its
            // position in Bans(), by which the rows are named.
            rows[1] = FInst.Executed() && s->SettledBan() ? s->SettledBan()->Index() : -1;
        };
        for (int j = 0; j < subjects.Count(); ++j) {
            std::vector<double> sums(static_cast<std::size_t>(nb + 1), 0.0);
            std::vector<int> counts(static_cast<std::size_t>(nb + 1), 0);
            for (const TStudent* s : FInst.Students()) {
                const TStudentMSubject& m = s->MSubjects()[static_cast<std::size_t>(j)];
                // A missing mark enters neither sum nor count. Marks 80, none and 91 give 171 / 2,
                // shown as "85.50".
                if (m.MarkIsNull)
                    continue;
                int rows[2];
                rowsOf(s, rows);
                for (int r : rows)
                    if (r >= 0) {
                        sums[static_cast<std::size_t>(r)] += m.MarkValue;
                        ++counts[static_cast<std::size_t>(r)];
                    }
            }
            // A row without marks keeps its empty cell, which also avoids dividing by zero. Before
            // the division this applies to the class rows, as rowsOf sent nothing to them.
            for (int r = 0; r <= nb; ++r)
                if (counts[static_cast<std::size_t>(r)] > 0)
                    FCells[static_cast<std::size_t>(r)][static_cast<std::size_t>(1 + j)] = QString::number(
                        sums[static_cast<std::size_t>(r)] / counts[static_cast<std::size_t>(r)], 'f', 2);
        }
        // Column layout: class name, means, item counts, number of students. With 3 mark subjects
        // and 2 items, firstItem is 4 and nosColumn is 6, which makes 7 columns, the same as the
        // titles.
        const std::size_t firstItem = 1 + static_cast<std::size_t>(subjects.Count());
        const std::size_t nosColumn = firstItem + items.size();
        std::vector<std::vector<int>> itemCounts(static_cast<std::size_t>(nb + 1),
                                                 std::vector<int>(items.size()));
        std::vector<int> nos(static_cast<std::size_t>(nb + 1), 0);
        for (const TStudent* s : FInst.Students()) {
            int rows[2];
            rowsOf(s, rows);
            for (int r : rows) {
                if (r < 0)
                    continue;
                ++nos[static_cast<std::size_t>(r)];
                for (std::size_t k = 0; k < items.size(); ++k) {
                    const int d = items[k]->DSubject()->Index();
                    // Items are compared by address, so the student must point to the same item
                    // object as the task's list. A student whose item is not counted still adds to
                    // the number of students.
                    if (s->DSubjects()[static_cast<std::size_t>(d)].DivisionedItem == items[k])
                        ++itemCounts[static_cast<std::size_t>(r)][k];
                }
            }
        }
        for (int r = 0; r <= nb; ++r) {
            // Before the division the class rows stay blank instead of showing zeros; the grade
            // row is always filled.
            if (r < nb && !FInst.Executed())
                continue;
            auto& row = FCells[static_cast<std::size_t>(r)];
            for (std::size_t k = 0; k < items.size(); ++k)
                row[firstItem + k] = itemCounts[static_cast<std::size_t>(r)][k];
            row[nosColumn] = nos[static_cast<std::size_t>(r)];
        }
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(FCells.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(FTitles.size());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= columnCount())
            return QAbstractTableModel::headerData(section, orientation, role);
        return FTitles[section];
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
            return {};
        if (role == Qt::TextAlignmentRole)
            return QVariant(Qt::AlignCenter);
        if (role != Qt::DisplayRole)
            return {};
        return FCells[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
    }

private:
    const TInst& FInst;
    QStringList FTitles;
    // Finished values by row and column, each row as long as FTitles, so data() does no computing.
    std::vector<std::vector<QVariant>> FCells;
};

// The table belongs to parent, but setModel does not take over the model; the caller must see to
// its lifetime.
QTableView* MakeTable(QAbstractItemModel* model, QWidget* parent)
{
    auto* table = new QTableView(parent);
    table->setObjectName(QStringLiteral("tableView"));
    table->setModel(model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    return table;
}

// A view made of one caption line and one table; every notification rebuilds the table.
template <typename TModel> class TTableView : public TFormInstAspect
{
public:
    TTableView(TInstDocument* doc, TModel* model, const TBan* ban, QWidget* parent)
        : TFormInstAspect(doc, parent), FModel(model), FBan(ban)
    {
        // The model is created without a parent because the view does not exist yet; from here on
        // the view frees it.
        model->setParent(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        FLabel = new QLabel(this);
        FLabel->setObjectName(QStringLiteral("stateLabel"));
        layout->addWidget(FLabel);
        FTable = MakeTable(model, this);
        layout->addWidget(FTable);
        // Must come last: Reload writes to the label and resizes the table, so both have to exist.
        Reload();
    }

    void DoOfUnExecuted() override { Reload(); }
    void DoOfExecuted() override { Reload(); }
    // Nothing has changed yet at this point; the matching notification after the change does the
    // rebuild.
    void DoBeforeMexparasChange(TMSubject*, TMextremeKind) override {}
    void DoAfterMexparasChange(TMSubject*, TMextremeKind) override { Reload(); }
    // Which two students were moved doesn't matter, since the whole table is rebuilt.
    void DoAfter已决学生调班(TStudent*, TStudent*) override { Reload(); }
    void DoAfterBalancingChange() override { Reload(); }

private:
    void Reload()
    {
        // The model goes first, so that the columns are fitted to the new contents at the end. For
        // a class named "3" with 45 students the caption reads "3班：45名学生".
        FModel->Reload();
        const TInst& inst = Document()->Inst();
        if (FBan)
            FLabel->setText(QStringLiteral("%1班：%2名学生").arg(FBan->Name()).arg(FBan->NOS()));
        else
            FLabel->setText(
                (inst.Executed() ? QStringLiteral("已分班：") : QStringLiteral("尚未分班：")) +
                QStringLiteral("%1名学生，%2个班").arg(inst.Students().GetNOS()).arg(inst.Bans().Count()));
        FTable->resizeColumnsToContents();
    }

    TModel* FModel;
    const TBan* FBan;
    QLabel* FLabel;
    QTableView* FTable;
};

} // namespace

// The new view belongs to parent. ban is used only for iatkBan and must be set there, since a null
// ban would list the whole task. A kind without a case gives nullptr.
TFormInstAspect* TPlaceholderViewFactory::CreateView(TInstAspectTabKind kind, TInstDocument* doc, TBan* ban,
                                                     QWidget* parent)
{
    const TInst& inst = doc->Inst();
    TFormInstAspect* view = nullptr;
    switch (kind) {
    case iatkStudnets:
        view =
            new TTableView<TStudentsModel>(doc, new TStudentsModel(inst, nullptr, nullptr), nullptr, parent);
        view->setObjectName(QStringLiteral("studentsView"));
        break;
    case iatkBan:
        view = new TTableView<TStudentsModel>(doc, new TStudentsModel(inst, ban, nullptr), ban, parent);
        view->setObjectName(QStringLiteral("banView"));
        break;
    case iatkRet:
        view = new TTableView<TRetModel>(doc, new TRetModel(inst, nullptr), nullptr, parent);
        view->setObjectName(QStringLiteral("retView"));
        break;
    case iatkChart:
        view = CreateChartView(doc, parent);
        break;
    }
    return view;
}
