/*
 * Runs the program's command-line modes, chosen by the first argument: the Jet worker,
 * --convert-jet and --copy-database. runCommandLineMode returns nothing when no mode is named, so
 * the caller can carry on with its normal start; otherwise it builds a QCoreApplication and
 * returns the mode's exit code. convertJet and copyDatabase exit with 2 on a wrong argument count,
 * 1 when the work fails and 0 on success, printing the result or error.
 */
#include "program/CommandLineModes.h"

#include "engine/Connections.h"
#include "jet/JetConversion.h"
#include "jet/JetWorker.h"
#include "transfer/DatabaseCopy.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>

#include <termios.h>
#include <unistd.h>

namespace Marrowick {

namespace {

// Text is written in the local 8-bit encoding with a newline added.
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

// A server's password asked on the terminal the copy was started from, without showing what is typed;
// nothing is asked when it was not started from a terminal.
QString passwordFromTerminal(const QString& location, bool refusedBefore) {
    // Without a terminal on standard input there is nobody to ask, so the password is empty.
    if (!isatty(STDIN_FILENO))
        return QString();
    std::fputs((refusedBefore ? QStringLiteral("The server refused the password. Password for %1: ")
                              : QStringLiteral("Password for %1: "))
                   .arg(location)
                   .toLocal8Bit()
                   .constData(),
               stderr);
    std::fflush(stderr);
    termios shown{};
    // Echo is switched off only when the terminal's settings could be read, and exactly those
    // settings are put back after reading.
    const bool silenced = tcgetattr(STDIN_FILENO, &shown) == 0;
    if (silenced) {
        termios hidden = shown;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &hidden);
    }
    char line[1024] = {};
    // fgets reads at most 1023 characters; a longer password is cut short.
    const bool read = std::fgets(line, sizeof line, stdin) != nullptr;
    if (silenced)
        tcsetattr(STDIN_FILENO, TCSANOW, &shown);
    // With echo off, the user's Enter was not shown, so a newline ends the prompt line.
    std::fputc('\n', stderr);
    if (!read)
        return QString();
    // The password ends at the first CR or LF.
    line[std::strcspn(line, "\r\n")] = '\0';
    return QString::fromLocal8Bit(line);
}

int copyDatabase(const QStringList& arguments) {
    if (arguments.size() != 2) {
        printLine(stderr, QStringLiteral("Usage: marrowick --copy-database SOURCE TARGET"));
        return 2;
    }
    // Installed before the copy starts, so any connection the copy opens can ask for a password.
    Connections::setPasswordQuestion(passwordFromTerminal);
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
    // The mode is compared on the raw argument, so a normal start returns before any
    // QCoreApplication is built.
    const QByteArray mode(argv[1]);
    if (mode != Jet::WorkerOption && mode != "--convert-jet" && mode != "--copy-database")
        return std::nullopt;
    QCoreApplication application(argc, argv);
    // The program name and the mode are dropped; each mode sees only its own arguments.
    QStringList arguments = QCoreApplication::arguments().mid(2);
    if (mode == Jet::WorkerOption)
        return Jet::runWorker(arguments);
    if (mode == "--copy-database")
        return copyDatabase(arguments);
    return convertJet(arguments);
}

} // namespace Marrowick
