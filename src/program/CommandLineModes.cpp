#include "program/CommandLineModes.h"

#include "jet/JetConversion.h"
#include "jet/JetWorker.h"
#include "transfer/DatabaseCopy.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace Marrowick {

namespace {

void printLine(FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

int convertJet(const QStringList& arguments) {
    if (arguments.size() != 2) {
        printLine(stderr, QStringLiteral("Usage: marrowick --convert-jet OLD NEW"));
        return 2;
    }
    const Result<ConversionReport> report = convertJetFile(arguments.at(0), arguments.at(1));
    if (!report) {
        printLine(stderr, report.error());
        return 1;
    }
    printLine(stdout, conversionReportText(*report));
    return 0;
}

int copyDatabase(const QStringList& arguments) {
    if (arguments.size() != 2) {
        printLine(stderr, QStringLiteral("Usage: marrowick --copy-database SOURCE TARGET"));
        return 2;
    }
    const Result<QList<TableRows>> copied = DatabaseCopy::copy(arguments.at(0), arguments.at(1));
    if (!copied) {
        printLine(stderr, copied.error());
        return 1;
    }
    printLine(stdout, DatabaseCopy::reportText(*copied));
    return 0;
}

} // namespace

std::optional<int> runCommandLineMode(int argc, char* argv[]) {
    if (argc < 2)
        return std::nullopt;
    const QByteArray mode(argv[1]);
    if (mode != Jet::WorkerOption && mode != "--convert-jet" && mode != "--copy-database")
        return std::nullopt;
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(2);
    if (mode == Jet::WorkerOption)
        return Jet::runWorker(arguments);
    if (mode == "--copy-database")
        return copyDatabase(arguments);
    return convertJet(arguments);
}

} // namespace Marrowick
