#pragma once

#include <QtGlobal>

namespace Marrowick::Jet {

// What a column of a Jet table holds, as far as a reader of its values needs to know. A cell of each
// kind arrives as:
// - Text: QString (text, memo, GUID, a complex column's summary, an extended date/time as text);
// - Integer: int or qint64;
// - Real: double, or float for single-precision columns;
// - Exact: QString of exact decimal text (currency, decimal), never rounded through a double;
// - DateTime: QDate, or QDateTime when it carries a time of day;
// - Boolean: bool;
// - Binary: QByteArray.
// NULL is an invalid QVariant in every kind.
enum class ColumnKind : qint32 { Text = 0, Integer, Real, Exact, DateTime, Boolean, Binary };

} // namespace Marrowick::Jet
