#pragma once

#include "core/common/progress.h"

#include <QString>
#include <QTextStream>

// A one-line text progress bar for a terminal: redrawn only when the shown figure changes.
class TTerminalProgress : public TProgress
{
public:
    explicit TTerminalProgress(QTextStream& out) : FOut(out) {}
    ~TTerminalProgress() override;
    void SetTitle(const QString& title) override;
    void SetTotalParts(std::int64_t total) override;
    void SetPartsCompleted(std::int64_t done) override;
    void IncreasePartsCompleted(std::int64_t n) override;
    void Finish();

private:
    void Draw();
    QTextStream& FOut;
    QString FTitle;
    std::int64_t FTotal = 0;
    std::int64_t FDone = 0;
    int FShown = -1;
    bool FDrawn = false;
};
