#include "utilities/MarrowickHelp.h"

#include "settings/SettingsFile.h"
#include "ui_MarrowickHelp.h"
#include "widgets/FixedPitchFont.h"
#include "utilities/HelpText.h"

#include <QLayout>

namespace Marrowick {

MarrowickHelp::MarrowickHelp(AppContext& context, QWidget* parent)
    : ModuleWindow(context, parent), m_ui(std::make_unique<Ui::MarrowickHelp>()) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("MarrowickHelp"));
    m_ui->lstHelp->setFont(fixedPitchFont());
}

MarrowickHelp::~MarrowickHelp() = default;

QString MarrowickHelp::requestedMarker() const {
    // Without a marker file the viewer simply opens at the start of the help.
    Result<QString> marker =
        SettingsFile::readFirstLine(context().folder().filePath(QString::fromLatin1(FileNames::HelpModuleItem)));
    return marker ? *marker : QString();
}

void MarrowickHelp::windowActivated() {
    const QString marker = requestedMarker();
    m_ui->lstHelp->clear();
    Result<QStringList> lines =
        HelpText::readLines(context().folder().filePath(QString::fromLatin1(FileNames::HelpText)));
    if (!lines) {
        reportFailure(QString(), lines);
        return;
    }
    m_ui->lstHelp->addItems(*lines);
    scrollToTop(HelpText::markerLine(*lines, marker));
}

void MarrowickHelp::scrollToTop(int line) {
    // The list scrolls by its viewport's height, which the layout settles on the first showing.
    if (layout())
        layout()->activate();
    // A line too near the end to stand at the top is shown as far as the list scrolls.
    if (QListWidgetItem* item = m_ui->lstHelp->item(line))
        m_ui->lstHelp->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

} // namespace Marrowick
