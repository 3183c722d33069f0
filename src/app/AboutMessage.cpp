#include "app/AboutMessage.h"

namespace Marrowick {

AboutMessage AboutMessage::fromLines(const QStringList& lines) {
    static const char* const messageNames[] = {
        "VersionComments",       "VersionCompanyName",     "MajorVer",           "MinorVer",
        "RevisionVer",           "VersionDescription",     "VersionLegalCopyright", "VersionLegalTrademarks",
        "VersionProductName",    "VersionFileDescription",
    };
    // Each listed line is followed by LF CR, in that order, as the message has always shown it.
    static const QString lineBreak = QStringLiteral("\n\r");

    AboutMessage about;
    for (const QString& line : lines) {
        if (line.contains(QLatin1String("Title")))
            about.title = QStringLiteral("This Software ") + line;
        for (const char* name : messageNames) {
            if (line.contains(QLatin1String(name)))
                about.text += line + lineBreak;
        }
    }
    return about;
}

} // namespace Marrowick
