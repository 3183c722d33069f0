#pragma once

#include <QString>

class QLineEdit;

namespace Marrowick {

// The text with every line break (CR LF, CR, LF, VT, FF, NEL, line and paragraph separator) replaced by
// one space.
QString lineBreaksAsSpaces(const QString& text);

// A field whose text is stored as one line of a file takes no line break: one pasted or dropped into it
// becomes a space as it arrives, so the file keeps its lines. Text set by the program is left as it is.
void keepOnOneLine(QLineEdit* field);

} // namespace Marrowick
