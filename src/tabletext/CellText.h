#pragma once

#include <QStringList>
#include <QVariant>

namespace Marrowick {

// The text a cell of the table viewer shows and the CSV export writes: NULL as empty text, numbers as
// plain decimal text of at most 15 significant digits without exponent, dates as "yyyy-MM-dd" (with
// " hh:mm:ss" when they carry a time of day), yes/no as "True"/"False", binary data as hexadecimal.
QString cellText(const QVariant& value);

// The plain decimal text of a number, at most 15 significant digits, no exponent: 7, 2.5, -3, 0.001.
QString plainNumberText(double value);

// A single-precision number as the fewest decimal digits that give it back, without exponent: 0.7, 0.25.
QString shortestFloatText(float value);

// Table names in the order of the table list: without regard to letter case, then by case.
void sortTableNames(QStringList& names);

} // namespace Marrowick
