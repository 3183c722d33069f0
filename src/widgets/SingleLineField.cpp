/*
 * Keeps line edits to one line: lineBreaksAsSpaces maps each line break to one space, and
 * keepOnOneLine applies it to text the user enters while keeping the cursor in its place.
 */
#include "widgets/SingleLineField.h"

#include <QLineEdit>

namespace Marrowick {

namespace {

bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

QString lineBreaksAsSpaces(const QString& text) {
    QString oneLine;
    oneLine.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!isLineBreak(c)) {
            oneLine += c;
            continue;
        }
        oneLine += QLatin1Char(' ');
        // CR LF counts as one break and yields one space: "a\r\nb" becomes "a b", not "a  b".
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
    }
    return oneLine;
}

void keepOnOneLine(QLineEdit* field) {
    // textEdited comes from typing, pasting and dropping only, never from setText.
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        const QString oneLine = lineBreaksAsSpaces(text);
        if (oneLine == text)
            return;
        // The cursor is mapped by converting the text before it: in "ab\r\nc" with the cursor at
        // 4, "ab\r\n" becomes "ab ", so the cursor goes to 3.
        const int cursor = int(lineBreaksAsSpaces(text.left(field->cursorPosition())).size());
        field->setText(oneLine);
        field->setCursorPosition(cursor);
    });
}

} // namespace Marrowick
