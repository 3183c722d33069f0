/*
 * Reads Jet and ACE files through mdbtools, decoding stored values itself. openFile checks the
 * path and the header signature, opens the file and reads its catalog. userTables filters that
 * catalog with isUserTable. TableReader::open finds one table, reads its definition and columns
 * into a Handle, and rewinds. Each next() lets the library fetch a row, then decodeCurrentRow
 * cracks that row again from the library's page buffer and decodes every field into m_values,
 * using longValue and jetText for memo, OLE and text. A value is read only after next() has
 * returned true.
 */
#include "utilities/JetReader.h"

#include "utilities/CellText.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

// mdbtools opens an extern "C" block around its own include of glib; glib must come first in C++.
#include <glib.h>
#include <mdbtools.h>

#include <algorithm>
#include <cmath>

namespace Marrowick::Jet {

namespace {

constexpr std::uint32_t SystemFlags = 0x80000000u | 0x2u;
constexpr std::uint32_t HiddenFlag = 0x8u;
// Used to keep the low 13 bits of a row's start as its offset in the page.
constexpr int RowOffsetMask = 0x1fff;
constexpr std::uint32_t LongValueInline = 0x80000000u;
constexpr std::uint32_t LongValueSinglePage = 0x40000000u;
// The low 30 bits of a long value's header hold its length; the two bits above them are the inline
// and single-page flags.
constexpr std::uint32_t LongValueLengthMask = 0x3fffffffu;
// Caps the walk along a page chain, so a chain that loops back on itself still ends.
constexpr int MaxLongValuePages = 1 << 20;

// Lets MdbPtr close the library handle, and a null handle is skipped.
struct MdbCloser {
    void operator()(MdbHandle* mdb) const {
        if (mdb)
            mdb_close(mdb);
    }
};
using MdbPtr = std::unique_ptr<MdbHandle, MdbCloser>;

QString fromUtf8(const char* text) {
    return QString::fromUtf8(text);
}

// The signature must sit at byte 4, so a file shorter than 32 bytes or of another kind never
// reaches mdb_open.
bool hasJetHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(32);
    return head.size() == 32 && (head.mid(4, 15) == QByteArrayLiteral("Standard Jet DB") ||
                                 head.mid(4, 15) == QByteArrayLiteral("Standard ACE DB"));
}

// Opens the file and reads its catalog; the error names the file.
Result<MdbPtr> openFile(const QString& path) {
    // Existence and readability are checked first so each failure gets its own message.
    const QFileInfo info(path);
    if (!info.exists())
        return Result<MdbPtr>::failure(QStringLiteral("The database file %1 does not exist.").arg(path));
    if (!info.isReadable())
        return Result<MdbPtr>::failure(QStringLiteral("The database file %1 cannot be read.").arg(path));
    MdbPtr mdb;
    if (hasJetHeader(path))
        mdb.reset(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!mdb)
        return Result<MdbPtr>::failure(QStringLiteral("The file %1 is not a Jet (Access) database file.").arg(path));
    // The library's date formats are not used: dates are computed from the stored value.
    mdb_set_date_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(mdb.get(), "%Y-%m-%d");
    // A catalog that cannot be read is reported as encrypted or damaged.
    if (!mdb_read_catalog(mdb.get(), MDB_ANY))
        return Result<MdbPtr>::failure(
            QStringLiteral("The Jet (Access) database file %1 cannot be read: it is encrypted with a password "
                           "or damaged.")
                .arg(path));
    return Result<MdbPtr>(std::move(mdb));
}

MdbCatalogEntry* catalogEntry(MdbHandle* mdb, unsigned int i) {
    return static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
}

// Little-endian: bytes 10 27 00 00 00 00 00 00 give 0x2710 = 10000, which a money column turns
// into 1.0.
qint64 readInt64(const unsigned char* p) {
    quint64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | p[i];
    return static_cast<qint64>(value);
}

} // namespace

bool isUserTable(int objectType, std::uint32_t flags, const QString& name) {
    if (objectType != MDB_TABLE)
        return false;
    if (flags & (SystemFlags | HiddenFlag))
        return false;
    // Names starting with "~" are temporary tables.
    return !name.startsWith(QLatin1Char('~'));
}

Result<QStringList> userTables(const QString& path) {
    Result<MdbPtr> mdb = openFile(path);
    if (!mdb)
        return mdb.status();
    MdbHandle* handle = mdb->get();
    QStringList names;
    // Walks the catalog in stored order; the names are sorted afterwards.
    for (unsigned int i = 0; i < handle->num_catalog; ++i) {
        MdbCatalogEntry* entry = catalogEntry(handle, i);
        const QString name = fromUtf8(entry->object_name);
        if (isUserTable(entry->object_type, static_cast<std::uint32_t>(entry->flags), name))
            names.append(name);
    }
    sortTableNames(names);
    return names;
}

QDateTime dateFromDays(double days) {
    // The whole part counts days from 1899-12-30 (negative before it); the fraction, taken without its
    // sign, is the time of day.
    const double whole = std::trunc(days);
    // Example: -1.25 gives whole = -1 and 21600 seconds, so 1899-12-29 at 06:00.
    qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    qint64 dayCount = static_cast<qint64>(whole);
    // Rounding can reach a full day: 2.9999999 gives 86400 seconds, so 0 seconds on day 3, which
    // is 1900-01-02 at 00:00. A negative value moves one day further back instead.
    if (seconds >= 86400) {
        seconds -= 86400;
        dayCount += days < 0 ? -1 : 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(dayCount);
    // UTC keeps any local time-zone rule from shifting the stored time.
    return QDateTime(date, QTime(0, 0).addSecs(static_cast<int>(seconds)), QTimeZone::utc());
}

// Owns the library handle and the table definition. The destructor body frees the definition
// before the members are destroyed, so the definition goes before the file it came from is closed.
struct TableReader::Handle {
    MdbPtr mdb;
    MdbTableDef* table = nullptr;
    std::vector<MdbField> fields;

    ~Handle() {
        if (table)
            mdb_free_tabledef(table);
    }
    MdbColumn* column(int i) const { return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i)); }
};

Result<std::unique_ptr<TableReader>> TableReader::open(const QString& path, const QString& table) {
    using R = Result<std::unique_ptr<TableReader>>;
    Result<MdbPtr> mdb = openFile(path);
    if (!mdb)
        return mdb.status();
    auto handle = std::make_unique<Handle>();
    handle->mdb = std::move(mdb).value();
    MdbHandle* file = handle->mdb.get();
    MdbCatalogEntry* found = nullptr;
    // Takes the first table entry whose name matches exactly, by case. isUserTable is not applied
    // here, so this can open a table that userTables leaves out.
    for (unsigned int i = 0; i < file->num_catalog && !found; ++i) {
        MdbCatalogEntry* entry = catalogEntry(file, i);
        if (entry->object_type == MDB_TABLE && fromUtf8(entry->object_name) == table)
            found = entry;
    }
    if (!found)
        return R::failure(QStringLiteral("The table %1 is not in the database file %2.").arg(table, path));
    handle->table = mdb_read_table(found);
    if (!handle->table || !mdb_read_columns(handle->table))
        return R::failure(QStringLiteral("The table %1 of the database file %2 cannot be read.").arg(table, path));
    // Keeps at least one field so that data() gives a usable pointer even for a table with no
    // columns.
    handle->fields.resize(std::max(1u, handle->table->num_cols));

    // The constructor is private, so make_unique cannot call it.
    std::unique_ptr<TableReader> reader(new TableReader());
    reader->m_table = table;
    for (unsigned int c = 0; c < handle->table->num_cols; ++c)
        reader->m_columns.append(fromUtf8(handle->column(static_cast<int>(c))->name));
    reader->m_values.resize(handle->table->num_cols);
    reader->m_handle = std::move(handle);
    // Places the reader before the first row with every value NULL.
    reader->rewind();
    return R(std::move(reader));
}

TableReader::~TableReader() = default;

qint64 TableReader::storedRowCount() const {
    // Taken from the table definition, not counted by reading rows.
    return m_handle->table->num_rows;
}

void TableReader::rewind() {
    mdb_rewind_table(m_handle->table);
    std::fill(m_values.begin(), m_values.end(), QVariant());
}

bool TableReader::next() {
    // A table with no columns never yields a row. The values are cleared at the end so no stale
    // row stays readable.
    if (m_handle->table->num_cols == 0 || !mdb_fetch_row(m_handle->table)) {
        std::fill(m_values.begin(), m_values.end(), QVariant());
        return false;
    }
    decodeCurrentRow();
    return true;
}

namespace {

// The bytes of a memo or OLE value, which the row holds inline or on one or more other pages.
QByteArray longValue(MdbHandle* mdb, int start, int size) {
    // A field shorter than the memo header holds no value.
    if (size < MDB_MEMO_OVERHEAD)
        return {};
    const auto header = static_cast<std::uint32_t>(mdb_get_int32(mdb->pg_buf, start));
    const std::uint32_t length = header & LongValueLengthMask;
    // Inline: the bytes follow the header inside this same row.
    if (header & LongValueInline)
        return QByteArray(reinterpret_cast<const char*>(mdb->pg_buf) + start + MDB_MEMO_OVERHEAD,
                          size - MDB_MEMO_OVERHEAD);
    // For values stored elsewhere, the header is followed by the page-and-row reference of the
    // first part.
    int pageRow = static_cast<int>(mdb_get_int32(mdb->pg_buf, start + 4));
    void* page = nullptr;
    int rowStart = 0;
    size_t rowLength = 0;
    if (header & LongValueSinglePage) {
        if (mdb_find_pg_row(mdb, pageRow, &page, &rowStart, &rowLength) != 0)
            return {};
        return QByteArray(static_cast<const char*>(page) + rowStart,
                          static_cast<qsizetype>(std::min<size_t>(rowLength, length)));
    }
    if (header & ~LongValueLengthMask)
        return {};
    // A chain of pages: each part starts with the page and row of the next part.
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(length));
    // The walk stops at a zero reference, at the hop cap, at a lookup failure, or at a part
    // shorter than its 4-byte link.
    for (int hops = 0; pageRow != 0 && hops < MaxLongValuePages; ++hops) {
        if (mdb_find_pg_row(mdb, pageRow, &page, &rowStart, &rowLength) != 0 || rowLength < 4)
            break;
        const char* part = static_cast<const char*>(page) + rowStart;
        const auto partLength = static_cast<qsizetype>(rowLength - 4);
        // A part that would go past the declared length stops the walk, keeping only what was
        // gathered before it.
        if (bytes.size() + partLength > static_cast<qsizetype>(length))
            break;
        bytes.append(part + 4, partLength);
        // The next reference is the first 4 bytes of the part just read.
        pageRow = static_cast<int>(mdb_get_int32(page, rowStart));
    }
    return bytes;
}

// Jet text is UCS-2, possibly compressed; the library turns it into UTF-8.
QString jetText(MdbHandle* mdb, const char* bytes, qsizetype size) {
    // Empty text returns an empty string without calling the library.
    if (size <= 0)
        return QString(QLatin1String(""));
    // Allows up to three UTF-8 bytes for each input byte, plus slack; a 10-byte input gets 38
    // bytes, of which 37 go to the library.
    QByteArray utf8(size * 3 + 8, Qt::Uninitialized);
    // The library ends the text with a NUL byte after what it wrote: leave room for it.
    const int written =
        mdb_unicode2ascii(mdb, bytes, static_cast<size_t>(size), utf8.data(), static_cast<size_t>(utf8.size() - 1));
    // Clamped so that a negative or too-large count from the library stays inside the buffer.
    return QString::fromUtf8(utf8.constData(), std::clamp<qsizetype>(written, 0, utf8.size()));
}

// Takes ownership of the library's allocated string and frees it; a null string reads as empty
// text.
QString libraryText(char* text) {
    QString result = QString::fromUtf8(text ? text : "");
    g_free(text);
    return result;
}

} // namespace

void TableReader::decodeCurrentRow() {
    MdbTableDef* table = m_handle->table;
    MdbHandle* mdb = m_handle->mdb.get();
    // The library has just read this row into its page buffer; cracking it again gives each field's
    // place and its NULL bit, which the library's own bound values lose.
    int rowStart = 0;
    size_t rowSize = 0;
    // cur_row has already moved past the fetched row, hence the -1.
    if (mdb_find_row(mdb, static_cast<int>(table->cur_row) - 1, &rowStart, &rowSize) != 0 ||
        mdb_crack_row(table, rowStart & RowOffsetMask, rowSize, m_handle->fields.data()) < 0) {
        // If the row cannot be found or cracked, every cell reads NULL, yet next() still returns
        // true.
        std::fill(m_values.begin(), m_values.end(), QVariant());
        return;
    }
    const unsigned char* page = mdb->pg_buf;
    for (unsigned int i = 0; i < table->num_cols; ++i) {
        const MdbField& field = m_handle->fields[i];
        MdbColumn* col = m_handle->column(field.colnum);
        // Stored by the field's own column number rather than by i.
        QVariant& value = m_values[static_cast<std::size_t>(field.colnum)];
        // Checked before the NULL test, because the NULL bit itself is the yes/no value.
        if (col->col_type == MDB_BOOL) {
            // A yes/no column keeps its value in the NULL bit.
            value = QVariant(!field.is_null);
            continue;
        }
        if (field.is_null) {
            value = QVariant();
            continue;
        }
        const int start = field.start;
        const int size = field.siz;
        switch (col->col_type) {
        case MDB_BYTE:
            value = QVariant(static_cast<int>(page[start]));
            break;
        case MDB_INT:
            // The cast through qint16 keeps the sign, so 0xFFFF reads as -1.
            value = QVariant(static_cast<int>(static_cast<qint16>(mdb_get_int16(mdb->pg_buf, start))));
            break;
        case MDB_LONGINT:
        case MDB_COMPLEX:
            value = QVariant(static_cast<int>(static_cast<qint32>(mdb_get_int32(mdb->pg_buf, start))));
            break;
        case MDB_FLOAT:
            value = QVariant(static_cast<double>(mdb_get_single(mdb->pg_buf, start)));
            break;
        case MDB_DOUBLE:
            value = QVariant(mdb_get_double(mdb->pg_buf, start));
            break;
        case MDB_MONEY:
            // Money is stored as a count of ten-thousandths.
            value = QVariant(static_cast<double>(readInt64(page + start)) / 10000.0);
            break;
        case MDB_DATETIME: {
            const QDateTime when = dateFromDays(mdb_get_double(mdb->pg_buf, start));
            // A value of exactly midnight becomes a QDate, so 45000.0 gives a date and 45000.5
            // gives a QDateTime at 12:00.
            value = when.time() == QTime(0, 0) ? QVariant(when.date()) : QVariant(when);
            break;
        }
        case MDB_TEXT:
            value = QVariant(jetText(mdb, reinterpret_cast<const char*>(page) + start, size));
            break;
        case MDB_MEMO: {
            // The memo bytes are gathered whole first, then decoded as Jet text.
            const QByteArray bytes = longValue(mdb, start, size);
            value = QVariant(jetText(mdb, bytes.constData(), bytes.size()));
            break;
        }
        case MDB_OLE:
            value = QVariant(longValue(mdb, start, size));
            break;
        case MDB_BINARY:
            // A negative size gives an empty array instead of a bad length.
            value = QVariant(QByteArray(reinterpret_cast<const char*>(page) + start, std::max(0, size)));
            break;
        case MDB_REPID:
            value = QVariant(libraryText(mdb_uuid_to_string(mdb->pg_buf, start)));
            break;
        case MDB_NUMERIC:
            value = QVariant(libraryText(mdb_numeric_to_string(mdb, start, col->col_scale, col->col_prec)));
            break;
        default:
            // Any other column type is turned into text by the library.
            value = QVariant(libraryText(mdb_col_to_string(mdb, mdb->pg_buf, start, col->col_type, size)));
            break;
        }
    }
}

QString TableReader::text(int column) const {
    return cellText(value(column));
}

} // namespace Marrowick::Jet
