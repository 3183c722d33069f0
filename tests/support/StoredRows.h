#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlQuery;

namespace Marrowick::Testing {

// Expectations about stored rows are written as text, but the engines turn numbers into text each their own
// way (a file shows the real 10 as "10.0", a server as "10"). So the tests read values and form the text
// here, by one rule: an empty field as empty text, a truth as 1 or 0, a number in its shortest form
// ("10", "2.5", "-3"), anything else as stored.
QString storedText(const QVariant& value);

// The kind of a value read from a file, named as the file names its kinds of stored value ("integer",
// "real", "text", "blob", "null"): the file keeps a value's kind per value, not per column.
QString fileKind(const QVariant& value);

// The rows a query has still to give, each row's values as above joined by "|".
QStringList storedLines(QSqlQuery& query);

// The one statement of the two that the engine holding the stores database takes: most test SQL is
// written once for both (the stores names quoted in their case), but a few things are said differently
// on each, such as a trigger that refuses a change.
QString perEngine(const QSqlDatabase& db, const QString& fileSql, const QString& serverSql);
QString perEngine(const QString& location, const QString& fileSql, const QString& serverSql);

} // namespace Marrowick::Testing
