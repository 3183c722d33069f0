#include "utilities/SetStoresDatabasePath.h"

#include "engine/ServerLocation.h"
#include "settings/SettingsFile.h"
#include "ui_SetStoresDatabasePath.h"
#include "utilities/ChooseStoresServer.h"
#include "utilities/DatabaseLocation.h"
#include "utilities/JetConversionOffer.h"

namespace Marrowick {

SetStoresDatabasePath::SetStoresDatabasePath(AppContext& context, QWidget* parent)
    : ModuleWindow(context, parent), m_ui(std::make_unique<Ui::SetStoresDatabasePath>()) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("SetStoresDatabasePath"));
    addHelpLabel(QStringLiteral("** Set Database Path **"));
    connect(m_ui->cmdChangePath, &QPushButton::clicked, this, &SetStoresDatabasePath::cmdChangePathClicked);
    connect(m_ui->cmdSetBlank, &QPushButton::clicked, this, &SetStoresDatabasePath::cmdSetBlankClicked);
    connect(m_ui->cmdChooseServer, &QPushButton::clicked, this, &SetStoresDatabasePath::cmdChooseServerClicked);
}

SetStoresDatabasePath::~SetStoresDatabasePath() = default;

QString SetStoresDatabasePath::locationFilePath() const {
    return context().folder().filePath(QString::fromLatin1(FileNames::StoresPos));
}

void SetStoresDatabasePath::windowActivated() {
    // The location as stored, without the location rule.
    Result<QString> location = SettingsFile::readFirstLine(locationFilePath());
    if (!location) {
        m_ui->lblDatabasePath->clear();
        messageBox().inform(location.error() + QStringLiteral(" Click \"Set Default\" or \"Change\" to create it."),
                            QString(), MessageIcon::Warning);
        return;
    }
    m_ui->lblDatabasePath->setText(ServerLocation::shown(*location));
}

void SetStoresDatabasePath::cmdSetBlankClicked() {
    storeLocation(QString::fromLatin1(FileNames::DefaultDatabase));
}

void SetStoresDatabasePath::cmdChangePathClicked() {
    const QString location = m_ui->lblDatabasePath->text();
    FileDialogRequest request;
    request.filter = DatabaseLocation::dialogFilter();
    // A server location is no file to start from.
    request.fileName = ServerLocation::names(location) ? QString::fromLatin1(FileNames::DefaultDatabase) : location;
    request.initialFolder = DatabaseLocation::dialogFolder(context().folder().path(), location);
    const QString chosen = services().fileDialogs->openFile(request);
    if (chosen.isEmpty())
        return; // cancelled: the stored location stays
    storeLocation(chosen);
}

void SetStoresDatabasePath::cmdChooseServerClicked() {
    // Started from the stored location, which may hold options the label does not show in full.
    const Result<QString> stored = SettingsFile::readFirstLine(locationFilePath());
    auto* dialog = new ChooseStoresServer(services(), stored ? *stored : QString(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { storeLocation(dialog->location()); });
    dialog->open();
}

void SetStoresDatabasePath::storeLocation(const QString& location) {
    // The label shows what is stored: it changes only when the file took the new location.
    if (Status written = SettingsFile::replace(locationFilePath(), {location}); !written) {
        reportFailure(QString(), written);
        return;
    }
    m_ui->lblDatabasePath->setText(ServerLocation::shown(location));
    // A stores database of the old Jet format can be brought across at once.
    offerJetConversion(context(), this);
}

} // namespace Marrowick
