#pragma once

#include <QString>

#include <span>

// A uniformly drawn integer in [0, n) from the process's random source; 0 without a draw
// when n <= 0.
int RandomInt(int n);

// Means and spreads over all values; each is 0 for an empty span.
double Mean(std::span<const double> values);
// Square root of the mean squared difference from the mean (dividing by n).
double PopulationSD(std::span<const double> values);
// Mean of the absolute differences from the mean.
double MeanAbsDeviation(std::span<const double> values);

// Index of the greatest value; among exact ties one index drawn uniformly; -1 when empty.
// Values that are not numbers count as the worst; when all are, 0 without a draw.
int IndexOfMaxRandomTie(std::span<const double> values);

// Nearest integer, halves to the even one (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). Not a number gives
// 0; values beyond the range of long long saturate.
long long RoundHalfEven(double value);

// The shortest decimal text that reads back as the same double: 98 -> "98", 98.5 -> "98.5".
QString FloatToStr(double value);
