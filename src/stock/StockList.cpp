#include "stock/StockList.h"

#include "db/ListOrder.h"

#include <QListWidget>
#include <QSignalBlocker>

namespace Marrowick::StockList {

void fill(QListWidget* list, QStringList entries) {
    const QSignalBlocker quiet(list);
    list->setSortingEnabled(false);
    list->clear();
    ListOrder::sort(entries);
    list->addItems(entries);
}

int addEntry(QListWidget* list, const QString& text) {
    // The entries are in list order already: a binary search finds the place.
    int low = 0;
    int high = list->count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (ListOrder::before(text, list->item(middle)->text()))
            high = middle;
        else
            low = middle + 1;
    }
    // A row put in before the selected entry would report a new choice, and a handler would pick that
    // entry again; the same entry stays selected.
    const QSignalBlocker quiet(list);
    list->insertItem(low, text);
    return low;
}

bool removeEntry(QListWidget* list, const QString& text) {
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found.isEmpty())
        return false;
    const QSignalBlocker quiet(list);
    delete list->takeItem(list->row(found.first()));
    return true;
}

} // namespace Marrowick::StockList
