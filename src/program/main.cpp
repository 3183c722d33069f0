#include "app/AppContext.h"
#include "app/QtServices.h"
#include "app/ToolStoreControlMenu.h"
#include "program/CommandLineModes.h"
#include "program/ModuleCatalog.h"
#include "program/ProgramStart.h"
#include "settings/ProgramFolder.h"
#include "utilities/JetConversionOffer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

#include <cstring>

static const QString folderOption = QStringLiteral("folder");

static void addOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral("Tool stores manager for the workshop."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(
        folderOption,
        QStringLiteral("Keep the settings files, help text and stores database in <folder> (created if missing). "
                       "Without it: the folder the program is started in, or a folder of the user's own when "
                       "started in the home folder or /, as from the desktop menu."),
        QStringLiteral("folder")));
}

// --help and --version answer on the terminal, where there may be no display to open a window on.
static bool asksForTextOnly(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "-?", "--help", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

int main(int argc, char* argv[]) {
    // The Jet worker and the conversion without windows start no GUI.
    if (const std::optional<int> exitCode = Marrowick::runCommandLineMode(argc, argv))
        return *exitCode;
    QCoreApplication::setApplicationName(Marrowick::applicationTitle());
    QCoreApplication::setApplicationVersion(QStringLiteral(MARROWICK_VERSION));
    QCommandLineParser parser;
    addOptions(parser);
    if (asksForTextOnly(argc, argv)) {
        QCoreApplication terminal(argc, argv);
        parser.process(terminal);
    }

    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.marrowick.Marrowick"));
    QApplication::setQuitOnLastWindowClosed(false);
    parser.process(application);

    // The program folder is fixed for the run: file dialogs that change the working folder do not move it.
    const QString path =
        Marrowick::chooseProgramFolder(parser.value(folderOption), QDir::currentPath(), QDir::homePath(),
                                       QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    Marrowick::ProgramFolder folder(path);
    Marrowick::QtServices qtServices;
    Marrowick::AppContext context(qtServices.services(), folder);
    if (!QDir().mkpath(path)) {
        context.messageBox().inform(QStringLiteral("Cannot create the program folder %1.").arg(path), QString(),
                                    Marrowick::MessageIcon::Critical);
        return 1;
    }

    if (Marrowick::Status prepared = Marrowick::prepareStart(folder); !prepared)
        context.messageBox().inform(prepared.error(), QString(), Marrowick::MessageIcon::Warning);

    Marrowick::registerModuleWindows(context.windows());
    Marrowick::ToolStoreControlMenu menu(context);
    QObject::connect(&menu, &Marrowick::ToolStoreControlMenu::exitRequested, &application, &QApplication::quit);
    menu.show();
    Marrowick::offerJetConversion(context, &menu);
    return QApplication::exec();
}
