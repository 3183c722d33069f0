#include "stock/StockList.h"

#include <QListWidget>
#include <QSignalBlocker>

#include <algorithm>

namespace Marrowick::StockList {

void fill(QListWidget* list, QStringList entries) {
    const QSignalBlocker quiet(list);
    list->setSortingEnabled(false);
    list->clear();
    // QListWidget sorts by plain text comparison, as QString's operator< does, so turning sorting back on
    // finds the entries in order already.
    std::sort(entries.begin(), entries.end());
    list->addItems(entries);
    list->setSortingEnabled(true);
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
