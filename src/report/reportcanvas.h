#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QRectF;

// Paints the report's pages top to bottom in millimetres on an A4 page: a running header with
// the task's brief, a page number at the foot, text that wraps, and tables whose header row is
// repeated when they run onto another page. Chinese text uses the fonts the program ships with
// (WenQuanYi Micro Hei first) and stays text in a PDF, so it can be searched and copied.
class TReportCanvas
{
public:
    // Begins the first page. The painter must be active on device; neither is owned. With the
    // number of pages known (from a first pass), the foot reads "第n页 共m页", else "第n页".
    TReportCanvas(QPainter& painter, QPagedPaintDevice& device, const QString& runningHead,
                  int totalPages = 0);

    static constexpr double PageWidth = 210;
    static constexpr double PageHeight = 297;
    static constexpr double Margin = 15;
    static constexpr double ContentWidth = PageWidth - 2 * Margin;

    QPainter& Painter() { return FPainter; }
    // The font at this size in points, bold or not.
    QFont Font(double points, bool bold = false) const;
    // Millimetres to device units.
    double D(double mm) const { return mm * FUnitsPerMm; }
    QRectF DRect(double x, double y, double w, double h) const;

    double Y() const { return FY; }
    int Page() const { return FPage; }
    void Skip(double mm) { FY += mm; }
    double Left() const { return Margin; }
    double Bottom() const { return PageHeight - Margin - 8; }
    // Starts a new page unless `mm` still fit below the cursor.
    void Ensure(double mm);
    void NewPage();

    // A heading, and a paragraph that wraps within the content width.
    void Heading(const QString& text, double points = 14);
    void Paragraph(const QString& text, double points = 9.5, bool bold = false);

    struct TColumn
    {
        QString Title;
        double Width; // mm
        Qt::Alignment Align = Qt::AlignLeft;
    };
    // Rows of cells under a header row, repeated on each new page.
    void Table(const std::vector<TColumn>& columns, const std::vector<QStringList>& rows, double points = 8.5,
               double rowHeight = 5.2, double x = Margin);

    // One row of a table at (x, y), without paging: a header row is bold and shaded.
    void Row(const std::vector<TColumn>& columns, const QStringList& cells, double x, double y, double height,
             double points, bool header, bool shaded);

    // The height of text wrapped to a width, in mm.
    double TextHeight(const QString& text, double width, const QFont& font) const;

private:
    void DrawFrame();

    QPainter& FPainter;
    QPagedPaintDevice& FDevice;
    QString FRunningHead;
    QStringList FFamilies;
    double FUnitsPerMm;
    double FY = Margin;
    int FPage = 1;
    int FTotalPages;
};
