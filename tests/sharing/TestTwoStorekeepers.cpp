#include "db/OrderLines.h"
#include "engine/EngineErrors.h"
#include "db/Schema.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"
#include "ordering/OrderLineBooking.h"
#include "receiving/ReceiptBooking.h"

#include "db/DbTestSupport.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Marrowick;
using namespace Marrowick::Testing;

// Two storekeepers on one stores database. This program reads what a window would show; another
// program (a connection of its own) then changes a stock figure; this program's booking must build on
// the other program's figure, never overwrite it.
class TestTwoStorekeepers : public QObject {
    Q_OBJECT

    std::unique_ptr<BookingFile> m_file;
    QString m_path;
    TableCursor* m_tools = nullptr;
    TableCursor* m_orderItems = nullptr;

    QStringList toolFigures() const {
        return rawLines(m_path, "SELECT \"Quantity\", \"AllocatedQty\" FROM \"Tools\" WHERE \"PartRef\" = 'T1'");
    }

    OrderLine listedLine(int row) {
        const Result<QList<OrderLine>> lines = OrderLines::readOrderList(*m_orderItems, "PO-1");
        if (!lines || lines->size() <= row)
            qFatal("the order list PO-1 has no line %d", row);
        return lines->at(row);
    }

    // Every tool's moves add up to its figures.
    void checkHistorySums() {
        const QStringList wrong = historyOutOfStep(m_path);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    }

private Q_SLOTS:
    void init() {
        m_file = std::make_unique<BookingFile>(
            QStringList{"INSERT INTO \"Tools\" (\"PartRef\", \"Quantity\", \"AllocatedQty\", \"CostEach\") VALUES "
                        "('T1', 10, 10, 2)",
                        "INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"PartRef\", \"Quantity\", "
                        "\"OutstandingQuantity\", \"Comment\", "
                        "\"UnitValue\") VALUES ('PO-1', 'T1', 5, 5, 'ALLOCATED job 12', 2)"});
        m_path = m_file->path;
        m_tools = m_file->tools.get();
        m_orderItems = m_file->orderItems.get();
    }
    void cleanup() { m_file.reset(); }

    // T1 starts at Quantity 10, AllocatedQty 10, with one "ALLOCATED" line of 5 on PO-1. The figures are
    // read first (the tool shown, the line listed); the other program changes a figure; then the booking.
    void otherProgramsChangeIsKept_data() {
        QTest::addColumn<QString>("booking");
        QTest::addColumn<QString>("otherChange");
        QTest::addColumn<QString>("figuresAfter");
        QTest::newRow("receipt of the allocated line") << "receipt"
                                                       << "UPDATE \"Tools\" SET \"AllocatedQty\" = \"AllocatedQty\" + 6"
                                                       << "10|11";
        QTest::newRow("receipt after stock came in") << "receipt"
                                                     << "UPDATE \"Tools\" SET \"Quantity\" = \"Quantity\" + 5"
                                                     << "15|5";
        QTest::newRow("add line") << "add"
                                  << "UPDATE \"Tools\" SET \"Quantity\" = \"Quantity\" + 5"
                                  << "12|10";
        QTest::newRow("add line beyond stock") << "add large"
                                               << "UPDATE \"Tools\" SET \"Quantity\" = \"Quantity\" + 5"
                                               << "0|15";
        QTest::newRow("remove line") << "remove"
                                     << "UPDATE \"Tools\" SET \"Quantity\" = \"Quantity\" + 5"
                                     << "15|5";
        QTest::newRow("remove line after allocation changed")
            << "remove"
            << "UPDATE \"Tools\" SET \"AllocatedQty\" = \"AllocatedQty\" - 8"
            << "13|0";
    }
    void otherProgramsChangeIsKept() {
        QFETCH(QString, booking);
        QFETCH(QString, otherChange);
        QFETCH(QString, figuresAfter);

        // What the windows show before the storekeeper acts: the tool, and the order list's line.
        m_tools->setIndex(QString::fromLatin1(Schema::Tools::Index));
        QVERIFY(m_tools->seek("T1").ok());
        QCOMPARE(m_tools->text("Quantity"), QString("10"));
        const OrderLine listed = listedLine(0);

        rawExec(m_path, {otherChange});

        if (booking == "receipt") {
            const ReceiptEntry entry{"T1", "5", "0", listed.comment, "PO-1"};
            const Result<ReceiptBooking::Stored> stored = ReceiptBooking::store(*m_tools, *m_orderItems, entry);
            QVERIFY2(stored.ok(), qPrintable(stored.error()));
            QVERIFY2(stored->refusal.isEmpty(), qPrintable(stored->refusal));
        } else if (booking.startsWith("add")) {
            OrderLine entered;
            entered.orderItemsId = "PO-1";
            entered.partRef = "T1";
            entered.quantity = booking == "add" ? "3" : "20";
            entered.unitValue = "2";
            const Result<OrderLineBooking::Booked> booked = OrderLineBooking::addLine(*m_tools, *m_orderItems, entered);
            QVERIFY2(booked.ok(), qPrintable(booked.error()));
            QVERIFY2(booked->refusal.isEmpty(), qPrintable(booked->refusal));
        } else {
            const Result<OrderLineBooking::Booked> booked = OrderLineBooking::removeLine(*m_tools, *m_orderItems, listed);
            QVERIFY2(booked.ok(), qPrintable(booked.error()));
            QVERIFY2(booked->refusal.isEmpty(), qPrintable(booked->refusal));
        }
        QCOMPARE(toolFigures(), QStringList{figuresAfter});
    }

    // A figure typed against what was shown is not stored over the other program's change: the store is
    // refused naming the tool, the file keeps the other program's figure and the cursor shows it.
    void typedFigureRefusedAfterAnotherProgramsChange() {
        m_tools->setIndex(QString::fromLatin1(Schema::Tools::Index));
        QVERIFY(m_tools->seek("T1").ok());
        m_tools->setText("Quantity", "13"); // 10 shown, 3 more counted on the shelf
        m_tools->setText("Description", "Jobber drill");
        rawExec(m_path, {"UPDATE \"Tools\" SET \"Quantity\" = \"Quantity\" + 5"});

        const Status stored = m_tools->saveCurrentRecord();
        QVERIFY(!stored.ok());
        QCOMPARE(stored.code(), int(TableCursor::RecordChanged));
        QVERIFY2(stored.error().contains("\"T1\"") && stored.error().contains("another program changed Quantity"),
                 qPrintable(stored.error()));
        QCOMPARE(toolFigures(), QStringList{"15|10"});
        QCOMPARE(rawLines(m_path, "SELECT \"Description\" FROM \"Tools\""), QStringList{""});
        QVERIFY(!m_tools->hasPendingEdits());
        QCOMPARE(m_tools->text("Quantity"), QString("15"));

        // Typed again against what is shown now, it lands; so does an edit of a field nobody else changed.
        rawExec(m_path, {"UPDATE \"Tools\" SET \"CostEach\" = 3"});
        m_tools->setText("Quantity", "18");
        QVERIFY(m_tools->saveCurrentRecord().ok());
        QCOMPARE(toolFigures(), QStringList{"18|10"});
        QCOMPARE(rawLines(m_path, "SELECT \"CostEach\" FROM \"Tools\""), QStringList{"3"});
    }

    // Two programs at once on one tool: the other adds order lines while this one books receipts against
    // the same order list. Every unit either program moves is kept: the tool's stock plus what the order
    // list still waits for stays what it was.
    void twoProgramsBookingAtOnce() {
        rawExec(m_path, {"UPDATE \"Tools\" SET \"Quantity\" = 100000, \"AllocatedQty\" = 0",
                         "UPDATE \"OrderItems\" SET \"Comment\" = 'first', \"OutstandingQuantity\" = 5"});
        historyFollows(m_path);
        const double before = 100000 + 5;
        constexpr int Bookings = 300;

        QProcess other;
        other.start(QStringLiteral(MARROWICK_OTHER_STOREKEEPER),
                    {m_path, "T1", "PO-1", QString::number(Bookings)});
        QVERIFY2(other.waitForStarted(), qPrintable(other.errorString()));
        // Both book from here on at the same time.
        QVERIFY(other.waitForReadyRead(30000));
        QCOMPARE(other.readLine().trimmed(), QByteArray("ready"));

        int booked = 0;
        int busy = 0;
        while (booked < Bookings) {
            const ReceiptEntry entry{"T1", QString::number(booked % 3 + 1), "0", "first", "PO-1"};
            const Result<ReceiptBooking::Stored> stored = ReceiptBooking::store(*m_tools, *m_orderItems, entry);
            if (!stored && EngineErrors::meaningOf(stored.code()) == EngineError::Busy) {
                ++busy; // nothing was stored; the storekeeper tries again
                continue;
            }
            QVERIFY2(stored.ok(), qPrintable(stored.error()));
            QVERIFY2(stored->refusal.isEmpty(), qPrintable(stored->refusal));
            ++booked;
        }
        QVERIFY(other.waitForFinished(120000));
        QCOMPARE(other.exitCode(), 0);
        const QString report = QString::fromLocal8Bit(other.readAllStandardOutput());
        QVERIFY2(report.startsWith(QString("added %1").arg(Bookings)), qPrintable(report));

        const QList<QVariantList> totals = rawRows(
            m_path, "SELECT (SELECT \"Quantity\" FROM \"Tools\" WHERE \"PartRef\" = 'T1'), "
                    "(SELECT SUM(\"OutstandingQuantity\") FROM \"OrderItems\" WHERE \"OrderItemsId\" = 'PO-1'), "
                    "(SELECT COUNT(*) FROM \"OrderItems\")");
        QCOMPARE(totals.first().at(2).toInt(), Bookings + 1);
        QCOMPARE(totals.first().at(0).toDouble() + totals.first().at(1).toDouble(), before);
        qInfo("busy retries here: %d; %s", busy, qPrintable(report.trimmed()));
        checkHistorySums();
    }

    // A storekeeper's program killed at any moment of its bookings leaves no figure without its move in the
    // stock history and no move without its figures.
    void killedWhileBooking() {
        rawExec(m_path, {"UPDATE \"Tools\" SET \"Quantity\" = 100000, \"AllocatedQty\" = 0"});
        historyFollows(m_path);
        for (int round = 0; round < 8; ++round) {
            QProcess other;
            other.start(QStringLiteral(MARROWICK_OTHER_STOREKEEPER), {m_path, "T1", "PO-1", "0"});
            QVERIFY2(other.waitForStarted(), qPrintable(other.errorString()));
            QVERIFY(other.waitForReadyRead(30000));
            QTest::qWait(20 + QRandomGenerator::global()->bounded(150));
            other.kill(); // SIGKILL: no clean-up of any kind
            QVERIFY(other.waitForFinished(30000));
            QCOMPARE(other.exitStatus(), QProcess::CrashExit);
        }
        QVERIFY(rawLines(m_path, "SELECT COUNT(*) FROM StockMoves WHERE Kind = 'receipt'").value(0).toInt() > 0);
        checkHistorySums();
    }
};

QTEST_GUILESS_MAIN(TestTwoStorekeepers)
#include "TestTwoStorekeepers.moc"
