#include "Bench.h"

#include "db/StoresDatabase.h"

#include <QElapsedTimer>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace Marrowick::Bench {

QString temporaryFolder() {
    static QTemporaryDir folder;
    if (!folder.isValid())
        qFatal("cannot make a temporary folder");
    return folder.path();
}

QString orderListNumber(int n) {
    return QString::number(100000 + n);
}

QString newStoresDatabase(const QString& name) {
    const QString path = temporaryFolder() + QLatin1Char('/') + name;
    const Status created = StoresDatabase::create(path);
    if (!created)
        qFatal("%s", qPrintable(created.error()));
    return path;
}

QSqlDatabase baselineConnection(const QString& path) {
    const QString name = QStringLiteral("bench-baseline:%1").arg(path);
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    if (!db.open())
        qFatal("%s", qPrintable(db.lastError().text()));
    QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = FULL"));
    return db;
}

static void fill(const QString& path, const QStringList& statements) {
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("%s", qPrintable(db.lastError().text()));
        QSqlQuery query(db);
        for (const QString& statement : QStringList{"BEGIN"} + statements + QStringList{"COMMIT"}) {
            if (!query.exec(statement))
                qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
    std::printf("(built %s in %lld ms)\n", qPrintable(path), static_cast<long long>(timer.elapsed()));
    std::fflush(stdout);
}

// Order lines of orderLists lists, added in turns.
static QString orderLinesInsert(int orderLists) {
    return QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
               "INSERT INTO OrderItems (OrderItemsId, Date, RqDate, Quantity, OutstandingQuantity, Comment, "
               "PartRef, UnitValue) SELECT 100000 + i % %2, '01/03/2026', 'end of March', i % 7 + 1, i % 7 + 1, "
               "'line ' || i, printf('F%04d %06d', (i * 7919) % %3 % %4, (i * 7919) % %3), 2.5 FROM n")
        .arg(orderLists * LinesPerOrderList - 1)
        .arg(orderLists)
        .arg(ToolCount)
        .arg(FormatCount);
}

const QString& storesDatabase() {
    static const QString path = [] {
        const QString made = newStoresDatabase(QStringLiteral("Stores.mdb"));
        const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE "
                                               "i < %1) ");
        fill(made, {numbers.arg(ToolCount - 1) +
                        QStringLiteral("INSERT INTO Tools (PartRef, Description, CostEach, Quantity, AllocatedQty) "
                                       "SELECT printf('F%04d %06d', i % %1, i), 'tool ' || i, (i % 100) / 4.0, "
                                       "i % 50, 0 FROM n")
                            .arg(FormatCount),
                    numbers.arg(FormatCount - 1) +
                        QStringLiteral("INSERT INTO IDFormat (FormatID, Word2, DescWord1) SELECT printf('F%04d', i), "
                                       "'DIA', 'ID Family' FROM n"),
                    numbers.arg(SupplierCount - 1) +
                        QStringLiteral("INSERT INTO Supplier (SupplierID, \"Group\", AddressLine1) SELECT "
                                       "printf('SUPPLIER %04d', i), 'GROUP ' || (i % 20), 'Company ' || i FROM n"),
                    orderLinesInsert(OrderListCount)});
        return made;
    }();
    return path;
}

QString orderItemsDatabase(int orderLists) {
    static QMap<int, QString> made;
    if (!made.contains(orderLists)) {
        const QString path = newStoresDatabase(QStringLiteral("OrderItems%1.mdb").arg(orderLists));
        fill(path, {orderLinesInsert(orderLists)});
        made.insert(orderLists, path);
    }
    return made.value(orderLists);
}

double timeMs(const std::function<void()>& work, int repeats) {
    double best = -1;
    for (int i = 0; i < std::max(1, repeats); ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

void compare(const QString& caseName, const std::function<void()>& cursorWork,
             const std::function<void()>& baselineWork, int repeats) {
    const double baseline = timeMs(baselineWork, repeats);
    const double cursor = timeMs(cursorWork, repeats);
    std::printf("%s: cursor %.1f ms, SQL baseline %.1f ms, ratio %.2f\n", qPrintable(caseName), cursor, baseline,
                baseline > 0 ? cursor / baseline : 0.0);
    std::fflush(stdout);
}

void report(const QString& caseName, double ms) {
    std::printf("%s: %.1f ms\n", qPrintable(caseName), ms);
    std::fflush(stdout);
}

} // namespace Marrowick::Bench
