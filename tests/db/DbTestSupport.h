#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Marrowick::Testing {

// Direct access to a database file through a connection of its own (not the program's shared one),
// so a test sees what the file holds and sets up tables independently of the cursor under test.
QList<QVariantList> rawRows(const QString& path, const QString& sql);
QStringList rawColumn(const QString& path, const QString& sql);
// Runs the statements in one transaction; fails the process on an engine error unless allowFailure.
bool rawExec(const QString& path, const QStringList& statements, bool allowFailure = false);

// The file's bytes as a hash, or "missing".
QByteArray fileChecksum(const QString& path);

} // namespace Marrowick::Testing
