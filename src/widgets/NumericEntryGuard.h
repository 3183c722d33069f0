#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>

class QLineEdit;

namespace Marrowick {

class MessageBoxService;

// The numeric entry check of a window's number fields. When the user leaves a guarded field and its
// text is not numeric (an empty text is not numeric either), the text becomes "0" and the message
// "Non Numeric data entered Zero Used" is shown; leaving is not refused.
//
// Leaving a field is the keyboard focus moving to another control of the same window (Tab, Shift+Tab,
// a click). A message box, a context menu or another window taking the focus is not leaving: the field
// is checked when the focus, coming back, moves on from it, or when the window closes.
//
// On close (checkEditedFields) only fields the user changed since they were last checked or shown anew
// are checked, so closing never puts "0" into a field the user did not touch.
class NumericEntryGuard : public QObject {
    Q_OBJECT
public:
    NumericEntryGuard(MessageBoxService& messages, QObject* parent);

    void guard(QLineEdit* field);
    // While the predicate answers false (e.g. no record is shown) nothing is checked.
    void setActiveWhen(std::function<bool()> active) { m_active = std::move(active); }

    // Checks the guarded fields the user changed and has not left yet; for a window that closes or
    // stores what its fields hold.
    void checkEditedFields();
    // Forgets which fields the user changed, e.g. when the fields show another record.
    void forgetEdits() { m_edited.clear(); }

Q_SIGNALS:
    // After a field's text was replaced by "0".
    void zeroUsed(QLineEdit* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check(QLineEdit* field);

    MessageBoxService& m_messages;
    std::function<bool()> m_active;
    QSet<QLineEdit*> m_edited;
    bool m_checking = false;
};

} // namespace Marrowick
