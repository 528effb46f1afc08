#pragma once

#include <QHeaderView>

// The column titles of a result grid. A caption "上|下" is drawn as two titles, the upper part over the
// lower one, and adjacent columns whose upper parts are equal share one upper cell; a caption without a
// bar fills the full height. The sort mark goes with the lower title. An upper title is centred in the
// part of its cell in sight, so the view repaints whole on a horizontal scroll (see TResultGrid).
class TTwoLevelHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit TTwoLevelHeaderView(QWidget* parent = nullptr);

    // Splits at the first bar; false (and nothing set) for a one-level caption.
    static bool SplitCaption(const QString& caption, QString* upper, QString* lower);
    // The visual range of columns whose caption has the same upper part as the column's (the column
    // alone for a one-level caption); hidden columns inside the range count with it.
    void UpperSpan(int logicalIndex, int* firstVisual, int* lastVisual) const;
    // The size the column's title needs (the lower title's width for a two-level caption).
    QSize TitleSize(int logicalIndex) const { return sectionSizeFromContents(logicalIndex); }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QString CaptionOf(int logicalIndex) const;
    bool AnyTwoLevel() const;
};
