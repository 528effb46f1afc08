#pragma once

#include <QJsonObject>
#include <QString>
#include <QTextStream>

#include <cstdint>
#include <optional>

class TInst;

// The JSON report of a division: the contract by which results are checked from outside.
// Keys are stable; new keys may be added, none renamed or removed.
QJsonObject BuildDivisionReport(TInst& inst, std::optional<std::uint64_t> seed);

// A short summary for the terminal: per class its size and the means of its subjects.
void PrintDivisionSummary(TInst& inst, QTextStream& out);
