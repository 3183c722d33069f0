/*
 * Implements the booking frame. Each constructor finds the database's location and calls begin,
 * which opens a Transaction and makes sure of the stock history inside it, keeping the outcome in
 * m_started. commit records the move and then commits. run builds a Booking and runs the steps
 * only when it started; on a refusal it rolls back, otherwise it records the move and commits.
 */
#include "db/Booking.h"

#include "db/OpenDatabases.h"
#include "db/TableCursor.h"

#include <memory>

namespace Marrowick {

Booking::Booking(const QString& location, QString operation) : m_location(location) {
    begin(std::move(operation));
}

Booking::Booking(const TableCursor& cursor, QString operation) : Booking(cursor.databaseName(), std::move(operation)) {}

Booking::Booking(const QSqlDatabase& db, QString operation) {
    // The file is found by the shared connection's name. With none, m_started holds the failure
    // and no transaction is made. commit and run then return that failure, and rollback does
    // nothing because m_transaction stays empty.
    const std::shared_ptr<OpenDatabases::OpenDatabase> file = OpenDatabases::byConnection(db.connectionName());
    if (!file) {
        m_started = Status::operationFailure(operation, QStringLiteral("the stores database is not open"));
        return;
    }
    m_location = file->location;
    begin(std::move(operation));
}

void Booking::begin(QString operation) {
    m_transaction.emplace(m_location, std::move(operation));
    m_started = m_transaction->started();
    if (!m_started)
        return;
    // Made inside the transaction: on a file the history's first moves bring the figures across as they
    // stand under the write lock, and a booking rolled back takes the new tables with it.
    m_started = StockMoves::ensure(m_location);
    if (!m_started)
        m_transaction->rollback();
}

Result<qint64> Booking::commit(const StockMove& move) {
    if (!m_started)
        return m_started;
    const Result<qint64> recorded = StockMoves::record(m_location, move);
    // Rolling back before returning keeps a failed record from leaving the transaction open with a
    // half-written booking.
    if (!recorded) {
        m_transaction->rollback();
        return recorded;
    }
    // A failed commit gives its own status, and the recorded move id is dropped, since the move
    // was not kept.
    if (Status committed = m_transaction->commit(); !committed)
        return committed;
    return recorded;
}

void Booking::rollback() {
    if (m_transaction)
        m_transaction->rollback();
}

Result<Booking::Done> Booking::run(const QString& location, const QString& operation, const Steps& steps) {
    Booking booking(location, operation);
    return run(booking, steps);
}

Result<Booking::Done> Booking::run(const QSqlDatabase& db, const QString& operation, const Steps& steps) {
    Booking booking(db, operation);
    return run(booking, steps);
}

Result<Booking::Done> Booking::run(Booking& booking, const Steps& steps) {
    if (!booking.started())
        return booking.started();
    const Result<Outcome> outcome = steps();
    if (!outcome)
        return outcome.status();
    // A refusal is not an error: the transaction is rolled back and Done carries moveId 0 with the
    // refusal text.
    if (!outcome->refusal.isEmpty()) {
        booking.rollback();
        return Done{0, outcome->refusal};
    }
    const Result<qint64> recorded = booking.commit(outcome->move);
    if (!recorded)
        return recorded.status();
    return Done{*recorded, QString()};
}

Result<Booking::Done> Booking::run(const TableCursor& cursor, const QString& operation, const Steps& steps) {
    return run(cursor.databaseName(), operation, steps);
}

} // namespace Marrowick
