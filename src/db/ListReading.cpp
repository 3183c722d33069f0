#include "db/ListReading.h"

#include "db/CursorSteps.h"
#include "db/OpenDatabases.h"
#include "db/ListOrder.h"
#include "db/Schema.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"
#include "engine/FileStatement.h"

#include <QHash>


#include <algorithm>
#include <optional>
#include <variant>

namespace Marrowick::ListReading {

namespace {

// The state of the stores database now: the engine's mark of what was stored, and the connection it was
// read on (a server's connection made again may reach another host). None inside a transaction, whose
// changes may still be taken back, or when the engine cannot tell: the list is then read and not kept.
struct StoredState {
    quint64 connectionEpoch = 0;
    QString mark;
    bool operator==(const StoredState& other) const {
        return connectionEpoch == other.connectionEpoch && mark == other.mark;
    }
};

std::optional<StoredState> storedState(const OpenDatabases::OpenDatabase& file) {
    if (file.transactionDepth > 0 || !file.engine)
        return std::nullopt;
    std::optional<QString> mark = file.engine->storedMark(file.database());
    if (!mark)
        return std::nullopt;
    return StoredState{file.connectionEpoch, std::move(*mark)};
}

// A list read from a stores database, with the database's state when it was read.
struct Kept {
    std::weak_ptr<OpenDatabases::OpenDatabase> file;
    StoredState state;
    std::variant<std::shared_ptr<const TextList>, QList<SupplierListEntry>> list;
};

QHash<QString, Kept>& keptLists() {
    static QHash<QString, Kept> kept;
    return kept;
}

QString keptName(const OpenDatabases::OpenDatabase& file, const QString& table, const QString& what) {
    return file.key + QChar(u'\n') + table.toLower() + QChar(u'\n') + what.toLower();
}

// The name the supplier list's entries are kept under, in place of a field's.
QString supplierEntriesField() {
    return QStringLiteral("entries");
}

// The list kept under name when the file is still in the state it was read in.
const Kept* keptList(const QString& name, const std::shared_ptr<OpenDatabases::OpenDatabase>& file,
                     const std::optional<StoredState>& state) {
    const auto found = keptLists().find(name);
    if (found == keptLists().end())
        return nullptr;
    if (!state || found->file.lock() != file || !(found->state == *state)) {
        // Out of date: let go of it now, before the list is read again, not after.
        keptLists().erase(found);
        return nullptr;
    }
    return &*found;
}

void keep(const QString& name, const std::shared_ptr<OpenDatabases::OpenDatabase>& file,
          const std::optional<StoredState>& before,
          std::variant<std::shared_ptr<const TextList>, QList<SupplierListEntry>> list) {
    // Lists of files no longer open go: they would never be handed out again.
    for (auto it = keptLists().begin(); it != keptLists().end();) {
        if (it->file.expired())
            it = keptLists().erase(it);
        else
            ++it;
    }
    // A list read while something was stored is not kept: what it holds is not known.
    const std::optional<StoredState> after = storedState(*file);
    if (!before || !after || !(*before == *after)) {
        keptLists().remove(name);
        return;
    }
    keptLists().insert(name, Kept{file, *before, std::move(list)});
}

// A field as a bound field of a text field shows it: text as stored, a number as its text, empty when
// empty.
QString shownNumber(const FileStatement& statement, int column) {
    // As the cursor shows a number in a text field: the text of the value Qt SQL reads.
    return statement.value(column).toString();
}

void appendShown(const FileStatement& statement, int column, TextList& texts) {
    const FileStatement::Value read = statement.read(column);
    switch (read.kind) {
    case FileStatement::Kind::Null:
        texts.appendNull();
        break;
    case FileStatement::Kind::Integer:
    case FileStatement::Kind::Real:
        texts.append(shownNumber(statement, column));
        break;
    case FileStatement::Kind::Text:
        texts.append(std::string_view(read.bytes.data(), size_t(read.bytes.size())));
        break;
    case FileStatement::Kind::Binary: {
        // Text (and a blob) as its UTF-8 bytes, which the list shows as QString::fromUtf8 does.
        const QByteArrayView bytes = statement.bytes(column);
        texts.append(std::string_view(bytes.data(), size_t(bytes.size())));
        break;
    }
    }
}

// The cursor's open stores database, when a list read beside it may be kept: with no edits of the cursor
// waiting to be stored.
std::shared_ptr<OpenDatabases::OpenDatabase> keepingFile(TableCursor& cursor) {
    if (!cursor.isOpen() || cursor.hasPendingEdits() || cursor.isNewRecord())
        return nullptr;
    return OpenDatabases::find(cursor.databaseName());
}

// The engine of a file, when the fields (of text) may be read straight from it; nullptr where the engine
// gives no such handle (a server).
sqlite3* directRead(const OpenDatabases::OpenDatabase& file, const QString& tableName, const QStringList& fields) {
    const Schema::TableSpec* table = Schema::table(tableName);
    if (!table)
        return nullptr;
    for (const QString& name : fields) {
        const Schema::FieldSpec* field = table->field(name);
        if (!field || field->kind != Schema::FieldKind::Text)
            return nullptr;
    }
    return FileStatement::handleOf(file.database());
}

// Reads one column in the order of its case-blind index; none when the engine refuses (the cursor's own
// read then gives the failure).
std::shared_ptr<TextList> readInIndexOrder(sqlite3* db, const QString& table, const QString& field) {
    const QString column = quoteIdentifier(field);
    FileStatement select;
    if (!select.prepare(db, QStringLiteral("SELECT %1, rowid FROM %2 ORDER BY %3")
                                .arg(column, quoteIdentifier(table), Engine::file().keyOrder(column, false))))
        return nullptr;
    auto texts = std::make_shared<TextList>();
    // The empty fields and empty texts, which come first: the index puts the empty fields before the
    // empty texts, the list keeps them in stored order, as texts equal in every letter.
    std::vector<std::pair<qint64, bool>> emptyRows;
    FileStatement::Step step = FileStatement::Step::Row;
    while ((step = select.step()) == FileStatement::Step::Row) {
        appendShown(select, 0, *texts);
        const qsizetype row = texts->size() - 1;
        if (row == qsizetype(emptyRows.size()) && texts->utf8(row).empty())
            emptyRows.emplace_back(select.integer(1), texts->isNull(row));
    }
    if (step != FileStatement::Step::Done)
        return nullptr;
    std::sort(emptyRows.begin(), emptyRows.end());
    for (size_t row = 0; row < emptyRows.size(); ++row)
        texts->setNull(qsizetype(row), emptyRows[row].second);
    return texts;
}

// A field of text as UTF-8: as stored for text, else as its bound field shows it.
std::string_view shownUtf8(const FileStatement& statement, int column, QByteArray& converted) {
    const FileStatement::Value read = statement.read(column);
    const FileStatement::Kind kind = read.kind;
    if (kind == FileStatement::Kind::Text)
        return std::string_view(read.bytes.data(), size_t(read.bytes.size()));
    if (kind == FileStatement::Kind::Binary) {
        const QByteArrayView bytes = statement.bytes(column);
        return std::string_view(bytes.data(), size_t(bytes.size()));
    }
    converted = kind == FileStatement::Kind::Null ? QByteArray() : shownNumber(statement, column).toUtf8();
    return std::string_view(converted.constData(), size_t(converted.size()));
}

// The entries of every supplier, sorted. Each entry is made as UTF-8, sorted so, and made a QString once,
// in its place.
std::optional<QList<SupplierListEntry>> readSupplierEntries(sqlite3* db) {
    namespace Field = Schema::Supplier;
    FileStatement select;
    if (!select.prepare(db, QStringLiteral("SELECT %1, %2, %3 FROM %4 ORDER BY rowid")
                                .arg(quoteIdentifier(QString::fromLatin1(Field::SupplierID)),
                                     quoteIdentifier(QString::fromLatin1(Field::Group)),
                                     quoteIdentifier(QString::fromLatin1(Field::AddressLine1)),
                                     quoteIdentifier(QString::fromLatin1(Field::Table)))))
        return std::nullopt;
    TextList texts;
    std::vector<qsizetype> supplierOf; // of each entry
    QStringList supplierIds;
    std::string entry;
    QByteArray convertedId;
    QByteArray convertedGroup;
    QByteArray convertedName;
    FileStatement::Step step = FileStatement::Step::Row;
    while ((step = select.step()) == FileStatement::Step::Row) {
        const std::string_view supplierId = shownUtf8(select, 0, convertedId);
        const std::string_view group = shownUtf8(select, 1, convertedGroup);
        const std::string_view companyName = shownUtf8(select, 2, convertedName);
        const qsizetype supplier = supplierIds.size();
        supplierIds.append(QString::fromUtf8(supplierId.data(), qsizetype(supplierId.size())));
        // As SupplierEntries::hasGroupEntry, groupEntry and nameEntry make them.
        if (!group.empty() && companyName.substr(0, group.size()) != group) {
            entry.assign(group).append(companyName).append(" | ").append(supplierId);
            texts.append(entry);
            supplierOf.push_back(supplier);
        }
        entry.assign(companyName).append(" | ").append(supplierId);
        texts.append(entry);
        supplierOf.push_back(supplier);
    }
    if (step != FileStatement::Step::Done)
        return std::nullopt;
    const std::vector<qsizetype> order = ListOrder::sortedPositionsUtf8(
        texts.size(), [&texts](qsizetype row) { return texts.utf8(row); },
        [&](qsizetype a, qsizetype b) {
            return supplierIds.at(supplierOf[size_t(a)]) < supplierIds.at(supplierOf[size_t(b)]);
        });
    QList<SupplierListEntry> entries;
    entries.reserve(texts.size());
    for (const qsizetype row : order)
        entries.append({texts.text(row), supplierIds.at(supplierOf[size_t(row)])});
    return entries;
}

// The cursor's own read, sorted.
Result<std::shared_ptr<const TextList>> readThroughCursor(TableCursor& cursor, const QString& field) {
    Result<QStringList> texts = CursorSteps::readColumn(cursor, field);
    if (!texts)
        return texts.status();
    auto list = std::make_shared<TextList>(*texts);
    list->sort();
    return std::shared_ptr<const TextList>(std::move(list));
}

} // namespace

Result<std::shared_ptr<const TextList>> sortedColumn(TableCursor& cursor, const QString& field) {
    const std::shared_ptr<OpenDatabases::OpenDatabase> file = keepingFile(cursor);
    if (!file)
        return readThroughCursor(cursor, field);
    const QString name = keptName(*file, cursor.recordSource(), field);
    const std::optional<StoredState> before = storedState(*file);
    if (const Kept* kept = keptList(name, file, before))
        return std::get<std::shared_ptr<const TextList>>(kept->list);
    std::shared_ptr<const TextList> sorted;
    if (sqlite3* db = directRead(*file, cursor.recordSource(), {field})) {
        if (std::shared_ptr<TextList> texts = readInIndexOrder(db, cursor.recordSource(), field)) {
            texts->sort();
            sorted = std::move(texts);
        }
    }
    if (!sorted) {
        Result<std::shared_ptr<const TextList>> read = readThroughCursor(cursor, field);
        if (!read)
            return read;
        sorted = *read;
    }
    keep(name, file, before, sorted);
    return sorted;
}

Result<QList<SupplierListEntry>> supplierEntries(TableCursor& suppliers) {
    namespace Field = Schema::Supplier;
    const auto throughCursor = [&suppliers]() -> Result<QList<SupplierListEntry>> {
        Result<QList<SupplierListEntry>> entries = SupplierEntries::readAll(suppliers);
        if (!entries)
            return entries.status();
        QList<SupplierListEntry> sorted = std::move(entries).value();
        SupplierEntries::sortEntries(sorted);
        return sorted;
    };
    const std::shared_ptr<OpenDatabases::OpenDatabase> file = keepingFile(suppliers);
    if (!file)
        return throughCursor();
    const QString name = keptName(*file, suppliers.recordSource(), supplierEntriesField());
    const std::optional<StoredState> before = storedState(*file);
    if (const Kept* kept = keptList(name, file, before))
        return std::get<QList<SupplierListEntry>>(kept->list);
    std::optional<QList<SupplierListEntry>> entries;
    if (sqlite3* db = directRead(*file, suppliers.recordSource(),
                                 {QString::fromLatin1(Field::SupplierID), QString::fromLatin1(Field::Group),
                                  QString::fromLatin1(Field::AddressLine1)}))
        entries = readSupplierEntries(db);
    if (!entries) {
        Result<QList<SupplierListEntry>> read = throughCursor();
        if (!read)
            return read;
        entries = std::move(read).value();
    }
    keep(name, file, before, *entries);
    return std::move(*entries);
}

bool isKept(TableCursor& cursor, const QString& field) {
    const std::shared_ptr<OpenDatabases::OpenDatabase> file = keepingFile(cursor);
    return file && keptList(keptName(*file, cursor.recordSource(), field), file, storedState(*file));
}

bool supplierEntriesKept(TableCursor& suppliers) {
    return isKept(suppliers, supplierEntriesField());
}

void forgetKeptLists() {
    keptLists().clear();
}

} // namespace Marrowick::ListReading
