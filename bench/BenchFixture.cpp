/*
 * Builds and hands out the databases the cases measure, and times their work. On the file pass the
 * databases are SQLite files in one temporary folder. On the server pass each is a new PostgreSQL
 * database bench_<pid>_<n>, made through one admin connection and recorded in the shared Server
 * state so that finishServer() can drop them. The shared stores data is filled once into a server
 * template, and the server's storesDatabase() and writableStoresDatabase() are copies of it.
 * useServer() or startOwnServer() must run before any server pass, and finishServer() after the
 * last one.
 */
#include "Bench.h"

#include "db/StoresDatabase.h"
#include "engine/Connections.h"
#include "engine/ServerLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include <malloc.h>

namespace Marrowick::Bench {

namespace {

// Read through onServer() and label(); main() sets it around each pass, and the builders below
// choose their engine from it.
bool serverPass = false;

// The server the run uses, the databases it made there, and a cluster it started itself.
struct Server {
    QString location; // a database the bench may create and drop others from
    // finishServer() drops each of these; discardDatabase() takes a name out first, so that it is
    // not dropped twice.
    QStringList made; // names of the databases made, in order
    // Counts every database made in this process. With the pid in the name, as in bench_4242_1 and
    // bench_4242_2, names differ within a run and between runs.
    int nextDatabase = 0;
    // Owns the cluster's temporary folder; resetting it after the stop script has run removes the
    // folder.
    std::unique_ptr<QTemporaryDir> ownCluster;
    // The handler that stopOnFatal() replaced; every message is passed on to it.
    QtMessageHandler earlierHandler = nullptr;
};

// One Server per process, made on first use.
Server& server() {
    static Server state;
    return state;
}

const QString AdminConnection = QStringLiteral("bench-server-admin");

// Quotes an SQL identifier and doubles any quote inside it: a"b becomes "a""b".
QString quotedName(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The location naming database name on the run's server: the server's location with its database replaced.
QString locationOf(const QString& name) {
    const QString& location = server().location;
    const qsizetype start = location.indexOf(QStringLiteral("://")) + 3;
    const qsizetype mark = location.indexOf(QLatin1Char('?'), start);
    const qsizetype end = mark < 0 ? location.size() : mark;
    qsizetype slash = location.indexOf(QLatin1Char('/'), start);
    if (slash < 0 || slash > end)
        slash = end;
    return location.left(slash) + QLatin1Char('/') + name + location.mid(end);
}

// Opened once and reused under AdminConnection; a server that cannot be reached ends the run,
// since no database could be made.
QSqlDatabase adminConnection() {
    if (QSqlDatabase::contains(AdminConnection))
        return QSqlDatabase::database(AdminConnection);
    QSqlDatabase db = Connections::openServer(AdminConnection, server().location);
    if (!db.isOpen())
        qFatal("cannot reach the server %s: %s", qPrintable(ServerLocation::shown(server().location)),
               qPrintable(db.lastError().text()));
    return db;
}

// For statements the bench cannot go on without: any failure ends the run, printing the statement
// and the server's error.
void execOnServer(QSqlDatabase db, const QString& statement) {
    QSqlQuery query(db);
    if (!query.exec(statement))
        qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
}

// A new database on the server, empty or a copy of template; its location.
QString newServerDatabase(const QString& templateName = QString()) {
    QSqlDatabase admin = adminConnection();
    QString copying;
    if (!templateName.isEmpty()) {
        QSqlQuery version(admin);
        version.exec(QStringLiteral("SHOW server_version_num"));
        // From version 15 on a copy is made through the WAL unless asked otherwise: far slower for a big one.
        const bool fileCopy = version.next() && version.value(0).toInt() >= 150000;
        copying = QStringLiteral(" TEMPLATE %1%2").arg(quotedName(templateName),
                                                        fileCopy ? QStringLiteral(" STRATEGY = FILE_COPY") : QString());
    }
    // The counter is raised before use, so the first database is _1; the name goes into made
    // before the location is returned.
    const QString name = QStringLiteral("bench_%1_%2").arg(QCoreApplication::applicationPid()).arg(++server().nextDatabase);
    execOnServer(admin, QStringLiteral("CREATE DATABASE %1%2").arg(quotedName(name), copying));
    server().made.append(name);
    return locationOf(name);
}

// Empty when the location cannot be parsed.
QString databaseNameOf(const QString& location) {
    const Result<ServerLocation::Parts> parts = ServerLocation::parse(location);
    return parts ? parts->database : QString();
}

// One connection name per location, so baselineConnection() reuses it and discardDatabase() and
// finishServer() can find and remove it.
QString baselineName(const QString& location) {
    return QStringLiteral("bench-baseline:%1").arg(location);
}

// Stops a cluster the bench started, also when a case gives up with qFatal.
void stopOwnCluster() {
    // Does nothing when the bench did not start the cluster or has already stopped it, so a later
    // call does no harm.
    std::unique_ptr<QTemporaryDir>& cluster = server().ownCluster;
    if (!cluster)
        return;
    QProcess::execute(QStringLiteral("bash"),
                      {QStringLiteral(MARROWICK_STORES_SERVER_SCRIPT), QStringLiteral("stop"), cluster->path()});
    cluster.reset();
}

// Installed by startOwnServer(). A fatal message is printed and the cluster stopped before the
// message goes on to the earlier handler.
void stopOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        stopOwnCluster();
    }
    server().earlierHandler(type, context, message);
}

} // namespace

// Set by setScaled(); cases read it through scaled().
bool scaledRun = false;

bool scaled() {
    return scaledRun;
}

void setScaled(bool on) {
    scaledRun = on;
}

bool onServer() {
    return serverPass;
}

void setServerPass(bool on) {
    serverPass = on;
}

QString label() {
    return serverPass ? QStringLiteral("[server] ") : QString();
}

// Checks the location's form, then opens the admin connection at once, so that a wrong or
// unreachable server ends the run before any case starts.
void useServer(const QString& location) {
    if (!ServerLocation::names(location))
        qFatal("not a server location: %s", qPrintable(location));
    server().location = location;
    adminConnection();
}

bool startOwnServer() {
    // On each failure below, cluster goes out of scope and its folder is removed.
    auto cluster = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/marrowick-bench-server-XXXXXX"));
    if (!cluster->isValid()) {
        std::printf("no server: cannot make a temporary folder\n");
        return false;
    }
    std::printf("(starting a throwaway cluster in %s)\n", qPrintable(cluster->path()));
    std::fflush(stdout);
    QProcess start;
    start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    start.start(QStringLiteral("bash"),
                {QStringLiteral(MARROWICK_STORES_SERVER_SCRIPT), QStringLiteral("start"), cluster->path()});
    // Waits up to three minutes for the script.
    if (!start.waitForFinished(180000)) {
        std::printf("no server: %s start did not finish\n", MARROWICK_STORES_SERVER_SCRIPT);
        return false;
    }
    // The script leaves the server's location in the folder's location file. When no server can be
    // started it leaves a reason in unavailable instead; if that file is missing, an empty reason
    // is printed.
    QFile locationFile(QDir(cluster->path()).filePath(QStringLiteral("location")));
    if (!locationFile.open(QIODevice::ReadOnly)) {
        QFile reason(QDir(cluster->path()).filePath(QStringLiteral("unavailable")));
        reason.open(QIODevice::ReadOnly);
        std::printf("no server: %s\n", reason.readAll().trimmed().constData());
        return false;
    }
    const QString location = QString::fromUtf8(locationFile.readAll()).trimmed();
    // The cluster is owned and the handler installed before useServer(), so a fatal error while
    // reaching the new server still stops the cluster.
    server().ownCluster = std::move(cluster);
    server().earlierHandler = qInstallMessageHandler(stopOnFatal);
    useServer(location);
    return true;
}

void finishServer() {
    Server& state = server();
    // Nothing to do when no server was set up, as on a file-only run.
    if (state.location.isEmpty())
        return;
    {
        // The block releases the admin handle before its connection is removed below.
        QSqlDatabase admin = adminConnection();
        for (const QString& name : std::as_const(state.made)) {
            // For each database still recorded, the template included, the program's and the
            // baseline's connections are closed first, and FORCE ends any other session, so that
            // open sessions do not refuse the drop.
            const QString location = locationOf(name);
            (void)StoresDatabase::closeFile(location);
            if (QSqlDatabase::contains(baselineName(location)))
                Connections::remove(baselineName(location));
            QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quotedName(name)));
        }
    }
    state.made.clear();
    Connections::remove(AdminConnection);
    // Stopped last, after its databases have been dropped.
    stopOwnCluster();
}

QString temporaryFolder() {
    // Made on the first call and shared by all file databases of the run; it is removed with its
    // contents when the static is destroyed at exit.
    static QTemporaryDir folder;
    if (!folder.isValid())
        qFatal("cannot make a temporary folder");
    return folder.path();
}

QString orderListNumber(int n) {
    // n = 0 gives "100000", the first id the fill statements give an order list.
    return QString::number(100000 + n);
}

QString newStoresDatabase(const QString& name) {
    // On the server, name is not used; the database gets a bench_<pid>_<n> name instead.
    const QString path = onServer() ? newServerDatabase() : temporaryFolder() + QLatin1Char('/') + name;
    // Lays down the stores schema; a failure here ends the run.
    const Status created = StoresDatabase::create(path);
    if (!created)
        qFatal("%s", qPrintable(created.error()));
    return path;
}

QSqlDatabase baselineConnection(const QString& path) {
    // One connection per location, opened on the first call and returned as it is afterwards, so
    // lock_timeout and synchronous are set only once.
    const QString name = baselineName(path);
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    if (ServerLocation::names(path)) {
        QSqlDatabase db = Connections::openServer(name, path);
        if (!db.isOpen())
            qFatal("%s", qPrintable(db.lastError().text()));
        // The program's bookings wait this long for another's lock; here it is set once for the session.
        execOnServer(db, QStringLiteral("SET lock_timeout = 3000"));
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    if (!db.open())
        qFatal("%s", qPrintable(db.lastError().text()));
    QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = FULL"));
    return db;
}

// Runs every statement in one transaction on a connection of its own named bench-fill, then prints
// how long the build took. Any failing statement ends the run and is printed by its first 200
// characters.
static void fill(const QString& path, const QStringList& statements) {
    QElapsedTimer timer;
    timer.start();
    const bool onServer = ServerLocation::names(path);
    {
        QSqlDatabase db = onServer ? Connections::openServer(QStringLiteral("bench-fill"), path)
                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
        if (!onServer) {
            db.setDatabaseName(path);
            // A file connection is added unopened, so here the path is set and the file opened;
            // the server connection comes back already open.
            db.open();
        }
        if (!db.isOpen())
            qFatal("%s", qPrintable(db.lastError().text()));
        QSqlQuery query(db);
        // The server's VACUUM ANALYZE below follows COMMIT, since VACUUM cannot run inside a
        // transaction block.
        for (const QString& statement : QStringList{"BEGIN"} + statements + QStringList{"COMMIT"}) {
            if (!query.exec(statement))
                qFatal("%s: %s", qPrintable(statement.left(200)), qPrintable(query.lastError().text()));
        }
        // The planner's figures and the rows' visibility as a database long in use has them.
        if (onServer && !query.exec(QStringLiteral("VACUUM ANALYZE")))
            qFatal("VACUUM ANALYZE: %s", qPrintable(query.lastError().text()));
    }
    // The inner block has released db and query, so no handle to bench-fill remains when the
    // connection is removed; the next fill adds it again.
    Connections::remove(QStringLiteral("bench-fill"));
    std::printf("(built %s in %lld ms)\n", qPrintable(ServerLocation::names(path) ? ServerLocation::shown(path) : path),
                static_cast<long long>(timer.elapsed()));
    std::fflush(stdout);
}

// Rows of a table written as multi-row INSERT statements of a few hundred rows each: on a server a statement
// a row takes many times longer. row(i) gives the values of row i as SQL literals, "(...)".
static QStringList multiRowInserts(const QString& table, const QString& columns, qint64 count,
                            const std::function<QString(qint64)>& row) {
    // Example: 1250 rows give statements of 500, 500 and 250 rows; zero rows give none.
    constexpr qint64 RowsPerStatement = 500;
    QStringList statements;
    for (qint64 first = 0; first < count; first += RowsPerStatement) {
        QStringList rows;
        for (qint64 i = first; i < std::min(count, first + RowsPerStatement); ++i)
            rows.append(row(i));
        statements.append(QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(table, columns, rows.join(u',')));
    }
    return statements;
}

static QString toolId(qint64 format, qint64 number) {
    // toolId(1919, 7919) gives "F1919 007919": the format is zero-filled to four digits and the
    // number to six.
    return QStringLiteral("F%1 %2").arg(format, 4, 10, QLatin1Char('0')).arg(number, 6, 10, QLatin1Char('0'));
}

// The same records as the file's fill statements below, for a server database.
static QStringList serverOrderLines(int orderLists) {
    return multiRowInserts(QStringLiteral("\"OrderItems\""),
                           QStringLiteral("\"OrderItemsId\", \"Date\", \"RqDate\", \"Quantity\", "
                                          "\"OutstandingQuantity\", \"Comment\", \"PartRef\", \"UnitValue\""),
                           qint64(orderLists) * LinesPerOrderList, [orderLists](qint64 i) {
                               // Example: row 2001 of 2000 lists goes to list 100001 with quantity
                               // 2001 % 7 + 1 = 7 and tool 2001 * 7919 % 100000 = 45919, which is
                               // "F1919 045919". The file's recursive SQL below yields the same
                               // values.
                               const qint64 tool = (i * 7919) % ToolCount;
                               return QStringLiteral("('%1', '01/03/2026', 'end of March', %2, %2, 'line %3', '%4', 2.5)")
                                   .arg(100000 + i % orderLists)
                                   .arg(i % 7 + 1)
                                   .arg(i)
                                   .arg(toolId(tool % FormatCount, tool));
                           });
}

// The server counterpart of storesRows(ToolCount, SupplierCount, OrderListCount, 4): the same
// tools, formats, suppliers and order lines, written as literal rows in multi-row statements.
static QStringList serverStores() {
    QStringList statements = multiRowInserts(
        QStringLiteral("\"Tools\""), QStringLiteral("\"PartRef\", \"Description\", \"CostEach\", \"Quantity\", \"AllocatedQty\""),
        ToolCount, [](qint64 i) {
            return QStringLiteral("('%1', 'tool %2', %3, %4, 0)")
                .arg(toolId(i % FormatCount, i))
                .arg(i)
                .arg(QString::number(double(i % 100) / 4.0))
                .arg(i % 50);
        });
    statements += multiRowInserts(QStringLiteral("\"IDFormat\""), QStringLiteral("\"FormatID\", \"Word2\", \"DescWord1\""),
                                  FormatCount, [](qint64 i) {
                                      return QStringLiteral("('F%1', 'DIA', 'ID Family')")
                                          .arg(i, 4, 10, QLatin1Char('0'));
                                  });
    statements += multiRowInserts(QStringLiteral("\"Supplier\""), QStringLiteral("\"SupplierID\", \"Group\", \"AddressLine1\""),
                                  SupplierCount, [](qint64 i) {
                                      return QStringLiteral("('SUPPLIER %1', 'GROUP %2', 'Company %3')")
                                          .arg(i, 4, 10, QLatin1Char('0'))
                                          .arg(i % 20)
                                          .arg(i);
                                  });
    return statements + serverOrderLines(OrderListCount);
}

// Order lines of orderLists lists, added in turns.
static QString orderLinesInsert(int orderLists) {
    // Counts i from 0 to orderLists * 500 - 1, so 2000 lists give a million lines, and each list
    // gets every 2000th line.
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

// The server's copy of the shared stores database that every other is made from; nobody connects to it
// after it is filled, as a copy needs.
static const QString& serverStoresTemplate() {
    // Built once per run, on the first server-pass call. newStoresDatabase() ignores the name
    // there, and since the template is recorded in made, finishServer() drops it too.
    static const QString made = [] {
        const QString location = newStoresDatabase(QStringLiteral("Stores"));
        fill(location, serverStores());
        return databaseNameOf(location);
    }();
    return made;
}

// The statements that fill a new stores database: tools of FormatCount ID formats, the formats, suppliers
// whose IDs have supplierDigits digits, and orderLists order lists.
static QStringList storesRows(int tools, int suppliers, int orderLists, int supplierDigits) {
    // Each statement counts i up from 0 to one less than its size with a recursive SQLite query.
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE "
                                           "i < %1) ");
    // A supplierDigits of 4 gives SUPPLIER 0000 to SUPPLIER 4999 for the shared database;
    // listsDatabase() passes 5, so fifty thousand suppliers keep one width, up to SUPPLIER 49999.
    return {numbers.arg(tools - 1) +
                QStringLiteral("INSERT INTO Tools (PartRef, Description, CostEach, Quantity, AllocatedQty) "
                               "SELECT printf('F%04d %06d', i % %1, i), 'tool ' || i, (i % 100) / 4.0, "
                               "i % 50, 0 FROM n")
                    .arg(FormatCount),
            numbers.arg(FormatCount - 1) +
                QStringLiteral("INSERT INTO IDFormat (FormatID, Word2, DescWord1) SELECT printf('F%04d', i), "
                               "'DIA', 'ID Family' FROM n"),
            numbers.arg(suppliers - 1) +
                QStringLiteral("INSERT INTO Supplier (SupplierID, \"Group\", AddressLine1) SELECT printf('SUPPLIER %0") +
                QString::number(supplierDigits) +
                QStringLiteral("d', i), 'GROUP ' || (i % 20), 'Company ' || i FROM n"),
            orderLinesInsert(orderLists)};
}

const QString& storesDatabase() {
    if (onServer()) {
        // Each engine keeps its own static, so the file and the server each build their shared
        // database once; the server's is a copy of the template, which leaves the template without
        // connections.
        static const QString location = newServerDatabase(serverStoresTemplate());
        return location;
    }
    static const QString path = [] {
        const QString made = newStoresDatabase(QStringLiteral("Stores.mdb"));
        fill(made, storesRows(ToolCount, SupplierCount, OrderListCount, 4));
        return made;
    }();
    return path;
}

QString listsDatabase(int tools, int suppliers, int orderLists) {
    // Keyed by the three sizes only, not by the engine.
    static QMap<QList<int>, QString> made;
    const QList<int> key{tools, suppliers, orderLists};
    if (!made.contains(key)) {
        const QString path =
            newStoresDatabase(QStringLiteral("Lists_%1_%2_%3.mdb").arg(tools).arg(suppliers).arg(orderLists));
        fill(path, storesRows(tools, suppliers, orderLists, 5));
        made.insert(key, path);
    }
    return made.value(key);
}

// A figure of /proc/self/status in megabytes ("VmHWM:", "VmRSS:").
static double statusMb(const char* name) {
    // Example: "VmRSS:  204800 kB" gives 204800 / 1024 = 200 MB. The result is 0 where the file
    // cannot be opened or has no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(qsizetype(qstrlen(name))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

double peakMemoryMb() {
    return statusMb("VmHWM:");
}

double memoryMb() {
    return statusMb("VmRSS:");
}

bool resetPeakMemory() {
    // Memory the cases before gave back is handed to the system first, so that the peak starts from what
    // the process still holds.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // True only when the file opens and its single byte is written; false where
    // /proc/self/clear_refs cannot be opened for writing.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

QString orderItemsDatabase(int orderLists) {
    // Keyed by engine and size, so the file pass and the server pass each build their own database
    // for each size, holding order lines only.
    static QMap<QPair<bool, int>, QString> made;
    const QPair<bool, int> key{onServer(), orderLists};
    if (!made.contains(key)) {
        const QString path = newStoresDatabase(QStringLiteral("OrderItems%1.mdb").arg(orderLists));
        fill(path, onServer() ? serverOrderLines(orderLists) : QStringList{orderLinesInsert(orderLists)});
        made.insert(key, path);
    }
    return made.value(key);
}

QString writableStoresDatabase(const QString& name) {
    if (onServer())
        return newServerDatabase(serverStoresTemplate());
    // A relative name lands in the temporary folder; an absolute one is used as given.
    const QString path = QFileInfo(name).isAbsolute() ? name : QDir(temporaryFolder()).filePath(name);
    // QFile::copy() does not overwrite, so a file left from before is removed first;
    // storesDatabase() builds the source if no case has done so yet.
    QFile::remove(path);
    if (!QFile::copy(storesDatabase(), path))
        qFatal("cannot copy the stores database to %s", qPrintable(path));
    return path;
}

void discardDatabase(const QString& location) {
    (void)StoresDatabase::closeFile(location);
    // The program's and the baseline's connections are closed before the file is removed or the
    // database dropped.
    if (QSqlDatabase::contains(baselineName(location)))
        Connections::remove(baselineName(location));
    if (!ServerLocation::names(location)) {
        QFile::remove(location);
        return;
    }
    const QString name = databaseNameOf(location);
    execOnServer(adminConnection(), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quotedName(name)));
    // Taken out of made, so that finishServer() does not drop it again.
    server().made.removeAll(name);
}

static double cpuMsNow() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // CPU time of the whole process, all threads, in milliseconds.
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

Timing timeWork(const std::function<void()>& work, int repeats) {
    // -1 marks that no run has happened yet, and repeats of zero or less still run the work once.
    // Example: runs of 12, 10 and 11 ms give 10 ms. The CPU minimum is taken apart from the wall
    // minimum, so the two may come from different runs.
    Timing best{-1, -1};
    for (int i = 0; i < std::max(1, repeats); ++i) {
        QElapsedTimer timer;
        const double cpuStart = cpuMsNow();
        timer.start();
        work();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const double cpu = cpuMsNow() - cpuStart;
        best.wallMs = best.wallMs < 0 ? ms : std::min(best.wallMs, ms);
        best.cpuMs = best.cpuMs < 0 ? cpu : std::min(best.cpuMs, cpu);
    }
    return best;
}

double timeMs(const std::function<void()>& work, int repeats) {
    return timeWork(work, repeats).wallMs;
}

void compare(const QString& caseName, const std::function<void()>& cursorWork,
             const std::function<void()>& baselineWork, int repeats) {
    // The baseline is timed before the cursor work. Each ratio is cursor over baseline: a cursor
    // of 30 ms against 20 ms gives 1.50, and the ratio is 0 when the baseline measured 0.
    const Timing baseline = timeWork(baselineWork, repeats);
    const Timing cursor = timeWork(cursorWork, repeats);
    std::printf("%s%s: cursor %.1f ms, SQL baseline %.1f ms, ratio %.2f; cpu: cursor %.1f ms, SQL baseline %.1f ms, "
                "ratio %.2f\n",
                qPrintable(label()), qPrintable(caseName), cursor.wallMs, baseline.wallMs,
                baseline.wallMs > 0 ? cursor.wallMs / baseline.wallMs : 0.0, cursor.cpuMs, baseline.cpuMs,
                baseline.cpuMs > 0 ? cursor.cpuMs / baseline.cpuMs : 0.0);
    std::fflush(stdout);
}

void report(const QString& caseName, double ms) {
    std::printf("%s%s: %.1f ms\n", qPrintable(label()), qPrintable(caseName), ms);
    std::fflush(stdout);
}

} // namespace Marrowick::Bench
