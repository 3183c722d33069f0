#include "engine/ServerLocation.h"

#include "engine/ClientLibrary.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace Marrowick::ServerLocation {

namespace {

// Waiting this long for a server that does not answer before saying it cannot be reached.
constexpr int ConnectTimeoutSeconds = 5;

QString schemeEnd(const QString& location) {
    for (const char* scheme : {"postgresql://", "postgres://"}) {
        if (location.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return QString::fromLatin1(scheme);
    }
    return QString();
}

// A value as the client library's keyword='value' form quotes it.
QString quoted(const QString& value) {
    // Backslashes are doubled before quotes are escaped, so the backslash put before a quote is
    // not doubled again: it's becomes 'it\'s'.
    QString text = value;
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QHash<QString, QString>& passwords() {
    // One process-wide table from shown location to password, created on first use; only
    // rememberPassword and rememberedPassword touch it, and both hold passwordsLock.
    static QHash<QString, QString> remembered;
    return remembered;
}

// The server window tests a location beside the windows.
QMutex& passwordsLock() {
    static QMutex lock;
    return lock;
}

} // namespace

bool names(const QString& location) {
    return !schemeEnd(location.trimmed()).isEmpty();
}

Result<Parts> parse(const QString& location) {
    const QString text = location.trimmed();
    // Refused before the client library is loaded, so a file path never depends on it.
    if (schemeEnd(text).isEmpty())
        return Status::failure(QStringLiteral("a server location starts with postgresql://"));
    const ClientLibrary::Functions* pq = ClientLibrary::functions();
    // Without a loaded client library there is no parser; its problem text becomes the failure.
    if (!pq)
        return Status::failure(ClientLibrary::problem());
    // Read by the client library itself, so that what the program reads is what it will connect with.
    char* refusal = nullptr;
    PQconninfoOption* const read = pq->conninfoParse(text.toUtf8().constData(), &refusal);
    if (!read) {
        // A null refusal alongside a null result is read as out of memory.
        const QString reason = refusal ? QString::fromUtf8(refusal).simplified() : QStringLiteral("out of memory");
        pq->freemem(refusal);
        return Status::failure(reason);
    }
    Parts parts;
    // The option array ends at an entry with no keyword; keywords the location left unset have no
    // value and are skipped.
    for (const PQconninfoOption* option = read; option->keyword; ++option) {
        if (!option->val)
            continue;
        const QString keyword = QString::fromUtf8(option->keyword);
        const QString value = QString::fromUtf8(option->val);
        // The five keywords with fields of their own go to those fields; every other keyword that
        // is set keeps its order in options.
        if (keyword == QLatin1String("host"))
            parts.hosts = value;
        else if (keyword == QLatin1String("port"))
            parts.ports = value;
        else if (keyword == QLatin1String("dbname"))
            parts.database = value;
        else if (keyword == QLatin1String("user"))
            parts.user = value;
        else if (keyword == QLatin1String("password"))
            parts.password = value;
        else
            parts.options.append({keyword, value});
    }
    // Every value has been copied into a QString by now, so the library's array can be freed.
    pq->conninfoFree(read);

    // What the client library refuses only when it connects is refused now, with its reason.
    const QStringList ports = parts.ports.split(QLatin1Char(','));
    for (const QString& port : ports) {
        // An empty entry stands for the default port; any other must be a 16-bit number above
        // zero: "5432" passes, while "0" and "70000" fail. Splitting an empty ports field gives
        // one empty entry, so no ports at all passes.
        bool number = port.isEmpty();
        if (!number)
            number = port.toUShort(&number) > 0 && number;
        if (!number)
            return Status::failure(QStringLiteral("invalid integer value \"%1\" for connection option \"port\"").arg(port));
    }
    // No hosts count as one (the default); otherwise hosts are counted by commas, so "a,b" is 2,
    // ports "1,2,3" then fail, and a single port always passes this check.
    const qsizetype hosts = parts.hosts.isEmpty() ? 1 : parts.hosts.count(QLatin1Char(',')) + 1;
    if (ports.size() > 1 && ports.size() != hosts)
        return Status::failure(
            QStringLiteral("could not match %1 port numbers to %2 hosts").arg(ports.size()).arg(hosts));
    // The driver passes options on parted at ";" (hosts, database and user it quotes itself): a value
    // holding one cannot be passed on whole.
    for (const auto& [keyword, value] : parts.options) {
        if (value.contains(QLatin1Char(';')))
            return Status::failure(QStringLiteral("the value of the option \"%1\" cannot hold \";\"").arg(keyword));
    }
    return parts;
}

QString compose(const Parts& parts) {
    // Percent-encodes everything but the unreserved characters, so "@", ":", "/" or "," inside a
    // field cannot end it.
    const auto encoded = [](const QString& name) { return QString::fromLatin1(QUrl::toPercentEncoding(name)); };
    // Empty fields give empty lists rather than one empty entry, so the counts below see zero
    // hosts or ports.
    const QStringList hosts = parts.hosts.isEmpty() ? QStringList() : parts.hosts.split(QLatin1Char(','));
    const QStringList ports = parts.ports.isEmpty() ? QStringList() : parts.ports.split(QLatin1Char(','));
    // A single socket folder among the hosts moves all of them into the options, since a folder
    // cannot stand in the authority.
    const bool socketFolder =
        std::any_of(hosts.begin(), hosts.end(), [](const QString& host) { return host.startsWith(QLatin1Char('/')); });
    const bool hostsInAuthority = !hosts.isEmpty() && !socketFolder;
    // A port goes beside each host; one port for several hosts is read back as one only among the options.
    const bool portsBesideHosts = hostsInAuthority && ports.size() == hosts.size();

    // The password is never written into a location.
    QString text = QStringLiteral("postgresql://");
    // The user goes before "@" with no password part.
    if (!parts.user.isEmpty())
        text += encoded(parts.user) + QLatin1Char('@');
    if (hostsInAuthority) {
        QStringList entries;
        for (qsizetype i = 0; i < hosts.size(); ++i) {
            // An IPv6 address goes in brackets, as it is usually written; anything else is encoded whole, so
            // that none of its characters ends the host.
            static const QRegularExpression ipv6(QStringLiteral("^[0-9A-Fa-f.]*:[0-9A-Fa-f:.]*$"));
            // "::1" becomes "[::1]" and "srv1" stays "srv1", while "srv:1" fails the pattern and
            // is encoded to "srv%3A1".
            QString entry = ipv6.match(hosts.at(i)).hasMatch() ? QLatin1Char('[') + hosts.at(i) + QLatin1Char(']')
                                                               : encoded(hosts.at(i));
            // Ports are written here only when they pair one to one with the hosts; an empty port
            // leaves its host bare.
            if (portsBesideHosts && !ports.at(i).isEmpty())
                entry += QLatin1Char(':') + encoded(ports.at(i));
            entries.append(entry);
        }
        text += entries.join(QLatin1Char(','));
    }
    if (!parts.database.isEmpty())
        text += QLatin1Char('/') + encoded(parts.database);

    // A "/" may stand as it is among the options, where socket folders are read more easily with it.
    const auto optionValue = [](const QString& value) {
        return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral("/")));
    };
    QStringList options;
    // Hosts that are not in the authority go as one host option holding the whole comma list.
    if (!hosts.isEmpty() && !hostsInAuthority)
        options.append(QStringLiteral("host=") + optionValue(parts.hosts));
    // Ports that are not beside the hosts, e.g. one port for two hosts, go as one port option.
    if (!ports.isEmpty() && !portsBesideHosts)
        options.append(QStringLiteral("port=") + optionValue(parts.ports));
    for (const auto& [keyword, value] : parts.options)
        options.append(encoded(keyword) + QLatin1Char('=') + optionValue(value));
    // A single "?" with "&" between options, only when there is at least one.
    if (!options.isEmpty())
        text += QLatin1Char('?') + options.join(QLatin1Char('&'));
    return text;
}

Result<QList<QPair<QString, QString>>> parseOptions(const QString& typed) {
    QList<QPair<QString, QString>> options;
    // Blank text means no options and is accepted without loading the client library.
    if (typed.trimmed().isEmpty())
        return options;
    const ClientLibrary::Functions* pq = ClientLibrary::functions();
    if (!pq)
        return Status::failure(ClientLibrary::problem());
    char* refusal = nullptr;
    PQconninfoOption* const read = pq->conninfoParse(typed.trimmed().toUtf8().constData(), &refusal);
    if (!read) {
        const QString reason = refusal ? QString::fromUtf8(refusal).simplified() : QStringLiteral("out of memory");
        pq->freemem(refusal);
        return Status::failure(reason);
    }
    QString refused;
    for (const PQconninfoOption* option = read; option->keyword; ++option) {
        if (!option->val)
            continue;
        const QString keyword = QString::fromUtf8(option->keyword);
        const QString value = QString::fromUtf8(option->val);
        if (keyword == QLatin1String("password"))
            refused = QStringLiteral("no password is kept in the location; the server asks for it");
        else if (keyword == QLatin1String("host") || keyword == QLatin1String("port") ||
                 keyword == QLatin1String("dbname") || keyword == QLatin1String("user"))
            refused = QStringLiteral("the option %1 has a field of its own").arg(keyword);
        else if (value.contains(QLatin1Char(';')))
            refused = QStringLiteral("the value of the option \"%1\" cannot hold \";\"").arg(keyword);
        else
            options.append({keyword, value});
        // The first refused keyword stops the loop; the array is still freed before the failure is
        // returned.
        if (!refused.isEmpty())
            break;
    }
    pq->conninfoFree(read);
    if (!refused.isEmpty())
        return Status::failure(refused);
    return options;
}

QString optionsText(const QList<QPair<QString, QString>>& options) {
    QStringList typed;
    for (const auto& [keyword, value] : options) {
        // A value without whitespace, quote or backslash is written bare; any other, an empty one
        // included, is quoted, so Stores PC 2 becomes 'Stores PC 2' and parseOptions reads it back
        // whole.
        static const QRegularExpression plain(QStringLiteral("^[^\\s'\\\\]+$"));
        typed.append(keyword + QLatin1Char('=') + (plain.match(value).hasMatch() ? value : quoted(value)));
    }
    return typed.join(QLatin1Char(' '));
}

QString shown(const QString& location) {
    const QString text = location.trimmed();
    const QString scheme = schemeEnd(text);
    // A file location is returned untouched, not even trimmed.
    if (scheme.isEmpty())
        return location;
    QString rest = text.mid(scheme.size());
    // The password of the user part.
    const int end = [&rest] {
        int stop = rest.size();
        for (const QChar mark : {QLatin1Char('/'), QLatin1Char('?')}) {
            const int at = rest.indexOf(mark);
            if (at >= 0 && at < stop)
                stop = at;
        }
        return stop;
    }();
    // The last "@" in the authority ends the user part, and the first ":" before it starts the
    // password; the colon up to the "@" is removed, so "u:secret@h/db" gives "u@h/db".
    const int at = rest.left(end).lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const int colon = rest.left(at).indexOf(QLatin1Char(':'));
        if (colon >= 0)
            rest.remove(colon, at - colon);
    }
    // A password given as an option.
    if (const int mark = rest.indexOf(QLatin1Char('?')); mark >= 0) {
        QStringList kept;
        // Pairs keyed password in any case are dropped, and so are empty pairs; the "?" goes when
        // nothing is left, so "?password=x&sslmode=require" gives "?sslmode=require".
        for (const QString& pair : rest.mid(mark + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            if (!pair.startsWith(QLatin1String("password="), Qt::CaseInsensitive))
                kept.append(pair);
        }
        rest = rest.left(mark) + (kept.isEmpty() ? QString() : QLatin1Char('?') + kept.join(QLatin1Char('&')));
    }
    return scheme + rest;
}

QString displayName(const QString& location) {
    // A file path gets the platform's separators, e.g. backslashes on Windows.
    return names(location) ? shown(location) : QDir::toNativeSeparators(location);
}

QString connectOptions(const Parts& parts) {
    QStringList options;
    // The whole comma list of ports goes in as one quoted value.
    if (!parts.ports.isEmpty())
        options.append(QStringLiteral("port=") + quoted(parts.ports));
    bool timeout = false;
    // No server options of the program's own: a connection pooler refuses them. The lock wait is set once
    // the connection is made (Engine::connectionOpened).
    for (const auto& [keyword, value] : parts.options) {
        // A connect_timeout named by the location, whatever its value, stands instead of the
        // default one.
        timeout = timeout || keyword == QLatin1String("connect_timeout");
        options.append(keyword + QLatin1Char('=') + quoted(value));
    }
    if (!timeout)
        options.append(QStringLiteral("connect_timeout='%1'").arg(ConnectTimeoutSeconds));
    // Over the network the connection is encrypted unless the location says otherwise; a socket folder
    // and this computer's own address keep the client library's default.
    bool ssl = false;
    // Any sslmode the location names is kept as given, even one weaker than require.
    for (const auto& option : parts.options)
        ssl = ssl || option.first == QLatin1String("sslmode");
    const QStringList local{QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), QStringLiteral("::1")};
    bool network = false;
    for (const QString& host : parts.hosts.split(QLatin1Char(','), Qt::SkipEmptyParts))
        network = network || (!host.startsWith(QLatin1Char('/')) && !local.contains(host, Qt::CaseInsensitive));
    if (network && !ssl)
        options.append(QStringLiteral("sslmode='require'"));
    // Values are quoted, but the separator is ";", which is why parse and parseOptions refuse
    // option values that hold one.
    return options.join(QLatin1Char(';'));
}

QString describe(const Parts& parts) {
    QStringList said;
    said.append(parts.hosts.isEmpty() ? QStringLiteral("the server on this computer")
                                      : QStringLiteral("host %1").arg(parts.hosts));
    if (!parts.ports.isEmpty())
        said.last() += QStringLiteral(" (port %1)").arg(parts.ports);
    if (!parts.database.isEmpty())
        said.append(QStringLiteral("database %1").arg(parts.database));
    if (!parts.user.isEmpty())
        said.append(QStringLiteral("user %1").arg(parts.user));
    return said.join(QStringLiteral(", "));
}

bool wantsPassword(const QString& serverError) {
    // Matched without case on the client library's message text.
    return serverError.contains(QLatin1String("no password supplied"), Qt::CaseInsensitive) ||
           serverError.contains(QLatin1String("password authentication failed"), Qt::CaseInsensitive);
}

void rememberPassword(const QString& location, const QString& password) {
    const QMutexLocker locked(&passwordsLock());
    // Keyed by the shown form, so the same location with or without a password in it, or with
    // spaces around it, finds the same entry.
    passwords().insert(shown(location), password);
}

QString rememberedPassword(const QString& location) {
    const QMutexLocker locked(&passwordsLock());
    // An empty string when nothing was remembered for the location.
    return passwords().value(shown(location));
}

} // namespace Marrowick::ServerLocation
