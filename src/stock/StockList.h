#pragma once

#include <QString>
#include <QStringList>

class QListWidget;

namespace Marrowick::StockList {

// Replaces the entries of a list, in the order of every sorted list (ListOrder: without letter case).
// The list keeps the order it is given and does not sort itself, which would put upper case first.
// The entries are added in one go: with a hundred thousand tools, placing each entry one by one takes
// many times longer. Selection signals are held back meanwhile.
void fill(QListWidget* list, QStringList entries);

// Puts a new entry in its place in the list order, after any entry of the same text; its row. The
// entry selected stays selected, and no selection signal is raised.
int addEntry(QListWidget* list, const QString& text);

// Removes the entry whose text is exactly text (letter case counting), wherever it stands and whichever
// entry is selected; the selection of the others is left as it was. False when there is none.
bool removeEntry(QListWidget* list, const QString& text);

} // namespace Marrowick::StockList
