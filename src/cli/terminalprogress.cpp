/*
 * Draws a progress bar on one terminal line by returning to its start and writing it again. The
 * setters store the title, total and parts done; Draw prints only if the whole percentage differs
 * from FShown, where -1 forces a drawing. Finish ends a drawn line, also on destruction, so later
 * output starts on a fresh one.
 */
#include "cli/terminalprogress.h"

#include "cli/terminaltext.h"

TTerminalProgress::~TTerminalProgress()
{
    Finish();
}

void TTerminalProgress::SetTitle(const QString& title)
{
    // Each phase keeps its own line.
    if (title != FTitle)
        Finish();
    FTitle = title;
    FShown = -1;
    Draw();
}

void TTerminalProgress::SetTotalParts(std::int64_t total)
{
    FTotal = total;
    FShown = -1;
}

void TTerminalProgress::SetPartsCompleted(std::int64_t done)
{
    FDone = done;
    Draw();
}

void TTerminalProgress::IncreasePartsCompleted(std::int64_t n)
{
    FDone += n;
    Draw();
}

void TTerminalProgress::Draw()
{
    // Without a total the figure is 0, and parts beyond the total are capped: 7 of 5 gives 100.
    const int percent = FTotal > 0 ? static_cast<int>(100 * std::min(FDone, FTotal) / FTotal) : 0;
    if (percent == FShown)
        return;
    FShown = percent;
    const int width = 30;
    // Rounded down: 50% fills 15 of 30 places, 99% fills 29.
    const int filled = percent * width / 100;
    const QString line = QLatin1Char('\r') + FTitle + QStringLiteral(" [") +
                         QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('.')) +
                         QStringLiteral("] ") + QString::number(percent) + QLatin1Char('%');
    // On a terminal the text passes an escaping device; the bar's own "\r" goes round it.
    FOut.flush();
    if (auto* terminal = dynamic_cast<TTerminalTextDevice*>(FOut.device()))
        terminal->WriteRaw(line.toUtf8());
    else
        FOut << line << Qt::flush;
    FDrawn = true;
}

void TTerminalProgress::Finish()
{
    if (FDrawn)
        FOut << Qt::endl;
    FDrawn = false;
}
