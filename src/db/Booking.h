#pragma once

#include "common/Result.h"
#include "db/StockMoves.h"
#include "db/Transaction.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

namespace Marrowick {

class TableCursor;

// One change of stock figures on a stores database, in the one shape every booking has:
//
//   1. the write transaction begins (on a file it takes the write lock at once, so nothing read inside
//      can change before the commit), and the stock history is made sure of;
//   2. the steps read what they change inside it -- the tool first, then its lines, so that two bookings
//      always take them in the same order --, compute from what they read, and store each field only where
//      it still holds what was read (the cursors' store does that check; a statement by record id relies on
//      the lock the reading took);
//   3. the move the steps give is written to the history, and the transaction is committed.
//
// Nothing is shown to the storekeeper in between: the steps give a refusal text instead, and the caller
// shows it once everything is rolled back. A failure of any step, or a refusal, rolls back the whole
// (the destructor rolls back what was not committed), and every cursor on the database then shows what
// it holds.
class Booking {
public:
    // Begins the booking named as the windows name it ("Receiving 5 of \"T1\" ...").
    Booking(const QString& location, QString operation);
    Booking(const TableCursor& cursor, QString operation);
    // On the stores database whose shared connection db is.
    Booking(const QSqlDatabase& db, QString operation);
    Booking(const Booking&) = delete;
    Booking& operator=(const Booking&) = delete;

    // Whether the transaction began and the history is there; its error names the operation.
    [[nodiscard]] const Status& started() const { return m_started; }

    // Records move (nothing when it changes nothing) and commits. Gives the new move's id (0 without one).
    [[nodiscard]] Result<qint64> commit(const StockMove& move);
    // Takes back everything written since the booking began.
    void rollback();

    // What the steps of a booking came to: the move to record, or a refusal that leaves everything as it was.
    struct Outcome {
        StockMove move;
        QString refusal;
    };
    static Outcome refused(const QString& why) { return Outcome{StockMove(), why}; }
    static Outcome moved(StockMove move) { return Outcome{std::move(move), QString()}; }

    // What a booking came to: the move recorded, or the refusal of its steps (nothing was stored).
    struct Done {
        qint64 moveId = 0;
        QString refusal;
    };
    // The whole frame: begins, runs steps inside, records the move they give and commits.
    using Steps = std::function<Result<Outcome>()>;
    static Result<Done> run(const QString& location, const QString& operation, const Steps& steps);
    static Result<Done> run(const TableCursor& cursor, const QString& operation, const Steps& steps);
    static Result<Done> run(const QSqlDatabase& db, const QString& operation, const Steps& steps);

private:
    void begin(QString operation);
    static Result<Done> run(Booking& booking, const Steps& steps);

    QString m_location;
    std::optional<Transaction> m_transaction;
    Status m_started = Status::success();
};

} // namespace Marrowick
