#include "widgets/NumericEntryGuard.h"

#include "common/Services.h"
#include "db/NumberText.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

namespace Marrowick {

NumericEntryGuard::NumericEntryGuard(MessageBoxService& messages, QObject* parent)
    : QObject(parent), m_messages(messages) {}

void NumericEntryGuard::guard(QLineEdit* field) {
    field->installEventFilter(this);
    connect(field, &QLineEdit::textEdited, this, [this, field] { m_edited.insert(field); });
    connect(field, &QObject::destroyed, this, [this, field] { m_edited.remove(field); });
}

bool NumericEntryGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        auto* field = static_cast<QLineEdit*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // The focus has already moved when the field hears of it: only a control of the same window
        // counts as leaving. A message box, a menu or another window taking it does not.
        const QWidget* next = QApplication::focusWidget();
        const bool leftForControl = next && next != field && next->window() == field->window() &&
                                    reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
        if (leftForControl)
            check(field);
    }
    return QObject::eventFilter(watched, event);
}

void NumericEntryGuard::checkEditedFields() {
    const QSet<QLineEdit*> edited = m_edited;
    for (QLineEdit* field : edited)
        check(field);
}

void NumericEntryGuard::check(QLineEdit* field) {
    m_edited.remove(field);
    // The message box takes the focus; nothing it does counts as leaving another field.
    if (m_checking || (m_active && !m_active()) || !field->isEnabled() || NumberText::isNumeric(field->text()))
        return;
    m_checking = true;
    field->setText(QStringLiteral("0"));
    Q_EMIT zeroUsed(field);
    m_messages.inform(tr("Non Numeric data entered Zero Used"));
    m_checking = false;
}

} // namespace Marrowick
