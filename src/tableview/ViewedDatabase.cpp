/*
 * Opens a database file for the table viewer and gives the rows of its tables for export. open
 * picks Jet or SQLite from the file and lists its user tables. rows hands a Jet table to
 * jetRowSource and an SQLite table to sqlRowSource. SqlRowSource reads one SELECT through a
 * RowReader, with a row count taken beforehand for the progress bar. It writes cells to the CSV
 * writer from the engine's typed values rather than from their text.
 */
#include "tableview/ViewedDatabase.h"

#include "db/StoresDatabase.h"
#include "engine/Engine.h"
#include "engine/RowReader.h"
#include "jet/JetReader.h"
#include "tabletext/CellText.h"
#include "tabletext/CsvWriter.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace Marrowick {

namespace {

// Holds the connection's name, not the QSqlDatabase; start() looks the connection up by that name
// without opening it. Every other member uses m_reader, so start() must succeed first.
class SqlRowSource final : public RowSource {
public:
    SqlRowSource(const QSqlDatabase& db, QString table) : m_connection(db.connectionName()), m_table(std::move(table)) {}

    Status start() {
        // "*" unless the engine's layout asks for named columns; then each column is quoted and
        // listed in layout order.
        QString columns = QStringLiteral("*");
        const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        const Result<Engine::ViewedLayout> layout = Engine::of(db).viewedLayout(db, m_table);
        if (!layout)
            return failure(layout.error());
        if (layout->namedColumns) {
            // By name: the record id of the stores tables is not one of their fields.
            QStringList names;
            for (const Engine::ViewedColumn& column : layout->columns)
                names.append(quoteIdentifier(column.name));
            columns = names.join(QStringLiteral(", "));
        }
        auto reader = RowReader::open(db, QStringLiteral("SELECT %1 FROM %2").arg(columns, quoteIdentifier(m_table)));
        if (!reader)
            return failure(reader.error());
        m_reader = std::move(reader).value();
        return Status::success();
    }
    int columnCount() const override { return m_reader->columnCount(); }
    qint64 expectedRows() const override { return m_expected; }
    bool next() override { return m_reader->next(); }
    QString text(int column) const override { return cellText(m_reader->value(column)); }
    // The cell as text() gives it, written from the engine's own value where the engine gives one.
    void writeCell(int column, CsvWriter& writer) const override {
        // An integer is written as an integer and a real through addNumberCell. Text goes as its
        // UTF-8 bytes and binary as hex. A null is an empty cell. Value falls back to text().
        switch (m_reader->kind(column)) {
        case RowReader::CellKind::Null:
            writer.addUtf8Cell(nullptr, 0);
            break;
        case RowReader::CellKind::Integer:
            writer.addIntegerCell(m_reader->integer(column));
            break;
        case RowReader::CellKind::Real:
            writer.addNumberCell(m_reader->real(column));
            break;
        case RowReader::CellKind::Text: {
            const QByteArrayView bytes = m_reader->bytes(column);
            writer.addUtf8Cell(bytes.data(), bytes.size());
            break;
        }
        case RowReader::CellKind::Binary: {
            const QByteArrayView bytes = m_reader->bytes(column);
            writer.addHexCell(bytes.data(), bytes.size());
            break;
        }
        case RowReader::CellKind::Value:
            writer.addCell(text(column));
            break;
        }
    }
    Status status() const override {
        const Status read = m_reader->status();
        // A success passes through unchanged; a failure gets the table's name added.
        return read ? read : failure(read.error());
    }

    // Public so that sqlRowSource can set it before start(); it stays -1 when the count fails.
    qint64 m_expected = -1;

private:
    Status failure(const QString& why) const {
        return Status::failure(QStringLiteral("the table %1 cannot be read: %2").arg(m_table, why));
    }

    QString m_connection;
    QString m_table;
    std::unique_ptr<RowReader> m_reader;
};

} // namespace

Result<QStringList> sqliteUserTables(const QSqlDatabase& db) {
    const Result<QStringList> found = Engine::of(db).tables(db);
    if (!found)
        return Result<QStringList>::failure(
            QStringLiteral("The tables of %1 cannot be read: %2").arg(db.databaseName(), found.error()));
    QStringList names = *found;
    sortTableNames(names);
    return names;
}

Result<std::unique_ptr<RowSource>> sqlRowSource(const QSqlDatabase& db, const QString& table) {
    using R = Result<std::unique_ptr<RowSource>>;
    // The count runs before start() opens the reader; a failed count only leaves expectedRows at
    // -1.
    auto source = std::make_unique<SqlRowSource>(db, table);
    {
        // For the progress bar only; a table that cannot be counted still exports.
        QSqlQuery count(db);
        if (count.exec(QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(table))) && count.next())
            source->m_expected = count.value(0).toLongLong();
    }
    // start()'s error already names the table; the file's name is added in brackets.
    if (Status started = source->start(); !started)
        return R::failure(QStringLiteral("%1 (%2)").arg(started.error(), db.databaseName()));
    return R(std::move(source));
}

Result<ViewedDatabase> ViewedDatabase::open(const QString& path) {
    ViewedDatabase viewed;
    viewed.path = path;
    // A Jet file is recognised first; any other file is taken as SQLite and must open through the
    // shared connection.
    if (StoresDatabase::isJetFile(path)) {
        viewed.kind = Kind::Jet;
        Result<QStringList> tables = Jet::userTables(path);
        if (!tables)
            return tables.status();
        viewed.tables = *tables;
        // A Jet file gets no SQL connection; its tables come straight from the Jet reader.
        return viewed;
    }
    viewed.kind = Kind::Sqlite;
    Result<QSqlDatabase> db = viewed.connection();
    if (!db)
        return db.status();
    Result<QStringList> tables = sqliteUserTables(*db);
    if (!tables)
        return tables.status();
    viewed.tables = *tables;
    return viewed;
}

Result<QSqlDatabase> ViewedDatabase::connection() const {
    return StoresDatabase::connection(path, StoresDatabase::Check::AnySqlite);
}

Result<std::unique_ptr<RowSource>> ViewedDatabase::rows(const QString& table) const {
    if (kind == Kind::Jet)
        return jetRowSource(path, table);
    // The connection is fetched by path on each call, so rows() needs no handle kept from open().
    Result<QSqlDatabase> db = connection();
    if (!db)
        return db.status();
    return sqlRowSource(*db, table);
}

} // namespace Marrowick
