/*
 * Maps the successive totals of a staged operation onto one bar of kParts. SetTitle chooses
 * between staging and passing through; under the staged title, each SetTotalParts opens the next
 * slice of the bar and the part counts move within it. Report turns the current slice and count
 * into the value sent to the outer progress.
 */
#include "core/common/stagedprogress.h"

#include <algorithm>
#include <utility>

TStagedProgress::TStagedProgress(TProgress* outer, QString stagedTitle, std::vector<double> shares)
    : FOuter(outer), FStagedTitle(std::move(stagedTitle)), FShares(std::move(shares))
{
}

void TStagedProgress::SetTitle(const QString& title)
{
    ProgressTitle(FOuter, title);
    FStaged = title == FStagedTitle;
    // Starting at -1 lets the first total open stage 0.
    FStage = -1;
    FStageFrom = FStageTo = 0;
    FStageTotal = FStageDone = 0;
    FShown = 0;
    if (FStaged)
        ProgressReset(FOuter, kParts);
}

void TStagedProgress::SetTotalParts(std::int64_t total)
{
    if (!FStaged) {
        if (FOuter)
            FOuter->SetTotalParts(total);
        return;
    }
    ++FStage;
    // A stage starts at the end of the previous share even if that stage stopped short. Shares
    // {0.6, 0.2} give the ends 0.6 and 0.8, then 0.9 and 0.95.
    FStageFrom = FStageTo;
    if (FStage < static_cast<int>(FShares.size()))
        FStageTo = std::min(1.0, FStageFrom + FShares[static_cast<std::size_t>(FStage)]);
    else
        FStageTo = FStageFrom + (1.0 - FStageFrom) / 2;
    FStageTotal = std::max<std::int64_t>(total, 0);
    FStageDone = 0;
    Report();
}

void TStagedProgress::SetPartsCompleted(std::int64_t done)
{
    if (!FStaged) {
        ProgressSet(FOuter, done);
        return;
    }
    FStageDone = done;
    Report();
}

void TStagedProgress::IncreasePartsCompleted(std::int64_t n)
{
    if (!FStaged) {
        ProgressStep(FOuter, n);
        return;
    }
    FStageDone += n;
    Report();
}

void TStagedProgress::Report()
{
    // An empty stage counts as done; a stage never fills beyond its share.
    const double part =
        FStageTotal > 0
            ? std::clamp(static_cast<double>(FStageDone) / static_cast<double>(FStageTotal), 0.0, 1.0)
            : 1.0;
    const auto value = static_cast<std::int64_t>((FStageFrom + (FStageTo - FStageFrom) * part) * kParts);
    // A lower count, such as a reset to 0, leaves the bar where it was.
    FShown = std::clamp<std::int64_t>(std::max(FShown, value), 0, kParts);
    // Every report goes on, so that the window lets events pass (and a stop is seen) as often as before.
    ProgressSet(FOuter, FShown);
}
