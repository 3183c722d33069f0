#include "app/ModuleWindow.h"

#include "app/HelpLabel.h"

#include <QCloseEvent>
#include <QLayout>

namespace Marrowick {

static constexpr Qt::WindowFlags moduleWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                     Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

ModuleWindow::ModuleWindow(AppContext& context, QWidget* parent)
    : QWidget(parent, moduleWindowFlags), m_context(context) {
    setAttribute(Qt::WA_DeleteOnClose);
}

ModuleWindow::~ModuleWindow() = default;

void ModuleWindow::setOwner(QWidget* owner) {
    setParent(owner, moduleWindowFlags);
}

void ModuleWindow::showAndActivate() {
    show();
    raise();
    activateWindow();
    noteActive();
}

void ModuleWindow::noteActive() {
    if (m_context.activations().windowBecameActive(this)) {
        windowActivated();
        Q_EMIT activationHandled();
    }
}

bool ModuleWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        noteActive();
    return QWidget::event(event);
}

void ModuleWindow::showEvent(QShowEvent* event) {
    if (!m_sizeFixed) {
        m_sizeFixed = true;
        if (layout())
            layout()->setSizeConstraint(QLayout::SetFixedSize);
        else
            setFixedSize(size());
    }
    QWidget::showEvent(event);
}

void ModuleWindow::closeEvent(QCloseEvent* event) {
    if (Status stored = storePendingEdits(); !stored) {
        // Closing would lose what the user typed: keep the window open and say why.
        reportFailure(QString(), stored);
        event->ignore();
        return;
    }
    event->accept();
}

bool ModuleWindow::reportFailure(const QString& operation, const Status& status) {
    if (status.ok())
        return false;
    // A failure that names its own operation already says what failed, usually in more detail.
    const QString text = operation.isEmpty() || status.namesOperation()
                             ? status.error()
                             : tr("%1 failed.\n\n%2").arg(operation, status.error());
    messageBox().inform(text, QString(), MessageIcon::Warning);
    return true;
}

void ModuleWindow::addHelpLabel(const QString& marker) {
    m_helpLabel = findChild<HelpLabel*>(QStringLiteral("Help"));
    if (!m_helpLabel) {
        m_helpLabel = new HelpLabel(this);
        if (QLayout* windowLayout = layout())
            windowLayout->addWidget(m_helpLabel);
    }
    if (auto* box = qobject_cast<QBoxLayout*>(layout()); box && box->indexOf(m_helpLabel) >= 0)
        box->setAlignment(m_helpLabel, Qt::AlignLeft | Qt::AlignBottom);
    connect(m_helpLabel, &HelpLabel::clicked, this, [this, marker] { m_context.showHelp(marker); });
}

} // namespace Marrowick
