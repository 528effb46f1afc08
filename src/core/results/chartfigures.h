#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class TInst;
class TMSubject;
class TResultStatistics;

// What the chart view draws, read from a divided task; no widgets here.

// The spread of one subject's marks in one class: the five figures of a box plot.
struct TMarkSpread
{
    int Count = 0; // marks read; the figures are 0 when none
    double Min = 0;
    double LowerQuartile = 0;
    double Median = 0;
    double UpperQuartile = 0;
    double Max = 0;
};

// Quartiles interpolate linearly between the sorted marks, as Excel's QUARTILE does, so that a
// teacher can check a box against the exported class sheet.
TMarkSpread MarkSpreadOf(std::vector<double> marks);

// Per class in the natural order of the class names: the marks of the class's students that have a
// mark in the subject.
std::vector<TMarkSpread> ClassMarkSpreads(const TInst& inst, const TMSubject& subject);
// The per-class figures rearranged into the natural order of the class names ("2" before "10"), the
// order in which the charts show the classes (ClassMarkSpreads follows it too).
void PutBansInNaturalOrder(TResultStatistics& st);

// One group of bars over the classes: the class sizes, one side of a count-style subject's
// segments, or the items of a division subject.
struct TCountBlock
{
    QString Title;
    QStringList ItemTitles;
    std::vector<std::vector<double>> Amounts; // [item][class], the figures the statistics show
};

// The class sizes ("人数") first, then the segment blocks and division blocks in the order of
// the statistics and the evaluation sheet.
std::vector<TCountBlock> CountBlocksOf(const TResultStatistics& st);
