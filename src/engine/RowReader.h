#pragma once

#include "common/Result.h"

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>

namespace Marrowick {

// One pass over the rows of a SELECT, forward only, each cell as the engine keeps it, for readers of
// many rows that want no QVariant per cell. On the file the rows are read through the engine's own
// interface: a number is a number, a text the engine's UTF-8 bytes. On a server (or a connection whose
// engine cannot be reached) they are read through Qt SQL, every cell a Value.
//
// The kinds and their values are those Qt SQL gives for the same cell: Null (a null QVariant), Integer
// (qlonglong), Real (double), Text (QString; here always valid UTF-8, text the engine keeps as anything
// else is read as Qt SQL reads it), Binary (QByteArray).
class RowReader {
public:
    enum class CellKind { Null, Integer, Real, Text, Binary, Value };

    // Runs select on db. The error is the engine's.
    static Result<std::unique_ptr<RowReader>> open(const QSqlDatabase& db, const QString& select);
    virtual ~RowReader() = default;

    virtual int columnCount() const = 0;
    // Moves to the next row; false at the end or when reading failed (see status()).
    virtual bool next() = 0;
    // Success while reading and at the normal end, else the engine's error.
    virtual Status status() const = 0;

    virtual CellKind kind(int column) const = 0;
    // The cell of kind Integer or Real.
    virtual qint64 integer(int column) const = 0;
    virtual double real(int column) const = 0;
    // The UTF-8 bytes of a Text cell or the bytes of a Binary one, valid until the next call of next().
    virtual QByteArrayView bytes(int column) const = 0;
    // Any cell as Qt SQL gives it; the only reading of a cell of kind Value.
    virtual QVariant value(int column) const = 0;
};

} // namespace Marrowick
