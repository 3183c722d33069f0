/*
 * Implements what all module windows share: fixed or resizable window flags, activation
 * bookkeeping through the context's activation tracker, Esc to close, and screen-reader names for
 * unlabelled fields. Sizing is settled once, on the first show: a fixed window locks to its
 * layout's size, and a resizable one restores its saved size. Closing first stores pending edits
 * and stays open if that fails; a resizable window then writes its size back. Subclasses attach
 * the Help label and the changed-elsewhere line through the add methods, after their layout
 * exists.
 */
#include "app/ModuleWindow.h"

#include "app/ChangedElsewhereLine.h"
#include "app/HelpLabel.h"
#include "settings/WindowSizes.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QTextEdit>

namespace Marrowick {

// A dialog frame with only a title and a close button; the fixed-size hint keeps the border from
// offering resizing.
static constexpr Qt::WindowFlags moduleWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                     Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// The same flags without the fixed-size hint, plus a maximise button, used once makeResizable has
// run.
static constexpr Qt::WindowFlags resizableWindowFlags =
    (moduleWindowFlags & ~Qt::MSWindowsFixedSizeDialogHint) | Qt::WindowMaximizeButtonHint;

ModuleWindow::ModuleWindow(AppContext& context, QWidget* parent)
    : QWidget(parent, moduleWindowFlags), m_context(context) {
    // The window deletes itself when closed, so a pointer to it must not be used after close.
    setAttribute(Qt::WA_DeleteOnClose);
}

ModuleWindow::~ModuleWindow() = default;

void ModuleWindow::setOwner(QWidget* owner) {
    // setParent replaces the window flags, so they are passed again, chosen by whether
    // makeResizable ran before.
    setParent(owner, m_resizable ? resizableWindowFlags : moduleWindowFlags);
}

void ModuleWindow::showAndActivate() {
    show();
    raise();
    activateWindow();
    // noteActive also runs on WindowActivate; windowBecameActive decides whether either call runs
    // the handler.
    noteActive();
}

void ModuleWindow::noteActive() {
    // Only when the tracker reports a new active window do the handler, the line's windowRead and
    // the signal run, in that order.
    if (m_context.activations().windowBecameActive(this)) {
        windowActivated();
        if (m_changedElsewhere)
            m_changedElsewhere->windowRead();
        Q_EMIT activationHandled();
    }
}

bool ModuleWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        noteActive();
    // The changed-elsewhere line hears both gaining and losing activation; this comes after
    // noteActive, so on activation windowRead reaches it first.
    if (m_changedElsewhere && (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate))
        m_changedElsewhere->windowActive(event->type() == QEvent::WindowActivate);
    return QWidget::event(event);
}

void ModuleWindow::keyPressEvent(QKeyEvent* event) {
    // Esc is the close box: a key no control of the window took.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ModuleWindow::nameFieldsForScreenReaders() {
    // A field a label names as its buddy is named by that label; any other takes the name its tooltip
    // gives it, as the fields under a column heading do.
    QSet<const QWidget*> labelled;
    // The first pass collects label buddies so the second can skip fields a label already names.
    for (const QLabel* label : findChildren<QLabel*>())
        if (label->buddy())
            labelled.insert(label->buddy());
    for (QWidget* field : findChildren<QWidget*>()) {
        const bool isField = qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field) ||
                             qobject_cast<QAbstractItemView*>(field) || qobject_cast<QAbstractSpinBox*>(field) ||
                             qobject_cast<QPlainTextEdit*>(field) || qobject_cast<QTextEdit*>(field);
        if (!isField || labelled.contains(field) || !field->accessibleName().isEmpty())
            continue;
        if (qobject_cast<QLineEdit*>(field) && qobject_cast<QComboBox*>(field->parentWidget()))
            continue; // the editor of a drop-down is named with it
        const QString tip = field->toolTip();
        // A field with no label, no accessible name and no tooltip stays unnamed.
        if (!tip.isEmpty())
            field->setAccessibleName(tip);
    }
}

void ModuleWindow::makeResizable(const QSize& defaultSize) {
    m_resizable = true;
    m_defaultSize = defaultSize;
    setWindowFlags(resizableWindowFlags);
}

void ModuleWindow::showEvent(QShowEvent* event) {
    // m_sizeFixed makes each branch run on the first show only, not on every re-show.
    if (!m_sizeFixed && m_resizable) {
        m_sizeFixed = true;
        nameFieldsForScreenReaders();
        QSize size = WindowSizes::read(m_context.folder(), objectName()).value_or(m_defaultSize);
        // The saved or default size is clipped to the screen's available area, then grown to the
        // minimum size hint; for example, a saved 1600x1200 on a 1280x1000 screen opens at
        // 1280x1000 unless the layout needs more.
        if (const QScreen* shown = screen())
            size = size.boundedTo(shown->availableGeometry().size());
        resize(size.expandedTo(minimumSizeHint()));
    } else if (!m_sizeFixed) {
        m_sizeFixed = true;
        nameFieldsForScreenReaders();
        // With a layout, SetFixedSize pins the window to its size hint even as contents change;
        // without one, the current size is frozen.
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
    if (m_resizable)
        (void)WindowSizes::write(m_context.folder(), objectName(), size()); // a size not kept is no loss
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
    // A Help label already in the window (object name "Help", as HelpLabel's constructor sets) is
    // reused; otherwise one is made and appended to the window's layout, if it has one.
    m_helpLabel = findChild<HelpLabel*>(QStringLiteral("Help"));
    if (!m_helpLabel) {
        m_helpLabel = new HelpLabel(this);
        if (QLayout* windowLayout = layout())
            windowLayout->addWidget(m_helpLabel);
    }
    // Alignment is set only in a box layout that holds the label; other layouts keep their own
    // placement.
    if (auto* box = qobject_cast<QBoxLayout*>(layout()); box && box->indexOf(m_helpLabel) >= 0)
        box->setAlignment(m_helpLabel, Qt::AlignLeft | Qt::AlignBottom);
    // marker is captured by value, so the lambda does not depend on the caller's string.
    connect(m_helpLabel, &HelpLabel::clicked, this, [this, marker] { m_context.showHelp(marker); });
    // F1 anywhere in the window is a click on its Help label.
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    helpKey->setObjectName(QStringLiteral("helpKey"));
    connect(helpKey, &QShortcut::activated, this, [this, marker] { m_context.showHelp(marker); });
    m_helpLabel->setToolTip(tr("Help (F1)"));
}

void ModuleWindow::addChangedElsewhereLine(const QStringList& tables, std::function<void()> reload) {
    // Parented to the window; in a grid the new row spans every column, so the line runs the full
    // width.
    m_changedElsewhere = new ChangedElsewhereLine(this, m_context, tables, std::move(reload));
    // Under everything else, across the whole window.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_changedElsewhere, grid->rowCount(), 0, 1, grid->columnCount());
    else if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->addWidget(m_changedElsewhere);
}

} // namespace Marrowick
