#pragma once

#include "common/Result.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace Marrowick {

class MessageBoxService;
class TableCursor;

// The visible face of a cursor: its caption between first/previous and next/last buttons.
// Previous on the first record and next on the last stay where they are. A failed move is raised
// as the cursor's data error and, when still reported, shown in a message naming the table.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit NavigationBar(QWidget* parent = nullptr);

    void setCursor(TableCursor* cursor, MessageBoxService* messages);
    void setCaption(const QString& caption);
    QString caption() const;

    // objectNames: "cmdFirst", "cmdPrevious", "cmdNext", "cmdLast", "lblCaption".
    void moveFirst();
    void movePrevious();
    void moveNext();
    void moveLast();

private:
    void report(const Status& failure);
    // Runs a move of the bar; when it ran off the records, goes back to the record at that edge.
    void move(Status (TableCursor::*step)(), bool (TableCursor::*ranOff)() const, Status (TableCursor::*back)());

    QPointer<TableCursor> m_cursor;
    MessageBoxService* m_messages = nullptr;
    QLabel* m_caption;
};

} // namespace Marrowick
