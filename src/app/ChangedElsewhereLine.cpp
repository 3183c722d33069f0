#include "app/ChangedElsewhereLine.h"

#include "app/AppContext.h"
#include "db/StoresChanges.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace Marrowick {

namespace {

// How often the active window looks whether another program stored a change in its file.
constexpr int LookIntervalMs = 1000;

} // namespace

ChangedElsewhereLine::ChangedElsewhereLine(QWidget* window, AppContext& context, const QStringList& tables,
                                           std::function<void()> reload)
    : QFrame(window), m_window(window), m_context(context), m_tables(tables), m_reload(std::move(reload)),
      m_message(new QLabel(tr("Another storekeeper changed these records."), this)),
      m_reloadButton(new QPushButton(tr("Re&load"), this)), m_looks(new QTimer(this)) {
    setObjectName(QStringLiteral("fraChangedElsewhere"));
    m_message->setObjectName(QStringLiteral("lblChangedElsewhere"));
    m_reloadButton->setObjectName(QStringLiteral("cmdReload"));
    m_reloadButton->setToolTip(tr("Read the records again from the stores database"));
    m_reloadButton->setAutoDefault(false);
    setFrameShape(QFrame::StyledPanel);
    // The ground of a tooltip: it stands out from the window without looking like an error.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    m_message->setForegroundRole(QPalette::ToolTipText);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 2, 2);
    row->addWidget(m_message, 1);
    row->addWidget(m_reloadButton);
    hide();

    m_looks->setObjectName(QStringLiteral("tmrChangedElsewhere"));
    m_looks->setInterval(LookIntervalMs);
    connect(m_looks, &QTimer::timeout, this, &ChangedElsewhereLine::look);
    connect(&StoresChanges::notices(), &StoresChanges::changedElsewhere, this, &ChangedElsewhereLine::heard);
    connect(m_reloadButton, &QPushButton::clicked, this, &ChangedElsewhereLine::reloadClicked);
}

void ChangedElsewhereLine::windowRead() {
    hide();
    const Result<QString> location = m_context.folder().databasePath();
    m_location = location ? *location : QString();
    if (!m_location.isEmpty())
        StoresChanges::notices().noteRead(m_location);
}

void ChangedElsewhereLine::windowActive(bool active) {
    if (!active) {
        m_looks->stop();
        return;
    }
    // Back from another program: what it may have stored meanwhile is looked for at once.
    look();
    m_looks->start();
}

void ChangedElsewhereLine::look() {
    if (!m_location.isEmpty() && isHidden())
        StoresChanges::notices().check(m_location);
}

void ChangedElsewhereLine::heard(const QString& key, const QString& table) {
    // Any other window reads afresh when it next becomes the active one.
    if (!isHidden() || m_location.isEmpty() || m_context.activations().lastActive() != m_window)
        return;
    if (!table.isEmpty() && !m_tables.contains(table, Qt::CaseInsensitive))
        return;
    if (!StoresChanges::concerns(key, m_location))
        return;
    show();
}

void ChangedElsewhereLine::reloadClicked() {
    if (m_reload)
        m_reload();
    windowRead();
}

} // namespace Marrowick
