/*
 * Turns SQL written for the stores file into text a server database takes, and supplies the server
 * functions that text relies on. onServer copies quoted text untouched and wraps each stores table
 * or field name found outside quotes in double quotes. It also rewrites a file-style refusing
 * trigger, or its drop, into a trigger and function pair. Finally it maps BEGIN IMMEDIATE to BEGIN
 * and IFNULL to test_ifnull. Because of that last mapping, the statements from serverCompatibility
 * must have run on a server database before any rewritten SQL that used IFNULL.
 */
#include "support/EngineSql.h"

#include "db/Schema.h"
#include "engine/Engine.h"

#include <QRegularExpression>
#include <QSet>

namespace Marrowick::Testing {

namespace {

// Every table and field name of the stores schema, gathered into one set on first use and then
// kept; lookups in it are case-sensitive.
const QSet<QString>& storesNames() {
    static const QSet<QString> names = [] {
        QSet<QString> all;
        for (const Schema::TableSpec& table : Schema::storesTables()) {
            all.insert(table.name);
            for (const Schema::FieldSpec& field : table.fields)
                all.insert(field.name);
        }
        return all;
    }();
    return names;
}

// Quotes the stores names among the words of a stretch of SQL outside quotes.
QString quoteNames(const QString& text) {
    // Each SQL word is matched whole, so a name is quoted only when the full word equals it, case
    // included. For example, if Word4 is a stores field, SET Word4 = 1 becomes SET "Word4" = 1,
    // while word4 and Word4x stay as written.
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    QString out;
    qsizetype done = 0;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += text.mid(done, match.capturedStart() - done);
        const QString name = match.captured();
        out += storesNames().contains(name) ? QLatin1Char('"') + name + QLatin1Char('"') : name;
        done = match.capturedEnd();
    }
    out += text.mid(done);
    return out;
}

// A file's trigger that refuses a change, as the server writes it.
QString refusingTrigger(const QString& sql) {
    // Matches only a whole statement in the file engine's form, with an optional WHEN and one
    // quoted message. Anything else gives a null QString, which onServer reads as "not a trigger".
    static const QRegularExpression trigger(
        QStringLiteral("^\\s*CREATE TRIGGER (\\w+) BEFORE (INSERT|UPDATE|DELETE) ON (\\w+)(?: WHEN (.+?))? "
                       "BEGIN SELECT RAISE\\(ABORT, ('[^']*')\\); END\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = trigger.match(sql);
    if (!match.hasMatch())
        return QString();
    const QString name = match.captured(1);
    const QString condition = match.captured(4).isEmpty() ? QStringLiteral("true") : match.captured(4);
    // The function raises the same message when the condition holds. Otherwise it returns NEW, or
    // OLD when NEW is null as on a delete, so the change goes ahead; with no WHEN the condition is
    // true and every row is refused. All five values go to one arg call, which fills the
    // placeholders in a single pass, so a %-sign in the condition or message is never taken as a
    // placeholder.
    return QStringLiteral("CREATE FUNCTION %1_refuses() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN "
                          "IF %2 THEN RAISE EXCEPTION %3; END IF; RETURN COALESCE(NEW, OLD); END $body$; "
                          "CREATE TRIGGER %1 BEFORE %4 ON %5 FOR EACH ROW EXECUTE FUNCTION %1_refuses()")
        .arg(name, condition, match.captured(5), match.captured(2), match.captured(3));
}

QString onServer(const QString& given) {
    static const QRegularExpression dropTrigger(QStringLiteral("^\\s*DROP TRIGGER (\\w+)\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
    // A trigger is dropped by dropping its function; CASCADE removes the trigger that calls it
    // along with it.
    if (const QRegularExpressionMatch drop = dropTrigger.match(given); drop.hasMatch())
        return QStringLiteral("DROP FUNCTION %1_refuses() CASCADE").arg(drop.captured(1));
    const QString trigger = refusingTrigger(given);
    // A rewritten trigger still passes through the quoting below, so names in its table and
    // condition get quoted too.
    const QString& sql = trigger.isEmpty() ? given : trigger;
    // The stock history's tables and fields are named without quotes on either engine.
    const bool history = sql.contains(QLatin1String("StockMove"), Qt::CaseInsensitive);
    QString out;
    qsizetype start = 0;
    // Walks the text in stretches. Words outside quotes are quoted by name, and each quoted run,
    // whether a string or an identifier, is copied as it stands.
    while (start < sql.size()) {
        const qsizetype quote = sql.indexOf(QRegularExpression(QStringLiteral("['\"]")), start);
        if (quote < 0) {
            out += history ? sql.mid(start) : quoteNames(sql.mid(start));
            break;
        }
        out += history ? sql.mid(start, quote - start) : quoteNames(sql.mid(start, quote - start));
        const QChar mark = sql.at(quote);
        qsizetype end = sql.indexOf(mark, quote + 1);
        // A doubled mark stands for the mark itself, so 'it''s' is read as one run ending at its
        // last quote.
        while (end >= 0 && end + 1 < sql.size() && sql.at(end + 1) == mark)
            end = sql.indexOf(mark, end + 2);
        // An unclosed quote runs to the end of the text.
        if (end < 0)
            end = sql.size() - 1;
        out += sql.mid(quote, end - quote + 1);
        start = end + 1;
    }
    out.replace(QRegularExpression(QStringLiteral("\\bBEGIN\\s+IMMEDIATE\\b"), QRegularExpression::CaseInsensitiveOption),
                QStringLiteral("BEGIN"));
    out.replace(QRegularExpression(QStringLiteral("\\bIFNULL\\("), QRegularExpression::CaseInsensitiveOption),
                QStringLiteral("test_ifnull("));
    return out;
}

} // namespace

// test_text writes a whole double below 1e15 in size as its integer followed by ".0", so 10 gives
// "10.0". Any other double, such as 2.5, takes the server's own text. test_text comes first
// because the functions after it call it. The || operators join a double or a bigint to text on
// either side, and a bigint joins as plain digits.
QStringList serverCompatibility() {
    return {
        QStringLiteral("CREATE FUNCTION test_text(double precision) RETURNS text LANGUAGE sql IMMUTABLE AS "
                       "$$ SELECT CASE WHEN $1 = trunc($1) AND abs($1) < 1e15 THEN trunc($1)::bigint::text || '.0' "
                       "ELSE $1::text END $$"),
        QStringLiteral("CREATE FUNCTION test_join(double precision, text) RETURNS text LANGUAGE sql IMMUTABLE AS "
                       "$$ SELECT test_text($1) || $2 $$"),
        QStringLiteral("CREATE FUNCTION test_join(text, double precision) RETURNS text LANGUAGE sql IMMUTABLE AS "
                       "$$ SELECT $1 || test_text($2) $$"),
        QStringLiteral("CREATE OPERATOR || (LEFTARG = double precision, RIGHTARG = text, FUNCTION = test_join)"),
        QStringLiteral("CREATE OPERATOR || (LEFTARG = text, RIGHTARG = double precision, FUNCTION = test_join)"),
        QStringLiteral("CREATE FUNCTION test_join(bigint, text) RETURNS text LANGUAGE sql IMMUTABLE AS "
                       "$$ SELECT $1::text || $2 $$"),
        QStringLiteral("CREATE FUNCTION test_join(text, bigint) RETURNS text LANGUAGE sql IMMUTABLE AS "
                       "$$ SELECT $1 || $2::text $$"),
        QStringLiteral("CREATE OPERATOR || (LEFTARG = bigint, RIGHTARG = text, FUNCTION = test_join)"),
        QStringLiteral("CREATE OPERATOR || (LEFTARG = text, RIGHTARG = bigint, FUNCTION = test_join)"),
        QStringLiteral("CREATE FUNCTION test_ifnull(double precision, text) RETURNS text LANGUAGE sql IMMUTABLE AS "
                       "$$ SELECT COALESCE(test_text($1), $2) $$"),
        QStringLiteral("CREATE FUNCTION test_ifnull(bigint, text) RETURNS text LANGUAGE sql IMMUTABLE AS "
                       "$$ SELECT COALESCE($1::text, $2) $$"),
        QStringLiteral("CREATE FUNCTION test_ifnull(text, text) RETURNS text LANGUAGE sql IMMUTABLE AS "
                       "$$ SELECT COALESCE($1, $2) $$"),
        QStringLiteral("CREATE FUNCTION test_ifnull(double precision, double precision) RETURNS double precision "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT COALESCE($1, $2) $$"),
    };
}

QString sqlFor(const QSqlDatabase& db, const QString& sql) {
    // Only a server engine gets the rewrite; the file engine takes the text unchanged.
    return Engine::of(db).onServer() ? onServer(sql) : sql;
}

QString sqlForLocation(const QString& location, const QString& sql) {
    return Engine::of(location).onServer() ? onServer(sql) : sql;
}

} // namespace Marrowick::Testing
