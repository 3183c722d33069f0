#pragma once

#include <QString>

#include <optional>

namespace Marrowick::NumberText {

// The numeric test behind every numeric entry check: the text converts to a finite number.
// Accepted: leading and trailing spaces, one sign, digits with at most one decimal separator
// (the system's), an exponent ("1e3"). Not accepted: empty text, thousands separators, currency signs,
// hexadecimal, "inf" and "nan".
bool isNumeric(const QString& text);

// The number the text holds, when it is numeric.
std::optional<double> toNumber(const QString& text);

// The plain decimal text of a number: at most 15 significant digits, the system's decimal separator,
// no thousands separator and no exponent: 7, 2.5, -3, 0.001.
QString format(double value);

// The value kept to the digits format() writes, so that sums of decimal fractions compare as written
// (0.1 + 0.2 is 0.3). A value that is not finite (an overflow) stays as it is, to be refused where it
// would be written.
double asWritten(double value);

} // namespace Marrowick::NumberText
