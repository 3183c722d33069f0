/*
 * Raw database access and helpers for the database tests. Each query or batch goes through its own
 * short-lived connection that bypasses the program's own layers. A sqlite3 shell plays a second
 * program, or one killed midway through a write. A booking fixture creates and seeds a stores
 * database and opens cursors on its tool and order-item tables. Two further helpers keep the stock
 * history in step with the tool figures and report where they differ.
 */
#include "DbTestSupport.h"

#include "db/Schema.h"
#include "db/StockMoves.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"
#include "engine/Connections.h"
#include "engine/ServerLocation.h"
#include "support/StoredRows.h"
#include "support/TestFolder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>

#include <cmath>

namespace Marrowick::Testing {

namespace {

template <typename Work>
auto withConnection(const QString& path, Work work) {
    // A fresh connection name for each call keeps Qt's named connections from clashing, as no
    // connection outlives its call.
    static int serial = 0;
    const QString name = QStringLiteral("test-raw-%1").arg(++serial);
    auto result = [&] {
        QSqlDatabase db = Connections::openLocation(name, path);
        // For a file database the connection is reopened with no busy timeout, so a database
        // locked by another program fails at once instead of waiting.
        if (!ServerLocation::names(path)) {
            db.close();
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            db.open();
        }
        if (!db.isOpen())
            qFatal("cannot open %s: %s", qPrintable(path), qPrintable(db.lastError().text()));
        auto value = work(db);
        db.close();
        return value;
    }();
    // The connection is removed only after the lambda's QSqlDatabase has gone out of scope; Qt
    // needs every handle on a connection released before removeDatabase.
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace

// Every row comes back as its column values in order; an SQL error ends the run.
QList<QVariantList> rawRows(const QString& path, const QString& sql) {
    return withConnection(path, [&](QSqlDatabase& db) {
        QList<QVariantList> rows;
        QSqlQuery query(db);
        if (!query.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i)
                row.append(query.value(i));
            rows.append(row);
        }
        return rows;
    });
}

QStringList rawLines(const QString& path, const QString& sql) {
    return withConnection(path, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        if (!query.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return storedLines(query);
    });
}

// All statements run in one transaction. The first failing one rolls it all back; that is fatal
// unless allowFailure is set, in which case false is returned.
bool rawExec(const QString& path, const QStringList& statements, bool allowFailure) {
    return withConnection(path, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.exec(QStringLiteral("BEGIN"));
        for (const QString& statement : statements) {
            if (!query.exec(statement)) {
                if (!allowFailure)
                    qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
                query.exec(QStringLiteral("ROLLBACK"));
                return false;
            }
        }
        // A failed COMMIT returns false without a rollback of its own.
        if (!query.exec(QStringLiteral("COMMIT"))) {
            if (!allowFailure)
                qFatal("COMMIT: %s", qPrintable(query.lastError().text()));
            return false;
        }
        return true;
    });
}

// A file that cannot be opened gives the word "missing" instead of a hash, so comparing the
// checksums of two absent files still gives equal.
QByteArray fileChecksum(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("missing");
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// Makes the shell run the statements inside a transaction that never commits, then kills it. True
// only when the shell got through every statement and left a non-empty rollback journal beside the
// file; false when the sqlite3 shell is not found or does not start.
bool killWriterHalfWay(const QString& path, const QStringList& statements) {
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        return false;
    QProcess writer;
    writer.start(shell, {path});
    if (!writer.waitForStarted())
        return false;
    // A cache of one page makes SQLite write changed pages into the file before any commit, so the
    // journal must hold the original pages when the shell dies.
    QString script = QStringLiteral("PRAGMA cache_size = 1;\nBEGIN;\n");
    for (const QString& statement : statements)
        script += statement + QStringLiteral(";\n");
    script += QStringLiteral(".print written\n");
    writer.write(script.toUtf8());
    QByteArray output;
    // Reads until the shell prints its marker, giving up after 10 seconds without output.
    while (!output.contains("written") && writer.waitForReadyRead(10000))
        output += writer.readAllStandardOutput();
    writer.kill();
    writer.waitForFinished(5000);
    return output.contains("written") && QFileInfo(path + QStringLiteral("-journal")).size() > 0;
}

OtherProgram::OtherProgram(const QString& path) {
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        qFatal("the sqlite3 shell is needed to play another program");
    m_process.start(shell, {path});
    if (!m_process.waitForStarted())
        qFatal("the sqlite3 shell did not start");
}

// Closing the shell's input lets it finish on its own; it is killed only if it is still running
// after 5 seconds.
OtherProgram::~OtherProgram() {
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(1000);
}

// Each batch ends with its own numbered marker, so output from an earlier batch cannot end the
// wait for a later one. Error output is added after the marker is seen, and the marker is removed
// from the text returned.
QString OtherProgram::run(const QString& statements) {
    const QByteArray marker = "--done " + QByteArray::number(++m_batch);
    m_process.write((statements + QStringLiteral("\n.print %1\n").arg(QString::fromLatin1(marker))).toUtf8());
    QByteArray output;
    while (!output.contains(marker) && m_process.waitForReadyRead(20000))
        output += m_process.readAllStandardOutput();
    output += m_process.readAllStandardError();
    return QString::fromUtf8(output.replace(marker, QByteArray())).trimmed();
}

// Unlike run, this waits for no output, so the shell can be left holding a transaction or lock
// while the test goes on.
void OtherProgram::start(const QString& statements) {
    m_process.write((statements + QStringLiteral("\n")).toUtf8());
    m_process.waitForBytesWritten(5000);
}

// A file database is created in the fixture's folder; otherwise the path comes from
// newStoresDatabase for the same file name.
BookingFile::BookingFile(const QStringList& seed, Where where)
    : path(where == Where::File ? folder.filePath(QStringLiteral("Stores.mdb"))
                                : newStoresDatabase(folder.filePath(QStringLiteral("Stores.mdb")))) {
    if (where == Where::File) {
        if (Status created = StoresDatabase::create(path); !created)
            qFatal("%s", qPrintable(created.error()));
    }
    if (!seed.isEmpty())
        rawExec(path, seed);
    // A server's stores database keeps its stock history from the start: the seed is brought across.
    if (ServerLocation::names(path)) {
        const bool brought = withConnection(path, [](QSqlDatabase& db) { return StockMoves::bringAcross(db).ok(); });
        if (!brought)
            qFatal("the seed could not be brought across into the stock history");
    }
    tools = std::make_unique<TableCursor>(QString::fromLatin1(Schema::Tools::Table));
    orderItems = std::make_unique<TableCursor>(QString::fromLatin1(Schema::OrderItems::Table));
    // Both cursors must load their tables now; a failure ends the run.
    for (TableCursor* cursor : {tools.get(), orderItems.get()}) {
        cursor->setDatabaseName(path);
        if (Status opened = cursor->refresh(); !opened)
            qFatal("%s", qPrintable(opened.error()));
    }
}

// The cursors are dropped before the database is closed, so nothing of the fixture still holds it
// open.
BookingFile::~BookingFile() {
    tools.reset();
    orderItems.reset();
    (void)StoresDatabase::closeFile(path);
}

// Adds one 'brought across' move per tool for whatever its Quantity, AllocatedQty and outstanding
// order quantity exceed the sums of its moves, so those sums equal the figures afterwards. For
// example, a Quantity of 7 with moves adding up to 5 gets a move of +2; file databases are left as
// they are.
void historyFollows(const QString& path) {
    if (!ServerLocation::names(path))
        return;
    rawExec(path,
            {"INSERT INTO StockMoves (MovedAt, Kind, PartRef, QuantityChange, AllocatedChange, OutstandingChange) "
             "SELECT '2000-01-01T00:00:00.000Z', 'brought across', t.\"PartRef\", "
             "COALESCE(t.\"Quantity\", 0) - COALESCE(m.q, 0), COALESCE(t.\"AllocatedQty\", 0) - COALESCE(m.a, 0), "
             "COALESCE(o.s, 0) - COALESCE(m.o, 0) FROM \"Tools\" t "
             "LEFT JOIN (SELECT PartRef p, SUM(QuantityChange) q, SUM(AllocatedChange) a, SUM(OutstandingChange) o "
             "      FROM StockMoves GROUP BY PartRef) m ON m.p = t.\"PartRef\" "
             "LEFT JOIN (SELECT \"PartRef\" p, SUM(\"OutstandingQuantity\") s FROM \"OrderItems\" "
             "      GROUP BY \"PartRef\") o ON o.p = t.\"PartRef\""});
}

// Only tools that have moves are compared, because of the inner join. The three pairs are
// Quantity, allocated and outstanding against the sums of the moves, and a pair counts as apart
// when it differs by more than 1e-9. An empty list means the history is in step.
QStringList historyOutOfStep(const QString& path) {
    const QList<QVariantList> rows =
        rawRows(path, "SELECT t.\"PartRef\", COALESCE(t.\"Quantity\", 0), m.q, COALESCE(t.\"AllocatedQty\", 0), m.a, "
                      "COALESCE(o.s, 0), m.o FROM \"Tools\" t "
                      "JOIN (SELECT PartRef, SUM(QuantityChange) q, SUM(AllocatedChange) a, SUM(OutstandingChange) o "
                      "      FROM StockMoves GROUP BY PartRef) m ON m.PartRef = t.\"PartRef\" "
                      "LEFT JOIN (SELECT \"PartRef\" p, SUM(\"OutstandingQuantity\") s FROM \"OrderItems\" "
                      "      GROUP BY \"PartRef\") o ON o.p = t.\"PartRef\"");
    QStringList outOfStep;
    for (const QVariantList& row : rows) {
        bool apart = false;
        // Columns 1 and 2, 3 and 4, and 5 and 6 are each a figure followed by the sum of its
        // moves.
        for (int figure = 1; figure < 7; figure += 2)
            apart = apart || std::abs(row.at(figure).toDouble() - row.at(figure + 1).toDouble()) > 1e-9;
        if (apart)
            outOfStep.append(QStringLiteral("%1: %2 vs %3, %4 vs %5, %6 vs %7")
                                 .arg(storedText(row.at(0)), storedText(row.at(1)), storedText(row.at(2)),
                                      storedText(row.at(3)), storedText(row.at(4)), storedText(row.at(5)),
                                      storedText(row.at(6))));
    }
    return outOfStep;
}

} // namespace Marrowick::Testing
