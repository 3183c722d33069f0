// A program that writes without end what the storekeeper's windows write: a settings file, the company
// heading, the help text and stock edits, some of them as one transaction. The interrupted-writes test
// kills it at random points. Arguments: the program folder and the number of its first round.

#include "InterruptedWrites.h"

#include "db/Schema.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"
#include "settings/SettingsFile.h"
#include "utilities/HelpText.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace Marrowick;
using namespace Marrowick::Testing::InterruptedWrites;

namespace {

void check(const Status& status) {
    if (!status) {
        std::fprintf(stderr, "%s\n", qPrintable(status.error()));
        std::exit(2);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 1;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    qint64 round = QByteArray(argv[2]).toLongLong();
    const QString database = folder.filePath(QStringLiteral("Stores.mdb"));

    TableCursor tools(QString::fromLatin1(Schema::Tools::Table));
    tools.setDatabaseName(database);
    check(tools.refresh());
    std::printf("writing\n");
    std::fflush(stdout);
    for (;; ++round) {
        check(SettingsFile::replace(folder.filePath(QString::fromLatin1(FileNames::CurrentOrder)), orderLines(round)));
        check(SettingsFile::replace(folder.filePath(QString::fromLatin1(FileNames::HeadingAddress)),
                                    headingLines(round)));
        check(HelpText::save(folder.filePath(QString::fromLatin1(FileNames::HelpText)), helpText(round)));

        // An edit stored by a move, then one unit of stock moved from one tool to the next in one
        // transaction, as a booking does: the sum of the quantities never changes.
        tools.setText(QString::fromLatin1(Schema::Tools::Description), QStringLiteral("Edit %1").arg(round));
        check(StoresDatabase::inTransaction(database, QStringLiteral("Moving stock"), [&]() -> Status {
            if (Status moved = tools.moveNext(); !moved)
                return moved;
            if (tools.eof()) {
                if (Status moved = tools.moveFirst(); !moved)
                    return moved;
            }
            const double taken = tools.value(QString::fromLatin1(Schema::Tools::Quantity)).toDouble();
            tools.setText(QString::fromLatin1(Schema::Tools::Quantity), QString::number(taken - 1));
            if (Status moved = tools.moveNext(); !moved)
                return moved;
            if (tools.eof()) {
                if (Status moved = tools.moveFirst(); !moved)
                    return moved;
            }
            const double given = tools.value(QString::fromLatin1(Schema::Tools::Quantity)).toDouble();
            tools.setText(QString::fromLatin1(Schema::Tools::Quantity), QString::number(given + 1));
            return tools.saveCurrentRecord();
        }));
    }
}
