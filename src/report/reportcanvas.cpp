/*
 * Lays out text and tables from the top of the page down, with a cursor, FY, that holds the next
 * free position in millimetres. Heading, Paragraph and Table first measure what they are about to
 * draw, then let Ensure break the page if it would pass Bottom(), and only then paint and move the
 * cursor on. A page break goes through NewPage, which counts the page and has DrawFrame paint head
 * and foot and reset the cursor. Row paints wherever it is told and leaves the cursor alone.
 */
#include "report/reportcanvas.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

// One scale serves both axes: at 1200 dpi a millimetre is 1200 / 25.4, about 47.2 units. The frame
// is drawn last because it reads the font families, the scale and the page counts.
TReportCanvas::TReportCanvas(QPainter& painter, QPagedPaintDevice& device, const QString& runningHead,
                             int totalPages)
    : FPainter(painter), FDevice(device),
      FRunningHead(runningHead), FFamilies{QStringLiteral("WenQuanYi Micro Hei"),
                                           QStringLiteral("Microsoft YaHei"), QStringLiteral("SimHei"),
                                           QStringLiteral("Noto Sans CJK SC")},
      FUnitsPerMm(device.logicalDpiX() / 25.4), FTotalPages(totalPages)
{
    // The painter's origin is the printable area's corner; the page layout is full-page.
    DrawFrame();
}

QFont TReportCanvas::Font(double points, bool bold) const
{
    QFont font;
    font.setFamilies(FFamilies);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QRectF TReportCanvas::DRect(double x, double y, double w, double h) const
{
    return QRectF(D(x), D(y), D(w), D(h));
}

void TReportCanvas::DrawFrame()
{
    // A page break can come between a caller's drawing steps, so the painter's pen and font are
    // restored afterwards.
    FPainter.save();
    FPainter.setPen(QPen(QColor(90, 90, 90)));
    FPainter.setFont(Font(7.5));
    const QRectF head = DRect(Margin, Margin - 8, ContentWidth, 5);
    FPainter.drawText(head, Qt::AlignLeft | Qt::AlignVCenter, FRunningHead);
    FPainter.drawText(head, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("分班报告"));
    FPainter.setPen(QPen(QColor(160, 160, 160), D(0.2)));
    FPainter.drawLine(QPointF(D(Margin), D(Margin - 2.5)), QPointF(D(PageWidth - Margin), D(Margin - 2.5)));
    FPainter.setPen(QPen(QColor(90, 90, 90)));
    // The foot spans 278 to 283 mm, while Bottom() is 297 - 15 - 8 = 274 mm, so body text stays 4
    // mm clear of it.
    FPainter.drawText(DRect(Margin, PageHeight - Margin - 4, ContentWidth, 5),
                      Qt::AlignHCenter | Qt::AlignVCenter,
                      FTotalPages > 0 ? QStringLiteral("第%1页 共%2页").arg(FPage).arg(FTotalPages)
                                      : QStringLiteral("第%1页").arg(FPage));
    FPainter.restore();
    FY = Margin;
}

void TReportCanvas::NewPage()
{
    FDevice.newPage();
    ++FPage;
    DrawFrame();
}

void TReportCanvas::Ensure(double mm)
{
    if (FY + mm > Bottom())
        NewPage();
}

double TReportCanvas::TextHeight(const QString& text, double width, const QFont& font) const
{
    // Measuring against the device gives metrics at its resolution. The height of 1e9 leaves the
    // text unbounded, so only the width makes it wrap.
    const QFontMetricsF metrics(font, &FDevice);
    const QRectF r =
        metrics.boundingRect(QRectF(0, 0, D(width), 1e9), Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    return r.height() / FUnitsPerMm;
}

void TReportCanvas::Heading(const QString& text, double points)
{
    const QFont font = Font(points, true);
    const double h = TextHeight(text, ContentWidth, font) + 1.5;
    Ensure(h + 12); // a heading never ends a page
    FPainter.setFont(font);
    FPainter.setPen(Qt::black);
    FPainter.drawText(DRect(Margin, FY, ContentWidth, h), Qt::AlignLeft | Qt::AlignTop, text);
    FY += h + 1;
}

void TReportCanvas::Paragraph(const QString& text, double points, bool bold)
{
    const QFont font = Font(points, bold);
    const double h = TextHeight(text, ContentWidth, font);
    // The break must come before FY is read for drawing, since NewPage moves the cursor back to
    // the top.
    Ensure(h);
    FPainter.setFont(font);
    FPainter.setPen(Qt::black);
    FPainter.drawText(DRect(Margin, FY, ContentWidth, h + 1),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    FY += h + 1.2;
}

void TReportCanvas::Row(const std::vector<TColumn>& columns, const QStringList& cells, double x, double y,
                        double height, double points, bool header, bool shaded)
{
    double width = 0;
    for (const TColumn& c : columns)
        width += c.Width;
    if (shaded || header)
        FPainter.fillRect(DRect(x, y, width, height), header ? QColor(225, 230, 238) : QColor(246, 246, 246));
    FPainter.setFont(Font(points, header));
    FPainter.setPen(Qt::black);
    double cx = x;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const qsizetype k = static_cast<qsizetype>(i);
        // A row shorter than the columns leaves its remaining cells blank; header rows pass no
        // cells and take the column titles.
        const QString text = header ? columns[i].Title : (k < cells.size() ? cells[k] : QString());
        FPainter.drawText(DRect(cx + 0.8, y, columns[i].Width - 1.6, height),
                          (header ? Qt::AlignHCenter : columns[i].Align) | Qt::AlignVCenter, text);
        cx += columns[i].Width;
    }
    FPainter.setPen(QPen(QColor(170, 170, 170), D(0.15)));
    FPainter.drawLine(QPointF(D(x), D(y + height)), QPointF(D(x + width), D(y + height)));
}

void TReportCanvas::Table(const std::vector<TColumn>& columns, const std::vector<QStringList>& rows,
                          double points, double rowHeight, double x)
{
    // Room for two rows keeps the header from standing alone at the foot of a page.
    Ensure(2 * rowHeight);
    Row(columns, {}, x, FY, rowHeight, points, true, false);
    FY += rowHeight;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // With rows of 5.2 mm a fresh page has 259 mm, enough for the header and 48 rows (254.8
        // mm).
        if (FY + rowHeight > Bottom()) {
            NewPage();
            Row(columns, {}, x, FY, rowHeight, points, true, false);
            FY += rowHeight;
        }
        Row(columns, rows[r], x, FY, rowHeight, points, false, r % 2 == 1);
        FY += rowHeight;
    }
    FY += 2;
}
