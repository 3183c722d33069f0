/*
 * A window that repairs the stores database named in the program's settings. Each activation reads
 * the location into a hidden field, and the Repair button works from that field. A location naming
 * a server runs that server's read-only checks and shows their report. A file runs
 * repairStoresDatabase with the current time, then shows the end message, one message per problem
 * found and a closing message when there is one.
 */
#include "utilities/StoresDatabaseRepair.h"

#include "app/HelpLabel.h"
#include "engine/ServerLocation.h"
#include "ui_StoresDatabaseRepair.h"
#include "utilities/DatabaseRepair.h"
#include "utilities/ServerDatabaseCheck.h"

#include <QApplication>
#include <QCursor>

namespace Marrowick {

StoresDatabaseRepair::StoresDatabaseRepair(AppContext& context, QWidget* parent)
    : ModuleWindow(context, parent), m_ui(std::make_unique<Ui::StoresDatabaseRepair>()) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("StoresDatabaseRepair"));
    setWindowTitle(QStringLiteral("Repair DataBases"));
    // The field is never shown; it only carries the location from activation to the Repair click.
    m_ui->txtDatabase->hide();
    connect(m_ui->cmdActionRepair, &QPushButton::clicked, this, &StoresDatabaseRepair::cmdActionRepairClicked);
    addHelpLabel(QStringLiteral("** Repair Databases **"));
}

StoresDatabaseRepair::~StoresDatabaseRepair() = default;

// The location is read again on every activation, so a location changed in another window is used
// at the next click.
void StoresDatabaseRepair::windowActivated() {
    Result<QString> path = context().folder().databasePath();
    if (!path) {
        m_ui->txtDatabase->clear();
        reportFailure(QString(), path);
        return;
    }
    m_ui->txtDatabase->setText(*path);
}

void StoresDatabaseRepair::cmdActionRepairClicked() {
    const QString path = m_ui->txtDatabase->text();
    if (path.isEmpty()) {
        messageBox().inform(QStringLiteral("No stores database is named in StoresPos.ini. Nothing was repaired."),
                            QString(), MessageIcon::Warning);
        return;
    }
    // A server location never reaches the file repair below.
    if (ServerLocation::names(path)) {
        // On a server nothing is repaired: its read-only checks run and the report says what they found.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const Result<ServerCheckReport> checked = checkServerStoresDatabase(path);
        QApplication::restoreOverrideCursor();
        if (!checked) {
            reportFailure(QString(), checked);
            return;
        }
        // Damage found gives a warning icon, a clean report an information icon.
        messageBox().inform(checked->text, QString(),
                            checked->damage ? MessageIcon::Warning : MessageIcon::Information);
        return;
    }
    // The current moment is composed from the clock service's date and time and passed to the
    // repair.
    const QDateTime now(services().clock->today(), services().clock->now());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Result<RepairReport> report = repairStoresDatabase(path, now);
    QApplication::restoreOverrideCursor();
    if (!report) {
        reportFailure(QString(), report);
        return;
    }
    messageBox().inform(path + QStringLiteral(" End of repair procedure!"));
    // Each problem gets its own message box, shown one after another.
    for (const RepairProblem& problem : report->problems) {
        messageBox().inform(
            QStringLiteral("Repair unsuccessful!\rError number: %1\r%2").arg(problem.number).arg(problem.description));
    }
    // The damage found is listed above; what the rebuild made of it is no failure and says so on its own.
    if (const QString closing = repairClosingMessage(*report); !closing.isEmpty())
        messageBox().inform(closing);
}

} // namespace Marrowick
