#pragma once

#include "common/randomsource.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

class TInst;

// The JSON report of a division: the contract by which results are checked from outside.
// Keys are stable; new keys may be added, none renamed or removed.
// `seed` is the run's seed ("seed" as decimal text, "seedSource" "option" or "clock");
// `warnings` the sentences about the input and the result ("warnings").
QJsonObject BuildDivisionReport(TInst& inst, const TRandomSource::TRunSeed& seed,
                                const QStringList& warnings);

// A short summary for the terminal: per class its size and the means of its subjects.
void PrintDivisionSummary(TInst& inst, QTextStream& out);
