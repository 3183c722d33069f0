#include "utilities/SetStoresDatabasePath.h"

#include "settings/SettingsFile.h"
#include "ui_SetStoresDatabasePath.h"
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
    m_ui->lblDatabasePath->setText(*location);
}

void SetStoresDatabasePath::cmdSetBlankClicked() {
    storeLocation(QString::fromLatin1(FileNames::DefaultDatabase));
}

void SetStoresDatabasePath::cmdChangePathClicked() {
    const QString location = m_ui->lblDatabasePath->text();
    FileDialogRequest request;
    request.filter = DatabaseLocation::dialogFilter();
    request.fileName = location;
    request.initialFolder = DatabaseLocation::dialogFolder(context().folder().path(), location);
    const QString chosen = services().fileDialogs->openFile(request);
    if (chosen.isEmpty())
        return; // cancelled: the stored location stays
    storeLocation(chosen);
}

void SetStoresDatabasePath::storeLocation(const QString& location) {
    // The label shows what is stored: it changes only when the file took the new location.
    if (Status written = SettingsFile::replace(locationFilePath(), {location}); !written) {
        reportFailure(QString(), written);
        return;
    }
    m_ui->lblDatabasePath->setText(location);
    // A stores database of the old Jet format can be brought across at once.
    offerJetConversion(context(), this);
}

} // namespace Marrowick
