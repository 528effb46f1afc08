#pragma once

#include "core/results/afterdivision.h"
#include "core/common/randomsource.h"

#include <QString>

#include <optional>
#include <vector>

class TProgress;

// Settings of one export of a division result.
struct TExportOptions
{
    // Shown in the evaluation sheet's title "【<brand>分班】结果评估"; a deployment setting.
    QString BrandName = QStringLiteral("ZebClient");
    // What makes the run reproducible, written below the evaluation sheet's class table: the
    // seed of the division run (RandomSource().CurrentSeed() after the run; none when unknown)
    // and the program's version. The digest of the input comes from the task itself
    // (TInst::InputDigest), taken from the bytes that were imported.
    std::optional<TRandomSource::TRunSeed> Seed;
    QString Version;
    // The changes made by hand after the division, oldest first (HandExchangeChanges), listed
    // below the settings line of the evaluation sheet.
    std::vector<TAfterDivisionChange> Changes;
    // Told as the sheets are built and the file is written; null: no report.
    TProgress* Progress = nullptr;
};
