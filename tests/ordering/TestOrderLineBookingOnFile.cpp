/*
 * Tests for adding and removing order lines against a real stores database file, created fresh in
 * a temporary folder for each test. init seeds three tools and opens one TableCursor on Tools and
 * one on OrderItems, and each test passes both cursors to OrderLineBooking. The change helper
 * plays another program editing the same file between steps. The tools and lines helpers read the
 * tables straight from the file, so each assertion checks what was stored rather than what the
 * cursors hold. cleanup drops the cursors, closes the file and removes the folder, in that order.
 */
#include "db/OrderLines.h"
#include "db/Schema.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"
#include "ordering/OrderLineBooking.h"

#include "db/DbTestSupport.h"
#include "support/StoredRows.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Lets QTest data columns hold ToolGone values; removeWhenTheToolIsGone_data depends on it.
Q_DECLARE_METATYPE(Marrowick::OrderLineBooking::ToolGone)

using namespace Marrowick;
using namespace Marrowick::Testing;

// Adding and removing order lines on a stores database: the tool and the line change together or not at
// all, and a removal deletes the very record of the line.
class TestOrderLineBookingOnFile : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
    // Both cursors are rebuilt in init and reset in cleanup, so no cursor state carries over from
    // one test to the next.
    std::unique_ptr<TableCursor> m_tools;
    std::unique_ptr<TableCursor> m_orderItems;

    // Runs statements through the program's own connection, as another window changes the file.
    void change(const QStringList& statements) {
        // All statements share one transaction, and the first that fails returns its text with the
        // driver's error. Trigger set-up and edits made elsewhere therefore land either whole or
        // not at all.
        const Status done = StoresDatabase::inTransaction(m_path, QStringLiteral("test change"), [&]() -> Status {
            QSqlQuery query(*StoresDatabase::connection(m_path));
            for (const QString& statement : statements)
                if (!query.exec(statement))
                    return Status::failure(statement + ": " + query.lastError().text());
            return Status::success();
        });
        QVERIFY2(done.ok(), qPrintable(done.error()));
    }

    // Rows come back in rowid order as strings with fields joined by '|', such as "T1|5|0|1". A
    // NULL field reads as empty, as in "T1|4|0|".
    QStringList tools() const {
        return rawLines(m_path, "SELECT \"PartRef\", \"Quantity\", \"AllocatedQty\", \"CostEach\" FROM \"Tools\" "
                                "ORDER BY rowid");
    }
    QStringList lines() const {
        return rawLines(m_path,
                        "SELECT \"OrderItemsId\", \"PartRef\", \"Quantity\", \"OutstandingQuantity\", \"Comment\" "
                        "FROM \"OrderItems\" ORDER BY rowid");
    }

    // Every line goes to order list PO-7 with unit value 4.5. That value is what the tool's
    // CostEach reads after a booking.
    static OrderLine entered(const QString& partRef, const QString& quantity, const QString& comment = "c") {
        OrderLine line;
        line.orderItemsId = "PO-7";
        line.date = "14/03/2026";
        line.rqDate = "W12";
        line.partRef = partRef;
        line.quantity = quantity;
        line.comment = comment;
        line.unitValue = "4.5";
        return line;
    }

    // The line as stored, with its record id: what the order form lists.
    OrderLine add(const OrderLine& line) {
        // Used to set up other tests, so qFatal ends the whole run on an error or a refusal. The
        // refusal text is read only when booked holds a value.
        const Result<OrderLineBooking::Booked> booked = OrderLineBooking::addLine(*m_tools, *m_orderItems, line);
        if (!booked || !booked->refusal.isEmpty())
            qFatal("adding a line: %s%s", qPrintable(booked.error()), booked ? qPrintable(booked->refusal) : "");
        return booked->line;
    }

private Q_SLOTS:
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        m_path = m_folder->filePath("Stores.mdb");
        // Tools: T1 and abc with 5 in stock and nothing allocated, and T3 with every figure NULL.
        QVERIFY(StoresDatabase::create(m_path).ok());
        change(
            {"INSERT INTO \"Tools\" (\"PartRef\", \"Quantity\", \"AllocatedQty\", \"CostEach\") VALUES ('T1', 5, 0, 1)",
             "INSERT INTO \"Tools\" (\"PartRef\", \"Quantity\", \"AllocatedQty\", \"CostEach\") VALUES ('abc', 5, 0, "
             "1)",
             "INSERT INTO \"Tools\" (\"PartRef\", \"Quantity\", \"AllocatedQty\", \"CostEach\") VALUES ('T3', NULL, "
             "NULL, NULL)"});
        m_tools = std::make_unique<TableCursor>(QString::fromLatin1(Schema::Tools::Table));
        m_orderItems = std::make_unique<TableCursor>(QString::fromLatin1(Schema::OrderItems::Table));
        for (TableCursor* cursor : {m_tools.get(), m_orderItems.get()}) {
            cursor->setDatabaseName(m_path);
            QVERIFY(cursor->refresh().ok());
        }
    }
    void cleanup() {
        m_tools.reset();
        m_orderItems.reset();
        (void)StoresDatabase::closeFile(m_path);
        m_folder.reset();
    }

    void addTakesStockAndStoresTheLine() {
        const Result<OrderLineBooking::Booked> booked =
            OrderLineBooking::addLine(*m_tools, *m_orderItems, entered("T1", "8", "urgent"));
        QVERIFY2(booked.ok(), qPrintable(booked.error()));
        QVERIFY(booked->refusal.isEmpty());
        // Ordering 8 of T1 with 5 in stock expects Quantity 0, AllocatedQty 3 (8 less the 5 on
        // hand) and CostEach 4.5. The line keeps 8 ordered and 8 outstanding, and its comment
        // gains the "ALLOCATED " prefix.
        QCOMPARE(tools().first(), QString("T1|0|3|4.5"));
        QCOMPARE(lines(), QStringList{"PO-7|T1|8|8|ALLOCATED urgent"});
        // The returned id is the rowid of the stored record, which removal later relies on.
        QCOMPARE(booked->line.id, rawLines(m_path, "SELECT rowid FROM \"OrderItems\"").first().toLongLong());
        QCOMPARE(booked->line.comment, QString("ALLOCATED urgent"));
    }

    void addRefusedForAToolNotInTools_data() {
        QTest::addColumn<QString>("partRef");
        QTest::newRow("missing") << "T9";
        // 'abc' is in Tools but "ABC" is refused, so the part reference must match in letter case
        // too.
        QTest::newRow("other letter case") << "ABC";
    }
    void addRefusedForAToolNotInTools() {
        QFETCH(QString, partRef);
        const QStringList before = tools();
        const Result<OrderLineBooking::Booked> booked =
            OrderLineBooking::addLine(*m_tools, *m_orderItems, entered(partRef, "1"));
        // A refusal is a successful result that carries a message, not an error. The message
        // quotes the part reference.
        QVERIFY2(booked.ok(), qPrintable(booked.error()));
        QVERIFY2(booked->refusal.contains('"' + partRef + '"'), qPrintable(booked->refusal));
        QCOMPARE(tools(), before);
        QVERIFY(lines().isEmpty());
    }

    void emptyFiguresCountAsZero() {
        add(entered("T3", "2"));
        // T3's NULL figures count as 0, so ordering 2 leaves stock 0 and allocates 2.
        QCOMPARE(tools().last(), QString("T3|0|2|4.5"));
    }

    // A failure after the tool was stored leaves neither the tool's change nor the line, and the cursor
    // shows the tool as the file holds it.
    void addIsAllOrNothing() {
        // perEngine gets a trigger in SQLite's syntax and one in PostgreSQL's. Either way, every
        // insert into OrderItems fails after the tool's change has been written.
        change({perEngine(m_path,
                          "CREATE TRIGGER refuse_lines BEFORE INSERT ON \"OrderItems\" "
                          "BEGIN SELECT RAISE(ABORT, 'no lines'); END",
                          "CREATE FUNCTION refuse_lines() RETURNS trigger LANGUAGE plpgsql AS "
                          "$$ BEGIN RAISE EXCEPTION 'no lines'; END $$; "
                          "CREATE TRIGGER refuse_lines BEFORE INSERT ON \"OrderItems\" "
                          "FOR EACH ROW EXECUTE FUNCTION refuse_lines()")});
        const QStringList before = tools();
        const Result<OrderLineBooking::Booked> booked =
            OrderLineBooking::addLine(*m_tools, *m_orderItems, entered("T1", "3"));
        QVERIFY(!booked.ok());
        QCOMPARE(tools(), before);
        QVERIFY(lines().isEmpty());
        QVERIFY(!m_tools->hasPendingEdits());
        // The quantity is checked only when the cursor sits on a record.
        if (m_tools->hasCurrentRecord())
            QCOMPARE(m_tools->text("Quantity"), QString("5"));
    }

    void removeDeletesThatVeryRecord() {
        QList<OrderLine> listed;
        for (int i = 1; i <= 5; ++i)
            listed << add(entered("T1", "1", QString("line %1").arg(i)));
        // Five lines of 1 each use up T1's 5, with nothing allocated.
        QCOMPARE(tools().first(), QString("T1|0|0|4.5"));

        const Result<OrderLineBooking::Booked> removed = OrderLineBooking::removeLine(*m_tools, *m_orderItems, listed[2]);
        QVERIFY2(removed.ok(), qPrintable(removed.error()));
        QVERIFY(removed->refusal.isEmpty());
        QCOMPARE(removed->line.comment, QString("line 3"));
        QCOMPARE(rawLines(m_path, "SELECT \"Comment\" FROM \"OrderItems\" ORDER BY rowid"),
                 (QStringList{"line 1", "line 2", "line 4", "line 5"}));
        // Removing the third line gives its 1 back to stock and deletes only that record.
        QCOMPARE(tools().first(), QString("T1|1|0|4.5"));
    }

    // The listed line is removed only while its record still holds what the list showed. Another program
    // may remove the last line and add one of its own, which the engine gives the same record number.
    void removeRefusedWhenTheRecordIsNotTheListedLine_data() {
        QTest::addColumn<QStringList>("elsewhere");
        QTest::addColumn<QString>("listedNumber");
        // The deletes go by comment, and 'two' is the second line added in the test.
        QTest::newRow("record gone") << QStringList{"DELETE FROM \"OrderItems\" WHERE \"Comment\" = 'two'"} << "PO-7";
        QTest::newRow("record number given to another line")
            << QStringList{"DELETE FROM \"OrderItems\" WHERE \"Comment\" = 'two'",
                           "INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"PartRef\", \"Quantity\", "
                           "\"OutstandingQuantity\", \"Comment\") "
                           "VALUES ('PO-7', 'abc', 5, 5, 'TAP M8')"}
            << "PO-7";
        QTest::newRow("quantity changed")
            << QStringList{"UPDATE \"OrderItems\" SET \"Quantity\" = 4 WHERE \"Comment\" = 'two'"} << "PO-7";
        // The record is untouched here; only the listed copy names order list PO-8.
        QTest::newRow("listed under another order list") << QStringList{} << "PO-8";
    }
    void removeRefusedWhenTheRecordIsNotTheListedLine() {
        QFETCH(QStringList, elsewhere);
        QFETCH(QString, listedNumber);
        add(entered("T1", "1", "one"));
        OrderLine listed = add(entered("T1", "1", "two"));
        // Order list number, part, quantity and comment of the listed copy must all still match
        // the record for removal to go ahead.
        listed.orderItemsId = listedNumber;
        if (!elsewhere.isEmpty())
            change(elsewhere);
        const QStringList toolsBefore = tools();
        const QStringList linesBefore = lines();
        const Result<OrderLineBooking::Booked> removed = OrderLineBooking::removeLine(*m_tools, *m_orderItems, listed);
        QVERIFY2(removed.ok(), qPrintable(removed.error()));
        QVERIFY2(removed->refusal.contains("no longer in the order list"), qPrintable(removed->refusal));
        QCOMPARE(tools(), toolsBefore);
        QCOMPARE(lines(), linesBefore);
    }

    // A line whose tool was deleted is refused with toolGone set, and removed once the caller says so; a
    // line changed elsewhere is still refused, and a tool back meanwhile gets its stock back.
    void removeWhenTheToolIsGone_data() {
        QTest::addColumn<OrderLineBooking::ToolGone>("toolGone");
        QTest::addColumn<QStringList>("elsewhere");
        QTest::addColumn<bool>("toolGoneSet");
        QTest::addColumn<QString>("refusedWith");
        QTest::addColumn<QStringList>("linesAfter");
        QTest::addColumn<QStringList>("toolsAfter");
        using TG = OrderLineBooking::ToolGone;
        // T1 is deleted after the line of 3 was booked, so by then it held stock 2.
        const QStringList gone{"DELETE FROM \"Tools\" WHERE \"PartRef\" = 'T1'"};
        // The expected line is PO-7, T1, 3 ordered, 3 outstanding, comment "c".
        const QStringList kept{"PO-7|T1|3|3|c"};
        // Refuse leaves the line and reports toolGone and "T1". No T1 row is expected because the
        // tool stays deleted.
        QTest::newRow("refused") << TG::Refuse << gone << true << "\"T1\"" << kept << QStringList{};
        QTest::newRow("removed without stock given back")
            << TG::RemoveLineOnly << gone << false << QString() << QStringList{} << QStringList{};
        QTest::newRow("line changed elsewhere is still refused")
            << TG::RemoveLineOnly << (gone + QStringList{"UPDATE \"OrderItems\" SET \"Quantity\" = 4"}) << false
            << "no longer in the order list" << QStringList{"PO-7|T1|4|3|c"} << QStringList{};
        QTest::newRow("tool back meanwhile gets its stock")
            << TG::RemoveLineOnly
            << (gone +
                QStringList{"INSERT INTO \"Tools\" (\"PartRef\", \"Quantity\", \"AllocatedQty\") VALUES ('T1', 1, 0)"})
            << false << QString() << QStringList{} << QStringList{"T1|4|0|"};
    }
    void removeWhenTheToolIsGone() {
        QFETCH(OrderLineBooking::ToolGone, toolGone);
        QFETCH(QStringList, elsewhere);
        QFETCH(bool, toolGoneSet);
        QFETCH(QString, refusedWith);
        QFETCH(QStringList, linesAfter);
        QFETCH(QStringList, toolsAfter);
        const OrderLine listed = add(entered("T1", "3"));
        change(elsewhere);
        const Result<OrderLineBooking::Booked> removed =
            OrderLineBooking::removeLine(*m_tools, *m_orderItems, listed, toolGone);
        QVERIFY2(removed.ok(), qPrintable(removed.error()));
        QCOMPARE(removed->toolGone, toolGoneSet);
        if (refusedWith.isEmpty())
            QVERIFY2(removed->refusal.isEmpty(), qPrintable(removed->refusal));
        else
            QVERIFY2(removed->refusal.contains(refusedWith), qPrintable(removed->refusal));
        QCOMPARE(lines(), linesAfter);
        // The filter keeps only T1's rows, so the other tools do not affect the comparison.
        QCOMPARE(tools().filter(QRegularExpression("^T1\\|")), toolsAfter);
    }

    void removeIsAllOrNothing() {
        const OrderLine listed = add(entered("T1", "8"));
        // The delete trigger makes removal fail after the stock was given back, so the comparisons
        // below show that both changes are undone.
        change({perEngine(m_path,
                          "CREATE TRIGGER keep_lines BEFORE DELETE ON \"OrderItems\" "
                          "BEGIN SELECT RAISE(ABORT, 'kept'); END",
                          "CREATE FUNCTION keep_lines() RETURNS trigger LANGUAGE plpgsql AS "
                          "$$ BEGIN RAISE EXCEPTION 'kept'; END $$; "
                          "CREATE TRIGGER keep_lines BEFORE DELETE ON \"OrderItems\" "
                          "FOR EACH ROW EXECUTE FUNCTION keep_lines()")});
        const QStringList before = tools();
        const Result<OrderLineBooking::Booked> removed = OrderLineBooking::removeLine(*m_tools, *m_orderItems, listed);
        QVERIFY(!removed.ok());
        QCOMPARE(tools(), before);
        QCOMPARE(lines().size(), 1);
        QVERIFY(!m_tools->hasPendingEdits());
    }

    // The order list read through the cursor: its own lines only, in the order they were added.
    void readOrderList() {
        // The rows around PO-7 differ from it only in letter case, in number, or by a trailing
        // space.
        change(
            {"INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"PartRef\", \"Comment\") VALUES ('po-7', 'T1', 'other "
             "case')",
             "INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"PartRef\", \"Comment\") VALUES ('PO-7', 'T1', 'first')",
             "INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"PartRef\", \"Comment\") VALUES ('PO-8', 'T1', 'next "
             "list')",
             "INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"PartRef\", \"Comment\") VALUES ('PO-7', 'T1', 'second')",
             "INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"PartRef\", \"Comment\") VALUES ('PO-7 ', 'T1', 'trailing "
             "space')"});
        const Result<QList<OrderLine>> read = OrderLines::readOrderList(*m_orderItems, "PO-7");
        QVERIFY2(read.ok(), qPrintable(read.error()));
        QStringList comments;
        for (const OrderLine& line : *read) {
            comments << line.comment;
            QCOMPARE(line.orderItemsId, QString("PO-7"));
            // Each line's id must be the rowid of the record holding its comment.
            QCOMPARE(rawLines(m_path, QString("SELECT \"Comment\" FROM \"OrderItems\" WHERE rowid = %1").arg(line.id)),
                     QStringList{line.comment});
        }
        // Only exact matches of "PO-7" are listed, in insertion order.
        QCOMPARE(comments, (QStringList{"first", "second"}));
        QVERIFY(OrderLines::readOrderList(*m_orderItems, "PO-9")->isEmpty());
        // An unknown order list number and an empty one both give an empty list, not an error.
        QVERIFY(OrderLines::readOrderList(*m_orderItems, "")->isEmpty());
    }
};

// The test runs with a non-GUI application object.
QTEST_GUILESS_MAIN(TestOrderLineBookingOnFile)
#include "TestOrderLineBookingOnFile.moc"
