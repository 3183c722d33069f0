/*
 * Turns Enter, Return and Space on a list view into a pick of its current entry, through an event
 * filter that sees each key press before the view does. A timer restarted by each plain printable
 * key marks a type-ahead search in progress, so a Space within the keyboard input interval goes to
 * keyboardSearch instead of picking. A list widget reports its current item with picked(), and any
 * other view reports its current index with pickedIndex().
 */
#include "widgets/KeyboardPick.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>

namespace Marrowick {

KeyboardPick::KeyboardPick(QAbstractItemView* list) : QObject(list), m_list(list) {
    list->installEventFilter(this);
}

KeyboardPick* KeyboardPick::install(QListWidget* list) {
    return new KeyboardPick(list);
}

KeyboardPick* KeyboardPick::install(QAbstractItemView* list) {
    return new KeyboardPick(list);
}

bool KeyboardPick::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift and the keypad flag are allowed, so a capital letter or a keypad digit still
        // counts as plain typing; Ctrl, Alt or Meta do not.
        const bool plain = (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == Qt::NoModifier;
        const bool searching =
            m_lastTyped.isValid() && m_lastTyped.elapsed() < QApplication::keyboardInputInterval();
        if (key->key() == Qt::Key_Space && plain && searching) {
            m_list->keyboardSearch(QStringLiteral(" "));
            m_lastTyped.restart();
            return true;
        }
        // A printable key other than Space starts or continues a search; any other key (an arrow,
        // Enter, Ctrl+letter) ends it, so a Space after it picks.
        if (plain && key->key() != Qt::Key_Space && !key->text().isEmpty() && key->text().at(0).isPrint())
            m_lastTyped.restart(); // the view searches with it
        else
            m_lastTyped.invalidate();
        const bool pickKey = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        if (pickKey && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (auto* items = qobject_cast<QListWidget*>(m_list)) {
                if (QListWidgetItem* item = items->currentItem())
                    Q_EMIT picked(item);
            } else if (const QModelIndex current = m_list->currentIndex(); current.isValid()) {
                Q_EMIT pickedIndex(current);
            }
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Marrowick
