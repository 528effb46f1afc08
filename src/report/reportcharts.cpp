/*
 * Draws three kinds of chart into a box given in millimetres, leaving the canvas cursor where it
 * was. Each function finds the range of its values, widens it to whole multiples of a step from
 * NiceStep, and builds a TPlot, whose YOf then maps every value to a height on the page. The grid
 * is painted first so that boxes and bars cover it. Box plots and grouped bars give each class a
 * slot across the width; deviation bars give each item a slot and put the classes side by side
 * inside it.
 */
#include "report/reportcharts.h"

#include "report/reportcanvas.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const QColor kAxis(120, 120, 120);
const QColor kGrid(215, 215, 215);
const QColor kItemColours[] = {QColor(70, 110, 170),  QColor(215, 120, 60), QColor(100, 160, 90),
                               QColor(150, 100, 170), QColor(190, 160, 60), QColor(110, 110, 110)};

// Round steps for an axis from lo to hi: about four lines.
double NiceStep(double span)
{
    if (!(span > 0))
        return 1;
    // The raw quarter of the span is rounded up to 1, 2, 2.5, 5 or 10 times a power of ten. A span
    // of 45 gives 11.25, power 10 and so a step of 20; a span of 90 gives 22.5 and a step of 25.
    const double raw = span / 4;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * power)
            return m * power;
    return 10 * power;
}

QString Tick(double v, double step)
{
    return QString::number(v, 'f', step < 1 ? (step < 0.1 ? 2 : 1) : 0);
}

struct TPlot
{
    TReportCanvas& C;
    double X, Y, W, H; // plot area in mm
    double Lo, Hi;

    // Page coordinates grow downwards, so Lo lies at Y + H and Hi at Y. With Lo 60, Hi 100 and H
    // 40, the value 70 lands at Y + 30. Hi must differ from Lo, which the callers see to before
    // building the plot.
    double YOf(double v) const { return Y + H - (v - Lo) / (Hi - Lo) * H; }

    void Axes(double step)
    {
        QPainter& p = C.Painter();
        p.setFont(C.Font(6));
        // Starts at the first multiple of step not below Lo. The small tolerance keeps the line at
        // Hi when repeated addition has overshot it by a rounding error.
        for (double v = std::ceil(Lo / step) * step; v <= Hi + step * 1e-9; v += step) {
            p.setPen(QPen(kGrid, C.D(0.12)));
            p.drawLine(QPointF(C.D(X), C.D(YOf(v))), QPointF(C.D(X + W), C.D(YOf(v))));
            p.setPen(kAxis);
            p.drawText(C.DRect(X - 11, YOf(v) - 2, 10, 4), Qt::AlignRight | Qt::AlignVCenter, Tick(v, step));
        }
        p.setPen(QPen(kAxis, C.D(0.2)));
        p.drawLine(QPointF(C.D(X), C.D(Y)), QPointF(C.D(X), C.D(Y + H)));
        p.drawLine(QPointF(C.D(X), C.D(Y + H)), QPointF(C.D(X + W), C.D(Y + H)));
    }

    void ClassLabels(const QStringList& names)
    {
        QPainter& p = C.Painter();
        // At least one slot is assumed, so an empty list does not divide by zero.
        const double slot = W / std::max<qsizetype>(1, names.size());
        p.setPen(Qt::black);
        p.setFont(C.Font(names.size() > 16 ? 4.5 : 6));
        for (qsizetype c = 0; c < names.size(); ++c)
            p.drawText(C.DRect(X + c * slot, Y + H + 0.5, slot, 3.5), Qt::AlignHCenter | Qt::AlignTop,
                       names[c]);
    }
};

void Title(TReportCanvas& canvas, double x, double y, double w, const QString& title)
{
    QPainter& p = canvas.Painter();
    p.setFont(canvas.Font(8, true));
    p.setPen(Qt::black);
    p.drawText(canvas.DRect(x, y, w, 4.5), Qt::AlignLeft | Qt::AlignVCenter, title);
}

} // namespace

void DrawBoxPlots(TReportCanvas& canvas, double x, double y, double w, double h, const QString& title,
                  const std::vector<TMarkSpread>& spreads, const std::vector<double>& means, double gradeMean,
                  const QStringList& classNames)
{
    Title(canvas, x, y, w, title);
    // Starting from the grade mean keeps the dashed line inside the axis even when every class is
    // empty.
    double lo = gradeMean;
    double hi = gradeMean;
    for (const TMarkSpread& s : spreads)
        if (s.Count > 0) {
            lo = std::min(lo, s.Min);
            hi = std::max(hi, s.Max);
        }
    // Equal marks would give a range of zero, and YOf would divide by it.
    if (hi <= lo)
        hi = lo + 1;
    const double step = NiceStep(hi - lo);
    // Marks from 52 to 97 give a step of 20 and an axis from 40 to 100.
    lo = std::floor(lo / step) * step;
    hi = std::ceil(hi / step) * step;
    // The margins hold what is drawn around the plot: 12 mm on the left for the axis figures, 6 mm
    // above for the title and 5 mm below for the class names.
    TPlot plot{canvas, x + 12, y + 6, w - 13, h - 11, lo, hi};
    plot.Axes(step);
    QPainter& p = canvas.Painter();
    // Boxes are spaced by the number of spreads but labels by the number of names, so both lists
    // must have the same length and order for a name to stand under its box.
    const double slot = plot.W / std::max<std::size_t>(1, spreads.size());
    for (std::size_t c = 0; c < spreads.size(); ++c) {
        const TMarkSpread& s = spreads[c];
        if (s.Count == 0)
            continue;
        const double cx = plot.X + (static_cast<double>(c) + 0.5) * slot;
        // The box takes at most 60% of its slot and is never wider than 6 mm, so neighbours stay
        // apart when there are many classes.
        const double half = std::min(3.0, slot * 0.3);
        p.setPen(QPen(Qt::black, canvas.D(0.2)));
        p.drawLine(QPointF(canvas.D(cx), canvas.D(plot.YOf(s.Max))),
                   QPointF(canvas.D(cx), canvas.D(plot.YOf(s.UpperQuartile))));
        p.drawLine(QPointF(canvas.D(cx), canvas.D(plot.YOf(s.LowerQuartile))),
                   QPointF(canvas.D(cx), canvas.D(plot.YOf(s.Min))));
        for (double v : {s.Max, s.Min})
            p.drawLine(QPointF(canvas.D(cx - half / 2), canvas.D(plot.YOf(v))),
                       QPointF(canvas.D(cx + half / 2), canvas.D(plot.YOf(v))));
        // The upper quartile is the top edge because it has the smaller y, which gives the
        // rectangle a positive height.
        const QRectF box(QPointF(canvas.D(cx - half), canvas.D(plot.YOf(s.UpperQuartile))),
                         QPointF(canvas.D(cx + half), canvas.D(plot.YOf(s.LowerQuartile))));
        p.fillRect(box, QColor(200, 214, 235));
        p.drawRect(box);
        // The median comes after the fill, which would otherwise cover it.
        p.setPen(QPen(Qt::black, canvas.D(0.35)));
        p.drawLine(QPointF(box.left(), canvas.D(plot.YOf(s.Median))),
                   QPointF(box.right(), canvas.D(plot.YOf(s.Median))));
        if (c < means.size()) {
            // The class mean: a small diamond.
            const double my = plot.YOf(means[c]);
            QPainterPath diamond;
            const double r = std::min(1.0, half * 0.5);
            diamond.moveTo(canvas.D(cx), canvas.D(my - r));
            diamond.lineTo(canvas.D(cx + r), canvas.D(my));
            diamond.lineTo(canvas.D(cx), canvas.D(my + r));
            diamond.lineTo(canvas.D(cx - r), canvas.D(my));
            diamond.closeSubpath();
            p.fillPath(diamond, QColor(200, 60, 50));
        }
    }
    // Drawn after the boxes so that the grade mean stays visible across them.
    QPen dashed(QColor(200, 60, 50), canvas.D(0.25), Qt::DashLine);
    p.setPen(dashed);
    p.drawLine(QPointF(canvas.D(plot.X), canvas.D(plot.YOf(gradeMean))),
               QPointF(canvas.D(plot.X + plot.W), canvas.D(plot.YOf(gradeMean))));
    plot.ClassLabels(classNames);
}

void DrawGroupedBars(TReportCanvas& canvas, double x, double y, double w, double h, const TCountBlock& block,
                     const QStringList& classNames)
{
    Title(canvas, x, y, w, block.Title);
    // A least maximum of 1 keeps the axis from collapsing when all counts are zero.
    double hi = 1;
    for (const auto& item : block.Amounts)
        for (double v : item)
            hi = std::max(hi, v);
    const double step = NiceStep(hi);
    hi = std::ceil(hi / step) * step;
    TPlot plot{canvas, x + 12, y + 6, w - 13, h - 11, 0, hi};
    plot.Axes(step);
    QPainter& p = canvas.Painter();
    const std::size_t items = block.Amounts.size();
    const double slot = plot.W / std::max<qsizetype>(1, classNames.size());
    // The bars of a class share 80% of its slot, with 10% free on either side. With two items and
    // a slot of 10 mm each bar gets 4 mm, starting at 1 mm and 5 mm; the 0.92 below leaves a thin
    // gap between them.
    const double bar = slot * 0.8 / std::max<std::size_t>(1, items);
    for (std::size_t i = 0; i < items; ++i) {
        // Colours repeat after the sixth item.
        const QColor colour = kItemColours[i % std::size(kItemColours)];
        for (qsizetype c = 0; c < classNames.size() && c < static_cast<qsizetype>(block.Amounts[i].size());
             ++c) {
            const double v = block.Amounts[i][static_cast<std::size_t>(c)];
            const double bx = plot.X + c * slot + slot * 0.1 + static_cast<double>(i) * bar;
            p.fillRect(canvas.DRect(bx, plot.YOf(v), bar * 0.92, plot.Y + plot.H - plot.YOf(v)), colour);
        }
        // Legend at the top right.
        const double lx = x + w - 18 * static_cast<double>(items - i);
        // Each legend entry takes 18 mm, counted back from the right edge so that the last item
        // ends there.
        p.fillRect(canvas.DRect(lx, y + 1, 2.5, 2.5), colour);
        p.setPen(Qt::black);
        p.setFont(canvas.Font(6));
        p.drawText(canvas.DRect(lx + 3, y, 14, 4.5), Qt::AlignLeft | Qt::AlignVCenter,
                   static_cast<qsizetype>(i) < block.ItemTitles.size()
                       ? block.ItemTitles[static_cast<qsizetype>(i)]
                       : QString());
    }
    plot.ClassLabels(classNames);
}

void DrawDeviationBars(TReportCanvas& canvas, double x, double y, double w, double h,
                       const TCountBlock& block, const QStringList& classNames)
{
    Title(canvas, x, y, w, block.Title + QStringLiteral("：各班人数与平均之差"));
    // The extent starts at half a pupil so that a perfectly even block still has an axis.
    double extent = 0.5;
    std::vector<double> even;
    for (const auto& item : block.Amounts) {
        double sum = 0;
        for (double v : item)
            sum += v;
        even.push_back(item.empty() ? 0 : sum / static_cast<double>(item.size()));
        for (double v : item)
            extent = std::max(extent, std::abs(v - even.back()));
    }
    const double step = NiceStep(2 * extent);
    // The axis is symmetric about zero. Counts of 10, 12 and 14 have the mean 12 and deviations of
    // -2, 0 and 2, which gives a step of 1 and an axis from -2 to 2.
    extent = std::ceil(extent / step) * step;
    TPlot plot{canvas, x + 12, y + 6, w - 13, h - 11, -extent, extent};
    plot.Axes(step);
    QPainter& p = canvas.Painter();
    const std::size_t items = block.Amounts.size();
    const double slot = plot.W / std::max<std::size_t>(1, items);
    const double bar = slot * 0.85 / std::max<qsizetype>(1, classNames.size());
    for (std::size_t i = 0; i < items; ++i) {
        for (std::size_t c = 0; c < block.Amounts[i].size(); ++c) {
            const double d = block.Amounts[i][c] - even[i];
            const double bx =
                plot.X + static_cast<double>(i) * slot + slot * 0.075 + static_cast<double>(c) * bar;
            // One of the two edges is the zero line: bars above the mean rise from it, bars below
            // hang from it. The least height of 0.15 mm shows a class exactly at the mean as a
            // thin line.
            const double top = plot.YOf(std::max(d, 0.0));
            const double bottom = plot.YOf(std::min(d, 0.0));
            p.fillRect(canvas.DRect(bx, top, bar * 0.9, std::max(0.15, bottom - top)),
                       d >= 0 ? QColor(70, 110, 170) : QColor(215, 120, 60));
        }
    }
    // Item titles along the bottom, every one that has room.
    p.setPen(Qt::black);
    p.setFont(canvas.Font(4.5));
    // A label needs about 6 mm. With slots of 2.5 mm, 6 / 2.5 rounds up to 3, so every third item
    // is named, centred over its group of three slots.
    const int every = std::max(1, static_cast<int>(std::ceil(6.0 / slot)));
    for (std::size_t i = 0; i < items; i += static_cast<std::size_t>(every))
        p.drawText(canvas.DRect(plot.X + static_cast<double>(i) * slot - 2, plot.Y + plot.H + 0.5,
                                slot * every + 4, 3.5),
                   Qt::AlignHCenter | Qt::AlignTop,
                   static_cast<qsizetype>(i) < block.ItemTitles.size()
                       ? block.ItemTitles[static_cast<qsizetype>(i)]
                       : QString());
    Q_UNUSED(classNames);
}
