#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace Marrowick {
class TableCursor;
}

namespace Marrowick::Testing {

// Direct access to a database file through a connection of its own (not the program's shared one),
// so a test sees what the file holds and sets up tables independently of the cursor under test.
QList<QVariantList> rawRows(const QString& path, const QString& sql);
// Each row's values joined by "|" as storedText (StoredRows.h) gives them.
QStringList rawLines(const QString& path, const QString& sql);
// Runs the statements in one transaction; fails the process on an engine error unless allowFailure.
bool rawExec(const QString& path, const QStringList& statements, bool allowFailure = false);

// The file's bytes as a hash, or "missing".
QByteArray fileChecksum(const QString& path);

// Runs the statements in the sqlite3 shell inside a transaction with a tiny page cache, so that the
// changed pages spill into the file before the commit, then kills the shell: the file is left changed
// half-way with a hot rollback journal beside it, as a crash or power cut of a writer leaves it.
// Returns false when the shell is missing or no journal was left.
bool killWriterHalfWay(const QString& path, const QStringList& statements);

// Another program working on a database file: the sqlite3 shell, fed statements one batch at a time.
class OtherProgram {
public:
    explicit OtherProgram(const QString& path);
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    // Runs the statements (and shell commands) and returns what they printed, errors included, once
    // they are done.
    QString run(const QString& statements);
    // Hands the statements over without waiting for them.
    void start(const QString& statements);

private:
    QProcess m_process;
    int m_batch = 0;
};

// A fresh stores database (a file in a temporary folder, or in the server run a server database) holding the seed rows, and cursors on its Tools and
// OrderItems tables as the bookings take them. The cursors and the file are closed on destruction.
struct BookingFile {
    // Where the stores database is made: as the run says (a server database in the server run), or a
    // file whatever the run.
    enum class Where { AsTheRunSays, File };
    explicit BookingFile(const QStringList& seed = {}, Where where = Where::AsTheRunSays);
    ~BookingFile();
    BookingFile(const BookingFile&) = delete;
    BookingFile& operator=(const BookingFile&) = delete;

    QTemporaryDir folder;
    QString path;
    std::unique_ptr<TableCursor> tools;
    std::unique_ptr<TableCursor> orderItems;
};

// After another program changed stock figures without recording them: on a server, whose stores database
// keeps its stock history from the start, records the change as moves "brought across", as a file's history
// brings across the figures it finds when it starts at the first booking. Nothing on a file.
void historyFollows(const QString& path);

// The tools whose stock history does not add up to their figures (Quantity, AllocatedQty, and what their
// order lines still wait for), each with both sides; empty when the history is in step.
QStringList historyOutOfStep(const QString& path);

} // namespace Marrowick::Testing
