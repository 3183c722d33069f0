#pragma once

#include <QObject>

class QLabel;
class QListWidget;

namespace Marrowick {

// A label that heads the columns of a list of fixed-pitch lines: drawn in the list's font, its text
// starting where the lines' text starts, so that each title stands over its column whatever the window's
// layout and the style's margins. It follows the list as the list moves, resizes or scrolls sideways.
class ListHeading : public QObject {
    Q_OBJECT
public:
    // Makes heading show text over list's columns; the watcher is a child of the heading.
    static ListHeading* attach(QLabel* heading, QListWidget* list, const QString& text);

    // Where the text of the list's lines starts, in the coordinates of the list's window.
    static int textStart(const QListWidget* list);
    // Where the heading's text starts, in the coordinates of its window.
    static int textStart(const QLabel* heading);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ListHeading(QLabel* heading, QListWidget* list);
    void align();

    QLabel* m_heading;
    QListWidget* m_list;
};

} // namespace Marrowick
