#include "jet/JetLibrary.h"

#include "common/SharedLibrary.h"
#include "tabletext/CellText.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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
constexpr int RowOffsetMask = 0x1fff;
constexpr std::uint32_t LongValueInline = 0x80000000u;
constexpr std::uint32_t LongValueSinglePage = 0x40000000u;
constexpr std::uint32_t LongValueLengthMask = 0x3fffffffu;
constexpr int MaxLongValuePages = 1 << 20;

// The library, loaded when the first Jet file is opened: a start binds none of it.
struct Mdbtools {
    decltype(&::mdb_close) close;
    decltype(&::mdb_col_get_prop) colGetProp;
    decltype(&::mdb_crack_row) crackRow;
    decltype(&::mdb_fetch_row) fetchRow;
    decltype(&::mdb_find_pg_row) findPgRow;
    decltype(&::mdb_find_row) findRow;
    decltype(&::mdb_free_tabledef) freeTabledef;
    decltype(&::mdb_get_double) getDouble;
    decltype(&::mdb_get_int16) getInt16;
    decltype(&::mdb_get_int32) getInt32;
    decltype(&::mdb_get_single) getSingle;
    decltype(&::mdb_open) open;
    decltype(&::mdb_read_alt_pg) readAltPg;
    decltype(&::mdb_read_catalog) readCatalog;
    decltype(&::mdb_read_columns) readColumns;
    decltype(&::mdb_read_table) readTable;
    decltype(&::mdb_rewind_table) rewindTable;
    decltype(&::mdb_set_date_fmt) setDateFmt;
    decltype(&::mdb_set_shortdate_fmt) setShortdateFmt;
    decltype(&::mdb_unicode2ascii) unicode2ascii;
};

const LoadedFunctions<Mdbtools>& mdbtoolsLoaded() {
    static const auto loaded = loadFunctions<Mdbtools>(
        "The Jet reading library", MARROWICK_MDB_SONAME, "the Debian package libmdb3",
        [](SharedLibrary& library, Mdbtools& f) {
            library.resolve("mdb_close", f.close);
            library.resolve("mdb_col_get_prop", f.colGetProp);
            library.resolve("mdb_crack_row", f.crackRow);
            library.resolve("mdb_fetch_row", f.fetchRow);
            library.resolve("mdb_find_pg_row", f.findPgRow);
            library.resolve("mdb_find_row", f.findRow);
            library.resolve("mdb_free_tabledef", f.freeTabledef);
            library.resolve("mdb_get_double", f.getDouble);
            library.resolve("mdb_get_int16", f.getInt16);
            library.resolve("mdb_get_int32", f.getInt32);
            library.resolve("mdb_get_single", f.getSingle);
            library.resolve("mdb_open", f.open);
            library.resolve("mdb_read_alt_pg", f.readAltPg);
            library.resolve("mdb_read_catalog", f.readCatalog);
            library.resolve("mdb_read_columns", f.readColumns);
            library.resolve("mdb_read_table", f.readTable);
            library.resolve("mdb_rewind_table", f.rewindTable);
            library.resolve("mdb_set_date_fmt", f.setDateFmt);
            library.resolve("mdb_set_shortdate_fmt", f.setShortdateFmt);
            library.resolve("mdb_unicode2ascii", f.unicode2ascii);
        });
    return loaded;
}

// Only reached once openFile() found the library loaded.
const Mdbtools& mdbtools() {
    return mdbtoolsLoaded().functions;
}

struct MdbCloser {
    void operator()(MdbHandle* mdb) const {
        if (mdb)
            mdbtools().close(mdb);
    }
};
using MdbPtr = std::unique_ptr<MdbHandle, MdbCloser>;

QString fromUtf8(const char* text) {
    return QString::fromUtf8(text);
}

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
    const QFileInfo info(path);
    if (!info.exists())
        return Result<MdbPtr>::failure(QStringLiteral("The database file %1 does not exist.").arg(path));
    if (!info.isReadable())
        return Result<MdbPtr>::failure(QStringLiteral("The database file %1 cannot be read.").arg(path));
    if (const LoadedFunctions<Mdbtools>& library = mdbtoolsLoaded(); !library.ok())
        return Result<MdbPtr>::failure(library.problem + QLatin1Char('.'));
    // A character set named in the environment would make the library garble names and text.
    qunsetenv("MDBICONV");
    MdbPtr mdb;
    if (hasJetHeader(path))
        mdb.reset(mdbtools().open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!mdb)
        return Result<MdbPtr>::failure(QStringLiteral("The file %1 is not a Jet (Access) database file.").arg(path));
    // The library's date formats are not used: dates are computed from the stored value.
    mdbtools().setDateFmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
    mdbtools().setShortdateFmt(mdb.get(), "%Y-%m-%d");
    if (!mdbtools().readCatalog(mdb.get(), MDB_ANY))
        return Result<MdbPtr>::failure(
            QStringLiteral("The Jet (Access) database file %1 cannot be read: it is encrypted with a password "
                           "or damaged.")
                .arg(path));
    return Result<MdbPtr>(std::move(mdb));
}

MdbCatalogEntry* catalogEntry(MdbHandle* mdb, unsigned int i) {
    return static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
}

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
    return !name.startsWith(QLatin1Char('~'));
}

Result<QStringList> libraryUserTables(const QString& path) {
    Result<MdbPtr> mdb = openFile(path);
    if (!mdb)
        return mdb.status();
    MdbHandle* handle = mdb->get();
    QStringList names;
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
    qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    qint64 dayCount = static_cast<qint64>(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        dayCount += days < 0 ? -1 : 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(dayCount);
    return QDateTime(date, QTime(0, 0).addSecs(static_cast<int>(seconds)), QTimeZone::utc());
}

namespace {

// Column type codes the library has no name for.
constexpr int BigIntType = 0x13;
constexpr int ExtendedDateTimeType = 0x14;
// A Jet 4 / ACE column entry: its extended flags mark a calculated column, whose value carries a header.
constexpr int ColumnExtFlagsOffset = 16;
constexpr unsigned char CalculatedFlags = 0xC0;
constexpr int CalculatedLengthOffset = 16;
constexpr int CalculatedDataOffset = 20;
constexpr int CalculatedDecimalSize = 16;
constexpr int MaxDefinitionPages = 256;
constexpr int TableDefinitionNextPage = 4;
constexpr int TableDefinitionContinuation = 8;

ColumnKind kindOf(int type) {
    switch (type) {
    case MDB_BOOL:
        return ColumnKind::Boolean;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case BigIntType:
        return ColumnKind::Integer;
    case MDB_FLOAT:
    case MDB_DOUBLE:
        return ColumnKind::Real;
    case MDB_MONEY:
    case MDB_NUMERIC:
        return ColumnKind::Exact;
    case MDB_DATETIME:
        return ColumnKind::DateTime;
    case MDB_OLE:
    case MDB_BINARY:
        return ColumnKind::Binary;
    default:
        return ColumnKind::Text;
    }
}

// The table definition as the file holds it: its first page whole, then the rest of each further page.
// Bounded, so a damaged chain of pages ends.
QByteArray tableDefinition(MdbHandle* mdb, unsigned long firstPage) {
    const auto pageSize = static_cast<qsizetype>(mdb->fmt->pg_size);
    QByteArray bytes;
    unsigned long page = firstPage;
    for (int pages = 0; page != 0 && pages < MaxDefinitionPages; ++pages) {
        if (mdbtools().readAltPg(mdb, page) != pageSize)
            break;
        const char* data = reinterpret_cast<const char*>(mdb->alt_pg_buf);
        if (pages == 0)
            bytes.append(data, pageSize);
        else
            bytes.append(data + TableDefinitionContinuation, pageSize - TableDefinitionContinuation);
        page = static_cast<std::uint32_t>(mdbtools().getInt32(mdb->alt_pg_buf, TableDefinitionNextPage));
    }
    return bytes;
}

quint16 uint16At(const QByteArray& bytes, qsizetype at) {
    if (at < 0 || at + 2 > bytes.size())
        return 0;
    return static_cast<quint16>(static_cast<unsigned char>(bytes[at]) |
                                (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

struct ColumnEntry {
    int number = -1;
    unsigned char extFlags = 0;
};

// The column entries in the order the table definition lists them, which is the display order.
std::vector<ColumnEntry> listedColumns(MdbHandle* mdb, const QByteArray& definition) {
    const MdbFormatConstants* fmt = mdb->fmt;
    const int count = uint16At(definition, fmt->tab_num_cols_offset);
    const qsizetype realIndexes = static_cast<qint32>(uint16At(definition, fmt->tab_num_ridxs_offset) |
                                                      (uint16At(definition, fmt->tab_num_ridxs_offset + 2) << 16));
    std::vector<ColumnEntry> entries;
    if (realIndexes < 0 || realIndexes > 1000)
        return entries;
    qsizetype at = fmt->tab_cols_start_offset + realIndexes * fmt->tab_ridx_entry_size;
    for (int i = 0; i < count && at + fmt->tab_col_entry_size <= definition.size(); ++i) {
        ColumnEntry entry;
        entry.number = uint16At(definition, at + fmt->col_num_offset);
        if (!IS_JET3(mdb))
            entry.extFlags = static_cast<unsigned char>(definition[at + ColumnExtFlagsOffset]);
        entries.push_back(entry);
        at += fmt->tab_col_entry_size;
    }
    return entries;
}

} // namespace

struct LibraryTableReader::Handle {
    MdbPtr mdb;
    MdbTableDef* table = nullptr;
    std::vector<MdbField> fields;
    // For each column of the reader, in display order: the library's column and whether it is calculated.
    std::vector<int> libraryColumn;
    std::vector<int> readerColumn; // the reader's column of each library column
    std::vector<bool> calculated;
    std::vector<int> valueType; // the type of each reader column's values: a calculated column's result type
    std::vector<QHash<int, QString>> complex; // a complex column's summaries by key

    ~Handle() {
        if (table)
            mdbtools().freeTabledef(table);
    }
    MdbColumn* column(int i) const { return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i)); }
};

namespace {

constexpr int MaxSummaryLength = 4000;

// The summaries of one complex column, by the key its cells hold: attachments' file names, or the values of
// a multi-value list. The hidden flat table of the column holds one row per file or value, with the key
// in a column named "_" and the column's first name; MSysComplexColumns names that table.
QHash<int, QString> complexSummaries(const QString& path, MdbHandle* mdb, const QString& column,
                                     unsigned long tableId) {
    QHash<int, QString> summaries;
    auto catalog = LibraryTableReader::open(path, QStringLiteral("MSysComplexColumns"), false);
    if (!catalog)
        return summaries;
    const QStringList names = (*catalog)->columnNames();
    const int nameColumn = static_cast<int>(names.indexOf(QStringLiteral("ColumnName")));
    const int flatColumn = static_cast<int>(names.indexOf(QStringLiteral("FlatTableID")));
    const int tableColumn = static_cast<int>(names.indexOf(QStringLiteral("ConceptualTableID")));
    if (nameColumn < 0 || flatColumn < 0 || tableColumn < 0)
        return summaries;
    long long flatId = -1;
    while ((*catalog)->next()) {
        if ((*catalog)->value(nameColumn).toString() == column &&
            (*catalog)->value(tableColumn).toLongLong() == static_cast<long long>(tableId))
            flatId = (*catalog)->value(flatColumn).toLongLong();
    }
    QString flatName;
    for (unsigned int i = 0; i < mdb->num_catalog && flatName.isEmpty(); ++i) {
        MdbCatalogEntry* entry = catalogEntry(mdb, i);
        if (entry->object_type == MDB_TABLE && static_cast<long long>(entry->table_pg) == flatId)
            flatName = fromUtf8(entry->object_name);
    }
    if (flatName.isEmpty())
        return summaries;
    auto flat = LibraryTableReader::open(path, flatName, false);
    if (!flat)
        return summaries;
    const QStringList flatColumns = (*flat)->columnNames();
    int key = -1;
    for (int c = 0; c < flatColumns.size() && key < 0; ++c) {
        if (flatColumns.at(c).startsWith(QLatin1Char('_')))
            key = c;
    }
    if (key < 0)
        return summaries;
    // Attachments by their file names; a multi-value list by its one value column. Other kinds (version
    // history) have no short summary.
    int shown = static_cast<int>(flatColumns.indexOf(QStringLiteral("FileName")));
    if (shown < 0) {
        QList<int> values;
        for (int c = 0; c < flatColumns.size(); ++c) {
            if (c != key && !flatColumns.at(c).endsWith(flatColumns.at(key)))
                values.append(c);
        }
        if (values.size() != 1)
            return summaries;
        shown = values.first();
    }
    while ((*flat)->next()) {
        QString& summary = summaries[(*flat)->value(key).toInt()];
        if (summary.size() > MaxSummaryLength)
            continue;
        if (!summary.isEmpty())
            summary += QStringLiteral("; ");
        summary += cellText((*flat)->value(shown));
    }
    return summaries;
}

} // namespace

Result<std::unique_ptr<LibraryTableReader>> LibraryTableReader::open(const QString& path, const QString& table,
                                                                     bool withComplexSummaries) {
    using R = Result<std::unique_ptr<LibraryTableReader>>;
    Result<MdbPtr> mdb = openFile(path);
    if (!mdb)
        return mdb.status();
    auto handle = std::make_unique<Handle>();
    handle->mdb = std::move(mdb).value();
    MdbHandle* file = handle->mdb.get();
    MdbCatalogEntry* found = nullptr;
    for (unsigned int i = 0; i < file->num_catalog && !found; ++i) {
        MdbCatalogEntry* entry = catalogEntry(file, i);
        if (entry->object_type == MDB_TABLE && fromUtf8(entry->object_name) == table)
            found = entry;
    }
    if (!found)
        return R::failure(QStringLiteral("The table %1 is not in the database file %2.").arg(table, path));
    handle->table = mdbtools().readTable(found);
    if (!handle->table || !mdbtools().readColumns(handle->table))
        return R::failure(QStringLiteral("The table %1 of the database file %2 cannot be read.").arg(table, path));
    const int columns = static_cast<int>(handle->table->num_cols);
    handle->fields.resize(static_cast<std::size_t>(std::max(1, columns)));
    handle->readerColumn.assign(static_cast<std::size_t>(columns), -1);

    // The library sorts the columns by their internal numbers; the definition lists them as shown.
    const std::vector<ColumnEntry> listed = listedColumns(file, tableDefinition(file, found->table_pg));
    std::vector<bool> taken(static_cast<std::size_t>(columns), false);
    const auto place = [&](int libraryIndex, bool calculated) {
        MdbColumn* col = handle->column(libraryIndex);
        int type = col->col_type;
        if (calculated) {
            bool ok = false;
            const int resultType = QByteArray(mdbtools().colGetProp(col, "ResultType")).toInt(&ok);
            if (ok && resultType > 0)
                type = resultType;
        }
        handle->valueType.push_back(type);
        taken[static_cast<std::size_t>(libraryIndex)] = true;
        handle->readerColumn[static_cast<std::size_t>(libraryIndex)] = static_cast<int>(handle->libraryColumn.size());
        handle->libraryColumn.push_back(libraryIndex);
        handle->calculated.push_back(calculated);
    };
    for (const ColumnEntry& entry : listed) {
        for (int c = 0; c < columns; ++c) {
            if (!taken[static_cast<std::size_t>(c)] && handle->column(c)->col_num == entry.number) {
                place(c, (entry.extFlags & CalculatedFlags) != 0);
                break;
            }
        }
    }
    for (int c = 0; c < columns; ++c) {
        if (!taken[static_cast<std::size_t>(c)])
            place(c, false);
    }

    std::unique_ptr<LibraryTableReader> reader(new LibraryTableReader());
    for (std::size_t i = 0; i < handle->libraryColumn.size(); ++i) {
        reader->m_columns.append(fromUtf8(handle->column(handle->libraryColumn[i])->name));
        reader->m_kinds.append(kindOf(handle->valueType[i]));
    }
    reader->m_values.resize(static_cast<std::size_t>(columns));
    handle->complex.resize(handle->libraryColumn.size());
    for (std::size_t i = 0; i < handle->libraryColumn.size() && withComplexSummaries; ++i) {
        if (handle->valueType[i] == MDB_COMPLEX)
            handle->complex[i] =
                complexSummaries(path, file, reader->m_columns.at(static_cast<int>(i)), found->table_pg);
    }
    reader->m_handle = std::move(handle);
    mdbtools().rewindTable(reader->m_handle->table);
    return R(std::move(reader));
}

LibraryTableReader::~LibraryTableReader() = default;

qint64 LibraryTableReader::storedRowCount() const {
    return m_handle->table->num_rows;
}

bool LibraryTableReader::next() {
    if (m_handle->table->num_cols == 0 || !mdbtools().fetchRow(m_handle->table)) {
        std::fill(m_values.begin(), m_values.end(), QVariant());
        return false;
    }
    decodeCurrentRow();
    return true;
}

namespace {

namespace {

// The bytes of a memo or OLE value, which the row holds inline or on one or more other pages.
QByteArray longValue(MdbHandle* mdb, int start, int size) {
    if (size < MDB_MEMO_OVERHEAD)
        return {};
    const auto header = static_cast<std::uint32_t>(mdbtools().getInt32(mdb->pg_buf, start));
    const std::uint32_t length = header & LongValueLengthMask;
    if (header & LongValueInline)
        return QByteArray(reinterpret_cast<const char*>(mdb->pg_buf) + start + MDB_MEMO_OVERHEAD,
                          size - MDB_MEMO_OVERHEAD);
    int pageRow = static_cast<int>(mdbtools().getInt32(mdb->pg_buf, start + 4));
    void* page = nullptr;
    int rowStart = 0;
    size_t rowLength = 0;
    if (header & LongValueSinglePage) {
        if (mdbtools().findPgRow(mdb, pageRow, &page, &rowStart, &rowLength) != 0)
            return {};
        return QByteArray(static_cast<const char*>(page) + rowStart,
                          static_cast<qsizetype>(std::min<size_t>(rowLength, length)));
    }
    if (header & ~LongValueLengthMask)
        return {};
    // A chain of pages: each part starts with the page and row of the next part.
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(length));
    for (int hops = 0; pageRow != 0 && hops < MaxLongValuePages; ++hops) {
        if (mdbtools().findPgRow(mdb, pageRow, &page, &rowStart, &rowLength) != 0 || rowLength < 4)
            break;
        const char* part = static_cast<const char*>(page) + rowStart;
        const auto partLength = static_cast<qsizetype>(rowLength - 4);
        if (bytes.size() + partLength > static_cast<qsizetype>(length))
            break;
        bytes.append(part + 4, partLength);
        pageRow = static_cast<int>(mdbtools().getInt32(page, rowStart));
    }
    return bytes;
}

// Text of a Jet 4 or ACE file is UTF-16, decoded here with its surrogate pairs; a Jet 3 file keeps text
// in its code page, which the library converts.
QString jetText(MdbHandle* mdb, const QByteArray& bytes) {
    if (bytes.isEmpty())
        return QString(QLatin1String(""));
    if (!IS_JET3(mdb))
        return decodeUnicodeText(bytes);
    QByteArray utf8(bytes.size() * 3 + 8, Qt::Uninitialized);
    // The library ends the text with a NUL byte after what it wrote: leave room for it.
    const int written = mdbtools().unicode2ascii(mdb, bytes.constData(), static_cast<size_t>(bytes.size()), utf8.data(),
                                          static_cast<size_t>(utf8.size() - 1));
    return QString::fromUtf8(utf8.constData(), std::clamp<qsizetype>(written, 0, utf8.size()));
}

} // namespace

QString guidText(const unsigned char* b) {
    // The first three groups are stored little-endian, the last two as they are written.
    return QString::asprintf("{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3], b[2], b[1],
                             b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

// The extended date/time type holds its value as text: "DDDDDDDDDDDDDDDDDDD:TTTTTTTTTTTTTTTTTTT" plus two
// digits, the days since 0001-01-01 and the time of day in ticks of 100 ns.
QVariant extendedDateTime(const char* bytes, int size) {
    const QByteArray raw(bytes, std::max(0, size));
    const QList<QByteArray> parts = raw.split(':');
    if (parts.size() < 2)
        return QVariant();
    bool daysOk = false;
    bool ticksOk = false;
    const qint64 days = parts[0].trimmed().toLongLong(&daysOk);
    const qint64 ticks = parts[1].left(19).trimmed().toLongLong(&ticksOk);
    if (!daysOk || !ticksOk || days < 0 || days > 3652059 || ticks < 0 || ticks >= 864000000000LL)
        return QVariant();
    const QDate date = QDate(1, 1, 1).addDays(days);
    const qint64 seconds = ticks / 10000000;
    const qint64 fraction = ticks % 10000000;
    QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime(0, 0).addSecs(static_cast<int>(seconds));
    if (ticks != 0) {
        text += QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss"));
        if (fraction != 0) {
            QString digits = QStringLiteral("%1").arg(fraction, 7, 10, QLatin1Char('0'));
            while (digits.endsWith(QLatin1Char('0')))
                digits.chop(1);
            text += QLatin1Char('.') + digits;
        }
    }
    return QVariant(text);
}

} // namespace

QString decodeUnicodeText(const QByteArray& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    QString text;
    if (size >= 2 && b[0] == 0xff && b[1] == 0xfe) {
        // Compressed: runs of one byte per character, switched to and from plain UTF-16 by a zero byte.
        text.reserve(size);
        bool compressed = true;
        qsizetype i = 2;
        while (i < size) {
            if (b[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                text.append(QChar(static_cast<char16_t>(b[i])));
                ++i;
            } else if (i + 1 < size) {
                text.append(QChar(static_cast<char16_t>(b[i] | (b[i + 1] << 8))));
                i += 2;
            } else {
                break;
            }
        }
        return text;
    }
    text.resize(size / 2);
    for (qsizetype i = 0; i < size / 2; ++i)
        text[i] = QChar(static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8)));
    return text;
}

QString decimalText(const unsigned char* bytes, int scale) {
    // A sign byte, then four 32-bit groups, most significant first, each little-endian.
    unsigned __int128 magnitude = 0;
    for (int group = 0; group < 4; ++group) {
        const unsigned char* g = bytes + 1 + 4 * group;
        const quint32 part = g[0] | (g[1] << 8) | (g[2] << 16) | (static_cast<quint32>(g[3]) << 24);
        magnitude = (magnitude << 32) | part;
    }
    QString digits;
    do {
        digits.prepend(QLatin1Char(static_cast<char>('0' + static_cast<int>(magnitude % 10))));
        magnitude /= 10;
    } while (magnitude != 0);
    scale = std::clamp(scale, 0, 38);
    if (scale > 0) {
        while (digits.size() <= scale)
            digits.prepend(QLatin1Char('0'));
        digits.insert(digits.size() - scale, QLatin1Char('.'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        if (digits.endsWith(QLatin1Char('.')))
            digits.chop(1);
    }
    if ((bytes[0] & 0x80) && digits != QLatin1String("0"))
        digits.prepend(QLatin1Char('-'));
    return digits;
}

namespace {

// A calculated decimal: flags (scale in bits 16-23, sign in bit 31), then the high, low and middle
// 32 bits of a 96-bit magnitude.
QString calculatedDecimalText(const unsigned char* b) {
    const auto word = [b](int at) {
        return static_cast<quint32>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                    (static_cast<quint32>(b[at + 3]) << 24));
    };
    const quint32 flags = word(0);
    // Laid out as decimalText() reads a Jet decimal: sign byte, then 32-bit groups, most significant first.
    unsigned char jet[17] = {};
    jet[0] = (flags & 0x80000000u) ? 0x80 : 0;
    const quint32 groups[4] = {0, word(4), word(12), word(8)};
    for (int g = 0; g < 4; ++g) {
        for (int i = 0; i < 4; ++i)
            jet[1 + 4 * g + i] = static_cast<unsigned char>((groups[g] >> (8 * i)) & 0xff);
    }
    return decimalText(jet, static_cast<int>((flags >> 16) & 0xff));
}

} // namespace

QString currencyText(qint64 tenThousandths) {
    const bool negative = tenThousandths < 0;
    // The magnitude of the smallest value does not fit in a qint64.
    const quint64 magnitude =
        negative ? 0 - static_cast<quint64>(tenThousandths) : static_cast<quint64>(tenThousandths);
    QString text = QString::number(magnitude / 10000);
    if (const quint64 fraction = magnitude % 10000; fraction != 0) {
        QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

void LibraryTableReader::decodeCurrentRow() {
    MdbTableDef* table = m_handle->table;
    MdbHandle* mdb = m_handle->mdb.get();
    // The library has just read this row into its page buffer; cracking it again gives each field's
    // place and its NULL bit, which the library's own bound values lose.
    int rowStart = 0;
    size_t rowSize = 0;
    if (mdbtools().findRow(mdb, static_cast<int>(table->cur_row) - 1, &rowStart, &rowSize) != 0 ||
        mdbtools().crackRow(table, rowStart & RowOffsetMask, rowSize, m_handle->fields.data()) < 0) {
        std::fill(m_values.begin(), m_values.end(), QVariant());
        return;
    }
    const unsigned char* page = mdb->pg_buf;
    const int pageSize = static_cast<int>(mdb->fmt->pg_size);
    for (unsigned int i = 0; i < table->num_cols; ++i) {
        const MdbField& field = m_handle->fields[i];
        if (field.colnum < 0 || field.colnum >= static_cast<int>(table->num_cols))
            continue;
        MdbColumn* col = m_handle->column(field.colnum);
        const int readerColumn = m_handle->readerColumn[static_cast<std::size_t>(field.colnum)];
        QVariant& value = m_values[static_cast<std::size_t>(readerColumn)];
        const bool calculated = m_handle->calculated[static_cast<std::size_t>(readerColumn)];
        const int type = m_handle->valueType[static_cast<std::size_t>(readerColumn)];
        if (col->col_type == MDB_BOOL && !calculated) {
            // A yes/no column keeps its value in the NULL bit.
            value = QVariant(!field.is_null);
            continue;
        }
        int start = field.start;
        int size = field.siz;
        if (field.is_null || start < 0 || size < 0 || start + size > pageSize) {
            value = QVariant();
            continue;
        }
        // A calculated value starts with a header that gives the length of the result that follows.
        if (calculated) {
            if (size < CalculatedDataOffset) {
                value = QVariant();
                continue;
            }
            const int length = static_cast<int>(mdbtools().getInt32(mdb->pg_buf, start + CalculatedLengthOffset));
            start += CalculatedDataOffset;
            size = std::clamp(length, 0, size - CalculatedDataOffset);
        }
        const auto fits = [size](int needed) { return size >= needed; };
        const char* bytes = reinterpret_cast<const char*>(page) + start;
        switch (type) {
        case MDB_BOOL: // only a calculated one has a value byte
            value = fits(1) ? QVariant(page[start] != 0) : QVariant();
            break;
        case MDB_BYTE:
            value = fits(1) ? QVariant(static_cast<int>(page[start])) : QVariant();
            break;
        case MDB_INT:
            value = fits(2) ? QVariant(static_cast<int>(static_cast<qint16>(mdbtools().getInt16(mdb->pg_buf, start))))
                            : QVariant();
            break;
        case MDB_LONGINT:
            value = fits(4) ? QVariant(static_cast<int>(static_cast<qint32>(mdbtools().getInt32(mdb->pg_buf, start))))
                            : QVariant();
            break;
        case BigIntType:
            value = fits(8) ? QVariant(readInt64(page + start)) : QVariant();
            break;
        case MDB_FLOAT:
            value = fits(4) ? QVariant(mdbtools().getSingle(mdb->pg_buf, start)) : QVariant();
            break;
        case MDB_DOUBLE:
            value = fits(8) ? QVariant(mdbtools().getDouble(mdb->pg_buf, start)) : QVariant();
            break;
        case MDB_MONEY:
            value = fits(8) ? QVariant(currencyText(readInt64(page + start))) : QVariant();
            break;
        case MDB_NUMERIC:
            // The library reads a decimal's precision and scale into each other's place; the scale is the smaller.
            if (calculated && size == CalculatedDecimalSize)
                value = QVariant(calculatedDecimalText(page + start));
            else if (calculated && size == 4)
                value = QVariant(mdbtools().getSingle(mdb->pg_buf, start));
            else
                value = fits(17) ? QVariant(decimalText(page + start, std::min(col->col_scale, col->col_prec)))
                                 : QVariant();
            break;
        case MDB_DATETIME: {
            if (!fits(8)) {
                value = QVariant();
                break;
            }
            const QDateTime when = dateFromDays(mdbtools().getDouble(mdb->pg_buf, start));
            value = when.time() == QTime(0, 0) ? QVariant(when.date()) : QVariant(when);
            break;
        }
        case ExtendedDateTimeType:
            value = extendedDateTime(bytes, size);
            break;
        case MDB_TEXT:
            value = QVariant(jetText(mdb, QByteArray::fromRawData(bytes, size)));
            break;
        case MDB_MEMO: {
            // A calculated memo holds its text in place of the long value reference.
            const QByteArray text = calculated ? QByteArray(bytes, size) : longValue(mdb, start, size);
            value = QVariant(jetText(mdb, text));
            break;
        }
        case MDB_OLE:
            value = QVariant(longValue(mdb, start, size));
            break;
        case MDB_BINARY:
            value = QVariant(QByteArray(bytes, size));
            break;
        case MDB_REPID:
            value = fits(16) ? QVariant(guidText(page + start)) : QVariant();
            break;
        case MDB_COMPLEX: {
            // Only a key into a hidden table of the file: shown as the summary found there, never as itself.
            const auto& summaries = m_handle->complex[static_cast<std::size_t>(readerColumn)];
            const auto summary =
                fits(4) ? summaries.find(static_cast<qint32>(mdbtools().getInt32(mdb->pg_buf, start))) : summaries.end();
            value = summary != summaries.end() ? QVariant(*summary) : QVariant();
            break;
        }
        default:
            value = QVariant();
            break;
        }
    }
}

} // namespace Marrowick::Jet
