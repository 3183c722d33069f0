#pragma once

#include "common/Result.h"

#include <QByteArray>
#include <QString>

class QSaveFile;

namespace Marrowick {

// Every file the program writes is put in place whole: the bytes go to a temporary file beside it (a
// QSaveFile, or a file built by other means, such as a new database) that takes the file's name only
// when every byte reached the disk, and the folder is synced after, so that a full disk, a crash or a
// power cut leaves the old file whole or the new one in place.
namespace FileReplace {

// Replaces the file at path by bytes. Fails with "<kind> <path> cannot be written: <reason>", e.g. kind
// "The settings file"; the old file is then unchanged.
Status replace(const QString& path, const QByteArray& bytes, const QString& kind);

// Ends an open save file: flushes what Qt still buffers, then renames it over the old file. A failure
// gives the reason alone (the caller names the file) and discards the new content.
//
// The flush comes first because QSaveFile::commit() writes the buffered tail through close(), whose
// failure it does not see: on a full disk a small file would be committed empty and reported written.
Status commit(QSaveFile& file);

// Puts the complete file written in the place of path, which may exist: written reaches the disk, is
// renamed over path, then the folder is synced. A failure gives the reason alone and leaves both as
// they were.
Status moveOver(const QString& written, const QString& path);

// Gives the complete file written the name path, which must not exist: a file that appeared there
// meanwhile keeps its name and the call fails. Synced like moveOver; a failure leaves written as it was.
Status placeNew(const QString& written, const QString& path);

} // namespace FileReplace

} // namespace Marrowick
