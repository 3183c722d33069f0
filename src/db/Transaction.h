#pragma once

#include "common/Result.h"

#include <QString>

#include <memory>

namespace Marrowick {

class TableCursor;

namespace OpenDatabases {
struct OpenDatabase;
}

// One change of several records that is stored whole or not at all, taken on a stores database file:
//
//     Transaction change(*m_datTools, tr("Adding the line"));
//     if (!change.started()) ...report change.started()...
//     ...steps through the file's cursors; on a failed step just return: the destructor rolls back...
//     if (Status stored = change.commit(); !stored) ...report...
//
// Begun in the constructor, stored by commit(), rolled back by rollback() or by the destructor when not
// committed. When it rolls back, every table cursor on the file drops its pending edits and pending new
// record and re-reads its current record (or has none when that record is gone), so what the windows
// show is what the file holds.
//
// Taken while another transaction on the same file is open, it joins that one: its commit() stores
// nothing yet, and its rollback makes the outer one roll back too (the outer commit() then fails).
//
// The operation is named as the windows name it ("Adding the line for the tool ..."): when the transaction
// itself cannot begin or store, its error reads "<operation> failed: <why>" (Status::operationFailure).
class Transaction {
public:
    Transaction(const QString& databasePath, QString operation);
    Transaction(const TableCursor& cursor, QString operation);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Whether the transaction could be begun; its error names the operation and the file.
    [[nodiscard]] const Status& started() const { return m_started; }
    // Stores every change made since it began. After a failed commit everything is rolled back.
    [[nodiscard]] Status commit();
    // Undoes every change made since it began.
    void rollback();

    // Whether a failure says that the connection was lost while the change was being stored, so that only
    // the records as stored tell whether it was: a window reads them again and keeps nothing typed that
    // would book the change a second time.
    static bool outcomeUnknown(const Status& failure);

private:
    void finish();

    QString m_operation;
    std::shared_ptr<OpenDatabases::OpenDatabase> m_file;
    Status m_started = Status::success();
    bool m_joined = false;
    bool m_open = false;
};

} // namespace Marrowick
