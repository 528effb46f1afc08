/*
 * Lays out the class statistics as a table whose columns are descriptors pointing at the task's
 * objects and whose rows come from one set of collected figures. RebuildColumns makes the
 * descriptors and drops the figures; Open or Refresh collects them, and LinkFigures then notes in
 * the descriptors where their entries lie, so that Value reads a cell without searching. New
 * columns or new figures need fresh links before the views hear that the change is over. A removal
 * does not: links point into the figures, not at column numbers.
 */
#include "gui/results/retmodel.h"

#include "gui/results/resultgrid.h"
#include "gui/shell/banorder.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/common/numeric.h"
#include "core/division/inst.h"

#include <algorithm>

// The class ranks are taken once here, so the classes and their order must stay the same while the
// model lives. It starts closed, with columns but no rows.
TRetModel::TRetModel(const TInst& inst, QObject* parent)
    : QAbstractTableModel(parent), FInst(inst), FBanRanks(NaturalBanRanks(inst.Bans()))
{
    RebuildColumns();
}

// The bar parts the upper title from the lower one. The subject's name goes in front except for
// the task's neoZKMSubject, whose columns carry the direction alone.
QString TRetModel::MexparaCaption(const TInst& inst, const TMexpara* mexpara)
{
    const TMSubject* subject = mexpara->MSubject();
    QString caption = QString(MextremeKindToCHChar(mexpara->MextremeKind())) + QStringLiteral("分方向");
    if (subject != inst.neoZKMSubject())
        caption.prepend(subject->Name());
    return caption + QLatin1Char('|') + mexpara->Title();
}

// Makes descriptors without touching FColumns; RebuildColumns and AddColumnsOfMextremeSide put
// them in place. Their Figure stays -1 until LinkFigures runs.
std::vector<TRetModel::TColumn> TRetModel::ColumnsOfMextremeSide(TMSubject* subject, TMextremeKind side) const
{
    std::vector<TColumn> columns;
    // A subject balanced point by point ("拟值") has no segment counts to show.
    if (subject->PVStyle() != pvs计数)
        return columns;
    const TMexparas& params = subject->MextremeHLSides(side)->Mexparas();
    for (int k = 0; k < params.Count(); ++k) {
        TColumn c;
        c.Kind = ckMexpara;
        c.MSubject = subject;
        c.MextremeKind = side;
        c.Mexpara = params[k];
        c.Caption = MexparaCaption(FInst, params[k]);
        c.RelativeWidth = 25;
        columns.push_back(c);
    }
    return columns;
}

// Dropping the figures closes the model, so the caller has to open it again. onColumn runs in the
// middle of the reset and must not read the model. The balancing columns must stay last and in
// subject order, since AddColumnsOfMextremeSide finds its place by that.
void TRetModel::RebuildColumns(const std::function<void()>& onColumn)
{
    auto told = [&] {
        if (onColumn)
            onColumn();
    };
    beginResetModel();
    FStatistics.reset();
    FColumns.clear();
    TColumn ban;
    ban.Kind = ckBan;
    ban.Caption = QStringLiteral("班级");
    ban.RelativeWidth = 80;
    FColumns.push_back(ban);
    const TMSubjects& subjects = FInst.MSubjects();
    for (int i = 0; i < subjects.Count(); ++i) {
        TColumn c;
        c.Kind = ckMaverage;
        c.MSubject = subjects[i];
        c.Caption = subjects[i]->Name();
        c.RelativeWidth = 80;
        FColumns.push_back(c);
        told();
    }
    const TDSubjects& dsubjects = FInst.DSubjects();
    for (int i = 0; i < dsubjects.Count(); ++i) {
        std::vector<TDivisionItem*> items;
        dsubjects[i]->GetEVDivisionItems(items);
        for (TDivisionItem* item : items) {
            TColumn c;
            c.Kind = ckDivisionItem;
            c.DSubject = dsubjects[i];
            c.DivisionItem = item;
            c.Caption = dsubjects[i]->Name() + QLatin1Char('|') + item->Division();
            c.RelativeWidth = 20;
            FColumns.push_back(c);
            told();
        }
    }
    TColumn nos;
    nos.Kind = ckNOS;
    nos.Caption = QStringLiteral("人数");
    nos.RelativeWidth = 40;
    FColumns.push_back(nos);
    for (int i = 0; i < subjects.Count(); ++i)
        for (TMextremeKind side : {meH, meL})
            for (const TColumn& c : ColumnsOfMextremeSide(subjects[i], side)) {
                FColumns.push_back(c);
                told();
            }
    endResetModel();
}

void TRetModel::RemoveColumnsOfMextremeSide(TMSubject* subject, TMextremeKind side)
{
    auto ofSide = [&](const TColumn& c) {
        return c.Kind == ckMexpara && c.MSubject == subject && c.MextremeKind == side;
    };
    const auto first = std::find_if(FColumns.begin(), FColumns.end(), ofSide);
    if (first == FColumns.end())
        return;
    // The side's columns form one unbroken run, so the first other column ends it. Qt wants the
    // last column inclusive, hence the -1: a run of 3 starting at 7 is announced as 7 to 9.
    const auto last = std::find_if_not(first, FColumns.end(), ofSide);
    const int from = static_cast<int>(first - FColumns.begin());
    beginRemoveColumns({}, from, from + static_cast<int>(last - first) - 1);
    FColumns.erase(first, last);
    endRemoveColumns();
}

void TRetModel::AddColumnsOfMextremeSide(TMSubject* subject, TMextremeKind side)
{
    std::vector<TColumn> added = ColumnsOfMextremeSide(subject, side);
    if (added.empty())
        return;
    // The balancing blocks come by subject, the high side before the low one.
    auto after = [&](const TColumn& c) {
        if (c.Kind != ckMexpara)
            return false;
        const int ci = c.MSubject->Index();
        return ci > subject->Index() || (ci == subject->Index() && c.MextremeKind == meL && side == meH);
    };
    // The new columns go before the first later one, or at the end when there is none. If subject
    // 1 has just its low side, its high side lands right before that. Columns of the same side
    // must have been removed first, as they are not looked for here.
    const auto at = std::find_if(FColumns.begin(), FColumns.end(), after);
    const int from = static_cast<int>(at - FColumns.begin());
    beginInsertColumns({}, from, from + static_cast<int>(added.size()) - 1);
    FColumns.insert(FColumns.begin() + from, added.begin(), added.end());
    // Linked before the insertion ends, because views may read the new cells as soon as they are
    // told, and an unlinked column shows 0.
    LinkFigures();
    endInsertColumns();
}

// Matches by address, so the figures must come from the same task objects the columns point to. An
// object absent from the figures keeps -1, as do all columns while the model is closed.
void TRetModel::LinkFigures()
{
    for (TColumn& c : FColumns) {
        c.Figure = -1;
        if (!FStatistics)
            continue;
        const TResultStatistics& st = *FStatistics;
        switch (c.Kind) {
        case ckMaverage:
            c.Figure = c.MSubject->Index();
            break;
        case ckDivisionItem:
            for (std::size_t k = 0; k < st.DivisionItems.size(); ++k)
                if (st.DivisionItems[k].DivisionItem == c.DivisionItem)
                    c.Figure = static_cast<int>(k);
            break;
        case ckMexpara:
            for (std::size_t k = 0; k < st.Mexparas.size(); ++k)
                if (st.Mexparas[k].Mexpara == c.Mexpara)
                    c.Figure = static_cast<int>(k);
            break;
        case ckBan:
        case ckNOS:
            break;
        }
    }
}

// Resets instead of emitting dataChanged, since the rows appear only now.
void TRetModel::Open()
{
    beginResetModel();
    FStatistics = TResultStatistics::Collect(FInst);
    LinkFigures();
    endResetModel();
}

void TRetModel::Refresh()
{
    if (!FStatistics) {
        Open();
        return;
    }
    // Reporting changed data instead of a reset lets the views keep their selection and scroll
    // position; this needs an unchanged number of classes. The links are renewed because they hold
    // positions in the figures just replaced.
    FStatistics = TResultStatistics::Collect(FInst);
    LinkFigures();
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TRetModel::Close()
{
    if (!FStatistics)
        return;
    beginResetModel();
    FStatistics.reset();
    LinkFigures();
    endResetModel();
}

std::vector<int> TRetModel::RelativeWidths() const
{
    std::vector<int> widths;
    for (const TColumn& c : FColumns)
        widths.push_back(c.RelativeWidth);
    return widths;
}

int TRetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !FStatistics ? 0 : static_cast<int>(FStatistics->BanNames.size());
}

int TRetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

// Needs an open model and a row within it; data checks both through rowCount. With sort it gives
// the value the proxy compares, otherwise the text shown. A link of -1 becomes a huge figure in
// the cast, so the sign is tested before figure is used.
QVariant TRetModel::Value(const TColumn& column, int ban, bool sort) const
{
    const TResultStatistics& st = *FStatistics;
    const auto b = static_cast<std::size_t>(ban);
    const auto figure = static_cast<std::size_t>(column.Figure);
    switch (column.Kind) {
    case ckBan:
        // The rows sort in the natural order of the names ("2" before "10").
        return sort && b < FBanRanks.size() ? QVariant(FBanRanks[b]) : QVariant(st.BanNames[ban]);
    case ckNOS:
        return sort ? QVariant(st.BanNOS[b]) : QVariant(QString::number(st.BanNOS[b]));
    case ckMaverage: {
        if (column.Figure < 0 || figure >= st.MSubjects.size())
            return {};
        // Sorting uses the rounded number too, so that classes showing the same average count as
        // equal: 80.1234 and 80.1231 are both 80.123.
        const double value = RoundHalfEvenTo(st.MSubjects[figure].ClassAverages[b], 3);
        return sort ? QVariant(value) : QVariant(QString::number(value, 'f', 3));
    }
    case ckDivisionItem: {
        const double amount = column.Figure < 0 ? 0.0 : st.DivisionItems[figure].ClassAmounts[b];
        const long long value = RoundHalfEven(amount);
        return sort ? QVariant(value) : QVariant(QString::number(value));
    }
    case ckMexpara: {
        // A parameter without students has no evaluation and shows 0.
        const double value =
            column.Figure < 0 || !st.Mexparas[figure].Evaluated ? 0.0 : st.Mexparas[figure].ClassAmounts[b];
        return sort ? QVariant(value) : QVariant(FloatToStr(value));
    }
    }
    return {};
}

QVariant TRetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const TColumn& column = FColumns[static_cast<std::size_t>(index.column())];
    if (role == Qt::TextAlignmentRole)
        return column.Kind == ckBan ? QVariant(Qt::AlignCenter) : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != kResultSortRole)
        return {};
    return Value(column, index.row(), role == kResultSortRole);
}

QVariant TRetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return FColumns[static_cast<std::size_t>(section)].Caption;
    if (role == Qt::ToolTipRole)
        return ColumnToolTip(FColumns[static_cast<std::size_t>(section)]);
    if (role == Qt::InitialSortOrderRole)
        return Qt::AscendingOrder;
    return {};
}

QString TRetModel::MexparaToolTip(const TInst& inst, const TMexpara* mexpara)
{
    const TMSubject* subject = mexpara->MSubject();
    const TMexparaInfo& info = mexpara->MexparaInfo();
    const TMPInterval& in = info.Interval;
    // At least 1, so that a task without classes does not divide by zero below.
    const int bans = std::max(1, inst.Bans().Count());
    QString range;
    if (mexpara->MextremeSide()->PBStyle() == pbs名次) {
        // An excluded bound moves one rank inward, so that the text names ranks inside the
        // interval: an excluded 0 and an included 23 read as 1 to 23.
        range = QStringLiteral("按%1排名%2第%3至%4名")
                    .arg(subject->Name(),
                         mexpara->MextremeKind() == meH ? QStringLiteral("顺数") : QStringLiteral("倒数"))
                    .arg(in.LeftIncluded ? in.LeftOrder : in.LeftOrder + 1)
                    .arg(in.RightIncluded ? in.RightOrder : in.RightOrder - 1);
    } else {
        // The marks its students have (a bound beyond every mark says nothing); the bounds when empty.
        double lower = std::min(in.LeftMark, in.RightMark);
        double upper = std::max(in.LeftMark, in.RightMark);
        // The scan starts from the first item, so both ends are marks that occur: students with
        // 88, 95 and 91 give 88 to 95.
        if (!mexpara->MarkItems().empty()) {
            lower = upper = mexpara->MarkItems().front()->Mark();
            for (const TMarkItem* item : mexpara->MarkItems()) {
                lower = std::min(lower, item->Mark());
                upper = std::max(upper, item->Mark());
            }
        }
        range = QStringLiteral("%1在%2至%3分之间").arg(subject->Name(), FloatToStr(lower), FloatToStr(upper));
    }
    return QStringLiteral("%1：%2，共%3人，各班应有约%4人")
        .arg(mexpara->Title(), range)
        .arg(mexpara->NOA())
        .arg(QString::number(static_cast<double>(mexpara->NOA()) / bans, 'f', 1));
}

// Takes the shares from the task and not from the figures, so the titles explain themselves on a
// closed model too.
QString TRetModel::ColumnToolTip(const TColumn& column) const
{
    switch (column.Kind) {
    case ckBan:
        return QStringLiteral("班级（按班名的自然顺序：2班在10班之前）");
    case ckMaverage:
        return QStringLiteral("%1：各班平均分").arg(column.MSubject->Name());
    case ckDivisionItem: {
        const int bans = std::max(1, FInst.Bans().Count());
        return QStringLiteral("%1为“%2”的各班人数，各班应有约%3人")
            .arg(column.DSubject->Name(), column.DivisionItem->Division(),
                 QString::number(static_cast<double>(column.DivisionItem->NOA()) / bans, 'f', 1));
    }
    case ckNOS:
        return QStringLiteral("各班人数");
    case ckMexpara:
        return MexparaToolTip(FInst, column.Mexpara);
    }
    return QString();
}
