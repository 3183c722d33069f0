#include "db/Schema.h"
#include "db/StoresDatabase.h"
#include "engine/Connections.h"
#include "engine/Engine.h"
#include "jet/JetConversion.h"
#include "tableview/EditableTableModel.h"
#include "transfer/DatabaseCopy.h"

#include "db/DbTestSupport.h"
#include "support/TestFolder.h"
#include "support/TestServer.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

qint64 highestId(const QString& location, const QString& table) {
    return rawRows(location, QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM %1").arg(quoteIdentifier(table)))
        .value(0)
        .value(0)
        .toLongLong();
}

// Adds a record to table the way every insert of the program leaves the id to the engine; gives its id.
qint64 addRecord(const QString& location, const QString& table) {
    static int added = 0;
    const QString field = Schema::table(table)->fields.first().name;
    rawExec(location, {QStringLiteral("INSERT INTO %1 (%2) VALUES ('NEW %3')")
                           .arg(quoteIdentifier(table), quoteIdentifier(field))
                           .arg(++added)});
    return highestId(location, table);
}

void deleteLast(const QString& location, const QString& table) {
    rawExec(location,
            {QStringLiteral("DELETE FROM %1 WHERE rowid = (SELECT MAX(rowid) FROM %1)").arg(quoteIdentifier(table))});
}

// A database at location (a file, or on the server in the server run) holding the stores tables, opened and
// closed once by the program.
QString freshStores(const QTemporaryDir& folder, const QString& name) {
    const QString location = serverRun() ? freshServerDatabase() : folder.filePath(name);
    if (location.isEmpty() || !StoresDatabase::create(location).ok())
        return QString();
    return location;
}

// What a file holds that its conversion must keep: every record with its id, and the definitions of the indexes.
QStringList fileContents(const QString& path) {
    QStringList lines = rawLines(path, "SELECT sql FROM sqlite_master WHERE type = 'index' ORDER BY name");
    for (const Schema::TableSpec& table : Schema::storesTables()) {
        QStringList fields{QStringLiteral("rowid")};
        for (const Schema::FieldSpec& field : table.fields)
            fields.append(QStringLiteral("COALESCE(CAST(%1 AS TEXT), 'NULL')").arg(quoteIdentifier(field.name)));
        lines += rawLines(path, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                     .arg(fields.join(" || '|' || "), quoteIdentifier(table.name)));
    }
    return lines;
}

// A stores file as earlier versions wrote it, with the built-in rowid only, holding the records of the stores
// Jet file (converted by this version) under their ids, less the last record of each table and some others,
// so its ids have gaps where the built-in rowid would hand a used one out again.
QString oldStoresFile(const QTemporaryDir& folder) {
    const QString jet = folder.filePath("Stores.mdb");
    if (!QFile::copy(testDataPath("jet/StoresJet4.mdb"), jet))
        return QString();
    const QString converted = folder.filePath("Converted.sqlite");
    const Result<ConversionReport> report = convertJetFile(jet, converted);
    if (!report)
        qFatal("%s", qPrintable(report.error()));
    const QString old = folder.filePath("Old.mdb");
    QStringList statements;
    for (const Schema::TableSpec& table : Schema::storesTables()) {
        QStringList columns;
        QStringList names;
        for (const Schema::FieldSpec& field : table.fields) {
            columns.append(quoteIdentifier(field.name) + (field.kind == Schema::FieldKind::Number
                                                              ? QStringLiteral(" REAL")
                                                              : QStringLiteral(" TEXT")));
            names.append(quoteIdentifier(field.name));
        }
        statements << QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table.name), columns.join(", "))
                   << Engine::file().createIndex(table.index.name, table.name, table.index.field, table.index.unique)
                   << QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT rowid, %2 FROM converted.%1")
                          .arg(quoteIdentifier(table.name), names.join(", "))
                   << QStringLiteral("DELETE FROM %1 WHERE rowid = 2 OR rowid = (SELECT MAX(rowid) FROM %1)")
                          .arg(quoteIdentifier(table.name));
    }
    {
        PrivateConnection building(old);
        QSqlQuery query(building.db());
        if (!query.exec(QStringLiteral("ATTACH DATABASE '%1' AS converted").arg(converted)))
            qFatal("%s", qPrintable(query.lastError().text()));
        for (const QString& statement : statements) {
            if (!query.exec(statement))
                qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        }
    }
    return old;
}

} // namespace

class TestRecordIds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase() { dropServerDatabases(); }

    // A record added after the last one was deleted takes a new id, also once the database was closed and
    // opened again.
    void noIdIsUsedTwice_data() {
        QTest::addColumn<QString>("table");
        for (const Schema::TableSpec& table : Schema::storesTables())
            QTest::newRow(qPrintable(table.name)) << table.name;
    }
    void noIdIsUsedTwice() {
        MARROWICK_SKIP_WITHOUT_SERVER();
        QFETCH(QString, table);
        QTemporaryDir folder;
        const QString location = freshStores(folder, "Stores.mdb");
        QVERIFY(!location.isEmpty());
        QVERIFY2(StoresDatabase::connection(location).ok(), "the new stores database opens");

        addRecord(location, table);
        const qint64 last = addRecord(location, table);
        deleteLast(location, table);
        const qint64 next = addRecord(location, table);
        QVERIFY2(next > last, qPrintable(QStringLiteral("%1 after %2").arg(next).arg(last)));

        QVERIFY(StoresDatabase::closeFile(location).ok());
        deleteLast(location, table);
        const Result<QSqlDatabase> reopened = StoresDatabase::connection(location);
        QVERIFY2(reopened.ok(), qPrintable(reopened.error()));
        QVERIFY(addRecord(location, table) > next);
        QVERIFY(StoresDatabase::closeFile(location).ok());
    }

    // A copy takes the source's numbering along: the target hands out no id the source handed out, not even
    // that of a record deleted before the copy. File to file in the plain run; file to server to file in the
    // server run.
    void aCopyGoesOnNumbering() {
        MARROWICK_SKIP_WITHOUT_SERVER();
        QTemporaryDir folder;
        const QString source = folder.filePath("Source.mdb");
        QVERIFY(StoresDatabase::create(source).ok());
        const QString tools = QString::fromLatin1(Schema::Tools::Table);
        for (int i = 0; i < 3; ++i)
            addRecord(source, tools);
        deleteLast(source, tools);

        const QString middle = serverRun() ? freshServerDatabase() : folder.filePath("Middle.mdb");
        QVERIFY(!middle.isEmpty());
        const Result<QList<TableRows>> there = DatabaseCopy::copy(source, middle);
        QVERIFY2(there.ok(), qPrintable(there.error()));
        QCOMPARE(addRecord(middle, tools), 4);
        deleteLast(middle, tools);

        const QString back = folder.filePath("Back.mdb");
        const Result<QList<TableRows>> copied = DatabaseCopy::copy(middle, back);
        QVERIFY2(copied.ok(), qPrintable(copied.error()));
        QCOMPARE(addRecord(back, tools), 5);
    }

    // A file an earlier version wrote gets lasting ids when this version first opens it: every record keeps
    // its id and fields, the indexes stay as they were, the file passes the engine's checks and opens again;
    // the table viewer shows the fields it showed before.
    void anOldFileGetsLastingIds() {
        if (serverRun())
            QSKIP("a file's own matter");
        QTemporaryDir folder;
        const QString old = oldStoresFile(folder);
        QVERIFY(!old.isEmpty());
        const QStringList before = fileContents(old);
        const qint64 lastBefore = highestId(old, "OrderItems");
        QVERIFY(lastBefore > 2);

        const Result<QSqlDatabase> opened = StoresDatabase::connection(old);
        QVERIFY2(opened.ok(), qPrintable(opened.error()));
        QCOMPARE(
            rawLines(old, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND sql LIKE '%AUTOINCREMENT%'"),
            QStringList{"4"});
        QCOMPARE(fileContents(old), before);
        QCOMPARE(rawLines(old, "PRAGMA integrity_check"), QStringList{"ok"});
        Result<std::unique_ptr<EditableTableModel>> viewed = EditableTableModel::open(*opened, "Tools");
        QVERIFY2(viewed.ok(), qPrintable(viewed.error()));
        std::unique_ptr<EditableTableModel> model = std::move(viewed).value();
        QStringList shown;
        for (int c = 0; c < model->columnCount(); ++c)
            shown.append(model->headerData(c, Qt::Horizontal).toString());
        QStringList fields;
        for (const Schema::FieldSpec& field : Schema::table("Tools")->fields)
            fields.append(field.name);
        QCOMPARE(shown.join(", "), fields.join(", "));
        model.reset();
        QVERIFY(StoresDatabase::closeFile(old).ok());

        // From now on the newest record's id stays used after it is deleted. (What an earlier version
        // deleted before is known to nobody.)
        const qint64 added = addRecord(old, "OrderItems");
        QVERIFY(added > lastBefore);
        deleteLast(old, "OrderItems");
        const Result<QSqlDatabase> again = StoresDatabase::connection(old);
        QVERIFY2(again.ok(), qPrintable(again.error()));
        QVERIFY(StoresDatabase::closeFile(old).ok());
        QCOMPARE(addRecord(old, "OrderItems"), added + 1);
    }

    // A file that cannot be written is opened read-only and left exactly as it is.
    void aReadOnlyOldFileIsLeftAlone() {
        if (serverRun())
            QSKIP("a file's own matter");
        QTemporaryDir folder;
        const QString old = oldStoresFile(folder);
        QVERIFY(!old.isEmpty());
        QVERIFY(QFile::setPermissions(old, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QByteArray bytes = fileChecksum(old);
        const Result<QSqlDatabase> opened = StoresDatabase::connection(old, StoresDatabase::Check::AnySqlite);
        QVERIFY2(opened.ok(), qPrintable(opened.error()));
        QVERIFY(StoresDatabase::closeFile(old).ok());
        QCOMPARE(fileChecksum(old), bytes);
    }
};

QTEST_MAIN(TestRecordIds)
#include "TestRecordIds.moc"
