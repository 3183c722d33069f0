#pragma once

#include "common/Services.h"

#include <QStringList>

#include <memory>

namespace Marrowick {

// Qt's file dialogs take "Description (pattern)" entries joined by ";;".
QString qtFileFilter(const QString& pipeFilter);
// The same with every letter of a pattern matching both cases ("[sS][tT]ores..."), so an open-file
// dialog lists stores.mdb and STORES.MDB under "Stores.mdb" where file names tell letter case apart.
QString qtCaseBlindFileFilter(const QString& pipeFilter);

// The program's own services: Qt's standard dialogs shown modally over the active window,
// the system clock, the default printer and the system clipboard.
class QtServices {
public:
    QtServices();
    ~QtServices();
    QtServices(const QtServices&) = delete;
    QtServices& operator=(const QtServices&) = delete;

    Services& services() { return m_services; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    Services m_services;
};

} // namespace Marrowick
