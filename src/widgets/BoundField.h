#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <initializer_list>
#include <utility>

class QLineEdit;

namespace Marrowick {

class TableCursor;

// Ties a line edit to one field of a cursor's current record: it shows the field after every move
// (empty at the end of the table), and any text set in it, by the user or by code, is a pending edit
// of that record.
class BoundField : public QObject {
    Q_OBJECT
public:
    BoundField(QLineEdit* edit, TableCursor* cursor, const QString& field);

    // Binds each line edit to its field of cursor; the bindings live as long as their line edits.
    static void bind(TableCursor* cursor, std::initializer_list<std::pair<QLineEdit*, const char*>> fields);

private:
    void showCurrentRecord();
    void textChanged(const QString& text);

    QLineEdit* m_edit;
    QPointer<TableCursor> m_cursor;
    QString m_field;
    bool m_showing = false;
};

} // namespace Marrowick
