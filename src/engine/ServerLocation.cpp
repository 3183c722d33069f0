#include "engine/ServerLocation.h"

#include <QDir>
#include <QHash>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace Marrowick::ServerLocation {

namespace {

// Waiting this long for a server that does not answer before saying it cannot be reached.
constexpr int ConnectTimeoutSeconds = 5;

QString decoded(const QString& text) {
    return QUrl::fromPercentEncoding(text.toUtf8());
}

QString schemeEnd(const QString& location) {
    for (const char* scheme : {"postgresql://", "postgres://"}) {
        if (location.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return QString::fromLatin1(scheme);
    }
    return QString();
}

// A value as the client library's keyword='value' form quotes it.
QString quoted(const QString& value) {
    QString text = value;
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QHash<QString, QString>& passwords() {
    static QHash<QString, QString> remembered;
    return remembered;
}

} // namespace

bool names(const QString& location) {
    return !schemeEnd(location.trimmed()).isEmpty();
}

Result<Parts> parse(const QString& location) {
    const QString text = location.trimmed();
    const QString scheme = schemeEnd(text);
    if (scheme.isEmpty())
        return Status::failure(QStringLiteral("a server location starts with postgresql://"));
    QString rest = text.mid(scheme.size());
    Parts parts;

    QString query;
    if (const int mark = rest.indexOf(QLatin1Char('?')); mark >= 0) {
        query = rest.mid(mark + 1);
        rest.truncate(mark);
    }
    QString authority = rest;
    if (const int slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
        authority = rest.left(slash);
        parts.database = decoded(rest.mid(slash + 1));
    }
    if (const int at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString userInfo = authority.left(at);
        authority = authority.mid(at + 1);
        const int colon = userInfo.indexOf(QLatin1Char(':'));
        parts.user = decoded(colon >= 0 ? userInfo.left(colon) : userInfo);
        if (colon >= 0)
            parts.password = decoded(userInfo.mid(colon + 1));
    }
    QStringList hosts;
    QStringList ports;
    bool anyPort = false;
    if (!authority.isEmpty()) {
        for (const QString& entry : authority.split(QLatin1Char(','))) {
            QString host = entry;
            QString port;
            if (host.startsWith(QLatin1Char('['))) {
                const int close = host.indexOf(QLatin1Char(']'));
                if (close < 0)
                    return Status::failure(QStringLiteral("the host \"%1\" is not closed by \"]\"").arg(entry));
                port = host.mid(close + 1);
                host = host.mid(1, close - 1);
                if (!port.isEmpty() && !port.startsWith(QLatin1Char(':')))
                    return Status::failure(QStringLiteral("the host \"%1\" cannot be read").arg(entry));
                port = port.mid(1);
            } else if (const int colon = host.indexOf(QLatin1Char(':')); colon >= 0) {
                port = host.mid(colon + 1);
                host = host.left(colon);
            }
            bool number = port.isEmpty();
            if (!port.isEmpty())
                port.toUShort(&number);
            if (!number)
                return Status::failure(QStringLiteral("the port \"%1\" is not a number").arg(port));
            anyPort = anyPort || !port.isEmpty();
            hosts.append(decoded(host));
            ports.append(port);
        }
    }
    if (anyPort) {
        for (QString& port : ports) {
            if (port.isEmpty())
                port = QStringLiteral("5432");
        }
        parts.ports = ports.join(QLatin1Char(','));
    }
    parts.hosts = hosts.join(QLatin1Char(','));
    if (parts.hosts == QLatin1String(""))
        parts.hosts.clear();

    if (!query.isEmpty()) {
        for (const QString& pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const int equals = pair.indexOf(QLatin1Char('='));
            if (equals <= 0)
                return Status::failure(QStringLiteral("the option \"%1\" has no value").arg(pair));
            const QString keyword = decoded(pair.left(equals));
            const QString value = decoded(pair.mid(equals + 1));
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
    }
    // The driver parts its options at ";": a value holding one cannot be passed on whole.
    const auto hasSeparator = [](const QString& value) { return value.contains(QLatin1Char(';')); };
    if (hasSeparator(parts.hosts) || hasSeparator(parts.ports) || hasSeparator(parts.database) ||
        hasSeparator(parts.user))
        return Status::failure(QStringLiteral("a host, port, database or user name cannot hold \";\""));
    for (const auto& [keyword, value] : parts.options) {
        if (hasSeparator(keyword) || hasSeparator(value) || keyword.contains(QLatin1Char(' ')) ||
            keyword.contains(QLatin1Char('=')))
            return Status::failure(QStringLiteral("the option \"%1\" cannot be passed on").arg(keyword));
    }
    return parts;
}

QString compose(const Parts& parts) {
    const auto encoded = [](const QString& name) { return QString::fromLatin1(QUrl::toPercentEncoding(name)); };
    const QStringList hosts = parts.hosts.isEmpty() ? QStringList() : parts.hosts.split(QLatin1Char(','));
    const QStringList ports = parts.ports.isEmpty() ? QStringList() : parts.ports.split(QLatin1Char(','));
    const bool socketFolder =
        std::any_of(hosts.begin(), hosts.end(), [](const QString& host) { return host.startsWith(QLatin1Char('/')); });
    const bool hostsInAuthority = !hosts.isEmpty() && !socketFolder;
    // A port goes beside each host; one port for several hosts is read back as one only among the options.
    const bool portsBesideHosts = hostsInAuthority && ports.size() == hosts.size();

    QString text = QStringLiteral("postgresql://");
    if (!parts.user.isEmpty() || !parts.password.isEmpty()) {
        text += encoded(parts.user);
        if (!parts.password.isEmpty())
            text += QLatin1Char(':') + encoded(parts.password);
        text += QLatin1Char('@');
    }
    if (hostsInAuthority) {
        QStringList entries;
        for (qsizetype i = 0; i < hosts.size(); ++i) {
            // An IPv6 address goes in brackets, as its colons would read as a port.
            QString entry = hosts.at(i).contains(QLatin1Char(':'))
                                ? QLatin1Char('[') + hosts.at(i) + QLatin1Char(']')
                                : encoded(hosts.at(i));
            if (portsBesideHosts)
                entry += QLatin1Char(':') + ports.at(i);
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
    if (!hosts.isEmpty() && !hostsInAuthority)
        options.append(QStringLiteral("host=") + optionValue(parts.hosts));
    if (!ports.isEmpty() && !portsBesideHosts)
        options.append(QStringLiteral("port=") + optionValue(parts.ports));
    for (const auto& [keyword, value] : parts.options)
        options.append(encoded(keyword) + QLatin1Char('=') + optionValue(value));
    if (!options.isEmpty())
        text += QLatin1Char('?') + options.join(QLatin1Char('&'));
    return text;
}

QString shown(const QString& location) {
    const QString text = location.trimmed();
    const QString scheme = schemeEnd(text);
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
    const int at = rest.left(end).lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const int colon = rest.left(at).indexOf(QLatin1Char(':'));
        if (colon >= 0)
            rest.remove(colon, at - colon);
    }
    // A password given as an option.
    if (const int mark = rest.indexOf(QLatin1Char('?')); mark >= 0) {
        QStringList kept;
        for (const QString& pair : rest.mid(mark + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            if (!pair.startsWith(QLatin1String("password="), Qt::CaseInsensitive))
                kept.append(pair);
        }
        rest = rest.left(mark) + (kept.isEmpty() ? QString() : QLatin1Char('?') + kept.join(QLatin1Char('&')));
    }
    return scheme + rest;
}

QString displayName(const QString& location) {
    return names(location) ? shown(location) : QDir::toNativeSeparators(location);
}

QString connectOptions(const Parts& parts) {
    QStringList options;
    if (!parts.hosts.isEmpty())
        options.append(QStringLiteral("host=") + quoted(parts.hosts));
    if (!parts.ports.isEmpty())
        options.append(QStringLiteral("port=") + quoted(parts.ports));
    if (!parts.database.isEmpty())
        options.append(QStringLiteral("dbname=") + quoted(parts.database));
    if (!parts.user.isEmpty())
        options.append(QStringLiteral("user=") + quoted(parts.user));
    bool timeout = false;
    // No server options of the program's own: a connection pooler refuses them. The lock wait is set once
    // the connection is made (Engine::connectionOpened).
    for (const auto& [keyword, value] : parts.options) {
        timeout = timeout || keyword == QLatin1String("connect_timeout");
        options.append(keyword + QLatin1Char('=') + quoted(value));
    }
    if (!timeout)
        options.append(QStringLiteral("connect_timeout='%1'").arg(ConnectTimeoutSeconds));
    // Over the network the connection is encrypted unless the location says otherwise; a socket folder
    // and this computer's own address keep the client library's default.
    bool ssl = false;
    for (const auto& option : parts.options)
        ssl = ssl || option.first == QLatin1String("sslmode");
    const QStringList local{QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), QStringLiteral("::1")};
    bool network = false;
    for (const QString& host : parts.hosts.split(QLatin1Char(','), Qt::SkipEmptyParts))
        network = network || (!host.startsWith(QLatin1Char('/')) && !local.contains(host, Qt::CaseInsensitive));
    if (network && !ssl)
        options.append(QStringLiteral("sslmode='require'"));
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
    return serverError.contains(QLatin1String("no password supplied"), Qt::CaseInsensitive) ||
           serverError.contains(QLatin1String("password authentication failed"), Qt::CaseInsensitive);
}

void rememberPassword(const QString& location, const QString& password) {
    passwords().insert(shown(location), password);
}

QString rememberedPassword(const QString& location) {
    return passwords().value(shown(location));
}

} // namespace Marrowick::ServerLocation
