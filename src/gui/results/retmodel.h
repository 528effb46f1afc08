#pragma once

#include "core/division/enums.h"
#include "core/results/resultstatistics.h"

#include <QAbstractTableModel>

#include <functional>
#include <optional>
#include <vector>

class TDSubject;
class TDivisionItem;
class TInst;
class TMexpara;
class TMSubject;

// The rows of the statistics view: one per class, with the balance figures of the division. The
// figures are those of the result workbook's evaluation sheet (TResultStatistics), read again whenever
// the placement changes; before a division, and while the balancing parameters of a side change, the
// model is closed (no rows).
class TRetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TColumnKind { ckBan, ckMaverage, ckDivisionItem, ckNOS, ckMexpara };

    // One column and the task's object it shows; pointers into the task (not owned).
    struct TColumn
    {
        TColumnKind Kind = ckBan;
        TMSubject* MSubject = nullptr;
        TMextremeKind MextremeKind = meH;
        TMexpara* Mexpara = nullptr;
        TDSubject* DSubject = nullptr;
        TDivisionItem* DivisionItem = nullptr;
        QString Caption;
        int RelativeWidth = 0;
        int Figure = -1; // the column's entry in the figures, while open
    };

    explicit TRetModel(const TInst& inst, QObject* parent = nullptr);

    // Every column again from the task. onColumn is told once per subject, division item and
    // balancing parameter column (the progress window's parts).
    void RebuildColumns(const std::function<void()>& onColumn = {});
    // The columns of one side of a count-style subject (none for other subjects).
    void RemoveColumnsOfMextremeSide(TMSubject* subject, TMextremeKind side);
    void AddColumnsOfMextremeSide(TMSubject* subject, TMextremeKind side);

    bool IsOpen() const { return FStatistics.has_value(); }
    // Reads the figures of the task's placement and shows one row per class.
    void Open();
    // Reads the figures again (an exchange, a changed balancing setting); rows stay.
    void Refresh();
    void Close();
    const TResultStatistics* Statistics() const { return FStatistics ? &*FStatistics : nullptr; }

    const TColumn& Column(int column) const { return FColumns[static_cast<std::size_t>(column)]; }
    std::vector<int> RelativeWidths() const;

    // The title of a balancing column: "高分方向|…" for the total subject, "<subject>低分方向|…" else.
    static QString MexparaCaption(const TInst& inst, const TMexpara* mexpara);
    // What a balancing column counts: "前23人：按总分排名顺数第1至23名，共23人，各班应有约1.9人".
    static QString MexparaToolTip(const TInst& inst, const TMexpara* mexpara);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<TColumn> ColumnsOfMextremeSide(TMSubject* subject, TMextremeKind side) const;
    void LinkFigures();
    QVariant Value(const TColumn& column, int ban, bool sort) const;
    QString ColumnToolTip(const TColumn& column) const;

    const TInst& FInst;
    std::vector<TColumn> FColumns;
    std::optional<TResultStatistics> FStatistics;
    // Each class's place in the natural order of the names, by class index.
    std::vector<int> FBanRanks;
};
