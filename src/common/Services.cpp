#include "common/Services.h"

#include <QLocale>

namespace Marrowick {

QString Clock::todayText() const {
    return QLocale::system().toString(today(), QLocale::ShortFormat);
}

QString Clock::timeText() const {
    // "AP" turns the hours to the 12-hour clock; the C locale gives the AM and PM texts.
    return QLocale::c().toString(now(), QStringLiteral("hh:mm AP"));
}

} // namespace Marrowick
