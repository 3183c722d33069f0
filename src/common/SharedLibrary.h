#pragma once

// A library the program loads the first time it needs it, not when it starts: a start pays for none of
// the symbols it would bind, and a storekeeper who never uses the part never loads it. The library is
// opened by the name its package installs it under, the name any other user of it in the process (a Qt
// plugin) opens it by, so that both share one copy and may pass each other its handles. It stays loaded
// for the rest of the run.
//
// A library's functions are kept in a table of pointers filled once:
//
//     const LoadedFunctions<Example>& example() {
//         static const auto loaded = loadFunctions<Example>(
//             "Example's library", "libexample.so.1", "the Debian package libexample1",
//             [](SharedLibrary& library, Example& f) { library.resolve("example_open", f.open); });
//         return loaded;
//     }

#include <QString>

namespace Marrowick {

class SharedLibrary {
public:
    // Opens the library soname; what says what it is and package what brings it, for the message when it
    // cannot be used.
    SharedLibrary(const char* what, const char* soname, const char* package);

    // Finds the function name, leaving function null when the library is not open or has none.
    template <typename Function>
    void resolve(const char* name, Function& function) {
        function = reinterpret_cast<Function>(symbol(name));
    }

    // Why the library or one of the functions asked for cannot be used; empty while all can.
    const QString& problem() const { return m_problem; }

private:
    void* symbol(const char* name);

    void* m_library = nullptr;
    QString m_what;
    QString m_soname;
    QString m_package;
    QString m_problem;
};

// A table of a library's functions and, when the library or one of them cannot be used, why.
template <typename Functions>
struct LoadedFunctions {
    Functions functions{};
    QString problem;
    bool ok() const { return problem.isEmpty(); }
};

// Opens the library (see SharedLibrary) and has resolve(library, functions) find each function.
template <typename Functions, typename Resolve>
LoadedFunctions<Functions> loadFunctions(const char* what, const char* soname, const char* package,
                                         const Resolve& resolve) {
    LoadedFunctions<Functions> loaded;
    SharedLibrary library(what, soname, package);
    resolve(library, loaded.functions);
    loaded.problem = library.problem();
    return loaded;
}

} // namespace Marrowick
