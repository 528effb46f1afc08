#pragma once

#include "core/common/progress.h"

#include <vector>

// Shows an operation that reports several stages under one title as one bar that only grows. Each
// stage reports as usual (a total, then parts done); a new total starts the next stage, which fills
// its share of the bar. The shares of the first stages are given (fractions of the bar, in order);
// every later stage fills half of what is left, so stages whose number is not known beforehand (the
// exchange trips of a division) still never run the bar back. A new title starts a new bar.
//
// Only the title named here is staged: under any other title the reports pass through unchanged (an
// operation of a single stage already grows on its own).
class TStagedProgress : public TProgress
{
public:
    // The bar's total while a staged title is shown.
    static constexpr std::int64_t kParts = 1'000'000;

    // outer may be null (nothing is reported); not owned.
    TStagedProgress(TProgress* outer, QString stagedTitle, std::vector<double> shares);

    void SetTitle(const QString& title) override;
    void SetTotalParts(std::int64_t total) override;
    void SetPartsCompleted(std::int64_t done) override;
    void IncreasePartsCompleted(std::int64_t n) override;
    bool StopRequested() const override { return ProgressStopRequested(FOuter); }

    // What the bar shows, in kParts, while staged.
    std::int64_t Shown() const { return FShown; }

private:
    void Report();

    TProgress* FOuter;
    QString FStagedTitle;
    std::vector<double> FShares;
    bool FStaged = false;
    int FStage = -1;
    double FStageFrom = 0;
    double FStageTo = 0;
    std::int64_t FStageTotal = 0;
    std::int64_t FStageDone = 0;
    std::int64_t FShown = 0;
};
