/*
 * Reads the result of a failed Qt SQL statement as one set of numbers for both engines. code()
 * takes the native code as the file engine's number, or maps a server's SQLSTATE through
 * fromSqlState(). meaningOf() folds that number into an EngineError. plainWords() turns the
 * meaning into a storekeeper's words, after reason() has folded the engine's text with oneLine().
 */
#include "engine/EngineErrors.h"

#include "engine/Engine.h"

#include <QSqlError>
#include <QStringList>

namespace Marrowick::EngineErrors {

namespace {

// The engine's primary result codes: the low byte of an extended code.
constexpr int Busy = 5;
constexpr int Locked = 6;
constexpr int ReadOnly = 8;
constexpr int Constraint = 19;
constexpr int Error = 1;
// These are extended codes whose low byte is Constraint: 2067 is 8 × 256 + 19 and 1299 is 5 × 256
// + 19, so meaningOf() reads both as Constraint.
constexpr int UniqueKey = 2067;
constexpr int NotNull = 1299;
constexpr int Full = 13;

// A server's SQLSTATE in the file engine's numbers.
int fromSqlState(const QString& state) {
    // Lock timeouts, serialization failures, deadlocks and an object in use all read as Busy, the
    // meaning that says to try again.
    if (state == QLatin1String("55P03") || state == QLatin1String("40001") || state == QLatin1String("40P01") ||
        state == QLatin1String("55006"))
        return Busy;
    if (state == QLatin1String("23505"))
        return UniqueKey;
    if (state == QLatin1String("23502"))
        return NotNull;
    // This is tested after the two exact integrity states, so every other class 23 state and a
    // raised exception read as the plain Constraint.
    if (state.startsWith(QLatin1String("23")) || state == QLatin1String("P0001"))
        return Constraint;
    if (state == QLatin1String("25006") || state == QLatin1String("42501"))
        return ReadOnly;
    if (state == QLatin1String("53100"))
        return Full;
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
        state == QLatin1String("57P02") || state == QLatin1String("57P03"))
        return ConnectionLostCode;
    if (state == QLatin1String("XX001") || state == QLatin1String("XX002"))
        return CorruptCode;
    return Error;
}

} // namespace

int code(const QSqlError& error) {
    const QString native = error.nativeErrorCode();
    // Five characters are taken as a server's SQLSTATE; otherwise the code is decimal text, so
    // "2067" reads as 2067, and text that is no number gives 0, which means no error.
    if (native.size() == 5)
        return fromSqlState(native);
    bool numbered = false;
    const int number = error.nativeErrorCode().toInt(&numbered);
    return numbered ? number : 0;
}

QString oneLine(const QString& text) {
    QStringList said;
    // Example: "ERROR:  duplicate key\nDETAIL:  Key exists" becomes "duplicate key; Key exists";
    // simplified() trims the line first so a mark stands at its start, and a line said twice is
    // kept once.
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.simplified();
        for (const char* mark : {"FATAL:", "ERROR:", "DETAIL:", "HINT:"}) {
            if (line.startsWith(QLatin1String(mark)))
                line = line.mid(int(qstrlen(mark))).trimmed();
        }
        if (line.startsWith(QLatin1String("QPSQL: ")))
            line = line.mid(7);
        if (!line.isEmpty() && !said.contains(line))
            said.append(line);
    }
    return said.join(QStringLiteral("; "));
}

bool followsEarlierFailure(const QSqlError& error) {
    return error.nativeErrorCode() == QLatin1String("25P02");
}

QString reason(const QSqlError& error) {
    const QString said = oneLine(error.databaseText());
    return said.isEmpty() ? oneLine(error.driverText()) : said;
}

QString plainWords(const QSqlError& error) {
    const QString why = reason(error);
    const auto withReason = [&why](const QString& words) {
        return why.isEmpty() ? words : QStringLiteral("%1 (%2)").arg(words, why);
    };
    switch (meaning(error)) {
    case EngineError::Busy:
        // With LockWaitMs at 3000 this reads "3 seconds".
        return withReason(QStringLiteral("the records are busy: another program held them longer than %1 "
                                         "seconds, so nothing was stored; try again in a moment")
                              .arg(Engine::LockWaitMs / 1000));
    case EngineError::ReadOnly:
        return withReason(QStringLiteral("the stores database takes no changes here (a read-only file or folder, a "
                                         "server that takes no changes, or a right the user lacks), so nothing "
                                         "was stored"));
    case EngineError::Full:
        return withReason(QStringLiteral("the disk is full, so nothing was stored"));
    case EngineError::Corrupt:
        return withReason(QStringLiteral("the database is damaged; Utilities > Repair Database checks it"));
    case EngineError::ConnectionLost:
        return withReason(QStringLiteral("the connection to the server was lost"));
    case EngineError::None:
    case EngineError::Constraint:
    case EngineError::Other:
        break;
    }
    // Constraint and other errors get no words of their own: the result is the reason, or Qt's
    // whole error text when the engine gave none.
    return why.isEmpty() ? error.text() : why;
}

EngineError meaning(const QSqlError& error) {
    if (!error.isValid())
        return EngineError::None;
    return meaningOf(code(error));
}

EngineError meaningOf(int code) {
    // The program's codes are tested before masking because 3900 & 0xff is 60, which no case below
    // names, so a lost connection would otherwise read as Other.
    if (code == 0)
        return EngineError::None;
    if (code == ConnectionLostCode || code == OutcomeUnknownCode)
        return EngineError::ConnectionLost;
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
