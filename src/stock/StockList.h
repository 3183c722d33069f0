#pragma once

#include "db/TextList.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Marrowick {
class SortedListView;
}

namespace Marrowick::StockList {

// Replaces the entries of a list by these, which are in the order of every sorted list already (ListOrder:
// without letter case), as ListReading hands them out. The list is not copied: lists that show the same
// tools share it. Selection signals are held back meanwhile; no entry is selected or current afterwards.
void fill(SortedListView* list, std::shared_ptr<const TextList> sorted);
// The same for entries in any order: they are sorted first.
void fill(SortedListView* list, const QStringList& entries);

// Puts a new entry in its place in the list order, after any entry of the same text; its row. The
// entry selected stays selected, and no selection signal is raised.
int addEntry(SortedListView* list, const QString& text);

// Removes the entry whose text is exactly text (letter case counting), wherever it stands and whichever
// entry is selected; the selection of the others is left as it was. False when there is none.
bool removeEntry(SortedListView* list, const QString& text);

} // namespace Marrowick::StockList
