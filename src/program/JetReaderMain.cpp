// The Jet reader: the worker process the program starts to read an old Jet (Access) file through the
// Jet library, apart from the program (see jet/JetWorker.h). It links Qt Core and the reader only, so that
// each of the several a conversion starts is quick to start.

#include "jet/JetWorker.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    if (argc < 2 || std::strcmp(argv[1], Marrowick::Jet::WorkerOption) != 0) {
        std::fprintf(stderr, "%s is started by Marrowick to read Jet (Access) files; it is not run by hand.\n",
                     Marrowick::Jet::ReaderName);
        return 2;
    }
    QCoreApplication application(argc, argv);
    return Marrowick::Jet::runWorker(QCoreApplication::arguments().mid(2));
}
