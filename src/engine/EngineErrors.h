#pragma once

class QSqlError;
class QString;

namespace Marrowick {

// What a refusal of the database engine means to the program. Everything that reads the engine's result
// codes asks here, so the codes are read in one place.
enum class EngineError {
    None,       // no error
    Busy,       // another connection holds the file: it is writing it, or keeps it locked
    ReadOnly,   // the file, or the folder its journal goes in, cannot be written
    Full,       // the disk is full
    Corrupt,    // the file is damaged ("database disk image is malformed")
    Constraint, // the row breaks a rule of its table: a key the unique index already holds, NOT NULL, ...
    ConnectionLost, // the server went away (restarted, shut down, the network cut); the next action reconnects
    Other,
};

namespace EngineErrors {

// The engine's number for a damaged file, given to damage found without an engine error of its own.
inline constexpr int CorruptCode = 11;
// The program's own number for a connection to a server that was lost.
inline constexpr int ConnectionLostCode = 3900;
// The same, lost while a transaction was being stored: whether the server stored it is not known, and only
// reading the records again tells. Its meaning is ConnectionLost.
inline constexpr int OutcomeUnknownCode = 3901;

// The result code of error in the file engine's numbers (5 busy, 8 read-only, 13 disk full, 2067 a key the
// unique index already holds, ...); 0 when the error carries none. A server's five-character SQLSTATE is
// given the number of the same meaning (lock or serialization timeouts and deadlocks busy, a read-only
// transaction or a missing right read-only, a lost connection ConnectionLostCode, ...), so everything
// above reads one set of numbers.
int code(const QSqlError& error);

EngineError meaning(const QSqlError& error);

// The engine's text folded onto one line for a message: the lines of a server's (or its client library's)
// text joined, with their "FATAL:"/"ERROR:" marks and the driver's "QPSQL: ..." frame left out.
QString oneLine(const QString& text);

// Whether error says only that an earlier statement of the transaction failed (the server refuses every
// statement after a failure until the transaction ends), which tells nothing of its own.
bool followsEarlierFailure(const QSqlError& error);

// The engine's own reason for error on one line (the server's words where it answered), or an empty text.
QString reason(const QSqlError& error);

// What error means to a storekeeper, in plain words, with the engine's reason on one line after them: busy
// (another program's lock held past the lock wait, a serialization failure, a deadlock) says to try again,
// read-only says that nothing can be changed there, a full disk and a damaged file say so; anything else is
// the reason itself. A lost connection is said by whoever makes it again (OpenDatabases).
QString plainWords(const QSqlError& error);
// The meaning of an engine's result code carried by a failed Status (Status::code()). A code the program
// numbered itself (a cursor's data errors, 3000 and up) reads as Other.
EngineError meaningOf(int code);

} // namespace EngineErrors

} // namespace Marrowick
