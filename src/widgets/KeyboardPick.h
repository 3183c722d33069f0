#pragma once

#include <QElapsedTimer>
#include <QModelIndex>
#include <QObject>

class QAbstractItemView;
class QListWidget;
class QListWidgetItem;

namespace Marrowick {

// Lets the keyboard do what a click does on a list whose entries are picked by a click: Enter, Return
// and Space on the current entry raise picked() with it, as itemClicked() (clicked() of a list view)
// would. The keys are taken: Space no longer toggles the selection of the entry.
// Typing moves to the entry that starts with what was typed; a Space typed while such a search runs
// (within the desktop's keyboard input interval of the last letter) is part of the search, since tool IDs
// hold spaces ("DRILL 6.00"), and picks nothing.
class KeyboardPick : public QObject {
    Q_OBJECT
public:
    // Watches list; the watcher is a child of the list.
    static KeyboardPick* install(QListWidget* list);
    static KeyboardPick* install(QAbstractItemView* list);

Q_SIGNALS:
    // On a list widget: the current item.
    void picked(QListWidgetItem* item);
    // On any other list: the current entry.
    void pickedIndex(const QModelIndex& index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardPick(QAbstractItemView* list);
    QAbstractItemView* m_list;
    QElapsedTimer m_lastTyped; // since the last key that searched the list
};

} // namespace Marrowick
