#include "support/TestServer.h"
#include "support/WindowFixture.h"

#include "db/StockMoves.h"
#include "db/StoresDatabase.h"
#include "history/StockMovesModel.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

constexpr int MoveCount = 3000;

// Move i (its MoveId) was made i hours after the start of 2026 (UTC), except every 100th, whose computer's
// clock ran three days behind; its tool is one of seven, written in upper or lower case by turns; its order
// list one of eleven, none for every fifth; every third is a receipt.
QDateTime movedAt(int i) {
    const QDateTime time = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(i) * 3600);
    return i % 100 == 0 ? time.addDays(-3) : time;
}
QString partRef(int i) {
    const QString tool = QStringLiteral("Drill %1").arg(i % 7);
    return i % 2 ? tool.toUpper() : tool.toLower();
}
QString orderItemsId(int i) {
    return i % 5 == 0 ? QString() : QStringLiteral("ORD%1").arg(i % 11);
}

void seedMoves(const WindowFixture& fixture) {
    const Status made = StoresDatabase::inTransaction(fixture.databasePath, QStringLiteral("Starting the history"),
                                                      [&] { return StockMoves::ensure(fixture.databasePath); });
    QVERIFY2(made.ok(), qPrintable(made.error()));
    QSqlQuery insert(fixture.connection());
    QVERIFY(fixture.connection().transaction());
    // The server numbers moves itself unless told that these numbers are given.
    QVERIFY(insert.prepare(
        QStringLiteral("INSERT INTO StockMoves (MoveId, MovedAt, MovedBy, Kind, PartRef, OrderItemsId, QuantityChange, "
                       "AllocatedChange, OutstandingChange, CostBefore, CostAfter) %1 "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(serverRun() ? QStringLiteral("OVERRIDING SYSTEM VALUE") : QString())));
    for (int i = 1; i <= MoveCount; ++i) {
        insert.addBindValue(i);
        insert.addBindValue(movedAt(i).toString(Qt::ISODateWithMs));
        insert.addBindValue(QStringLiteral("keeper%1").arg(i % 3));
        insert.addBindValue(i % 3 == 0 ? QStringLiteral("receipt") : QStringLiteral("line added"));
        insert.addBindValue(partRef(i));
        insert.addBindValue(orderItemsId(i).isEmpty() ? QVariant() : QVariant(orderItemsId(i)));
        insert.addBindValue(i % 3 == 0 ? 2.5 : 0.0);
        insert.addBindValue(i % 3 == 0 ? 0.0 : 1.0);
        insert.addBindValue(i % 3 == 0 ? -2.5 : 1.0);
        insert.addBindValue(i % 3 == 0 ? QVariant(10.0) : QVariant());
        insert.addBindValue(i % 3 == 0 ? QVariant(12.25) : QVariant());
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    }
    QVERIFY(fixture.connection().commit());
    // Moves the server numbers from now on follow the numbers given here.
    if (serverRun())
        QVERIFY(insert.exec(QStringLiteral(
            "SELECT setval(pg_get_serial_sequence('stockmoves', 'moveid'), (SELECT max(MoveId) FROM StockMoves))")));
}

// The MoveIds the filter should give, newest first, worked out from the seeding rule.
QList<qint64> expectedMoves(const StockMovesFilter& filter) {
    QList<qint64> ids;
    for (int i = MoveCount; i >= 1; --i) {
        const QDate day = movedAt(i).toLocalTime().date();
        if (!filter.partRef.isEmpty() && partRef(i).compare(filter.partRef, Qt::CaseInsensitive) != 0)
            continue;
        if (!filter.orderItemsId.isEmpty() && orderItemsId(i).compare(filter.orderItemsId, Qt::CaseInsensitive) != 0)
            continue;
        if ((filter.from.isValid() && day < filter.from) || (filter.to.isValid() && day > filter.to))
            continue;
        ids.append(i);
    }
    return ids;
}

QList<qint64> shownMoves(const StockMovesModel& model) {
    QList<qint64> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.moveId(row));
    return ids;
}

} // namespace

class TestStockMovesModel : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> fixture;

private Q_SLOTS:
    void init() { fixture = std::make_unique<WindowFixture>(); }
    void cleanup() { fixture.reset(); }

    // Every filter gives its moves newest first, a page at a time, each page continuing where the last
    // ended, none twice and none left out; moves whose clock ran behind fall in the days their time names.
    void pagesOfAFilter_data() {
        QTest::addColumn<QString>("partRef");
        QTest::addColumn<QString>("orderItemsId");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        const QDate none;
        QTest::newRow("every move") << QString() << QString() << none << none;
        QTest::newRow("a tool, other letter case") << "dRiLl 3" << QString() << none << none;
        QTest::newRow("an order list, other letter case") << QString() << "ord4" << none << none;
        QTest::newRow("a tool in an order list") << "DRILL 2"
                                                 << "Ord9" << none << none;
        QTest::newRow("a range of days") << QString() << QString() << QDate(2026, 2, 1) << QDate(2026, 2, 10);
        QTest::newRow("a range holding a move with a late clock")
            << QString() << QString() << QDate(2026, 1, 2) << QDate(2026, 1, 2);
        QTest::newRow("from a day on") << QString() << QString() << QDate(2026, 4, 20) << none;
        QTest::newRow("up to a day") << QString() << QString() << none << QDate(2026, 1, 9);
        QTest::newRow("a tool in a range of days") << "drill 5" << QString() << QDate(2026, 3, 1) << QDate(2026, 3, 31);
        QTest::newRow("days without moves") << QString() << QString() << QDate(2025, 6, 1) << QDate(2025, 6, 30);
        QTest::newRow("from after to") << QString() << QString() << QDate(2026, 3, 1) << QDate(2026, 2, 1);
        QTest::newRow("a tool without moves") << "DRILL 9" << QString() << none << none;
    }
    void pagesOfAFilter() {
        QFETCH(QString, partRef);
        QFETCH(QString, orderItemsId);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        seedMoves(*fixture);
        const StockMovesFilter filter{partRef, orderItemsId, from, to};
        const QList<qint64> expected = expectedMoves(filter);

        StockMovesModel model;
        model.setPageSize(100);
        const Status loaded = model.load(fixture->databasePath, filter);
        QVERIFY2(loaded.ok(), qPrintable(loaded.error()));
        QVERIFY(model.hasHistory());
        QCOMPARE(model.rowCount(), std::min<int>(100, expected.size()));
        int pages = 1;
        while (model.canFetchMore()) {
            const int before = model.rowCount();
            model.fetchMore();
            QVERIFY(model.rowCount() - before <= 100);
            ++pages;
        }
        QCOMPARE(shownMoves(model), expected);
        QVERIFY(pages <= expected.size() / 100 + 1);
    }

    // A file whose history has not started shows no moves, and reading it creates nothing.
    void fileWithoutHistory() {
        if (serverRun())
            QSKIP("a server's stores database has its history from the start");
        StockMovesModel model;
        QVERIFY(model.load(fixture->databasePath, StockMovesFilter{}).ok());
        QVERIFY(!model.hasHistory());
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.canFetchMore());
        QCOMPARE(*StockMoves::exists(fixture->connection()), false);

        const QString csv = fixture->folder.filePath(QStringLiteral("moves.csv"));
        const Result<qint64> written = exportStockMoves(fixture->databasePath, StockMovesFilter{}, csv);
        QVERIFY(written.ok());
        QCOMPARE(*written, qint64(0));
        QVERIFY(!QFile::exists(csv));
        QCOMPARE(*StockMoves::exists(fixture->connection()), false);
    }

    // A missing stores database is named in the failure.
    void missingFile() {
        StockMovesModel model;
        const QString path = fixture->folder.filePath(QStringLiteral("Gone.mdb"));
        const Status loaded = model.load(path, StockMovesFilter{});
        QVERIFY(!loaded.ok());
        QVERIFY2(loaded.error().contains(QStringLiteral("Gone.mdb")), qPrintable(loaded.error()));
        QCOMPARE(model.rowCount(), 0);
    }

    // What a row shows: local time, the figures as number text, the cost before and after, numbers to the
    // right.
    void rowAsShown() {
        seedMoves(*fixture);
        StockMovesModel model;
        QVERIFY(model.load(fixture->databasePath, StockMovesFilter{}).ok());
        const auto shown = [&](int row, int column) { return model.data(model.index(row, column)).toString(); };
        // MoveId 3000 is a receipt: 3000 hours after the start of 2026, less three days.
        QCOMPARE(model.moveId(0), qint64(3000));
        QCOMPARE(model.kind(0), QStringLiteral("receipt"));
        QCOMPARE(shown(0, StockMovesModel::MovedAt), QStringLiteral("2026-05-03 00:00:00"));
        QCOMPARE(shown(0, StockMovesModel::MovedBy), QStringLiteral("keeper0"));
        QCOMPARE(shown(0, StockMovesModel::PartRef), QStringLiteral("drill 4"));
        QCOMPARE(shown(0, StockMovesModel::OrderItemsId), QString());
        QCOMPARE(shown(0, StockMovesModel::QuantityChange), QStringLiteral("2.5"));
        QCOMPARE(shown(0, StockMovesModel::OutstandingChange), QStringLiteral("-2.5"));
        QCOMPARE(shown(0, StockMovesModel::Cost), QStringLiteral("10.00 \u2192 12.25"));
        QCOMPARE(shown(1, StockMovesModel::Cost), QString());
        QCOMPARE(shown(1, StockMovesModel::OrderItemsId), QStringLiteral("ORD7"));
        const auto alignment = [&](int column) {
            return Qt::Alignment(model.data(model.index(0, column), Qt::TextAlignmentRole).toInt());
        };
        QVERIFY(alignment(StockMovesModel::AllocatedChange) & Qt::AlignRight);
        QVERIFY(alignment(StockMovesModel::Cost) & Qt::AlignRight);
        QVERIFY(!(alignment(StockMovesModel::PartRef) & Qt::AlignRight));
    }

    void costText_data() {
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QVariant>("after");
        QTest::addColumn<QString>("text");
        QTest::newRow("no cost") << QVariant() << QVariant() << QString();
        QTest::newRow("unchanged") << QVariant(1.5) << QVariant(1.5) << "1.50";
        QTest::newRow("changed") << QVariant(1.5) << QVariant(2.0) << "1.50 \u2192 2.00";
        QTest::newRow("whole beside a fraction") << QVariant(108.0) << QVariant(110.5) << "108.00 \u2192 110.50";
        QTest::newRow("more digits written") << QVariant(1.125) << QVariant(2.5) << "1.125 \u2192 2.500";
        QTest::newRow("first cost") << QVariant() << QVariant(3.0) << "- \u2192 3.00";
        QTest::newRow("cost emptied") << QVariant(0.1) << QVariant() << "0.10 \u2192 -";
    }
    void costText() {
        QFETCH(QVariant, before);
        QFETCH(QVariant, after);
        QFETCH(QString, text);
        QCOMPARE(StockMovesModel::costText(before, after), text);
    }

    // The export writes the filtered moves from a query, every one (not the page the list holds), with a
    // heading line; a tool or note holding a comma or a quotation mark stays one cell.
    void exportReadBack() {
        seedMoves(*fixture);
        StockMove odd;
        odd.kind = QString::fromLatin1(StockMoves::Kind::Typed);
        odd.partRef = QStringLiteral("Drill 3");
        odd.quantityChange = -1;
        odd.note = QStringLiteral("counted, \"again\"");
        QVERIFY(StockMoves::record(fixture->databasePath, odd).ok());

        const QString csv = fixture->folder.filePath(QStringLiteral("moves.csv"));
        const StockMovesFilter filter{QStringLiteral("drill 3"), QString(), QDate(), QDate()};
        const Result<qint64> written = exportStockMoves(fixture->databasePath, filter, csv);
        QVERIFY2(written.ok(), qPrintable(written.error()));
        const QList<qint64> seeded = expectedMoves(filter);
        QCOMPARE(*written, qint64(seeded.size() + 1));

        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), seeded.size() + 3); // heading, moves, and the empty text after the last CR LF
        QCOMPARE(lines.at(0), QByteArray("MoveId,MovedAt,MovedBy,Kind,PartRef,OrderItemsId,QuantityChange,"
                                         "AllocatedChange,OutstandingChange,CostBefore,CostAfter,UndoesMoveId,"
                                         "Note,\r"));
        QVERIFY2(lines.at(1).startsWith("3001,") && lines.at(1).contains(",typed,Drill 3,,-1,0,0,,,,"
                                                                         "\"counted, \"\"again\"\"\",\r"),
                 lines.at(1).constData());
        // Move 2985 is a receipt of "DRILL 3" in no order list, at 2026-05-05 09:00 UTC.
        const int at = static_cast<int>(seeded.indexOf(2985)) + 2;
        QCOMPARE(lines.at(at),
                 QByteArray("2985,2026-05-05T09:00:00Z,keeper0,receipt,DRILL 3,,2.5,0,-2.5,10,12.25,,,\r"));
    }

    // A filter nothing passes writes no file and leaves an existing one as it was.
    void exportOfNothing() {
        seedMoves(*fixture);
        const QString csv = fixture->folder.filePath(QStringLiteral("moves.csv"));
        fixture->folder.write(QStringLiteral("moves.csv"), "old\r\n");
        const StockMovesFilter filter{QStringLiteral("no such tool"), QString(), QDate(), QDate()};
        const Result<qint64> written = exportStockMoves(fixture->databasePath, filter, csv);
        QVERIFY(written.ok());
        QCOMPARE(*written, qint64(0));
        QCOMPARE(fixture->folder.read(QStringLiteral("moves.csv")), QByteArray("old\r\n"));
    }
};

QTEST_MAIN(TestStockMovesModel)
#include "TestStockMovesModel.moc"
