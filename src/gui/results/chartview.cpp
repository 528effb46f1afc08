/*
 * Shows the result of a class division as box plots of the total and of one chosen subject, and as
 * bars of student counts per class. Notices from the document end in Changed, which rebuilds a
 * visible view at once and marks a hidden one stale until showEvent. Rebuild gathers FStats and
 * FBlocks first, then refills the combo boxes with their signals blocked, then draws; the box
 * entries are positions in that data, so the two must be renewed together. A later choice in a box
 * redraws only its own chart from the figures already held. The picture that is saved is the
 * content widget holding the charts.
 */
#include "gui/results/chartview.h"

#include "gui/shell/filedialog.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/messagebox.h"

#include "core/balancing/msubject.h"
#include "core/division/ban.h"
#include "core/division/inst.h"
#include "sheetio/booksave.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBoxPlotSeries>
#include <QBoxSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QScatterSeries>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Below these the charts scroll instead of squeezing: a box needs about this much width to be
// read, a group of bars a little per bar, and a chart some height for its axis and legend.
constexpr int kMinBoxWidth = 26;
constexpr int kMinBarWidth = 7;
constexpr int kMinChartHeight = 190;
// More items than this are shown one at a time at first.
constexpr int kMaxItemsTogether = 6;
constexpr int kChartFrameWidth = 120; // value axis, margins

const QColor kMeanColor(0xd6, 0x27, 0x28);

QString Figure(double value)
{
    // Marks and counts as a teacher writes them: no trailing zeros, at most two decimals.
    return QString::number(std::round(value * 100) / 100, 'g', 10);
}

// Each chart keeps its two axes for its life; the series are made anew. (Axes removed from a
// shown chart leave their labels behind in Qt Charts 6.4.)
QBarCategoryAxis* ClassAxis(const QChart* chart)
{
    // Gives null for a chart without such an axis, and callers use the result unchecked, so charts
    // have to come from NewChartView.
    return qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
}

QValueAxis* ValueAxis(const QChart* chart)
{
    return qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
}

void ClearChart(QChart* chart)
{
    // This deletes the series as well, and their hover connections end with them.
    chart->removeAllSeries();
    ClassAxis(chart)->clear();
    chart->setTitle(QString());
}

// The classes along the bottom; names that do not fit their slot are turned upright.
void SetClasses(QChart* chart, const QStringList& names, int slotWidth)
{
    QBarCategoryAxis* axis = ClassAxis(chart);
    axis->clear();
    axis->append(names);
    const QFontMetrics metrics(axis->labelsFont());
    int widest = 0;
    for (const QString& name : names)
        widest = std::max(widest, metrics.horizontalAdvance(name));
    // Four pixels are kept free between names: in a slot of 26, a name wider than 22 turns the
    // labels upright.
    axis->setLabelsAngle(widest > slotWidth - 4 ? -90 : 0);
}

void SetValueRange(QChart* chart, double lo, double hi)
{
    QValueAxis* axis = ValueAxis(chart);
    // A range without height cannot be drawn, so equal bounds are spread: 80 to 80 becomes 79 to
    // 81.
    if (hi <= lo) {
        lo -= 1;
        hi += 1;
    }
    axis->setRange(lo, hi);
    axis->setTickCount(5);
    // Has to come last, since it widens the range set above to round numbers and may change the
    // tick count.
    axis->applyNiceNumbers();
}

// Counts from 0, on whole numbers, with room above the highest bar.
void SetCountRange(QChart* chart, double hi)
{
    // A highest bar of 5 gives 5.5 and so a top of 6; with no students at all the top is still 1.
    const double top = std::max(1.0, std::ceil(hi * 1.1));
    if (top > 8) {
        SetValueRange(chart, 0, top);
        return;
    }
    // Small ranges get one tick per whole number, so a top of 6 needs seven ticks, counting 0.
    QValueAxis* axis = ValueAxis(chart);
    axis->setRange(0, top);
    axis->setTickCount(static_cast<int>(top) + 1);
}

// Adds the series on the chart's axes.
void AddSeries(QChart* chart, QAbstractSeries* series)
{
    // The series must belong to the chart before an axis can be attached to it. The chart owns it
    // from here on.
    chart->addSeries(series);
    series->attachAxis(ClassAxis(chart));
    series->attachAxis(ValueAxis(chart));
}

QChartView* NewChartView(const QString& objectName, QWidget* parent)
{
    auto* chart = new QChart();
    // With animation, a picture taken right after a rebuild could catch the chart half drawn.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignTop);
    QFont title = chart->titleFont();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.1);
    chart->setTitleFont(title);
    // These are the axes that ClassAxis and ValueAxis look up by direction; one of each is
    // expected.
    chart->addAxis(new QBarCategoryAxis(chart), Qt::AlignBottom);
    auto* values = new QValueAxis(chart);
    values->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(values, Qt::AlignLeft);
    auto* view = new QChartView(chart, parent);
    view->setObjectName(objectName);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(kMinChartHeight);
    return view;
}

// The hover signals fire on entering and on leaving, so the same handler shows the tip and takes
// it away.
void ShowTip(bool shown, const QString& text)
{
    if (shown)
        QToolTip::showText(QCursor::pos(), text);
    else
        QToolTip::hideText();
}

} // namespace

// Members are initialised in the order the class declares them, whatever the order written here.
// FStack has to be declared before FEmptyLabel, and FContent before the three views, because they
// are passed on as parents.
TFormInstChart::TFormInstChart(TInstDocument* doc, QWidget* parent)
    : TFormInstAspect(doc, parent), FStack(new QStackedWidget(this)), FEmptyLabel(new QLabel(FStack)),
      FScroll(new QScrollArea()), FContent(new QWidget()), FSubjectBox(new QComboBox()),
      FCountBox(new QComboBox()), FItemBox(new QComboBox()),
      FSaveButton(new QPushButton(QStringLiteral("保存图片…"))),
      FTotalView(NewChartView(QStringLiteral("totalChartView"), FContent)),
      FSubjectView(NewChartView(QStringLiteral("subjectChartView"), FContent)),
      FCountView(NewChartView(QStringLiteral("countChartView"), FContent))
{
    setObjectName(QStringLiteral("chartView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FStack);

    FEmptyLabel->setObjectName(QStringLiteral("emptyLabel"));
    FEmptyLabel->setText(QStringLiteral("尚未分班"));
    FEmptyLabel->setAlignment(Qt::AlignCenter);
    QFont big = FEmptyLabel->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    FEmptyLabel->setFont(big);
    FEmptyLabel->setEnabled(false);
    // The order of adding matters: the label becomes page 0 and the charts page 1, the numbers
    // used by Rebuild and ShowsCharts.
    FStack->addWidget(FEmptyLabel);

    auto* page = new QWidget(FStack);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(6, 6, 6, 0);
    auto* bar = new QHBoxLayout();
    FSubjectBox->setObjectName(QStringLiteral("subjectComboBox"));
    FCountBox->setObjectName(QStringLiteral("countComboBox"));
    FItemBox->setObjectName(QStringLiteral("countItemComboBox"));
    FSaveButton->setObjectName(QStringLiteral("saveImageButton"));
    FSubjectBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    FCountBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    FItemBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* subjectLabel = new QLabel(QStringLiteral("科目："));
    subjectLabel->setBuddy(FSubjectBox);
    auto* countLabel = new QLabel(QStringLiteral("人数分布："));
    countLabel->setBuddy(FCountBox);
    bar->addWidget(subjectLabel);
    bar->addWidget(FSubjectBox);
    bar->addSpacing(16);
    bar->addWidget(countLabel);
    bar->addWidget(FCountBox);
    bar->addWidget(FItemBox);
    bar->addStretch(1);
    bar->addWidget(FSaveButton);
    pageLayout->addLayout(bar);
    auto* key = new QLabel(page);
    key->setObjectName(QStringLiteral("chartKeyLabel"));
    key->setTextFormat(Qt::RichText);
    // Both marks in the key take their colour from kMeanColor, so they stay in step with the
    // charts.
    key->setText(
        QStringLiteral("箱体：中间一半学生的分数（上、下四分位），箱中横线：中位数，上下须：最高、最低分；"
                       "<span style=\"color:%1\">●</span> 班平均分；"
                       "<span style=\"color:%1\">- - -</span> 年级平均（人数图：各班平均）")
            .arg(kMeanColor.name()));
    QFont small = key->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    key->setFont(small);
    pageLayout->addWidget(key);

    auto* contentLayout = new QVBoxLayout(FContent);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(2);
    contentLayout->addWidget(FTotalView);
    contentLayout->addWidget(FSubjectView);
    contentLayout->addWidget(FCountView);
    FScroll->setObjectName(QStringLiteral("chartScrollArea"));
    // The content grows with the window and scrolls only when the window is narrower than the
    // minimum set by UpdateContentSize.
    FScroll->setWidgetResizable(true);
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setWidget(FContent);
    pageLayout->addWidget(FScroll, 1);
    FStack->addWidget(page);

    connect(FSubjectBox, &QComboBox::currentIndexChanged, this, [this] {
        // The entry's data is the subject's index in MSubjects, not its row. The two differ after
        // the total is left out: with the total at index 0, row 0 carries 1.
        const int index = FSubjectBox->currentData().toInt();
        const TMSubjects& subjects = Document()->Inst().MSubjects();
        BuildMarkChart(FSubjectView->chart(),
                       index >= 0 && index < subjects.Count() ? subjects[index] : nullptr);
    });
    connect(FCountBox, &QComboBox::currentIndexChanged, this, [this] {
        // An item chosen in another block means nothing here, so the choice is not kept.
        // FillItemBox blocks its own signal, so the chart is built once, by the next line.
        FillItemBox(false);
        BuildCountChart();
        UpdateContentSize();
    });
    connect(FItemBox, &QComboBox::currentIndexChanged, this, [this] {
        BuildCountChart();
        // One item or all of them changes the number of bars per class, and with it the width
        // needed.
        UpdateContentSize();
    });
    connect(FSaveButton, &QPushButton::clicked, this, &TFormInstChart::SaveImageAs);
}

void TFormInstChart::DoOfUnExecuted()
{
    Changed();
}

void TFormInstChart::DoOfExecuted()
{
    Changed();
}

void TFormInstChart::DoBeforeMexparasChange(TMSubject*, TMextremeKind) {}

void TFormInstChart::DoAfterMexparasChange(TMSubject*, TMextremeKind)
{
    // The segments of the changed side are others now.
    Changed();
}

void TFormInstChart::DoAfter已决学生调班(TStudent*, TStudent*)
{
    Changed();
}

bool TFormInstChart::ShowsCharts() const
{
    return FStack->currentIndex() == 1;
}

QChart* TFormInstChart::TotalChart() const
{
    return FTotalView->chart();
}

QChart* TFormInstChart::SubjectChart() const
{
    return FSubjectView->chart();
}

QChart* TFormInstChart::CountChart() const
{
    return FCountView->chart();
}

void TFormInstChart::showEvent(QShowEvent* event)
{
    if (FStale)
        Rebuild();
    TFormInstAspect::showEvent(event);
}

void TFormInstChart::Changed()
{
    // A view on a hidden tab counts as not visible, so several changes in a row cost one rebuild
    // when it is shown again.
    if (isVisible())
        Rebuild();
    else
        FStale = true;
}

void TFormInstChart::Rebuild()
{
    FStale = false;
    const TInst& inst = Document()->Inst();
    // Without a result the data is emptied together with the charts, so ShownItems finds no block.
    // The combo boxes keep their entries, and the next rebuild can restore the earlier choices by
    // their text.
    if (!inst.Executed()) {
        FStack->setCurrentIndex(0);
        ClearChart(TotalChart());
        ClearChart(SubjectChart());
        ClearChart(CountChart());
        FStats = TResultStatistics();
        FBlocks.clear();
        return;
    }
    FStats = TResultStatistics::Collect(inst);
    // The classes are ordered before the blocks are derived, so that the amounts in the blocks
    // follow the same order as the class names.
    PutBansInNaturalOrder(FStats);
    FBlocks = CountBlocksOf(FStats);
    FillSubjectBox();
    FillCountBox();
    BuildMarkChart(TotalChart(), inst.neoZKMSubject());
    const int index = FSubjectBox->currentData().toInt();
    // An empty box would give 0 as its data, which is a real subject index; the count tells the
    // two apart and null leaves the chart blank.
    BuildMarkChart(SubjectChart(), FSubjectBox->count() > 0 ? inst.MSubjects()[index] : nullptr);
    BuildCountChart();
    FStack->setCurrentIndex(1);
    UpdateContentSize();
}

void TFormInstChart::FillSubjectBox()
{
    // The total has its own chart; the box offers the other mark subjects, keeping the choice.
    const QString kept = FSubjectBox->currentText();
    const TInst& inst = Document()->Inst();
    // Clearing and refilling would otherwise fire currentIndexChanged on the way and redraw from a
    // half-filled box.
    QSignalBlocker blocker(FSubjectBox);
    FSubjectBox->clear();
    for (int i = 0; i < inst.MSubjects().Count(); ++i) {
        const TMSubject* subject = inst.MSubjects()[i];
        if (subject != inst.neoZKMSubject())
            FSubjectBox->addItem(subject->Name(), i);
    }
    // The choice is looked up by name because rows may have shifted. A name that is gone falls
    // back to the first row; on an empty box, row 0 selects nothing.
    const int keptIndex = FSubjectBox->findText(kept);
    FSubjectBox->setCurrentIndex(keptIndex >= 0 ? keptIndex : 0);
    FSubjectBox->setEnabled(FSubjectBox->count() > 1);
    FSubjectView->setVisible(FSubjectBox->count() > 0);
    FTotalView->setVisible(inst.neoZKMSubject() != nullptr);
}

void TFormInstChart::FillCountBox()
{
    const QString kept = FCountBox->currentText();
    {
        QSignalBlocker blocker(FCountBox);
        FCountBox->clear();
        for (const TCountBlock& block : FBlocks)
            FCountBox->addItem(block.Title);
        const int keptIndex = FCountBox->findText(kept);
        // Without an earlier choice the first block that says more than the class sizes.
        FCountBox->setCurrentIndex(keptIndex >= 0 ? keptIndex : (FCountBox->count() > 1 ? 1 : 0));
    }
    // The item choice survives only when the same block is still selected.
    FillItemBox(FCountBox->currentText() == kept);
}

void TFormInstChart::FillItemBox(bool keepChoice)
{
    const QString kept = FItemBox->currentText();
    QSignalBlocker blocker(FItemBox);
    FItemBox->clear();
    const int index = FCountBox->currentIndex();
    const bool some = index >= 0 && index < static_cast<int>(FBlocks.size());
    const QStringList items = some ? FBlocks[static_cast<std::size_t>(index)].ItemTitles : QStringList();
    // This entry takes row 0, so row n stands for item n - 1; ShownItems turns it back.
    FItemBox->addItem(QStringLiteral("全部"));
    FItemBox->addItems(items);
    // When nothing is kept, a block of 12 items starts with its first item alone and a block of 4
    // with all of them.
    const int keptIndex = keepChoice ? FItemBox->findText(kept) : -1;
    // Many segments side by side are a blur: one at a time, against the even share.
    FItemBox->setCurrentIndex(keptIndex >= 0 ? keptIndex : (items.size() > kMaxItemsTogether ? 1 : 0));
    // With a single item the box is hidden but still has a current row, which ShownItems needs no
    // special case for.
    FItemBox->setVisible(items.size() > 1);
}

void TFormInstChart::BuildMarkChart(QChart* chart, const TMSubject* subject)
{
    ClearChart(chart);
    if (!subject || FStats.BanNames.isEmpty())
        return;
    const std::vector<TMarkSpread> spreads = ClassMarkSpreads(Document()->Inst(), *subject);
    // A reference into FStats, good only until the next rebuild; the hover handler below therefore
    // works on copies.
    const TMSubjectFigures& figures = FStats.MSubjects[static_cast<std::size_t>(subject->Index())];
    const QStringList& names = FStats.BanNames;
    chart->setTitle(
        QStringLiteral("%1：各班分数分布（年级平均 %2）").arg(subject->Name(), Figure(figures.Maverage)));
    // The key is the page's, above the charts.
    chart->legend()->setVisible(false);

    auto* boxes = new QBoxPlotSeries();
    boxes->setName(QStringLiteral("分数（最低、四分位、中位、最高）"));
    auto* means = new QScatterSeries();
    means->setName(QStringLiteral("班平均分"));
    means->setMarkerSize(9);
    means->setColor(kMeanColor);
    means->setBorderColor(Qt::white);
    // Starting from the grade average keeps the dashed line inside the value range.
    double lo = figures.Maverage;
    double hi = figures.Maverage;
    for (std::size_t c = 0; c < spreads.size(); ++c) {
        const TMarkSpread& s = spreads[c];
        // A class without marks still gets a box, so that box, name and spread share the index c.
        // It is then skipped, because its figures would distort the range and put a mean where
        // there is none.
        boxes->append(new QBoxSet(s.Min, s.LowerQuartile, s.Median, s.UpperQuartile, s.Max,
                                  names[static_cast<int>(c)]));
        if (s.Count == 0)
            continue;
        means->append(static_cast<double>(c), figures.ClassAverages[c]);
        lo = std::min(lo, s.Min);
        hi = std::max(hi, s.Max);
    }
    auto* grade = new QLineSeries();
    grade->setName(QStringLiteral("年级平均分"));
    // Class c is centred at x = c and fills half a unit on each side, so for 8 classes the line
    // runs from -0.5 to 7.5, the full width.
    grade->append(-0.5, figures.Maverage);
    grade->append(static_cast<double>(spreads.size()) - 0.5, figures.Maverage);
    QPen pen(kMeanColor, 1.2, Qt::DashLine);
    grade->setPen(pen);

    SetClasses(chart, names, kMinBoxWidth);
    SetValueRange(chart, lo, hi);
    AddSeries(chart, boxes);
    AddSeries(chart, grade);
    AddSeries(chart, means);

    const QString subjectName = subject->Name();
    std::vector<double> averages = figures.ClassAverages;
    // Everything but the series is captured by value. The series pointer is the sender itself, so
    // it is valid whenever the handler runs.
    connect(boxes, &QBoxPlotSeries::hovered, chart,
            [boxes, spreads, averages, names, subjectName](bool shown, QBoxSet* set) {
                // An unknown box gives -1, which turns into a huge unsigned number and is caught
                // by the size test.
                const auto c = static_cast<std::size_t>(boxes->boxSets().indexOf(set));
                if (c >= spreads.size())
                    return;
                const TMarkSpread& s = spreads[c];
                ShowTip(shown, QStringLiteral("%1 %2\n人数 %3\n最高 %4\n上四分位 %5\n中位 %6\n下四分位 %7\n"
                                              "最低 %8\n平均 %9")
                                   .arg(names[static_cast<int>(c)], subjectName, QString::number(s.Count),
                                        Figure(s.Max), Figure(s.UpperQuartile), Figure(s.Median),
                                        Figure(s.LowerQuartile), Figure(s.Min), Figure(averages[c])));
            });
}

std::vector<std::size_t> TFormInstChart::ShownItems() const
{
    std::vector<std::size_t> items;
    const int block = FCountBox->currentIndex();
    if (block < 0 || block >= static_cast<int>(FBlocks.size()))
        return items;
    const int item = FItemBox->currentIndex();
    // Row 0 means all items, any later row exactly one.
    if (item > 0) {
        items.push_back(static_cast<std::size_t>(item - 1));
        return items;
    }
    for (std::size_t i = 0; i < FBlocks[static_cast<std::size_t>(block)].Amounts.size(); ++i)
        items.push_back(i);
    return items;
}

void TFormInstChart::BuildCountChart()
{
    QChart* chart = CountChart();
    ClearChart(chart);
    const std::vector<std::size_t> items = ShownItems();
    // Items are returned only for a valid block, so past this point the current row can index
    // FBlocks.
    if (items.empty())
        return;
    const int index = FCountBox->currentIndex();
    const TCountBlock& block = FBlocks[static_cast<std::size_t>(index)];
    const QStringList& names = FStats.BanNames;
    auto* bars = new QBarSeries();
    double hi = 0;
    for (std::size_t i : items) {
        auto* set = new QBarSet(block.ItemTitles[static_cast<int>(i)]);
        // One amount per class, in the order of the class names; the highest of them sets the
        // axis.
        for (double amount : block.Amounts[i]) {
            set->append(amount);
            hi = std::max(hi, amount);
        }
        bars->append(set);
    }
    SetClasses(chart, names, SlotWidth());
    SetCountRange(chart, hi);
    AddSeries(chart, bars);

    QString title = index == 0 ? QStringLiteral("各班人数") : block.Title + QStringLiteral("：各班人数");
    chart->legend()->setVisible(items.size() > 1);
    // The check for names also keeps the division below from dividing by zero.
    if (items.size() == 1 && !names.isEmpty()) {
        // One kind of student: the even share of every class is the line the bars should meet.
        const std::vector<double>& amounts = block.Amounts[items[0]];
        // Amounts of 10, 12 and 14 in three classes give an even share of 12.
        const double even =
            std::accumulate(amounts.begin(), amounts.end(), 0.0) / static_cast<double>(names.size());
        auto* line = new QLineSeries();
        line->setName(QStringLiteral("各班平均"));
        line->append(-0.5, even);
        line->append(static_cast<double>(names.size()) - 0.5, even);
        line->setPen(QPen(kMeanColor, 1.2, Qt::DashLine));
        AddSeries(chart, line);
        // The item is named only where the block has others it could be confused with.
        const QString item = block.Amounts.size() > 1
                                 ? block.ItemTitles[static_cast<int>(items[0])] + QStringLiteral("，")
                                 : QString();
        title += QStringLiteral("（%1各班平均 %2）").arg(item, Figure(even));
    }
    chart->setTitle(title);

    connect(bars, &QBarSeries::hovered, chart, [names](bool shown, int c, QBarSet* set) {
        if (c >= 0 && c < names.size())
            ShowTip(shown, QStringLiteral("%1 %2：%3").arg(names[c], set->label(), Figure(set->at(c))));
    });
}

int TFormInstChart::SlotWidth() const
{
    // A box per class, or a group of bars per class.
    const int bars = static_cast<int>(ShownItems().size());
    // One to two bars fit the minimum of 26; three need 7 * 3 + 8 = 29 and six need 50.
    return std::max(kMinBoxWidth, kMinBarWidth * bars + 8);
}

void TFormInstChart::UpdateContentSize()
{
    // The three charts share this width: ten classes with six bars each need 120 + 10 * 50 = 620,
    // and a narrower window scrolls.
    FContent->setMinimumWidth(kChartFrameWidth + static_cast<int>(FStats.BanNames.size()) * SlotWidth());
}

void TFormInstChart::SaveImageAs()
{
    if (!ShowsCharts())
        return;
    QString path = TFileDialog::GetSaveFileName(this, QStringLiteral("保存图片"),
                                                Document()->Inst().TaskBrief() + QStringLiteral("_图表.png"),
                                                QStringLiteral("PNG 图片 (*.png)"));
    if (path.isEmpty())
        return;
    // The ending is added before the check for an existing file, so that the question concerns the
    // name really written: "a" is tested as "a.png".
    if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    if (QFileInfo::exists(path) &&
        TMessageBox::Question(this, QStringLiteral("已存在同名文件,是否替换?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    QString error;
    if (!SaveImage(path, &error))
        TMessageBox::Warning(this, error);
}

bool TFormInstChart::SaveImage(const QString& path, QString* error) const
{
    // Grabs the whole content widget, including the parts scrolled out of sight; the combo boxes
    // and the key above it are not in the picture.
    const QPixmap picture = FContent->grab();
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target on commit. Without the fallback
    // it fails where no such file can be made, instead of writing straight over the old picture.
    file.setDirectWriteFallback(false);
    // The steps stop at the first failure, so commit is reached only with a complete picture;
    // otherwise an existing file stays as it was.
    const bool ok = file.open(QIODevice::WriteOnly) && picture.save(&file, "PNG") && file.commit();
    if (!ok && error)
        *error = QStringLiteral("图片保存失败！无法写入文件“%1”：%2")
                     .arg(QDir::toNativeSeparators(path), sheetio::FileErrorReason(file));
    return ok;
}

TFormInstAspect* CreateChartView(TInstDocument* doc, QWidget* parent)
{
    return new TFormInstChart(doc, parent);
}
