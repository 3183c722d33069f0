#pragma once

#include <QObject>
#include <QString>

namespace Marrowick {

// Tells whoever reads a file through its shared connection outside the table cursors (the table viewer's
// grid) that StoresDatabase::closeFile is about to close the file, after every cursor on it has stored
// its edits and closed. They drop what they hold on the connection then; a later
// StoresDatabase::connection() opens the file afresh.
class FileClosing : public QObject {
    Q_OBJECT
public:
    static FileClosing& notices();

Q_SIGNALS:
    // The canonical path of the file.
    void aboutToClose(const QString& canonicalPath);
};

} // namespace Marrowick
