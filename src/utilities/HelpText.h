#pragma once

#include "common/Result.h"
#include "settings/TextLines.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace Marrowick::HelpText {

// The help editor opens a help text file of at most this many bytes.
inline constexpr qint64 editorSizeLimit = 65000;

// The index of the last line that holds the marker (an exact, case-sensitive search inside the line);
// 0 when no line holds it or the marker is empty.
int markerLine(const QStringList& lines, const QString& marker);

// The lines of the help text file for the viewer. Fails, naming the file, when it is missing,
// cannot be read or holds nothing.
Result<QStringList> readLines(const QString& path);

// How a file's text is held in the editor field. The field takes a line feed, a paragraph separator and
// the two frame marks for a break between paragraphs, so such characters inside a line are held as
// stand-ins (a lone LF as a line separator, shown as a break inside its line, when the file holds no line
// separator of its own; private-use characters the file does not hold otherwise) and saved as they were.
struct TextForm {
    TextEncoding encoding = TextEncoding::Utf8; // kept, so that saving an unchanged text gives back the same bytes
    QList<QPair<QChar, QChar>> standIns; // the file's character, then the editor's
};

struct EditorText {
    enum class Outcome {
        Loaded,    // text holds the file's lines
        Missing,   // no file yet: the editor starts empty and Save creates it
        Empty,     // a file of no bytes: the editor starts empty
        TooLarge,  // over the size limit: not opened
        Unreadable // exists but cannot be read
    };
    Outcome outcome = Outcome::Loaded;
    QString text; // the lines joined by "\n", no line end after the last
    TextForm form;
    QString problem; // why the file was not loaded as it is; empty when Loaded

    // Whether Save may replace the file with what the editor holds afterwards. A file that was refused
    // or could not be read must not be overwritten by text that never came from it.
    bool savable() const { return outcome != Outcome::TooLarge && outcome != Outcome::Unreadable; }
};

// Opens the help text file for editing, refusing one larger than the size limit.
EditorText loadForEditing(const QString& path);

// The editor text of a file's bytes: its lines (ended by CR LF or a lone CR) joined by "\n".
QString editorText(const QByteArray& bytes, TextForm* form = nullptr);
// The file bytes of an editor text: every line followed by CR LF, the last one too.
QByteArray fileBytes(const QString& editorText, const TextForm& form = {});

// Replaces the help text file whole (a temporary file renamed over it, so it is never half-written and a
// failed save leaves the old file as it was).
Status save(const QString& path, const QString& editorText, const TextForm& form = {});

} // namespace Marrowick::HelpText
