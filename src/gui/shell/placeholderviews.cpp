#include "shell/placeholderviews.h"

#include "shell/instdocument.h"

#include "balancing/dsubject.h"
#include "balancing/msubject.h"
#include "division/inst.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include <vector>

namespace {

// The students of the task, or of one class in the class's order: 序号, 姓名, each mark subject, each
// division subject, and the class a student is settled in.
class TStudentsModel : public QAbstractTableModel
{
public:
    TStudentsModel(const TInst& inst, const TBan* ban, QObject* parent)
        : QAbstractTableModel(parent), FInst(inst), FBan(ban)
    {
    }

    void Reload()
    {
        beginResetModel();
        FRows.clear();
        if (FBan)
            FRows.assign(FBan->Students().begin(), FBan->Students().end());
        else
            FRows.assign(FInst.Students().begin(), FInst.Students().end());
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(FRows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : 3 + FInst.MSubjects().Count() + FInst.DSubjects().Count();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        const int nm = FInst.MSubjects().Count();
        const int nd = FInst.DSubjects().Count();
        if (section == 0)
            return QStringLiteral("序号");
        if (section == 1)
            return QStringLiteral("姓名");
        if (section < 2 + nm)
            return FInst.MSubjects()[section - 2]->Name();
        if (section < 2 + nm + nd)
            return FInst.DSubjects()[section - 2 - nm]->Name();
        return QStringLiteral("分班结果");
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const TStudent* s = FRows[static_cast<std::size_t>(index.row())];
        const int c = index.column();
        const int nm = FInst.MSubjects().Count();
        const int nd = FInst.DSubjects().Count();
        if (role == Qt::TextAlignmentRole)
            return c == 1 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignCenter);
        if (role != Qt::DisplayRole)
            return {};
        if (c == 0)
            return s->SN1();
        if (c == 1)
            return s->Xingming();
        if (c < 2 + nm) {
            const TStudentMSubject& m = s->MSubjects()[static_cast<std::size_t>(c - 2)];
            return m.MarkIsNull ? QVariant() : QVariant(m.MarkValue);
        }
        if (c < 2 + nm + nd)
            return s->DSubjects()[static_cast<std::size_t>(c - 2 - nm)].DivisionedItemAsString;
        return s->SettledBan() ? s->SettledBan()->Name() : QString();
    }

private:
    const TInst& FInst;
    const TBan* FBan;
    std::vector<const TStudent*> FRows;
};

// One row per class: 班级, 人数, and when divided the class's mean of each mark subject; a last row
// "全体" over the whole grade.
class TRetModel : public QAbstractTableModel
{
public:
    TRetModel(const TInst& inst, QObject* parent) : QAbstractTableModel(parent), FInst(inst) {}

    void Reload()
    {
        beginResetModel();
        const int nm = FInst.MSubjects().Count();
        const int nb = FInst.Bans().Count();
        FMeans.assign(static_cast<std::size_t>(nb + 1), std::vector<QVariant>(static_cast<std::size_t>(nm)));
        for (int j = 0; j < nm; ++j) {
            std::vector<double> sums(static_cast<std::size_t>(nb + 1), 0.0);
            std::vector<int> counts(static_cast<std::size_t>(nb + 1), 0);
            for (const TStudent* s : FInst.Students()) {
                const TStudentMSubject& m = s->MSubjects()[static_cast<std::size_t>(j)];
                if (m.MarkIsNull)
                    continue;
                sums[static_cast<std::size_t>(nb)] += m.MarkValue;
                ++counts[static_cast<std::size_t>(nb)];
                if (const TBan* b = s->SettledBan()) {
                    sums[static_cast<std::size_t>(b->Index())] += m.MarkValue;
                    ++counts[static_cast<std::size_t>(b->Index())];
                }
            }
            for (int i = 0; i <= nb; ++i)
                if (counts[static_cast<std::size_t>(i)] > 0)
                    FMeans[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = QString::number(
                        sums[static_cast<std::size_t>(i)] / counts[static_cast<std::size_t>(i)], 'f', 2);
        }
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : FInst.Bans().Count() + 1;
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : 2 + FInst.MSubjects().Count();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        if (section == 0)
            return QStringLiteral("班级");
        if (section == 1)
            return QStringLiteral("人数");
        return FInst.MSubjects()[section - 2]->Name() + QStringLiteral("均分");
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::TextAlignmentRole)
            return QVariant(Qt::AlignCenter);
        if (role != Qt::DisplayRole)
            return {};
        const int r = index.row();
        const int c = index.column();
        const bool whole = r == FInst.Bans().Count();
        if (c == 0)
            return whole ? QStringLiteral("全体") : FInst.Bans()[r]->Name();
        if (c == 1)
            return whole ? FInst.Students().GetNOS() : FInst.Bans()[r]->NOS();
        // Class means only mean something once everybody is placed.
        if (!whole && !FInst.Executed())
            return {};
        if (static_cast<std::size_t>(r) >= FMeans.size())
            return {};
        return FMeans[static_cast<std::size_t>(r)][static_cast<std::size_t>(c - 2)];
    }

private:
    const TInst& FInst;
    std::vector<std::vector<QVariant>> FMeans;
};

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
    TTableView(TInstDocument* doc, TModel* model, QWidget* parent)
        : TFormInstAspect(doc, parent), FModel(model)
    {
        model->setParent(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        FLabel = new QLabel(this);
        FLabel->setObjectName(QStringLiteral("stateLabel"));
        layout->addWidget(FLabel);
        FTable = MakeTable(model, this);
        layout->addWidget(FTable);
        Reload();
    }

    void DoOfUnExecuted() override { Reload(); }
    void DoOfExecuted() override { Reload(); }
    void DoBeforeMexparasChange(TMSubject*, TMextremeKind) override {}
    void DoAfterMexparasChange(TMSubject*, TMextremeKind) override { Reload(); }
    void DoAfter已决学生调班(TStudent*, TStudent*) override { Reload(); }
    void DoAfterBalancingChange() override { Reload(); }

private:
    void Reload()
    {
        FModel->Reload();
        const TInst& inst = Document()->Inst();
        FLabel->setText(inst.Executed() ? QStringLiteral("已分班：%1名学生，%2个班")
                                              .arg(inst.Students().GetNOS())
                                              .arg(inst.Bans().Count())
                                        : QStringLiteral("尚未分班：%1名学生，%2个班")
                                              .arg(inst.Students().GetNOS())
                                              .arg(inst.Bans().Count()));
        FTable->resizeColumnsToContents();
    }

    TModel* FModel;
    QLabel* FLabel;
    QTableView* FTable;
};

} // namespace

TFormInstAspect* TPlaceholderViewFactory::CreateView(TInstAspectTabKind kind, TInstDocument* doc, TBan* ban,
                                                     QWidget* parent)
{
    const TInst& inst = doc->Inst();
    TFormInstAspect* view = nullptr;
    switch (kind) {
    case iatkStudnets:
        view = new TTableView<TStudentsModel>(doc, new TStudentsModel(inst, nullptr, nullptr), parent);
        view->setObjectName(QStringLiteral("studentsView"));
        break;
    case iatkBan:
        view = new TTableView<TStudentsModel>(doc, new TStudentsModel(inst, ban, nullptr), parent);
        view->setObjectName(QStringLiteral("banView"));
        break;
    case iatkRet:
        view = new TTableView<TRetModel>(doc, new TRetModel(inst, nullptr), parent);
        view->setObjectName(QStringLiteral("retView"));
        break;
    }
    return view;
}
