#pragma once

#include "core/division/enums.h"
#include "core/division/evitem.h"

#include <QString>
#include <QStringList>

#include <vector>

class TInst;
class TMSubject;
class TMexpara;
class TDSubject;
class TDivisionItem;

// The balance figures of a divided task that the statistics view and the result workbook
// share. Everything is read from the evaluation items' per-class arrays (unrounded); the
// views round for display. Pointers refer into the task and are not owned.

// The mean-mark figures of one mark subject.
struct TMSubjectFigures
{
    TMSubject* MSubject = nullptr;
    // Per class: the class average of the subject's item, 0 for a class without any student
    // of the subject.
    std::vector<double> ClassAverages;
    double Maverage = 0; // the subject's average over all its students
    // ADOfSettled各班均值Array and the largest minus the smallest class average, over the
    // averages the item's spread reads (TEV班均序列::AveragesForSpread): a class without any
    // student of the subject counts as 0 unless fewer such students exist than classes.
    double AD = 0;
    double MaxDifference = 0;
};

// One balancing parameter of a count-style subject (one column of its block).
struct TMexparaFigures
{
    TMSubject* MSubject = nullptr;
    TMextremeKind MextremeKind = meH;
    TMexpara* Mexpara = nullptr;
    bool Evaluated = false;           // the parameter has students and so an evaluation item
    std::vector<double> ClassAmounts; // Settled各班积数Array; zeros when not evaluated
};

// One evaluated value of a division subject.
struct TDivisionFigures
{
    TDSubject* DSubject = nullptr;
    TDivisionItem* DivisionItem = nullptr;
    std::vector<double> ClassAmounts; // Settled各班积数Array; zeros before the item exists
};

// Wished students ("优先") by the class they were placed in.
struct TWishFigures
{
    int NOSWish = 0;              // wished students of the task
    int Unmet = 0;                // placed outside their wished class
    std::vector<int> ClassWished; // per class: placed wished students
    std::vector<int> ClassUnmet;  // per class: of them, not in their wished class
};

// The per-class figures of one evaluation item, in the item's own unit: class averages for a
// mean-mark item, class amounts for segment, division and group items, unmet wishes per class
// for the wish item.
struct TEVItemFigures
{
    TEVItem* Item = nullptr;
    TEVKind Kind = TEVKind::Maverage;
    QString Name;
    std::vector<double> PerClass;
    // Largest minus smallest of PerClass; for a mean-mark item over the averages its spread
    // reads (TEV班均序列::AveragesForSpread).
    double LargestDifference = 0;
    double 相对偏差 = 0;
    double Evaluation = 0; // the item's score at the last calculation
};

class TResultStatistics
{
public:
    // Reads the figures of the task's current placement; the mean-mark items keep the AD they
    // compute as their cache.
    static TResultStatistics Collect(const TInst& inst);

    QStringList BanNames;                    // class order
    std::vector<int> BanNOS;                 // students per class
    std::vector<TMSubjectFigures> MSubjects; // subject order
    // Count-style subjects only, in subject order, each subject's high side before its low
    // side, parameters in side order: the balancing columns of the statistics table.
    std::vector<TMexparaFigures> Mexparas;
    // Division subjects in order, each with its items that need evaluation in item order.
    std::vector<TDivisionFigures> DivisionItems;
    TWishFigures Wish;
    std::vector<TEVItemFigures> EVItems; // the book's items in book order
    double Evaluation = 0;               // the book's Evaluation
};

// Rounds to the given number of decimals, halves to the even digit, as the views display.
double RoundHalfEvenTo(double value, int decimals);
// The text of a figure with two decimals, as the footers and the evaluation sheet show it.
QString FormatFigure00(double value);
