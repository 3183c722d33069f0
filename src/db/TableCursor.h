#pragma once

#include "common/Result.h"
#include "db/DatabaseCursor.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace Marrowick {

// A record-at-a-time cursor on one table of a stores database, as the windows were designed around.
//
// - setDatabaseName() then refresh(): opens the table; the first record in stored order (the order the
//   records were added) is current; no index chosen.
// - refresh() on an open cursor first stores pending edits (and a pending new record), then reopens
//   as above, seeing what other cursors stored.
// - setIndex(name) then seek(key): the first record in index order whose indexed field equals key,
//   compared without letter case, becomes current and noMatch() is false; otherwise noMatch() is true
//   and there is no current record. After a seek, moveNext()/movePrevious() follow the index; among
//   equal keys, index order is the order records were added.
// - Every move (seek, moveFirst/Next/Previous/Last) and addNew() first stores pending edits; a pending
//   new record is stored by the next move, seek, refresh, close or saveCurrentRecord().
// - eof(): no current record because the walk ran past the last record or the table is empty;
//   bof() likewise before the first. At eof() every field reads as empty.
// - deleteCurrent() removes the current record; there is no current record until the next move.
//
// Operations return a Status whose error names the operation, the table and the file. A cursor whose
// file cannot be opened stays closed: eof() is true and fields read empty.
//
// Details the windows can rely on:
// - After a seek that found nothing, there is no current record and eof() is true.
// - Number fields: empty text stores an empty field (NULL), numeric text (NumberText) stores its number,
//   other text fails the store naming the field and stays pending. Text fields: empty text stores an
//   empty field (NULL); both read back as empty text.
// - A store or delete acts only on the record the cursor read: when another program deleted it (and the
//   engine gave its row id to a record added since) or changed its key (in a table without a unique
//   index: any field), nothing is changed, the edits are dropped and the failure says so; there is no
//   current record until the next move.
// - A store writes a field only where the record still holds the value the cursor read. When another
//   program (or another cursor, while this one held an edit of that field) changed it meanwhile, nothing
//   is stored, the edits are dropped, the failure is numbered RecordChanged and names the record's key,
//   and the cursor shows the record as the file now holds it.
// - Edits made while there is no current record (eof, after a delete, a seek that found nothing) cannot
//   be stored: the next store fails saying so, and the edits are dropped.
// - After saveCurrentRecord() of a new record, that record is current. Moves from it go on from it.
//   A new record in which no field was set is dropped by a move, refresh or close, and stored (empty)
//   only by saveCurrentRecord(). Deleting a new record that was never stored drops it.
// - moveNext() at eof() and movePrevious() at bof() fail with NoCurrentRecord; moveNext() at bof() goes
//   to the first record and movePrevious() at eof() to the last.
// - Seeks compare letter case as SQLite's NOCASE does (ASCII letters).
class TableCursor : public QObject, public DatabaseCursor {
    Q_OBJECT
public:
    // Numbers of the data error. Failures of the engine carry SQLite's extended result code instead
    // (5 busy, 8 read-only, 13 disk full, 2067 a key the unique index already holds, ...), which never
    // equals one of these.
    enum ErrorNumber {
        GeneralError = 3000,    // a failure the cursor did not number itself
        NoCurrentIndex = 3019,  // seek without an index chosen
        NoCurrentRecord = 3021, // a move, store or delete that needs a current record
        UnknownIndex = 3015,    // the table has no index of that name
        CannotOpen = 3051,      // the file or table cannot be opened; the cursor is closed
        RecordDeleted = 3167,   // the current record was deleted through another cursor
        RecordChanged = 3197,   // another program changed the current record after the cursor read it
        FieldNotNumeric = 3421, // text that is not a number set in a number field
        TextNotKept = 3422,     // text holding a character the engine cannot keep (NUL on a server)
    };

    explicit TableCursor(const QString& recordSource, QObject* parent = nullptr);
    ~TableCursor() override; // stores pending edits; a failure is raised as a data error

    const QString& recordSource() const;
    void setDatabaseName(const QString& path);
    const QString& databaseName() const;

    Status refresh();
    Status close() override;
    bool isOpen() const;

    void setIndex(const QString& indexName);
    const QString& index() const;
    Status seek(const QString& key);
    bool noMatch() const;

    Status moveFirst();
    Status moveNext();
    Status movePrevious();
    Status moveLast();
    bool eof() const;
    bool bof() const;
    // A record is current (possibly a pending new one).
    bool hasCurrentRecord() const;
    bool isNewRecord() const;

    // The row id of the current stored record: what a list line keeps to act on that very record later.
    // 0 when no stored record is current.
    qint64 recordId() const;
    // Makes the record with that row id current (pending edits are stored first); false, with no current
    // record, when it is gone. Moves from it follow the chosen index, as after a seek.
    Result<bool> moveToRecord(qint64 recordId);

    Status addNew();
    Status saveCurrentRecord();
    Status deleteCurrent();

    // The current record's field as stored (QVariant() when empty), with pending edits applied.
    QVariant value(const QString& field) const;
    QVariant value(const char* field) const; // a field named as the schema names it, read without a copy of the name
    // The field as a bound field shows it: text as stored, a number as its plain decimal text,
    // an empty field (and any field at eof()) as empty text.
    QString text(const QString& field) const;
    QString text(const char* field) const;
    // The listed fields of every record as bound fields show them, read in one pass without moving the
    // cursor: what a window needs to fill a list. One list per field, each in stored order, so that
    // column n of record r is result[n][r]. Pending edits are stored first.
    Result<QList<QStringList>> readColumns(const QStringList& fields);

    // The listed fields of every record whose indexed field equals key (letter case ignored, as a seek
    // compares), in index order, as bound fields show them, each with its row id: what a window needs to
    // list one group of records, such as the lines of one order list, read in one pass without moving the
    // cursor. Pending edits are stored first.
    struct RecordTexts {
        qint64 id = 0;
        QStringList texts;
    };
    Result<QList<RecordTexts>> readMatching(const QString& indexName, const QString& key, const QStringList& fields);
    // The same read, handing each record to take as it is read, with no list made of them: texts holds the
    // record's fields in the order asked for, and take may move them out.
    Status readMatching(const QString& indexName, const QString& key, const QStringList& fields,
                        const std::function<void(qint64 id, QStringList& texts)>& take);

    // Told of every write of the cursor's records (a store, a new record, a delete), so that what must be
    // written with it goes into the same transaction; none by default.
    class WriteObserver {
    public:
        enum class Write { Store, Add, Delete };
        virtual ~WriteObserver() = default;
        // Before the write of the fields named: whether it concerns the observer. When it does, the observer
        // begins what the write is part of; a failure stops the write.
        virtual Result<bool> aboutToWrite(Write write, const QStringList& written) = 0;
        // After the write changed the record: every field's text as bound fields show it, before (empty
        // texts for a new record) and after (empty texts for a deleted one). A failure takes the write back.
        virtual Status written(Write write, const QStringList& fields, const QStringList& before,
                               const QStringList& after) = 0;
        // The write begun did not take place: what aboutToWrite began is taken back.
        virtual void notWritten() = 0;
    };
    void setWriteObserver(std::shared_ptr<WriteObserver> observer);

    // A pending edit of the current or new record. Empty text stores an empty field.
    void setText(const QString& field, const QString& text);
    void setText(const char* field, const QString& text);
    bool hasPendingEdits() const;

    // Raises the data error for a failure of the cursor's own operation outside a window's handler
    // (a navigation button, a store on close). Handlers of dataError may clear *stillReports; when it
    // stays true, the caller shows the error.
    // *stillReports is set true before the signal is emitted. The number is that of the cursor's last
    // failure when failure is it, else GeneralError.
    void raiseDataError(const Status& failure, bool* stillReports);
    // The number of the cursor's last failed operation (0 before any).
    int lastErrorNumber() const;

    // Called by the database layer when a transaction on the cursor's file was rolled back: drops pending
    // edits and a pending new record and reads the current record again from the file (no record is
    // current when it is gone), so that bound fields show what the file holds.
    void followRollback() override;
    // Called by the database layer while the connection to a server that went away is closed: lets go
    // of the statements prepared on it before it is made again, as the new one would refuse to free them.
    void dropStatements() override;

Q_SIGNALS:
    // After every move, refresh, addNew, delete and close: bound fields show the current record anew.
    void currentRecordChanged();
    void dataError(int errorNumber, bool* stillReports);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Marrowick
