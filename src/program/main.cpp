#include "app/AppContext.h"
#include "program/ModuleCatalog.h"
#include "program/CommandLineModes.h"
#include "app/QtServices.h"
#include "app/ToolStoreControlMenu.h"
#include "db/StoresDatabase.h"
#include "settings/ProgramFolder.h"
#include "utilities/JetConversionOffer.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[]) {
    // The Jet worker and the conversion without windows start no GUI.
    if (const std::optional<int> exitCode = Marrowick::runCommandLineMode(argc, argv))
        return *exitCode;
    QApplication application(argc, argv);
    QApplication::setApplicationName(Marrowick::applicationTitle());
    QApplication::setApplicationVersion(QStringLiteral(MARROWICK_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    // The folder the program is started in is its program folder for the whole run.
    Marrowick::ProgramFolder folder(QDir::currentPath());
    Marrowick::QtServices qtServices;
    Marrowick::AppContext context(qtServices.services(), folder);

    if (Marrowick::Status prepared = Marrowick::prepareProgramFolder(folder); !prepared)
        context.messageBox().inform(prepared.error(), QString(), Marrowick::MessageIcon::Warning);
    // A first start in an empty folder gets an empty stores database at the default location.
    if (Marrowick::Status created = Marrowick::StoresDatabase::createDefaultIfMissing(folder); !created)
        context.messageBox().inform(created.error(), QString(), Marrowick::MessageIcon::Warning);

    Marrowick::registerModuleWindows(context.windows());
    Marrowick::ToolStoreControlMenu menu(context);
    QObject::connect(&menu, &Marrowick::ToolStoreControlMenu::exitRequested, &application, &QApplication::quit);
    menu.show();
    Marrowick::offerJetConversion(context, &menu);
    return QApplication::exec();
}
