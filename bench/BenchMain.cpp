#include "Bench.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <map>
#include <string>

namespace Marrowick::Bench {

static std::map<std::string, CaseFunction>& cases() {
    static std::map<std::string, CaseFunction> registered;
    return registered;
}

Registrar::Registrar(const char* name, CaseFunction function) {
    cases()[name] = function;
}

} // namespace Marrowick::Bench

// marrowick_bench [--list] [part of a case name...]: runs every case, or those whose names contain
// one of the given parts.
int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QStringList filters = QApplication::arguments().mid(1);
    const bool listOnly = filters.removeAll(QStringLiteral("--list")) > 0;
    for (const auto& [name, function] : Marrowick::Bench::cases()) {
        const QString caseName = QString::fromStdString(name);
        bool wanted = filters.isEmpty();
        for (const QString& filter : filters)
            wanted = wanted || caseName.contains(filter);
        if (!wanted)
            continue;
        if (listOnly) {
            std::printf("%s\n", name.c_str());
            continue;
        }
        std::printf("== %s\n", name.c_str());
        std::fflush(stdout);
        function();
    }
    return 0;
}
