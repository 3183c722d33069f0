#include "stock/StockList.h"

#include "widgets/SortedListView.h"


namespace Marrowick::StockList {

void fill(SortedListView* list, std::shared_ptr<const TextList> sorted) {
    list->setTexts(std::move(sorted));
}

void fill(SortedListView* list, const QStringList& entries) {
    auto sorted = std::make_shared<TextList>(entries);
    sorted->sort();
    fill(list, std::shared_ptr<const TextList>(std::move(sorted)));
}

int addEntry(SortedListView* list, const QString& text) {
    // The entries are in list order already: a binary search finds the place.
    const int row = int(list->textModel()->texts().insertionRow(text));
    // A row put in before the selected entry reports no new choice, which a handler would pick again;
    // the same entry stays selected.
    list->insertText(row, text);
    return row;
}

bool removeEntry(SortedListView* list, const QString& text) {
    const qsizetype row = list->textModel()->texts().indexOf(text);
    if (row < 0)
        return false;
    list->removeText(int(row));
    return true;
}

} // namespace Marrowick::StockList
