#pragma once

#include <QSqlDatabase>
#include <QString>

namespace Marrowick::Testing {

// The tests write their own SQL as for the stores file. On a server the same text needs the stores
// tables' and fields' names quoted (they keep their case there) and "BEGIN IMMEDIATE" said as "BEGIN";
// this gives the text the engine of db takes. Text inside quotes is left as it is.
QString sqlFor(const QSqlDatabase& db, const QString& sql);

// Statements that give a test database on the server what the tests' SQL takes from the file engine:
// IFNULL, and a number joined to text by || written as the file writes it ("10.0", "2.5").
QStringList serverCompatibility();
QString sqlForLocation(const QString& location, const QString& sql);

} // namespace Marrowick::Testing
