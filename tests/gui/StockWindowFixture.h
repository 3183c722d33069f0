#pragma once

// Shared by the GUI flows of the Tool ID Formats and Tool Stock windows: a program folder with a fresh
// stores database, rows put in and read back with plain SQL, and controls found by their objectNames.

#include "program/ModuleCatalog.h"
#include "db/StoresDatabase.h"
#include "settings/SettingsFile.h"
#include "support/Controls.h"
#include "support/TestFolder.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QWidget>

namespace Marrowick::Testing {

class StockWindowFixture {
public:
    // The program folder comes with an empty stores database, as a first start leaves it.
    StockWindowFixture() : databasePath(folder.filePath(QString::fromLatin1(FileNames::DefaultDatabase))) {
        registerModuleWindows(folder.context().windows());
    }
    ~StockWindowFixture() {
        QApplication::closeAllWindows();
        // Windows close on a later turn of the event loop; let them go before the file does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (void)StoresDatabase::closeFile(databasePath);
    }

    QSqlDatabase connection() const {
        const Result<QSqlDatabase> db = StoresDatabase::connection(databasePath);
        if (!db)
            qFatal("%s", qPrintable(db.error()));
        return *db;
    }

    // Runs one statement with positional values, as another window or program would change the table.
    // It runs as a transaction of the database layer, so that open cursors read the table anew.
    void exec(const QString& sql, const QVariantList& values = {}) const {
        const Status done = StoresDatabase::inTransaction(databasePath, sql, [&]() -> Status {
            QSqlQuery query(connection());
            if (!query.prepare(sql))
                return Status::failure(query.lastError().text());
            for (const QVariant& value : values)
                query.addBindValue(value);
            if (!query.exec())
                return Status::failure(query.lastError().text());
            return Status::success();
        });
        if (!done)
            qFatal("%s", qPrintable(done.error()));
    }

    // The rows of a query, each row's columns joined by "|", empty fields as empty text.
    QStringList rows(const QString& sql) const {
        QSqlQuery query(connection());
        if (!query.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        QStringList result;
        while (query.next()) {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i)
                columns.append(query.value(i).toString());
            result.append(columns.join(u'|'));
        }
        return result;
    }

    void addFormat(const QString& formatId, const QString& word2 = QString(), const QString& word3 = QString(),
                   const QStringList& descriptions = {}) const {
        QVariantList values{formatId, word2, word3};
        for (int i = 0; i < 4; ++i)
            values.append(i < descriptions.size() ? descriptions[i] : QString());
        exec(QStringLiteral("INSERT INTO \"IDFormat\" (\"FormatID\", \"Word2\", \"Word3\", \"DescWord1\", "
                            "\"DescWord2\", \"DescWord3\", \"DescWord4\") VALUES (?, ?, ?, ?, ?, ?, ?)"),
             values);
    }

    void addTool(const QString& partRef, const QString& description = QString(), const QVariant& costEach = QVariant(),
                 const QVariant& quantity = QVariant(), const QVariant& allocated = QVariant()) const {
        exec(QStringLiteral("INSERT INTO \"Tools\" (\"PartRef\", \"Description\", \"CostEach\", \"Quantity\", "
                            "\"AllocatedQty\") VALUES (?, ?, ?, ?, ?)"),
             {partRef, description, costEach, quantity, allocated});
    }

    // Points StoresPos.ini at another database location.
    void setDatabaseLocation(const QString& location) const {
        const Status written =
            SettingsFile::replace(folder.filePath(QString::fromLatin1(FileNames::StoresPos)), {location});
        if (!written)
            qFatal("%s", qPrintable(written.error()));
    }

    TestFolder folder;
    const QString databasePath;
};

} // namespace Marrowick::Testing
