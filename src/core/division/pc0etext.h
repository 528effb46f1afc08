#pragma once

#include <QString>

// The priority coefficients of a task (TPC0EBook) as the refine dialog shows and reads them. A
// coefficient is halved or doubled from 1 ("标准强度"), so the dialog keeps it between these limits:
// ten halvings either way. Beyond them an item either no longer counts or swamps every other.
constexpr double kPC0EMin = 1.0 / 1024;
constexpr double kPC0EMax = 1024;

// "标准强度" for exactly 1, otherwise "标准强度×" and the shortest decimal form: 标准强度×0.5.
QString PC0EText(double value);
// The bare value in the same form ("1", "0.5", "4"), shown while the value is being edited.
QString PC0EEditText(double value);

// Reads a typed coefficient: a plain number with '.' as decimal separator, blanks around it allowed,
// or either displayed form ("标准强度", "标准强度×0.5"), so that an edit left untouched reads back its
// value. Anything else, and values that are not finite or lie outside kPC0EMin..kPC0EMax, fail with
// a message for the user in *error; *value is left alone then.
bool TryParsePC0E(const QString& text, double* value, QString* error = nullptr);

// Doubling and halving, held at the limits.
double RaisePC0E(double value);
double LowerPC0E(double value);
bool CanRaisePC0E(double value);
bool CanLowerPC0E(double value);
