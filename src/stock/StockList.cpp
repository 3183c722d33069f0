#include "stock/StockList.h"

#include "widgets/SortedListView.h"

#include <QSignalBlocker>

namespace Marrowick::StockList {

void fill(SortedListView* list, std::shared_ptr<const TextList> sorted) {
    const QSignalBlocker quiet(list);
    list->textModel()->setTexts(std::move(sorted));
}

void fill(SortedListView* list, const QStringList& entries) {
    auto sorted = std::make_shared<TextList>(entries);
    sorted->sort();
    fill(list, std::shared_ptr<const TextList>(std::move(sorted)));
}

int addEntry(SortedListView* list, const QString& text) {
    // The entries are in list order already: a binary search finds the place.
    const int row = int(list->textModel()->texts().insertionRow(text));
    // A row put in before the selected entry would report a new choice, and a handler would pick that
    // entry again; the same entry stays selected.
    const QSignalBlocker quiet(list);
    list->textModel()->insertText(row, text);
    return row;
}

bool removeEntry(SortedListView* list, const QString& text) {
    const qsizetype row = list->textModel()->texts().indexOf(text);
    if (row < 0)
        return false;
    const QSignalBlocker quiet(list);
    list->textModel()->removeText(int(row));
    return true;
}

} // namespace Marrowick::StockList
