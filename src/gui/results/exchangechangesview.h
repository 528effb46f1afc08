#pragma once

#include "core/results/handadjustpreview.h"

#include <QWidget>

class QLabel;
class QTableWidget;
class TBan;

// What one trial exchange of the dialog "调班" would change: the evaluation before → after, and one
// row per evaluation item that moves with its figures for the two classes and its score, before →
// after. Figures are shown as the statistics show them (class means with three decimals, head counts
// whole, 拟值 amounts with four), with more decimals where those would hide a change; a score that
// rises is green, one that falls red.
class TExchangeChangesView : public QWidget
{
    Q_OBJECT

public:
    explicit TExchangeChangesView(QWidget* parent = nullptr);

    // The two classes of the trials to come: the student's own class and the target (column titles).
    void SetBans(const TBan* own, const TBan* target);
    // Shows the trial; null shows the hint to pick a partner. The trial is copied.
    void ShowTrial(const T调班试算* trial);

    // The texts the view shows, for tests: the evaluation line and the table's cells by row.
    QString EvaluationText() const;
    QList<QStringList> RowTexts() const;

    // How the view writes a figure of the given unit and a score, and the name of an item's row.
    static QString FormatFigure(double value, T调班试算单位 unit);
    static QString FormatScore(double value);
    // "before → after" with the unit's decimals (a score's three) where they tell the two apart, and
    // as many more as it takes where they do not (up to MaxDecimals), so that no change looks like
    // none; equal values keep the plain decimals.
    static QString FormatFigurePair(double before, double after, T调班试算单位 unit);
    static QString FormatScorePair(double before, double after);
    // A change with its sign ("+0.004", "-0.00071"): a score's three decimals, more when the change
    // would round to nothing; exactly none is "0.000".
    static QString FormatChange(double change);
    static constexpr int MaxDecimals = 10;
    static QString ItemCaption(const TEVItem& item);

private:
    QLabel* FEvaluationLabel;
    QTableWidget* FTable;
};
