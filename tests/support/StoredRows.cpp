/*
 * Reads query results as text that does not depend on the engine, and chooses between file and
 * server SQL. storedText and fileKind look only at whether a value is null and at its Qt type.
 * storedLines applies storedText to every column of each row the query still has to give.
 */
#include "support/StoredRows.h"

#include "engine/ServerLocation.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

namespace Marrowick::Testing {

QString storedText(const QVariant& value) {
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        // Uses the shortest form that reads back the same number, so 10.0 gives "10" and 2.5 gives
        // "2.5".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return value.toString();
    }
}

QString fileKind(const QVariant& value) {
    if (value.isNull())
        return QStringLiteral("null");
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QStringLiteral("integer");
    case QMetaType::Double:
        return QStringLiteral("real");
    case QMetaType::QByteArray:
        return QStringLiteral("blob");
    default:
        return QStringLiteral("text");
    }
}

QStringList storedLines(QSqlQuery& query) {
    QStringList lines;
    while (query.next()) {
        QStringList values;
        // Reads the column count from each row's record.
        for (int i = 0; i < query.record().count(); ++i)
            values.append(storedText(query.value(i)));
        lines.append(values.join(u'|'));
    }
    return lines;
}

QString perEngine(const QSqlDatabase& db, const QString& fileSql, const QString& serverSql) {
    // Any driver but QSQLITE is taken to be the server.
    return db.driverName() == QLatin1String("QSQLITE") ? fileSql : serverSql;
}

QString perEngine(const QString& location, const QString& fileSql, const QString& serverSql) {
    return ServerLocation::names(location) ? serverSql : fileSql;
}

} // namespace Marrowick::Testing
