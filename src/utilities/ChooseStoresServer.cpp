#include "utilities/ChooseStoresServer.h"

#include "engine/ServerLocation.h"
#include "transfer/DatabaseCopy.h"
#include "ui_ChooseStoresServer.h"
#include "utilities/StoresServerCheck.h"

#include <QApplication>
#include <QStringList>

namespace Marrowick {

namespace {

// A list typed with spaces around its commas, as the location takes it.
QString listed(const QString& typed) {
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
    if (ServerLocation::names(location)) {
        if (const Result<ServerLocation::Parts> parts = ServerLocation::parse(location)) {
            m_ui->txtHost->setText(parts->hosts);
            m_ui->txtPort->setText(parts->ports);
            m_ui->txtDatabase->setText(parts->database);
            m_ui->txtUser->setText(parts->user);
            m_options = parts->options;
        }
    }
    connect(m_ui->cmdTest, &QPushButton::clicked, this, &ChooseStoresServer::cmdTestClicked);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &ChooseStoresServer::cmdOKClicked);
    connect(m_ui->cmdCopyToServer, &QPushButton::clicked, this, &ChooseStoresServer::cmdCopyToServerClicked);
    m_ui->cmdCopyToServer->setEnabled(!m_current.isEmpty());
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

ChooseStoresServer::~ChooseStoresServer() = default;

QString ChooseStoresServer::location() const {
    ServerLocation::Parts parts;
    parts.hosts = listed(m_ui->txtHost->text());
    parts.ports = listed(m_ui->txtPort->text());
    parts.database = m_ui->txtDatabase->text().trimmed();
    parts.user = m_ui->txtUser->text().trimmed();
    parts.options = m_options;
    return ServerLocation::compose(parts);
}

bool ChooseStoresServer::test() {
    const QString chosen = location();
    if (const Result<ServerLocation::Parts> parts = ServerLocation::parse(chosen); parts) {
        m_ui->lblTestResult->setText(
            QStringLiteral("Connecting to %1 ...").arg(ServerLocation::describe(*parts)));
    }
    m_ui->lblTestResult->repaint();
    // A server that does not answer is given up within a few seconds.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Result<QString> found = checkStoresServer(chosen);
    QApplication::restoreOverrideCursor();
    m_ui->lblTestResult->setText(found ? *found : found.error());
    m_reached = found ? chosen : QString();
    return found.ok();
}

void ChooseStoresServer::cmdTestClicked() {
    test();
}

void ChooseStoresServer::cmdCopyToServerClicked() {
    const QString target = location();
    if (const Result<ServerLocation::Parts> parts = ServerLocation::parse(target); !parts) {
        m_ui->lblTestResult->setText(QStringLiteral("The server location cannot be read: %1.").arg(parts.error()));
        return;
    }
    const QString source = ServerLocation::shown(m_current);
    if (!m_services.messageBox->askYesNo(
            QStringLiteral("Copy the stores database %1 into %2?\n\nThe database on the server must hold no stores "
                           "records yet; %1 is left as it is.")
                .arg(source, ServerLocation::shown(target)),
            windowTitle()))
        return;
    m_ui->lblTestResult->setText(QStringLiteral("Copying %1 ...").arg(source));
    m_ui->lblTestResult->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Result<QList<TableRows>> copied = DatabaseCopy::copy(m_current, target);
    QApplication::restoreOverrideCursor();
    if (!copied) {
        m_ui->lblTestResult->setText(copied.error());
        m_reached.clear();
        return;
    }
    m_ui->lblTestResult->setText(QStringLiteral("Copied:\n%1\nClick OK to use the server from now on.")
                                     .arg(DatabaseCopy::reportText(*copied)));
    m_reached = target;
}

void ChooseStoresServer::cmdOKClicked() {
    const QString chosen = location();
    if (const Result<ServerLocation::Parts> parts = ServerLocation::parse(chosen); !parts) {
        m_ui->lblTestResult->setText(QStringLiteral("The server location cannot be read: %1.").arg(parts.error()));
        return;
    }
    if (chosen != m_reached && !test() &&
        !m_services.messageBox->askYesNo(
            m_ui->lblTestResult->text() + QStringLiteral("\n\nUse this server location all the same?"),
            windowTitle(), MessageIcon::Warning))
        return;
    accept();
}

} // namespace Marrowick
