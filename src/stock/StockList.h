#pragma once

#include <QString>
#include <QStringList>

class QListWidget;

namespace Marrowick::StockList {

// Replaces the entries of a sorted list. The entries are sorted before they go in, in the order the
// list keeps itself, and added in one go: with a hundred thousand tools, letting the list place each
// entry one by one takes many times longer. Selection signals are held back meanwhile.
void fill(QListWidget* list, QStringList entries);

// Removes the entry whose text is exactly text (letter case counting), wherever it stands and whichever
// entry is selected; the selection of the others is left as it was. False when there is none.
bool removeEntry(QListWidget* list, const QString& text);

} // namespace Marrowick::StockList
