#pragma once

#include "common/Result.h"

#include <QList>
#include <QPair>
#include <QString>

namespace Marrowick::ServerLocation {

// A stores database on a server is named by a connection URI of the server's client library:
//
//     postgresql://[user[:password]@][host[:port][,host[:port]...]][/database][?keyword=value&...]
//
// e.g. "postgresql://stores@srv1:5432/stores" or "postgresql://stores@/stores?host=/run/postgresql".
// Any other location names a file.
bool names(const QString& location);

struct Parts {
    QString hosts;    // comma-separated; a host starting with "/" is a folder holding the server's socket
    QString ports;    // comma-separated, one per host or one for all; empty for the default
    QString database; // empty: the user's name
    QString user;     // empty: the login name
    QString password; // only when the URI holds one; never shown, logged or written
    QList<QPair<QString, QString>> options; // the URI's other keywords (sslmode, target_session_attrs, ...)
};

// The parts of a server location as the client library reads them (its own parser reads it, so every part
// is what it will connect with), or why it cannot be read: the client library's reason for a location it
// refuses (an unknown option, a bad percent-encoding, ...), or a port that is not a number, ports that do
// not pair with the hosts, or an option value holding ";" (which the driver cannot pass on).
Result<Parts> parse(const QString& location);

// The server location of parts, which parse (and the client library) reads back as the same parts: every
// part percent-encoded, so that no text typed in a field reaches another part; empty parts left out; the
// password never written. Hosts (with a port each) go before the database, an IPv6 address in brackets;
// socket folders, and ports that do not pair with the hosts one by one, go among the options.
QString compose(const Parts& parts);

// The options of a location as typed in the server window: keyword=value pairs separated by spaces, a value
// holding spaces or quotes in single quotes ("sslmode=verify-full application_name='Stores PC 2'"), read by
// the client library. A keyword the client library does not know, or one that has a field of its own (host,
// port, dbname, user) or is never kept (password), is refused, saying which.
Result<QList<QPair<QString, QString>>> parseOptions(const QString& typed);
// The options as parseOptions reads them back.
QString optionsText(const QList<QPair<QString, QString>>& options);

// The location without a password, for messages, keys and settings files.
QString shown(const QString& location);

// Any location as messages name it: a server location without its password, a file path with the
// platform's separators.
QString displayName(const QString& location);

// The connection options the client library takes for the parts but the hosts, database, user and password
// (which the driver is given as its own settings and quotes itself): keyword='value' pairs separated by ";", with a connect timeout of a few seconds unless the location names one, and
// sslmode=require for a host reached over the network unless the location names an sslmode; no server
// options of the program's own, which a connection pooler refuses.
QString connectOptions(const Parts& parts);

// "host srv1 (port 5432), database stores, user stores" as a storekeeper reads it.
QString describe(const Parts& parts);

// Whether the server refused a connection for want of the right password (as the client library says
// it: no password supplied, or password authentication failed).
bool wantsPassword(const QString& serverError);

// A password given once in this run of the program for a location; kept in memory only.
void rememberPassword(const QString& location, const QString& password);
QString rememberedPassword(const QString& location);

} // namespace Marrowick::ServerLocation
