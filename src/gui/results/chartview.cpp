#include "results/chartview.h"

#include "shell/filedialog.h"
#include "shell/instdocument.h"
#include "shell/messagebox.h"

#include "balancing/msubject.h"
#include "division/ban.h"
#include "division/inst.h"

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

namespace {

// Below these the charts scroll instead of squeezing: a box needs about this much width to be
// read, a group of bars a little per bar, and a chart some height for its axis and legend.
constexpr int kMinBoxWidth = 26;
constexpr int kMinBarWidth = 7;
constexpr int kMinChartHeight = 250;
constexpr int kChartFrameWidth = 120; // value axis, margins

const QColor kMeanColor(0xd6, 0x27, 0x28);

QString Figure(double value)
{
    // Marks and counts as a teacher writes them: no trailing zeros, at most two decimals.
    return QString::number(std::round(value * 100) / 100, 'g', 10);
}

void ClearChart(QChart* chart)
{
    chart->removeAllSeries();
    const QList<QAbstractAxis*> axes = chart->axes();
    for (QAbstractAxis* axis : axes) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->setTitle(QString());
}

QChartView* NewChartView(const QString& objectName, QWidget* parent)
{
    auto* chart = new QChart();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignTop);
    QFont title = chart->titleFont();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.1);
    chart->setTitleFont(title);
    auto* view = new QChartView(chart, parent);
    view->setObjectName(objectName);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(kMinChartHeight);
    return view;
}

// The classes along the bottom; names that do not fit their slot are turned upright.
QBarCategoryAxis* ClassAxis(const QStringList& names, int slotWidth)
{
    auto* axis = new QBarCategoryAxis();
    axis->append(names);
    const QFontMetrics metrics(axis->labelsFont());
    int widest = 0;
    for (const QString& name : names)
        widest = std::max(widest, metrics.horizontalAdvance(name));
    if (widest > slotWidth - 4)
        axis->setLabelsAngle(-90);
    return axis;
}

QValueAxis* ValueAxis(double lo, double hi)
{
    auto* axis = new QValueAxis();
    if (hi <= lo) {
        lo -= 1;
        hi += 1;
    }
    axis->setRange(lo, hi);
    axis->applyNiceNumbers();
    axis->setLabelFormat(QStringLiteral("%g"));
    return axis;
}

void ShowTip(bool shown, const QString& text)
{
    if (shown)
        QToolTip::showText(QCursor::pos(), text);
    else
        QToolTip::hideText();
}

} // namespace

TFormInstChart::TFormInstChart(TInstDocument* doc, QWidget* parent)
    : TFormInstAspect(doc, parent), FStack(new QStackedWidget(this)), FEmptyLabel(new QLabel(FStack)),
      FScroll(new QScrollArea()), FContent(new QWidget()), FSubjectBox(new QComboBox()),
      FCountBox(new QComboBox()), FSaveButton(new QPushButton(QStringLiteral("保存图片…"))),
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
    FStack->addWidget(FEmptyLabel);

    auto* page = new QWidget(FStack);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(6, 6, 6, 0);
    auto* bar = new QHBoxLayout();
    FSubjectBox->setObjectName(QStringLiteral("subjectComboBox"));
    FCountBox->setObjectName(QStringLiteral("countComboBox"));
    FSaveButton->setObjectName(QStringLiteral("saveImageButton"));
    FSubjectBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    FCountBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* subjectLabel = new QLabel(QStringLiteral("科目："));
    subjectLabel->setBuddy(FSubjectBox);
    auto* countLabel = new QLabel(QStringLiteral("人数分布："));
    countLabel->setBuddy(FCountBox);
    bar->addWidget(subjectLabel);
    bar->addWidget(FSubjectBox);
    bar->addSpacing(16);
    bar->addWidget(countLabel);
    bar->addWidget(FCountBox);
    bar->addStretch(1);
    bar->addWidget(FSaveButton);
    pageLayout->addLayout(bar);

    auto* contentLayout = new QVBoxLayout(FContent);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(2);
    contentLayout->addWidget(FTotalView);
    contentLayout->addWidget(FSubjectView);
    contentLayout->addWidget(FCountView);
    FScroll->setObjectName(QStringLiteral("chartScrollArea"));
    FScroll->setWidgetResizable(true);
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setWidget(FContent);
    pageLayout->addWidget(FScroll, 1);
    FStack->addWidget(page);

    connect(FSubjectBox, &QComboBox::currentIndexChanged, this, [this] {
        const int index = FSubjectBox->currentData().toInt();
        const TMSubjects& subjects = Document()->Inst().MSubjects();
        BuildMarkChart(FSubjectView->chart(),
                       index >= 0 && index < subjects.Count() ? subjects[index] : nullptr);
    });
    connect(FCountBox, &QComboBox::currentIndexChanged, this, [this] {
        BuildCountChart();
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
    if (isVisible())
        Rebuild();
    else
        FStale = true;
}

void TFormInstChart::Rebuild()
{
    FStale = false;
    const TInst& inst = Document()->Inst();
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
    FBlocks = CountBlocksOf(FStats);
    FillSubjectBox();
    FillCountBox();
    BuildMarkChart(TotalChart(), inst.neoZKMSubject);
    const int index = FSubjectBox->currentData().toInt();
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
    QSignalBlocker blocker(FSubjectBox);
    FSubjectBox->clear();
    for (int i = 0; i < inst.MSubjects().Count(); ++i) {
        const TMSubject* subject = inst.MSubjects()[i];
        if (subject != inst.neoZKMSubject)
            FSubjectBox->addItem(subject->Name(), i);
    }
    const int keptIndex = FSubjectBox->findText(kept);
    FSubjectBox->setCurrentIndex(keptIndex >= 0 ? keptIndex : 0);
    FSubjectBox->setEnabled(FSubjectBox->count() > 1);
    FSubjectView->setVisible(FSubjectBox->count() > 0);
    FTotalView->setVisible(inst.neoZKMSubject != nullptr);
}

void TFormInstChart::FillCountBox()
{
    const QString kept = FCountBox->currentText();
    QSignalBlocker blocker(FCountBox);
    FCountBox->clear();
    for (const TCountBlock& block : FBlocks)
        FCountBox->addItem(block.Title);
    const int keptIndex = FCountBox->findText(kept);
    // Without an earlier choice the first block that says more than the class sizes.
    FCountBox->setCurrentIndex(keptIndex >= 0 ? keptIndex : (FCountBox->count() > 1 ? 1 : 0));
}

void TFormInstChart::BuildMarkChart(QChart* chart, const TMSubject* subject)
{
    ClearChart(chart);
    if (!subject || FStats.BanNames.isEmpty())
        return;
    const std::vector<TMarkSpread> spreads = ClassMarkSpreads(Document()->Inst(), *subject);
    const TMSubjectFigures& figures = FStats.MSubjects[static_cast<std::size_t>(subject->Index())];
    const QStringList& names = FStats.BanNames;
    chart->setTitle(subject->Name() + QStringLiteral("：各班分数分布"));

    auto* boxes = new QBoxPlotSeries();
    boxes->setName(QStringLiteral("分数（最低、四分位、中位、最高）"));
    auto* means = new QScatterSeries();
    means->setName(QStringLiteral("班平均分"));
    means->setMarkerSize(9);
    means->setColor(kMeanColor);
    means->setBorderColor(Qt::white);
    double lo = figures.Maverage;
    double hi = figures.Maverage;
    for (std::size_t c = 0; c < spreads.size(); ++c) {
        const TMarkSpread& s = spreads[c];
        boxes->append(new QBoxSet(s.Min, s.LowerQuartile, s.Median, s.UpperQuartile, s.Max,
                                  names[static_cast<int>(c)]));
        if (s.Count == 0)
            continue;
        means->append(static_cast<double>(c), figures.ClassAverages[c]);
        lo = std::min(lo, s.Min);
        hi = std::max(hi, s.Max);
    }
    auto* grade = new QLineSeries();
    grade->setName(QStringLiteral("年级平均分 ") + Figure(figures.Maverage));
    grade->append(-0.5, figures.Maverage);
    grade->append(static_cast<double>(spreads.size()) - 0.5, figures.Maverage);
    QPen pen(kMeanColor, 1.2, Qt::DashLine);
    grade->setPen(pen);

    chart->addSeries(boxes);
    chart->addSeries(grade);
    chart->addSeries(means);
    QBarCategoryAxis* x = ClassAxis(names, kMinBoxWidth);
    QValueAxis* y = ValueAxis(lo, hi);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }

    const QString subjectName = subject->Name();
    std::vector<double> averages = figures.ClassAverages;
    connect(boxes, &QBoxPlotSeries::hovered, chart,
            [boxes, spreads, averages, names, subjectName](bool shown, QBoxSet* set) {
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

void TFormInstChart::BuildCountChart()
{
    QChart* chart = CountChart();
    ClearChart(chart);
    const int index = FCountBox->currentIndex();
    if (index < 0 || index >= static_cast<int>(FBlocks.size()))
        return;
    const TCountBlock& block = FBlocks[static_cast<std::size_t>(index)];
    chart->setTitle(index == 0 ? QStringLiteral("各班人数") : block.Title + QStringLiteral("：各班人数"));
    auto* bars = new QBarSeries();
    double hi = 0;
    for (std::size_t i = 0; i < block.Amounts.size(); ++i) {
        auto* set = new QBarSet(block.ItemTitles[static_cast<int>(i)]);
        for (double amount : block.Amounts[i]) {
            set->append(amount);
            hi = std::max(hi, amount);
        }
        bars->append(set);
    }
    chart->addSeries(bars);
    chart->legend()->setVisible(block.Amounts.size() > 1);
    const int slot = std::max(kMinBoxWidth, kMinBarWidth * static_cast<int>(block.Amounts.size()) + 8);
    QBarCategoryAxis* x = ClassAxis(FStats.BanNames, slot);
    QValueAxis* y = ValueAxis(0, hi);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);

    const QStringList names = FStats.BanNames;
    connect(bars, &QBarSeries::hovered, chart, [names](bool shown, int c, QBarSet* set) {
        if (c >= 0 && c < names.size())
            ShowTip(shown, QStringLiteral("%1 %2：%3").arg(names[c], set->label(), Figure(set->at(c))));
    });
}

void TFormInstChart::UpdateContentSize()
{
    // The widest chart decides: a box per class, or a group of bars per class.
    const int classes = static_cast<int>(FStats.BanNames.size());
    const int index = FCountBox->currentIndex();
    const int bars = index >= 0 && index < static_cast<int>(FBlocks.size())
                         ? static_cast<int>(FBlocks[static_cast<std::size_t>(index)].Amounts.size())
                         : 1;
    const int slot = std::max(kMinBoxWidth, kMinBarWidth * bars + 8);
    FContent->setMinimumWidth(kChartFrameWidth + classes * slot);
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
    const QPixmap picture = FContent->grab();
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    const bool ok = file.open(QIODevice::WriteOnly) && picture.save(&file, "PNG") && file.commit();
    if (!ok && error)
        *error = QStringLiteral("图片保存失败！无法写入文件“%1”：%2")
                     .arg(QDir::toNativeSeparators(path), file.errorString());
    return ok;
}

TFormInstAspect* CreateChartView(TInstDocument* doc, QWidget* parent)
{
    return new TFormInstChart(doc, parent);
}
