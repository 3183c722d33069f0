#pragma once

#include "common/Result.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace Marrowick {

// Reads Jet (.mdb) and ACE (.accdb) database files, read-only, through the mdbtools library.
//
// The library has faults that this reader works around, so callers see the records as the engine
// that wrote them would show them:
// - dates are computed from the stored number of days since 1899-12-30, so dates before 1900 and
//   after 4637 come out right;
// - a stored NULL reads as an invalid QVariant, an empty text as an empty QString;
// - memo text is read whole, however long;
// - hidden, system, temporary ("~") and linked tables are not user tables.
// Rows come in the order the file stores them, which is not the order of any index.
namespace Jet {

// The file's user tables, sorted without regard to letter case. Fails with a message naming the
// file when it is missing or cannot be read as a Jet file (damaged, or encrypted with a password).
Result<QStringList> userTables(const QString& path);

// The catalog rule: a plain table (not a linked one) whose flags carry neither the system bits
// (0x80000000, 0x2) nor the hidden bit (0x8), and whose name does not start with "~".
bool isUserTable(int objectType, std::uint32_t flags, const QString& name);

// A stored date: days since 1899-12-30, the fraction (without its sign) being the time of day.
QDateTime dateFromDays(double days);

class TableReader {
public:
    // Opens one table of the file for a pass over its rows; the reader holds its own handle on the file.
    static Result<std::unique_ptr<TableReader>> open(const QString& path, const QString& table);
    ~TableReader();
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;

    const QString& tableName() const { return m_table; }
    const QStringList& columnNames() const { return m_columns; }
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    // The row count the file keeps for the table.
    qint64 storedRowCount() const;

    // Moves to the next row; false at the end of the table.
    bool next();
    // Starts the pass again at the first row.
    void rewind();

    // The current row's cell: QString, int, qint64, double, bool, QDate, QDateTime or QByteArray;
    // an invalid QVariant for NULL.
    const QVariant& value(int column) const { return m_values[static_cast<std::size_t>(column)]; }
    // The cell as the grid shows it and the export writes it (NULL as empty text).
    QString text(int column) const;

private:
    struct Handle;
    TableReader() = default;
    void decodeCurrentRow();

    std::unique_ptr<Handle> m_handle;
    QString m_table;
    QStringList m_columns;
    std::vector<QVariant> m_values;
};

} // namespace Jet
} // namespace Marrowick
