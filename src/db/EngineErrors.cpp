/*
 * Turns a failed query's native error text into an EngineError category. code() reads that text as
 * an integer, and meaning() classifies it through meaningOf() by its low byte.
 */
#include "db/EngineErrors.h"

#include <QSqlError>

namespace Marrowick::EngineErrors {

namespace {

// The engine's primary result codes: the low byte of an extended code.
constexpr int Busy = 5;
constexpr int Locked = 6;
constexpr int ReadOnly = 8;
constexpr int Full = 13;
constexpr int Constraint = 19;

} // namespace

// A native code that is empty or not an integer counts as 0, which meaningOf() reads as no error.
int code(const QSqlError& error) {
    bool numbered = false;
    const int number = error.nativeErrorCode().toInt(&numbered);
    return numbered ? number : 0;
}

EngineError meaning(const QSqlError& error) {
    if (!error.isValid())
        return EngineError::None;
    return meaningOf(code(error));
}

EngineError meaningOf(int code) {
    if (code == 0)
        return EngineError::None;
    // Only the low byte decides, so an extended code such as 2067 (0x813) gives 19 and lands on
    // Constraint; Busy and Locked both give Busy.
    switch (code & 0xff) {
    case Busy:
    case Locked:
        return EngineError::Busy;
    case ReadOnly:
        return EngineError::ReadOnly;
    case Full:
        return EngineError::Full;
    case CorruptCode:
        return EngineError::Corrupt;
    case Constraint:
        return EngineError::Constraint;
    default:
        return EngineError::Other;
    }
}

} // namespace Marrowick::EngineErrors
