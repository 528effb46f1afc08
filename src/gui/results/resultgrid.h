#pragma once

#include <QSortFilterProxyModel>
#include <QTableView>
#include <QWidget>

#include <vector>

class QScrollBar;
class TGridFooter;
class TTwoLevelHeaderView;

// The value a result model gives for sorting: a number for numeric columns (marks compare as numbers),
// text for text columns, an invalid QVariant for an empty cell.
inline constexpr int kResultSortRole = Qt::UserRole + 1;

// Sorts a result model by kResultSortRole. Empty cells come last in both directions, so that the
// students without a mark never push the ones with a mark off the top; numbers compare as numbers, text
// by code points (class columns give the place of the class in the natural order of the names, so
// "2" comes before "10"). Row titles count the rows as shown, 1 at the top.
class TResultSortProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit TResultSortProxy(QObject* parent = nullptr);
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// The grid of a result view: read-only; cells, rows (by their titles) or all (the corner) are selected;
// Ctrl+C copies the selection as tab-separated rows. A context-menu request (right button, the menu key,
// Shift+F10) is passed on with the cell it concerns (the current cell when it came from the keyboard).
class TResultTableView : public QTableView
{
    Q_OBJECT

public:
    explicit TResultTableView(QWidget* parent = nullptr);

signals:
    void ContextMenuRequested(const QModelIndex& index, const QPoint& globalPos);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// The footer lines under a grid: one cell per column and line, aligned with the columns and scrolled
// with them; drawn like the column titles.
class TGridFooter : public QWidget
{
    Q_OBJECT

public:
    explicit TGridFooter(QTableView* table, QWidget* parent = nullptr);

    void SetLineCount(int lines);
    QString Text(int column, int line) const;
    void SetText(int column, int line, const QString& text);
    // What a footer cell means, shown when the mouse rests on it.
    QString ToolTip(int column, int line) const;
    void SetToolTip(int column, int line, const QString& text);
    // Empties every footer and its tooltip (the columns changed).
    void Clear();
    // The column and line under a point of this widget; -1 where there is none.
    int ColumnAt(int x) const;
    int LineAt(int y) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int LineHeight() const;

    QTableView* FTable;
    int FLineCount = 0;
    std::vector<std::vector<QString>> FTexts;    // [column][line]
    std::vector<std::vector<QString>> FToolTips; // [column][line]
};

// A result grid with its two-level titles, footers and sorting: the table, the footer lines, and the
// horizontal scroll bar under both (the table's own one would sit between the rows and their footers).
class TResultGrid : public QWidget
{
    Q_OBJECT

public:
    explicit TResultGrid(QWidget* parent = nullptr);

    // Shows the model through a sort proxy; the model stays the caller's.
    void SetSourceModel(QAbstractItemModel* model);
    QAbstractItemModel* SourceModel() const;
    TResultTableView* Table() const { return FTable; }
    TResultSortProxy* Proxy() const { return FProxy; }
    TTwoLevelHeaderView* Header() const { return FHeader; }
    TGridFooter* Footer() const { return FFooter; }
    QScrollBar* HorizontalBar() const { return FBar; }

    // The source column titled caption (the whole caption, bar included); -1 when none.
    int FindColumn(const QString& caption) const;
    // Sets a footer of the column titled caption. When no column has that title, shows
    // "FindColumn(" + caption + "):失败" and leaves the footers as they were.
    bool ResetFooterOfColumn(const QString& caption, int footerIndex, const QString& footerText);

    // Widths from the relative widths of the columns (0: the default), never narrower than the title or
    // the first rows' texts; the columns from first to last (-1: to the end).
    void FitColumns(const std::vector<int>& relativeWidths, int first = 0, int last = -1);
    // The source row of a grid row.
    int SourceRow(int gridRow) const;
    // Makes the top row current and shows it.
    void GoToFirstRow();
    // Sorts by a source column as the grid shows it (-1: the model's own order).
    void SortBy(int column, Qt::SortOrder order);
    // The kind of grid under which the widths the user drags are remembered (TViewMemory) and given
    // again by FitColumns; empty (the default) remembers nothing.
    void SetWidthMemoryKey(const QString& key) { FWidthKey = key; }

private:
    void SyncBar();
    void RememberWidth(int column, int width);

    TResultTableView* FTable;
    TTwoLevelHeaderView* FHeader;
    TResultSortProxy* FProxy;
    TGridFooter* FFooter;
    QScrollBar* FBar;
    QString FWidthKey;
    bool FFitting = false;
};
