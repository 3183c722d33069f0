#pragma once

#include "common/Result.h"
#include "jet/JetColumn.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace Marrowick {

// Reads Jet (.mdb) and ACE (.accdb) database files, read-only, through the mdbtools library, inside
// the process that calls it. The library cannot be trusted with a damaged file (it may loop for ever or
// crash), so only the Jet worker process uses this; the program reads through Jet::TableReader.
//
// Where the library decodes a value wrong, this reader decodes the column's raw bytes itself:
// - dates from the stored number of days since 1899-12-30 (before 1900 and after 4637 too);
// - text as UTF-16 with surrogate pairs, also compressed text (the library knows only UCS-2);
// - currency as its exact scaled integer, single-precision numbers as floats, decimals exactly;
// - GUIDs with all four hyphens, the large-number and extended date/time types, calculated columns
//   as their result type; complex columns (attachments, multi-value, version history) never as a key,
//   as their raw value is only a key into a hidden table, unless a summary is found there (see open());
// - a stored NULL reads as an invalid QVariant, an empty text as an empty QString; memo text whole.
// Columns come in the table's display order; hidden, system, temporary ("~") and linked tables are
// not user tables. Rows come in the order the file stores them, which is not the order of any index.
namespace Jet {

// The file's user tables, sorted without regard to letter case. Fails with a message naming the
// file when it is missing or cannot be read as a Jet file (damaged, or encrypted with a password).
Result<QStringList> libraryUserTables(const QString& path);

// The catalog rule: a plain table (not a linked one) whose flags carry neither the system bits
// (0x80000000, 0x2) nor the hidden bit (0x8), and whose name does not start with "~".
bool isUserTable(int objectType, std::uint32_t flags, const QString& name);

// A stored date: days since 1899-12-30, the fraction (without its sign) being the time of day.
QDateTime dateFromDays(double days);

// A Jet text value as stored: compressed (starting FF FE) or plain UTF-16, little-endian.
QString decodeUnicodeText(const QByteArray& bytes);

// A Jet decimal value (sign byte and 128-bit magnitude) as exact decimal text with its scale.
QString decimalText(const unsigned char* bytes, int scale);

// A currency amount: a 64-bit integer of ten-thousandths, as exact decimal text without trailing zeros.
QString currencyText(qint64 tenThousandths);

class LibraryTableReader {
public:
    // With summaries, a complex column reads as the file names of its attachments or the values of its
    // multi-value list (joined by "; "), taken from the hidden table that holds them; else it reads empty.
    static Result<std::unique_ptr<LibraryTableReader>> open(const QString& path, const QString& table,
                                                            bool complexSummaries = true);
    ~LibraryTableReader();
    LibraryTableReader(const LibraryTableReader&) = delete;
    LibraryTableReader& operator=(const LibraryTableReader&) = delete;

    const QStringList& columnNames() const { return m_columns; }
    const QList<ColumnKind>& columnKinds() const { return m_kinds; }
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    qint64 storedRowCount() const;

    // Moves to the next row; false at the end of the table.
    bool next();
    // The current row's cell (see JetColumn.h); an invalid QVariant for NULL.
    const QVariant& value(int column) const { return m_values[static_cast<std::size_t>(column)]; }

private:
    struct Handle;
    LibraryTableReader() = default;
    void decodeCurrentRow();

    std::unique_ptr<Handle> m_handle;
    QStringList m_columns;
    QList<ColumnKind> m_kinds;
    std::vector<QVariant> m_values;
};

} // namespace Jet
} // namespace Marrowick
