#pragma once

#include "core/results/chartfigures.h"
#include "core/results/resultstatistics.h"
#include "gui/shell/insttab.h"

#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QWidget;

// The "图表" aspect of a task tab: the balance of the classes at a glance. Per class a box plot of
// the total subject's marks and one of a chosen mark subject (each with the class means and the
// grade's mean), and bars of a chosen group of counts (class sizes, a side's segments of a
// count-style subject, a division subject's items). The figures are those of the statistics
// view; an undivided task shows "尚未分班".
//
// The charts follow the document's notifications; while the page is hidden they are rebuilt when
// it is shown next. Many classes widen the charts, and the page scrolls.
class TFormInstChart : public TFormInstAspect
{
    Q_OBJECT

public:
    explicit TFormInstChart(TInstDocument* doc, QWidget* parent = nullptr);

    void DoOfUnExecuted() override;
    void DoOfExecuted() override;
    void DoBeforeMexparasChange(TMSubject* subject, TMextremeKind side) override;
    void DoAfterMexparasChange(TMSubject* subject, TMextremeKind side) override;
    void DoAfter已决学生调班(TStudent* student1, TStudent* student2) override;

    // Whether the charts are shown (a divided task) rather than the empty state.
    bool ShowsCharts() const;
    QChart* TotalChart() const;
    QChart* SubjectChart() const;
    QChart* CountChart() const;
    QComboBox* SubjectComboBox() const { return FSubjectBox; }
    QComboBox* CountComboBox() const { return FCountBox; }
    // "全部" or one item of the chosen group.
    QComboBox* CountItemComboBox() const { return FItemBox; }

    // "保存图片…": asks for a file name and writes the charts as a PNG picture.
    void SaveImageAs();
    // Writes the three charts, whole (also what is scrolled out of sight), as one PNG picture. The
    // file appears only when complete; false with *error (Chinese, naming the file) otherwise.
    bool SaveImage(const QString& path, QString* error) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Rebuilds now when the page is seen, else on the next show.
    void Changed();
    void Rebuild();
    void FillSubjectBox();
    void FillCountBox();
    // keepChoice: the same group as before, so the same item stays chosen.
    void FillItemBox(bool keepChoice);
    // The chosen group's items shown as bars (indexes into the group).
    std::vector<std::size_t> ShownItems() const;
    int SlotWidth() const;
    void BuildMarkChart(QChart* chart, const TMSubject* subject);
    void BuildCountChart();
    void UpdateContentSize();

    TResultStatistics FStats;
    std::vector<TCountBlock> FBlocks;
    bool FStale = true;
    QStackedWidget* FStack;
    QLabel* FEmptyLabel;
    QScrollArea* FScroll;
    QWidget* FContent;
    QComboBox* FSubjectBox;
    QComboBox* FCountBox;
    QComboBox* FItemBox;
    QPushButton* FSaveButton;
    QChartView* FTotalView;
    QChartView* FSubjectView;
    QChartView* FCountView;
};

// The chart view of a task tab; the aspect view factories call it for iatkChart.
TFormInstAspect* CreateChartView(TInstDocument* doc, QWidget* parent);
