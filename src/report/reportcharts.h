#pragma once

#include "core/results/chartfigures.h"

#include <QString>
#include <QStringList>

#include <vector>

class TReportCanvas;

// The charts of the report, drawn for print in a box given in millimetres: the balance of the
// classes as the "图表" page shows it on screen, in black and a few greys and colours that
// still read when printed in black and white.

// Per class a box (quartiles), whiskers (least and greatest mark), the median and a mark at the
// class mean; a dashed line at the grade mean.
void DrawBoxPlots(TReportCanvas& canvas, double x, double y, double w, double h, const QString& title,
                  const std::vector<TMarkSpread>& spreads, const std::vector<double>& means, double gradeMean,
                  const QStringList& classNames);

// Per class one bar per item of the block (a division subject's values: 男, 女), with a legend.
void DrawGroupedBars(TReportCanvas& canvas, double x, double y, double w, double h, const TCountBlock& block,
                     const QStringList& classNames);

// A block of many items (a side's segments): per item, per class, the class's count less the even
// share (the items' mean over the classes), so that an uneven class stands out.
void DrawDeviationBars(TReportCanvas& canvas, double x, double y, double w, double h,
                       const TCountBlock& block, const QStringList& classNames);
