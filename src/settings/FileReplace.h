#pragma once

#include "common/Result.h"

#include <QByteArray>
#include <QString>

class QSaveFile;

namespace Marrowick {

// Every file the program writes is replaced whole through a QSaveFile: the bytes go to a temporary file
// beside it that is renamed over the old one only when every byte reached the disk, so a full disk or a
// crash leaves the old file whole.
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

} // namespace FileReplace

} // namespace Marrowick
