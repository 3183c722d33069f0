#pragma once

#include <QObject>

class QListWidget;
class QListWidgetItem;

namespace Marrowick {

// Lets the keyboard do what a click does on a list whose entries are picked by a click: Enter, Return
// and Space on the current entry raise picked() with it, as itemClicked() would. The keys are taken:
// Space no longer toggles the selection of the entry.
class KeyboardPick : public QObject {
    Q_OBJECT
public:
    // Watches list; the watcher is a child of the list.
    static KeyboardPick* install(QListWidget* list);

Q_SIGNALS:
    void picked(QListWidgetItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardPick(QListWidget* list);
    QListWidget* m_list;
};

} // namespace Marrowick
