/*
 * A row of four tool buttons around a stretching caption drives a TableCursor handed in by
 * setCursor; until then, or once that cursor is destroyed (QPointer clears it), the moves do
 * nothing. First and last call the cursor directly, while previous and next go through move(),
 * which steps and, if the step left the records, goes back to the edge record. Each returned
 * Status goes to report(), which lets the cursor raise it as a data error and shows a warning only
 * while it is still to be reported.
 */
#include "widgets/NavigationBar.h"

#include "common/Services.h"
#include "db/TableCursor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace Marrowick {

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent), m_caption(new QLabel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto button = [this](const char* name, const QString& text, const QString& tip) {
        auto* made = new QToolButton(this);
        made->setObjectName(QString::fromLatin1(name));
        made->setText(text);
        made->setToolTip(tip);
        made->setAutoRaise(false);
        return made;
    };
    QToolButton* first = button("cmdFirst", QStringLiteral("|<"), tr("First record"));
    QToolButton* previous = button("cmdPrevious", QStringLiteral("<"), tr("Previous record"));
    QToolButton* next = button("cmdNext", QStringLiteral(">"), tr("Next record"));
    QToolButton* last = button("cmdLast", QStringLiteral(">|"), tr("Last record"));
    m_caption->setObjectName(QStringLiteral("lblCaption"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(first);
    layout->addWidget(previous);
    // Stretch factor 1 gives the caption all the width the four buttons leave.
    layout->addWidget(m_caption, 1);
    layout->addWidget(next);
    layout->addWidget(last);
    connect(first, &QToolButton::clicked, this, &NavigationBar::moveFirst);
    connect(previous, &QToolButton::clicked, this, &NavigationBar::movePrevious);
    connect(next, &QToolButton::clicked, this, &NavigationBar::moveNext);
    connect(last, &QToolButton::clicked, this, &NavigationBar::moveLast);
}

void NavigationBar::setCursor(TableCursor* cursor, MessageBoxService* messages) {
    m_cursor = cursor;
    m_messages = messages;
}

void NavigationBar::setCaption(const QString& caption) {
    m_caption->setText(caption);
}

QString NavigationBar::caption() const {
    return m_caption->text();
}

void NavigationBar::moveFirst() {
    if (m_cursor)
        report(m_cursor->moveFirst());
}

void NavigationBar::moveLast() {
    if (m_cursor)
        report(m_cursor->moveLast());
}

void NavigationBar::movePrevious() {
    move(&TableCursor::movePrevious, &TableCursor::bof, &TableCursor::moveFirst);
}

void NavigationBar::moveNext() {
    move(&TableCursor::moveNext, &TableCursor::eof, &TableCursor::moveLast);
}

void NavigationBar::move(Status (TableCursor::*step)(), bool (TableCursor::*ranOff)() const,
                         Status (TableCursor::*back)()) {
    if (!m_cursor)
        return;
    TableCursor& cursor = *m_cursor;
    // Off the records already (past the end, a seek that found nothing, before the start, an empty
    // table): the button goes to the record at that edge.
    if (cursor.eof() || cursor.bof()) {
        report(cursor.eof() ? cursor.moveLast() : cursor.moveFirst());
        return;
    }
    Status moved = (cursor.*step)();
    // Only a step that worked is checked for running off: next on the last record lands past the
    // end (eof), and moveLast puts the cursor back on the last record, so the bar stays where it
    // was.
    if (moved && (cursor.*ranOff)())
        moved = (cursor.*back)();
    report(moved);
}

void NavigationBar::report(const Status& failure) {
    // A Status that tests true is a move that worked, and there is nothing to report.
    if (failure || !m_cursor)
        return;
    // raiseDataError may set this to false; the message box is then skipped, as it is when no
    // message service was given.
    bool stillReports = true;
    m_cursor->raiseDataError(failure, &stillReports);
    if (stillReports && m_messages)
        m_messages->inform(failure.error(), QString(), MessageIcon::Warning);
}

} // namespace Marrowick
