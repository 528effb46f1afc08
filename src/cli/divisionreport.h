#pragma once

#include "core/common/randomsource.h"
#include "core/results/afterdivision.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

class TInst;

// The JSON report of a division: the contract by which results are checked from outside.
// Keys are stable; new keys may be added, none renamed or removed.
// `seed` is the run's seed ("seed" as decimal text, "seedSource" "option" or "clock");
// `warnings` the sentences about the input and the result ("warnings"); `settings` what
// decides the division beside the roster and the seed (TDivisionSettings), `afterDivision` the
// changes made by hand after it, oldest first, and `version` the program's version, so that
// `zeb verify` can divide the roster again from the report alone.
QJsonObject BuildDivisionReport(TInst& inst, const TRandomSource::TRunSeed& seed, const QStringList& warnings,
                                const std::vector<TAfterDivisionChange>& changes = {});

// A short summary for the terminal: per class its size and the means of its subjects.
void PrintDivisionSummary(TInst& inst, QTextStream& out);
