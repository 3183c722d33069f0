#pragma once

// Inside the database layer only: the state the process keeps for each open database file, shared by
// StoresDatabase and the table cursors on that file. The bottom of the layer: opening a file means
// checking it through a connection of its own first, then opening the one shared connection; it uses
// only StoresDatabase's names (the checks, quoteIdentifier, isJetFile), none of its work.

#include "common/Result.h"
#include "db/StoresDatabase.h"

#include <QString>

#include <memory>
#include <set>

namespace Marrowick {

class TableCursor;

namespace DatabaseFiles {

struct OpenFile {
    QString key;            // the canonical path
    QString path;           // the path as first given, for messages
    QString connectionName; // of the shared QSqlDatabase
    bool readOnly = false;
    bool schemaChecked = false;
    int transactionDepth = 0;
    // A transaction joined to the open one was rolled back: the whole must roll back.
    bool rollbackOnly = false;
    // Raised by every change made through the connection (and by a transaction's end); a cursor's
    // block of rows read ahead is good only while the generation it was read at stands.
    quint64 generation = 0;
    std::set<TableCursor*> cursors;

    QSqlDatabase database() const;
};

// The open file at path, opened (and checked) on first use.
Result<std::shared_ptr<OpenFile>> open(const QString& path, StoresDatabase::Check check);

// The file at path when it is open, else none.
std::shared_ptr<OpenFile> find(const QString& path);

// Takes the file off the open files and closes its shared connection. Its cursors are closed first.
void forget(const std::shared_ptr<OpenFile>& file);

} // namespace DatabaseFiles
} // namespace Marrowick
