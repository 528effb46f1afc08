/*
 * Writes one trial exchange into a label with the overall evaluation and a four-column table of
 * the items that moved. ShowTrial rebuilds the table from empty on every call and keeps only the
 * resulting texts and colours, so the trial may go away afterwards. Before and after values pass
 * through Pair, which gives both sides the same number of decimals. SetBans touches only the two
 * class titles and is independent of the rows.
 */
#include "gui/results/exchangechangesview.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/division/ban.h"
#include "core/division/evitems.h"
#include "core/results/resultstatistics.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The order is shared by the header labels in the constructor and the cells array in ShowTrial, so
// a new column has to be added in all three places. colCount must stay last, since it sizes both
// the table and that array.
enum Column { colItem, colOwn, colTarget, colScore, colCount };

QString Arrow(const QString& before, const QString& after)
{
    return before + QStringLiteral(" → ") + after;
}

QString BanTitle(const TBan* ban)
{
    // No class chosen yet: the column title stays blank instead of showing a lone 班.
    if (!ban)
        return QString();
    // Classes are usually named by number ("3"); a name that already says 班 keeps as it is.
    return ban->Name().endsWith(QStringLiteral("班")) ? ban->Name() : ban->Name() + QStringLiteral("班");
}

// The value with d decimals: the statistics' rounding (half to even) for the usual few, the exact
// decimal expansion beyond.
QString Fixed(double value, int decimals)
{
    if (decimals <= 4)
        return QString::number(RoundHalfEvenTo(value, decimals), 'f', decimals);
    return QString::number(value, 'f', decimals);
}

// The fewest decimals from base on that write before and after differently (base when they are equal).
int DecimalsToTell(double before, double after, int base)
{
    // Without this the loop would find no difference and equal values would be written with ten
    // decimals.
    if (before == after)
        return base;
    // Compares the texts, not the numbers. With base 3, 71.2344 and 71.2341 both read 71.234,
    // while four decimals tell them apart, so the result is 4.
    for (int d = base; d < TExchangeChangesView::MaxDecimals; ++d)
        if (Fixed(before, d) != Fixed(after, d))
            return d;
    // Reached without testing this last precision, so values closer than that can still read the
    // same.
    return TExchangeChangesView::MaxDecimals;
}

// FormatFigure writes single values with the same 3, 4 and 0 decimals; change both together, or a
// figure alone and in a pair will look different.
int BaseDecimals(T调班试算单位 unit)
{
    switch (unit) {
    case T调班试算单位::Average:
        return 3;
    case T调班试算单位::Amount:
        return 4;
    case T调班试算单位::Count:
        break;
    }
    return 0;
}

// The fewest decimals from base on that show the change as other than zero (base for no change).
int DecimalsOfChange(double change, int base)
{
    int d = base;
    if (change == 0)
        return d;
    // A change of -0.0004 with base 3 reads 0.000, so d goes on to 4, where 0.0004 shows. The
    // absolute value leaves only digits to compare with zero, whatever the sign.
    while (d < TExchangeChangesView::MaxDecimals && Fixed(std::fabs(change), d) == Fixed(0, d))
        ++d;
    return d;
}

// Both values with the decimals that tell them apart and show the change between them, so that
// "-13247.198 → -13247.199" never stands beside a change of "-0.0006".
QString Pair(double before, double after, int base)
{
    // Either count alone can be too small. For 1.0004 and 1.0006 with base 3 the texts 1.000 and
    // 1.001 already differ, but the change of 0.0002 needs four decimals, so the pair is written
    // with 4.
    const int d = std::max(DecimalsToTell(before, after, base), DecimalsOfChange(after - before, base));
    return Arrow(Fixed(before, d), Fixed(after, d));
}

// Green when the score rises, red when it falls: what the teacher looks for first.
QColor ColorOfChange(double before, double after)
{
    // Works on the raw values, so a rise too small for the decimals shown still gets its colour.
    if (after > before)
        return QColor(0x1b, 0x7a, 0x2e);
    if (after < before)
        return QColor(0xb0, 0x20, 0x20);
    // A default QColor is invalid; ShowTrial tests for that and then leaves the table's normal
    // text colour.
    return QColor();
}

} // namespace

TExchangeChangesView::TExchangeChangesView(QWidget* parent)
    : QWidget(parent), FEvaluationLabel(new QLabel(this)), FTable(new QTableWidget(0, colCount, this))
{
    setObjectName(QStringLiteral("exchangeChangesView"));
    FEvaluationLabel->setObjectName(QStringLiteral("evaluationLabel"));
    FEvaluationLabel->setWordWrap(true);
    FTable->setObjectName(QStringLiteral("changesTableWidget"));
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setSelectionMode(QAbstractItemView::NoSelection);
    FTable->setFocusPolicy(Qt::NoFocus);
    FTable->setAlternatingRowColors(true);
    FTable->verticalHeader()->setVisible(false);
    FTable->verticalHeader()->setDefaultSectionSize(FTable->fontMetrics().height() + 6);
    FTable->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    FTable->horizontalHeader()->setSectionResizeMode(colItem, QHeaderView::Stretch);
    // The class and score columns take the width of their contents, and the item column stretches
    // over what remains.
    for (int c = colOwn; c < colCount; ++c)
        FTable->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // The blank labels matter: they create the header items of the two class columns.
    // horizontalHeaderItem returns null until a label is set, and SetBans uses its result
    // unchecked.
    FTable->setHorizontalHeaderLabels(
        {QStringLiteral("评价项目"), QString(), QString(), QStringLiteral("项目得分")});
    FTable->horizontalHeaderItem(colItem)->setToolTip(
        QStringLiteral("调班后有变化的评价项目；班级一栏为该班的均分或人数"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FEvaluationLabel);
    layout->addWidget(FTable, 1);
    ShowTrial(nullptr);
}

void TExchangeChangesView::SetBans(const TBan* own, const TBan* target)
{
    FTable->horizontalHeaderItem(colOwn)->setText(BanTitle(own));
    FTable->horizontalHeaderItem(colTarget)->setText(BanTitle(target));
}

void TExchangeChangesView::ShowTrial(const T调班试算* trial)
{
    // Drops the previous trial's rows together with their items, also when only the hint is to be
    // shown.
    FTable->setRowCount(0);
    if (!trial) {
        FEvaluationLabel->setText(QStringLiteral("选中一名对调学生，这里列出调班后评价的变化。"));
        return;
    }
    // An evaluation going from 2.5 to 2.504 reads 总评价：2.500 → 2.504（+0.004）.
    FEvaluationLabel->setText(QStringLiteral("总评价：%1（%2）")
                                  .arg(FormatScorePair(trial->EvaluationBefore, trial->Evaluation),
                                       FormatChange(trial->Evaluation - trial->EvaluationBefore)));
    // The rows must exist before the cells are filled, because setItem ignores a row outside the
    // table.
    FTable->setRowCount(static_cast<int>(trial->Changes.size()));
    for (int r = 0; r < FTable->rowCount(); ++r) {
        const T调班试算变化& c = trial->Changes[static_cast<std::size_t>(r)];
        // Index 0 of Before and After belongs to the student's own class and 1 to the target,
        // matching the titles set by SetBans.
        const QString cells[colCount] = {
            ItemCaption(*c.Item),
            FormatFigurePair(c.Before[0], c.After[0], c.Unit),
            FormatFigurePair(c.Before[1], c.After[1], c.Unit),
            FormatScorePair(c.EvaluationBefore, c.EvaluationAfter),
        };
        for (int col = 0; col < colCount; ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            item->setTextAlignment(col == colItem ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            // The table takes ownership of the item and deletes it when the row goes.
            FTable->setItem(r, col, item);
        }
        const QColor color = ColorOfChange(c.EvaluationBefore, c.EvaluationAfter);
        if (color.isValid())
            FTable->item(r, colScore)->setForeground(color);
    }
}

QString TExchangeChangesView::EvaluationText() const
{
    return FEvaluationLabel->text();
}

QList<QStringList> TExchangeChangesView::RowTexts() const
{
    QList<QStringList> rows;
    // Reads each cell without a null check, which holds because ShowTrial gives every row an item
    // in every column.
    for (int r = 0; r < FTable->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < colCount; ++c)
            row << FTable->item(r, c)->text();
        rows << row;
    }
    return rows;
}

QString TExchangeChangesView::FormatFigure(double value, T调班试算单位 unit)
{
    switch (unit) {
    case T调班试算单位::Average:
        return QString::number(RoundHalfEvenTo(value, 3), 'f', 3);
    case T调班试算单位::Amount:
        return QString::number(RoundHalfEvenTo(value, 4), 'f', 4);
    case T调班试算单位::Count:
        break;
    }
    return QString::number(RoundHalfEvenTo(value, 0), 'f', 0);
}

QString TExchangeChangesView::FormatScore(double value)
{
    // Scores of neighbouring partners often differ in the third decimal only.
    return QString::number(RoundHalfEvenTo(value, 3), 'f', 3);
}

QString TExchangeChangesView::FormatFigurePair(double before, double after, T调班试算单位 unit)
{
    return Pair(before, after, BaseDecimals(unit));
}

QString TExchangeChangesView::FormatScorePair(double before, double after)
{
    return Pair(before, after, 3);
}

QString TExchangeChangesView::FormatChange(double change)
{
    // Exactly zero is written without a sign.
    if (change == 0)
        return Fixed(0, 3);
    // 0.00004 reads 0.000 and 0.0000, so five decimals are used and the text is +0.00004. For
    // 3e-12 even ten decimals show nothing, and the text becomes +3e-12.
    const int d = DecimalsOfChange(change, 3);
    // Only the plus is added by hand; a negative number brings its own minus.
    const QString sign = change > 0 ? QStringLiteral("+") : QString();
    // Beyond the last decimal shown a change is written with its exponent rather than as zero.
    if (Fixed(std::fabs(change), d) == Fixed(0, d))
        return sign + QString::number(change, 'g', 2);
    return sign + Fixed(change, d);
}

QString TExchangeChangesView::ItemCaption(const TEVItem& item)
{
    // The kind alone decides which static_cast is made, so an item's Kind must agree with its real
    // class. A kind without wording of its own falls through to the item's name.
    switch (item.Kind()) {
    case TEVKind::WishMeet:
        return QStringLiteral("优先（未如愿人数）");
    case TEVKind::Maverage:
        return static_cast<const TEVMaverage&>(item).MSubject()->Name() + QStringLiteral(" 均分");
    case TEVKind::Mexpara: {
        const auto& m = static_cast<const TEVMexpara&>(item);
        return m.MSubject()->Name() + QLatin1Char(' ') + MextremeKindToCHChar(m.MextremeKind()) +
               QStringLiteral("分方向 ") + m.Mexpara()->Title();
    }
    case TEVKind::DivisionItem: {
        const auto& d = static_cast<const TEVDivisionItem&>(item);
        return d.DSubject()->Name() + QStringLiteral("：") + d.DivisionItem()->Division();
    }
    case TEVKind::San:
        break;
    }
    return item.Name();
}
