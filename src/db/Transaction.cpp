#include "db/Transaction.h"

#include "db/DatabaseFiles.h"
#include "db/EngineErrors.h"
#include "db/TableCursor.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include <vector>

namespace Marrowick {

namespace {

Status engineFailure(const QString& operation, const QString& step, const QString& path, const QSqlError& error) {
    return Status::failure(QStringLiteral("Cannot %1: %2 failed in %3: %4")
                               .arg(operation, step, QDir::toNativeSeparators(path), error.text()),
                           EngineErrors::code(error));
}

} // namespace

Transaction::Transaction(const QString& databasePath, QString operation) : m_operation(std::move(operation)) {
    Result<std::shared_ptr<DatabaseFiles::OpenFile>> opened =
        DatabaseFiles::open(databasePath, StoresDatabase::Check::StoresSchema);
    if (!opened) {
        m_started = Status::failure(QStringLiteral("Cannot %1: %2").arg(m_operation, opened.error()), opened.code());
        return;
    }
    m_file = *opened;
    if (m_file->transactionDepth > 0) {
        m_joined = true;
    } else {
        QSqlQuery begin(m_file->database());
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            m_started =
                engineFailure(m_operation, QStringLiteral("starting the transaction"), m_file->path, begin.lastError());
            m_file.reset();
            return;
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
        return m_started.ok()
                   ? Status::failure(QStringLiteral("Cannot %1: the change was already ended").arg(m_operation))
                   : m_started;
    if (m_joined) {
        finish();
        return Status::success();
    }
    if (m_file->rollbackOnly) {
        rollback();
        return Status::failure(
            QStringLiteral("Cannot %1: a step of it failed, so nothing was stored").arg(m_operation));
    }
    QSqlQuery end(m_file->database());
    if (end.exec(QStringLiteral("COMMIT"))) {
        finish();
        return Status::success();
    }
    const Status failed =
        engineFailure(m_operation, QStringLiteral("storing the changes"), m_file->path, end.lastError());
    end.finish();
    rollback();
    return failed;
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
        QSqlQuery end(m_file->database());
        end.exec(QStringLiteral("ROLLBACK"));
    }
    m_file->rollbackOnly = false;
    finish();
    // Every cursor on the file shows again what the file holds.
    const std::vector<TableCursor*> cursors(m_file->cursors.begin(), m_file->cursors.end());
    for (TableCursor* cursor : cursors)
        cursor->followRollback();
}

} // namespace Marrowick
