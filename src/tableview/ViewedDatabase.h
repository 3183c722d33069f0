#pragma once

#include "common/Result.h"
#include "tableview/TableExport.h"

#include <QSqlDatabase>
#include <QStringList>

#include <memory>

namespace Marrowick {

// A database file opened in the table viewer: a Jet (Access) file, read-only through the Jet
// reader, or an SQLite file (a stores database or any other) through its shared connection.
struct ViewedDatabase {
    enum class Kind { Sqlite, Jet };

    QString path;
    Kind kind = Kind::Sqlite;
    QStringList tables; // user tables (and the views of an SQLite file), sorted

    // Opens the file and lists its user tables. Errors name the file.
    static Result<ViewedDatabase> open(const QString& path);

    bool readOnly() const { return kind == Kind::Jet; }
    // The shared connection of an SQLite file.
    Result<QSqlDatabase> connection() const;
    // The rows of one table for the export, read in one pass.
    Result<std::unique_ptr<RowSource>> rows(const QString& table) const;
};

// The user tables and views of an SQLite database, sorted: not the engine's own "sqlite_" tables.
Result<QStringList> sqliteUserTables(const QSqlDatabase& db);

// Reads a table of an SQLite database straight from one query, in stored order.
Result<std::unique_ptr<RowSource>> sqlRowSource(const QSqlDatabase& db, const QString& table);

} // namespace Marrowick
