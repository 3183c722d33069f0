#pragma once

#include <QString>
#include <QStringList>

namespace Marrowick {

// The About message, built from the lines of the product descriptor file. Names are looked for
// anywhere in a line, letter case counting; a matching line is shown whole.
struct AboutMessage {
    QString title;
    QString text;

    static AboutMessage fromLines(const QStringList& lines);
};

} // namespace Marrowick
