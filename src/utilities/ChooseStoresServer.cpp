/*
 * A dialog for choosing a server location for the stores database. It builds the location from its
 * text fields and checks it on a separate thread with checkStoresServer. The result comes back to
 * the window's thread and is kept only when its run number still matches m_running. m_afterTest
 * holds what follows a Test: nothing for the Test button, or OK's decision. m_reached remembers
 * the last location that passed, so OK can skip reconnecting. Move Stores Here runs
 * DatabaseCopy::copy in the window's own thread, then proposes a less privileged user.
 */
#include "utilities/ChooseStoresServer.h"

#include "engine/Connections.h"
#include "engine/ServerLocation.h"
#include "transfer/DatabaseCopy.h"
#include "ui_ChooseStoresServer.h"
#include "utilities/StoresServerCheck.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QThread>
#include <QStringList>

namespace Marrowick {

namespace {

// A list typed with spaces around its commas, as the location takes it.
QString listed(const QString& typed) {
    // Splitting drops only empty pieces, so pieces of just spaces are dropped by the check below:
    // " a , ,b,,c " gives "a,b,c".
    QStringList entries;
    for (const QString& entry : typed.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!entry.trimmed().isEmpty())
            entries.append(entry.trimmed());
    }
    return entries.join(QLatin1Char(','));
}

} // namespace

ChooseStoresServer::ChooseStoresServer(Services& services, const QString& location, QWidget* parent)
    : QDialog(parent), m_services(services), m_ui(std::make_unique<Ui::ChooseStoresServer>()), m_current(location) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("ChooseStoresServer"));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The fields are filled only when the location both names a server and parses; otherwise they
    // keep what the form gives them.
    if (ServerLocation::names(location)) {
        if (const Result<ServerLocation::Parts> parts = ServerLocation::parse(location)) {
            m_ui->txtHost->setText(parts->hosts);
            m_ui->txtPort->setText(parts->ports);
            m_ui->txtDatabase->setText(parts->database);
            m_ui->txtUser->setText(parts->user);
            m_ui->txtOptions->setText(ServerLocation::optionsText(parts->options));
        }
    }
    connect(m_ui->cmdTest, &QPushButton::clicked, this, &ChooseStoresServer::cmdTestClicked);
    connect(m_ui->cmdStopTest, &QPushButton::clicked, this, &ChooseStoresServer::cmdStopTestClicked);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &ChooseStoresServer::cmdOKClicked);
    connect(m_ui->cmdCopyToServer, &QPushButton::clicked, this, &ChooseStoresServer::cmdCopyToServerClicked);
    // There is nothing to copy without a database in use, so an empty m_current disables the
    // button.
    m_ui->cmdCopyToServer->setEnabled(!m_current.isEmpty());
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Every edit stops a running Test and forgets m_reached, so OK checks the edited location
    // again.
    for (QLineEdit* field : {m_ui->txtHost, m_ui->txtPort, m_ui->txtDatabase, m_ui->txtUser, m_ui->txtOptions})
        connect(field, &QLineEdit::textChanged, this, &ChooseStoresServer::fieldChanged);
    // Closing the window gives up a Test still waiting.
    connect(this, &QDialog::finished, this, &ChooseStoresServer::cmdStopTestClicked);
}

ChooseStoresServer::~ChooseStoresServer() = default;

QString ChooseStoresServer::location() const {
    ServerLocation::Parts parts;
    parts.hosts = listed(m_ui->txtHost->text());
    parts.ports = listed(m_ui->txtPort->text());
    parts.database = m_ui->txtDatabase->text().trimmed();
    parts.user = m_ui->txtUser->text().trimmed();
    const auto options = ServerLocation::parseOptions(m_ui->txtOptions->text());
    if (!options)
        return QString();
    parts.options = *options;
    return ServerLocation::compose(parts);
}

Result<QString> ChooseStoresServer::chosenLocation() {
    const auto options = ServerLocation::parseOptions(m_ui->txtOptions->text());
    // The options are checked on their own first: location() gives an empty string when they fail,
    // and parsing that would give a less useful reason.
    QString problem = options ? QString() : QStringLiteral("The options cannot be read: %1.").arg(options.error());
    const QString chosen = location();
    if (problem.isEmpty()) {
        if (const Result<ServerLocation::Parts> parts = ServerLocation::parse(chosen); !parts)
            problem = QStringLiteral("The server location cannot be read: %1.").arg(parts.error());
    }
    if (problem.isEmpty())
        return chosen;
    m_ui->lblTestResult->setText(problem);
    return Status::failure(problem);
}

void ChooseStoresServer::startTest(std::function<void(bool passed)> finished) {
    const Result<QString> chosen = chosenLocation();
    if (!chosen) {
        m_reached.clear();
        finished(false);
        return;
    }
    // Dereferencing the parse is sound because chosenLocation succeeds only after the same parse
    // has succeeded.
    m_ui->lblTestResult->setText(
        QStringLiteral("Connecting to %1 ...").arg(ServerLocation::describe(*ServerLocation::parse(*chosen))));
    // Run numbers start at 1 so 0 can mean "none". For example, Test starts run 1, Stop sets
    // m_running to 0, and a second Test starts run 2. When run 1's thread ends, testEnded(1, …) no
    // longer matches and is dropped.
    const quint64 run = ++m_runs;
    m_running = run;
    m_afterTest = std::move(finished);
    m_ui->cmdTest->setEnabled(false);
    m_ui->cmdStopTest->setEnabled(true);
    // A server that does not answer is given up within a few seconds; until then the window stays live.
    QPointer<ChooseStoresServer> window(this);
    const QString location = *chosen;
    QThread* worker = QThread::create([window, run, location] {
        const Result<QString> found = checkStoresServer(location);
        QMetaObject::invokeMethod(qApp, [window, run, location, found] {
            if (window)
                window->testEnded(run, location, found);
        });
    });
    // The thread object deletes itself once its work has returned.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void ChooseStoresServer::testEnded(quint64 run, const QString& chosen, const Result<QString>& found) {
    if (run != m_running)
        return; // stopped, or the fields changed since
    // The password is asked here, in the window's thread, and the Test made again with it.
    if (!found && ServerLocation::wantsPassword(found.error()) && !m_askedPassword &&
        ServerLocation::names(chosen)) {
        // A retry keeps this flag set, so a second refusal falls through and its error is shown
        // instead of a second prompt. refusedBefore is true when a remembered password was already
        // tried or the server said authentication failed.
        m_askedPassword = true;
        const bool refusedBefore = !ServerLocation::rememberedPassword(chosen).isEmpty() ||
                                   found.error().contains(QLatin1String("authentication failed"));
        const QString typed = Connections::askPassword(chosen, refusedBefore);
        if (!typed.isEmpty()) {
            ServerLocation::rememberPassword(chosen, typed);
            // The continuation is handed to the new run, so OK's decision waits for the retried
            // Test.
            m_running = 0;
            startTest(std::move(m_afterTest));
            return;
        }
    }
    m_running = 0;
    m_askedPassword = false;
    m_ui->cmdTest->setEnabled(true);
    m_ui->cmdStopTest->setEnabled(false);
    m_ui->lblTestResult->setText(found ? *found : found.error());
    m_reached = found ? chosen : QString();
    // The continuation is cleared before it is called, so whatever it does, such as accept(), sees
    // no pending Test.
    if (const std::function<void(bool)> after = std::exchange(m_afterTest, nullptr))
        after(found.ok());
}

void ChooseStoresServer::cmdTestClicked() {
    // A no-op continuation lets testEnded treat Test and OK alike.
    startTest([](bool) {});
}

void ChooseStoresServer::cmdStopTestClicked() {
    // This is also reached when the window closes, often with no Test running.
    if (!m_running)
        return;
    m_running = 0;
    m_askedPassword = false;
    // Dropping the continuation means an OK that was waiting on this Test never decides.
    m_afterTest = nullptr;
    m_ui->cmdTest->setEnabled(true);
    m_ui->cmdStopTest->setEnabled(false);
    m_ui->lblTestResult->setText(QStringLiteral("Stopped: the server did not answer yet."));
}

void ChooseStoresServer::fieldChanged() {
    cmdStopTestClicked();
    m_ui->lblTestResult->clear();
    m_reached.clear();
}

void ChooseStoresServer::cmdCopyToServerClicked() {
    const Result<QString> chosen = chosenLocation();
    if (!chosen)
        return;
    const QString target = *chosen;
    const QString source = ServerLocation::shown(m_current);
    if (!m_services.messageBox->askYesNo(
            QStringLiteral("Copy the stores database %1 into %2?\n\nThe database on the server must hold no stores "
                           "records yet; %1 is left as it is.")
                .arg(source, ServerLocation::shown(target)),
            windowTitle()))
        return;
    // The copy blocks this thread, so a running Test is stopped first so that its result cannot
    // land afterwards.
    cmdStopTestClicked();
    m_ui->lblTestResult->setText(QStringLiteral("Copying %1 ...").arg(source));
    // The event loop does not run during the copy, so the label is painted now or it would never
    // show.
    m_ui->lblTestResult->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Result<QList<TableRows>> copied = DatabaseCopy::copy(m_current, target);
    QApplication::restoreOverrideCursor();
    if (!copied) {
        m_ui->lblTestResult->setText(copied.error());
        m_reached.clear();
        return;
    }
    // The copy was made as the database's owner, who may do anything there; the program works as a user
    // holding only the rights it needs. That user is proposed here, and OK tests it, rights and all.
    const QString owner = ServerLocation::parse(target)->user;
    QString proposed = owner;
    // Either suffix is removed: "stores_owner" becomes "stores" and "Admin-Owner" becomes "Admin".
    // A name with neither suffix, or one that is only the suffix, gets "stores".
    for (const QString& mark : {QStringLiteral("_owner"), QStringLiteral("-owner")}) {
        if (proposed.endsWith(mark, Qt::CaseInsensitive))
            proposed.chop(mark.size());
    }
    if (proposed == owner || proposed.isEmpty())
        proposed = QStringLiteral("stores");
    const QString report = DatabaseCopy::reportText(*copied);
    {
        // The proposed user is set without firing fieldChanged. m_reached is still cleared below,
        // since this user has not been tested.
        const QSignalBlocker quiet(m_ui->txtUser);
        m_ui->txtUser->setText(proposed);
    }
    m_reached.clear();
    m_ui->lblTestResult->setText(
        QStringLiteral("Copied:\n%1\nThe copy was made as %2, which owns the database. The program should work "
                       "as a user holding only the rights it needs (an administrator grants them); the user %3 is "
                       "proposed above. Click OK to test it and use the server from now on.")
            .arg(report, owner.isEmpty() ? QStringLiteral("the login name") : owner, proposed));
    m_ui->txtUser->setFocus();
    m_ui->txtUser->selectAll();
}

void ChooseStoresServer::cmdOKClicked() {
    // A second OK while a Test is running would start a competing run, so it is ignored.
    if (m_running)
        return;
    const Result<QString> chosen = chosenLocation();
    if (!chosen)
        return;
    const auto decide = [this](bool passed) {
        if (!passed && !m_services.messageBox->askYesNo(
                           m_ui->lblTestResult->text() + QStringLiteral("\n\nUse this server location all the same?"),
                           windowTitle(), MessageIcon::Warning))
            return;
        accept();
    };
    // A location Test already reached is accepted at once; any other is tested first, and a
    // failure asks before it is used.
    if (*chosen == m_reached)
        decide(true);
    else
        startTest(decide);
}

} // namespace Marrowick
