/*
 * Opens a library with dlopen and looks up its functions with dlsym, keeping only the first reason
 * in m_problem.
 */
#include "common/SharedLibrary.h"

#include <dlfcn.h>

namespace Marrowick {

SharedLibrary::SharedLibrary(const char* what, const char* soname, const char* package)
    : m_what(QString::fromUtf8(what)), m_soname(QString::fromLatin1(soname)), m_package(QString::fromLatin1(package)) {
    // RTLD_NOW binds every symbol at once, so a missing dependency fails here; RTLD_LOCAL keeps
    // the library's symbols out of later lookups.
    m_library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!m_library) {
        m_problem = QStringLiteral("%1 %2 cannot be loaded (%3); it comes with %4")
                        .arg(m_what, m_soname, QString::fromLocal8Bit(dlerror()), m_package);
    }
}

void* SharedLibrary::symbol(const char* name) {
    if (!m_library)
        return nullptr;
    void* found = dlsym(m_library, name);
    // The first problem stays; later missing functions don't replace it.
    if (!found && m_problem.isEmpty()) {
        m_problem = QStringLiteral("%1 %2 has no function %3; it is older than the program needs (%4)")
                        .arg(m_what, m_soname, QString::fromLatin1(name), m_package);
    }
    return found;
}

} // namespace Marrowick
