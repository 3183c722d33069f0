#include "app/AppContext.h"
#include "app/ProgramWindows.h"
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

#include <cstdio>
#include <optional>

static const QString folderOption = QStringLiteral("folder");
static const QString convertJetOption = QStringLiteral("convert-jet");
static const QString copyDatabaseOption = QStringLiteral("copy-database");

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
    // Read by the mode without windows before this parser runs; listed here so that --help shows it.
    parser.addOption(QCommandLineOption(
        convertJetOption,
        QStringLiteral("Convert the Jet (Access) stores database OLD into a new stores database NEW, without "
                       "opening a window. Must come first: marrowick --convert-jet OLD NEW."),
        QStringLiteral("OLD> <NEW")));
    parser.addOption(QCommandLineOption(
        copyDatabaseOption,
        QStringLiteral("Copy the stores database SOURCE (a file, a Jet file or a postgresql:// server location) "
                       "into TARGET: a new file, or a server database without stores records. Prints the rows "
                       "of each table, without opening a window. Must come first: "
                       "marrowick --copy-database SOURCE TARGET."),
        QStringLiteral("SOURCE> <TARGET")));
}

// The options QApplication takes for itself (-platform, -style, ...): the parser run before the
// QApplication exists leaves them to it.
static QStringList withoutQtOptions(const QStringList& arguments) {
    static const QStringList withValue{"platform",        "platformpluginpath",
                                       "platformtheme",   "plugin",
                                       "qwindowgeometry", "geometry",
                                       "qwindowtitle",    "title",
                                       "qwindowicon",     "icon",
                                       "display",         "name",
                                       "style",           "stylesheet",
                                       "session",         "qmljsdebugger"};
    static const QStringList flags{"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (i == 0 || !argument.startsWith(u'-') || argument == QLatin1String("--")) {
            kept << argument;
            continue;
        }
        QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const bool valueJoined = name.contains(u'=');
        name = name.section(u'=', 0, 0);
        if (flags.contains(name))
            continue;
        if (withValue.contains(name)) {
            if (!valueJoined)
                ++i;
            continue;
        }
        kept << argument;
    }
    return kept;
}

int main(int argc, char* argv[]) {
    // The Jet worker, the conversion and the copy without windows start no GUI.
    if (const std::optional<int> exitCode = Marrowick::runCommandLineMode(argc, argv))
        return *exitCode;
    QCoreApplication::setApplicationName(Marrowick::applicationTitle());
    QCoreApplication::setApplicationVersion(QStringLiteral(MARROWICK_VERSION));
    QCommandLineParser parser;
    addOptions(parser);
    QString folderValue;
    {
        // The command line is read before the GUI starts: --help, --version and a usage error answer on the
        // terminal, where there may be no display to open a window on. Only they need an application
        // object of their own, made for them alone.
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        std::optional<QCoreApplication> terminal;
        if (!parser.parse(withoutQtOptions(arguments)) || parser.isSet(QStringLiteral("help")) ||
            parser.isSet(QStringLiteral("help-all")) || parser.isSet(QStringLiteral("version"))) {
            terminal.emplace(argc, argv);
            parser.process(withoutQtOptions(QCoreApplication::arguments()));
        }
        if (parser.isSet(convertJetOption)) {
            std::fputs("marrowick: --convert-jet must be the first argument: marrowick --convert-jet OLD NEW\n",
                       stderr);
            return 2;
        }
        if (parser.isSet(copyDatabaseOption)) {
            std::fputs("marrowick: --copy-database must be the first argument: marrowick --copy-database SOURCE "
                       "TARGET\n",
                       stderr);
            return 2;
        }
        // The program takes no file or folder without its option: "marrowick Stores.mdb" would otherwise
        // start on the program folder's own stores database as if the file named had been opened.
        if (!parser.positionalArguments().isEmpty()) {
            std::fprintf(stderr,
                         "marrowick: unexpected argument '%s'; the program folder is given with --folder FOLDER "
                         "(see marrowick --help)\n",
                         qPrintable(parser.positionalArguments().first()));
            return 1;
        }
        folderValue = parser.value(folderOption);
    }

    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.marrowick.Marrowick"));
    QApplication::setWindowIcon(Marrowick::programIcon());
    QApplication::setQuitOnLastWindowClosed(false);

    // The program folder is fixed for the run: file dialogs that change the working folder do not move it.
    const QString path =
        Marrowick::chooseProgramFolder(folderValue, QDir::currentPath(), QDir::homePath(),
                                       QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    Marrowick::ProgramFolder folder(path);
    Marrowick::QtServices qtServices;
    Marrowick::AppContext context(qtServices.services(), folder);
    if (!QDir().mkpath(path)) {
        context.messageBox().inform(QStringLiteral("Cannot create the program folder %1.").arg(path), QString(),
                                    Marrowick::MessageIcon::Critical);
        return 1;
    }

    Marrowick::ProgramFolderLock lock(path);
    if (!lock.claim(context.messageBox()))
        return 0;

    if (Marrowick::Status prepared = Marrowick::prepareStart(folder); !prepared)
        context.messageBox().inform(prepared.error(), QString(), Marrowick::MessageIcon::Warning);

    Marrowick::registerModuleWindows(context.windows());
    Marrowick::ToolStoreControlMenu menu(context);
    QObject::connect(&menu, &Marrowick::ToolStoreControlMenu::exitRequested, &application, &QApplication::quit);
    menu.show();
    Marrowick::offerJetConversion(context, &menu);
    return QApplication::exec();
}
