#include "db/Transaction.h"

#include "db/OpenDatabases.h"
#include "engine/EngineErrors.h"
#include "db/TableCursor.h"
#include "db/TableCursorRows.h"

#include <QSqlError>
#include <QSqlQuery>

#include <vector>

namespace Marrowick {

namespace {

// step says what the engine refused: "the changes could not be stored".
Status engineFailure(const QString& operation, const QString& step, OpenDatabases::OpenDatabase& file,
                     const QSqlError& error) {
    // A lost connection is said once, as making it again found it, with the server's reason after it.
    if (const QString lost = OpenDatabases::recoverConnection(file, error); !lost.isEmpty()) {
        const QString why = EngineErrors::reason(error);
        return Status::operationFailure(operation,
                                        QStringLiteral("%1 in %2: %3").arg(step, file.shownLocation(),
                                                                           why.isEmpty() || EngineErrors::followsEarlierFailure(error)
                                                                               ? lost
                                                                               : QStringLiteral("%1 (%2)").arg(lost, why)),
                                        EngineErrors::ConnectionLostCode);
    }
    return Status::operationFailure(
        operation, QStringLiteral("%1 in %2: %3").arg(step, file.shownLocation(), EngineErrors::plainWords(error)),
        EngineErrors::code(error));
}

// Runs a statement that gives no rows (BEGIN, COMMIT, ...) on the file's shared connection, prepared there
// once for every transaction.
bool run(OpenDatabases::OpenDatabase& file, const QString& sql, QSqlError& error) {
    RowStatement* statement = file.prepared(sql, error);
    int affected = 0;
    return statement && statement->write(nullptr, 0, affected, nullptr, error);
}

} // namespace

Transaction::Transaction(const QString& databasePath, QString operation) : m_operation(std::move(operation)) {
    Result<std::shared_ptr<OpenDatabases::OpenDatabase>> opened =
        OpenDatabases::open(databasePath, DatabaseCheck::StoresSchema);
    if (!opened) {
        m_started = Status::operationFailure(m_operation, opened.error(), opened.code());
        return;
    }
    m_file = *opened;
    if (m_file->transactionDepth > 0) {
        m_joined = true;
    } else {
        // A connection lost inside the last transaction is made again now.
        if (const QString problem = OpenDatabases::reconnect(*m_file); !problem.isEmpty()) {
            m_started = Status::operationFailure(
                m_operation,
                QStringLiteral("the connection to the server %1 cannot be made again yet: %2")
                    .arg(m_file->shownLocation(), problem),
                EngineErrors::ConnectionLostCode);
            m_file.reset();
            return;
        }
        for (const QString& statement : m_file->engine->beginWrite()) {
            QSqlError error;
            if (!run(*m_file, statement, error)) {
                QSqlError ignored;
                (void)run(*m_file, QStringLiteral("ROLLBACK"), ignored);
                m_started = engineFailure(m_operation, QStringLiteral("the transaction could not be started"),
                                          *m_file, error);
                m_file.reset();
                return;
            }
        }
        m_file->rollbackOnly = false;
    }
    ++m_file->transactionDepth;
    ++m_file->generation;
    m_open = true;
}

Transaction::Transaction(const TableCursor& cursor, QString operation)
    : Transaction(cursor.databaseName(), std::move(operation)) {}

Transaction::~Transaction() {
    if (m_open)
        rollback();
}

void Transaction::finish() {
    m_open = false;
    --m_file->transactionDepth;
    ++m_file->generation; // what cursors read ahead inside may be undone
}

Status Transaction::commit() {
    if (!m_open)
        return m_started.ok() ? Status::operationFailure(m_operation, QStringLiteral("the change was already ended"))
                              : m_started;
    if (m_joined) {
        finish();
        return Status::success();
    }
    if (m_file->rollbackOnly) {
        rollback();
        return Status::operationFailure(m_operation,
                                        QStringLiteral("a step of it was rolled back, so nothing was stored"));
    }
    QSqlError error;
    if (run(*m_file, QStringLiteral("COMMIT"), error)) {
        finish();
        return Status::success();
    }
    if (!OpenDatabases::stillConnected(*m_file, error)) {
        // The server may have stored the change before the answer was lost: only a reading can tell.
        (void)OpenDatabases::afterLostConnection(*m_file);
        rollback();
        return Status::operationFailure(
            m_operation,
            QStringLiteral("the connection to %1 was lost while the change was being stored, so it is not known "
                           "whether the server stored it: look at the records again before booking it again (%2)")
                .arg(m_file->shownLocation(), EngineErrors::reason(error)),
            EngineErrors::OutcomeUnknownCode);
    }
    const Status failed =
        engineFailure(m_operation, QStringLiteral("the changes could not be stored"), *m_file, error);
    rollback();
    return failed;
}

bool Transaction::outcomeUnknown(const Status& failure) {
    return !failure.ok() && failure.code() == EngineErrors::OutcomeUnknownCode;
}

void Transaction::rollback() {
    if (!m_open)
        return;
    if (m_joined) {
        m_file->rollbackOnly = true;
        finish();
        return;
    }
    {
        // A COMMIT that failed may have rolled back already; then ROLLBACK has nothing to undo.
        QSqlError ignored;
        if (m_file->database().isOpen())
            (void)run(*m_file, QStringLiteral("ROLLBACK"), ignored);
    }
    m_file->rollbackOnly = false;
    finish();
    // A connection lost inside the transaction is made again for the next action (which tries again
    // itself when the server does not answer yet).
    (void)OpenDatabases::reconnect(*m_file);
    // Every cursor on the file shows again what the file holds.
    const std::vector<DatabaseCursor*> cursors(m_file->cursors.begin(), m_file->cursors.end());
    for (DatabaseCursor* cursor : cursors)
        cursor->followRollback();
}

} // namespace Marrowick
