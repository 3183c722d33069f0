#pragma once

#include "common/Result.h"

#include <QObject>
#include <QString>
#include <QVariant>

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
class TableCursor : public QObject {
    Q_OBJECT
public:
    explicit TableCursor(const QString& recordSource, QObject* parent = nullptr);
    ~TableCursor() override; // stores pending edits; a failure is raised as a data error

    const QString& recordSource() const;
    void setDatabaseName(const QString& path);
    const QString& databaseName() const;

    Status refresh();
    Status close();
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

    Status addNew();
    Status saveCurrentRecord();
    Status deleteCurrent();

    // The current record's field as stored (QVariant() when empty), with pending edits applied.
    QVariant value(const QString& field) const;
    // The field as a bound field shows it: text as stored, a number as its plain decimal text,
    // an empty field (and any field at eof()) as empty text.
    QString text(const QString& field) const;
    // A pending edit of the current or new record. Empty text stores an empty field.
    void setText(const QString& field, const QString& text);
    bool hasPendingEdits() const;

    // Raises the data error for a failure of the cursor's own operation outside a window's handler
    // (a navigation button, a store on close). Handlers of dataError may clear *stillReports; when it
    // stays true, the caller shows the error.
    void raiseDataError(const Status& failure, bool* stillReports);

Q_SIGNALS:
    // After every move, refresh, addNew, delete and close: bound fields show the current record anew.
    void currentRecordChanged();
    void dataError(int errorNumber, bool* stillReports);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Marrowick
