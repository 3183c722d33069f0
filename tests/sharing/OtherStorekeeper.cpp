// A second storekeeper: adds order lines of one tool to one order list through the program's own booking,
// as the order form does. Arguments: the stores database, the tool, the order list and how many lines;
// 0 lines books without end, every other booking a receipt against the order list, until it is killed.
// A booking the engine refuses because the file is busy stored nothing and is tried again.
// Prints "ready" once it has opened the file, and "added N retried M" when done.

#include "engine/EngineErrors.h"
#include "db/Schema.h"
#include "db/TableCursor.h"
#include "ordering/OrderLineBooking.h"
#include "receiving/ReceiptBooking.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Marrowick;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 1;
    const QString database = QString::fromLocal8Bit(argv[1]);
    const QString partRef = QString::fromLocal8Bit(argv[2]);
    const QString number = QString::fromLocal8Bit(argv[3]);
    const int lines = QByteArray(argv[4]).toInt();

    TableCursor tools(QString::fromLatin1(Schema::Tools::Table));
    TableCursor orderItems(QString::fromLatin1(Schema::OrderItems::Table));
    for (TableCursor* cursor : {&tools, &orderItems}) {
        cursor->setDatabaseName(database);
        if (Status opened = cursor->refresh(); !opened) {
            std::fprintf(stderr, "%s\n", qPrintable(opened.error()));
            return 2;
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    int added = 0;
    int retried = 0;
    const bool withoutEnd = lines == 0;
    for (int round = 0; withoutEnd || added < lines; ++round) {
        if (withoutEnd && round % 2 == 1) {
            const ReceiptEntry entry{partRef, QString::number(round % 3 + 1), QStringLiteral("0"), QString(), number};
            const Result<ReceiptBooking::Stored> stored = ReceiptBooking::store(tools, orderItems, entry);
            if (!stored && EngineErrors::meaningOf(stored.code()) != EngineError::Busy) {
                std::fprintf(stderr, "%s\n", qPrintable(stored.error()));
                return 3;
            }
            continue;
        }
        OrderLine line;
        line.orderItemsId = number;
        line.partRef = partRef;
        line.date = QStringLiteral("13/12/2026");
        line.rqDate = QStringLiteral("W50");
        line.quantity = QString::number(added % 5 + 1);
        line.comment = QStringLiteral("other %1").arg(added);
        line.unitValue = QStringLiteral("2");
        const Result<OrderLineBooking::Booked> booked = OrderLineBooking::addLine(tools, orderItems, line);
        if (!booked && EngineErrors::meaningOf(booked.code()) == EngineError::Busy) { // busy: nothing was stored
            ++retried;
            continue;
        }
        if (!booked || !booked->refusal.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(booked ? booked->refusal : booked.error()));
            return 3;
        }
        ++added;
    }
    std::printf("added %d retried %d\n", added, retried);
    return 0;
}
