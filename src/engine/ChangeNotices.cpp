#include "engine/ChangeNotices.h"

#include "engine/Engine.h"
#include "engine/SqlText.h"

namespace Marrowick {

QString ChangeNotices::channel() {
    return QStringLiteral("marrowick_stores");
}

QStringList ChangeNotices::announceChanges(const Engine& engine, const QString& table) {
    if (!engine.onServer())
        return {};
    // One announcement per statement, not per row: a listener only needs to know that the table changed.
    // The server sends it when the transaction commits, and not at all when it rolls back.
    return {QStringLiteral("CREATE OR REPLACE FUNCTION marrowick_announce_change() RETURNS trigger "
                           "LANGUAGE plpgsql AS $body$ BEGIN PERFORM pg_notify(%1, TG_ARGV[0] || ' ' || "
                           "coalesce(current_setting('marrowick.sender', true), '')); RETURN NULL; END $body$")
                .arg(SqlText::textLiteral(channel())),
            QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON %2 FOR EACH STATEMENT "
                           "EXECUTE FUNCTION marrowick_announce_change(%3)")
                .arg(SqlText::quotedName(table + QStringLiteral("Announced")), SqlText::quotedName(table), SqlText::textLiteral(table))};
}

ChangeNotices::Notice ChangeNotices::read(const QString& payload, bool fromThisConnection, const QString& ownMark) {
    const qsizetype space = payload.indexOf(QLatin1Char(' '));
    if (space < 0)
        return {payload, fromThisConnection};
    const QString sender = payload.mid(space + 1);
    return {payload.left(space), !sender.isEmpty() && sender == ownMark};
}

} // namespace Marrowick
