#pragma once

// The cells of the rows the Jet reader's worker sends to the program. The worker is this same program on
// this same computer, so a cell goes as it is held in memory: a tag, then for a text its length and its
// UTF-16 code units, for a number its bytes. A value of any other type goes as Qt's data stream writes a
// QVariant. Each cell reads back as the QVariant the worker had, of the same type.

#include <QByteArray>
#include <QVariant>

namespace Marrowick::Jet::Cells {

// Appends the cell holding value to rows.
void append(QByteArray& rows, const QVariant& value);

// Reads the cell at at, no further than end, into value and moves at past it; false when the bytes there
// are not a whole cell.
bool read(const char*& at, const char* end, QVariant& value);

} // namespace Marrowick::Jet::Cells
