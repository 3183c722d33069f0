#include "widgets/ListHeading.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>

namespace Marrowick {

ListHeading::ListHeading(QLabel* heading, QListWidget* list) : QObject(heading), m_heading(heading), m_list(list) {
    heading->installEventFilter(this);
    list->installEventFilter(this);
    connect(list->horizontalScrollBar(), &QScrollBar::valueChanged, this, &ListHeading::align);
}

ListHeading* ListHeading::attach(QLabel* heading, QListWidget* list, const QString& text) {
    heading->setFont(list->font());
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    heading->setMargin(0);
    heading->setText(text);
    // The heading never widens the window: what lies beyond the list is cut, as the lines are.
    heading->setMinimumWidth(0);
    heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* watcher = new ListHeading(heading, list);
    watcher->align();
    return watcher;
}

int ListHeading::textStart(const QListWidget* list) {
    // An item's text is drawn inside its rectangle after the focus frame margin and one pixel more, as
    // the item views' delegate lays out a line of text.
    const int textMargin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const int itemStart =
        list->count() > 0 ? list->visualItemRect(list->item(0)).x() : -list->horizontalScrollBar()->value();
    return list->viewport()->mapTo(list->window(), QPoint(itemStart + textMargin, 0)).x();
}

int ListHeading::textStart(const QLabel* heading) {
    return heading->mapTo(heading->window(), heading->contentsRect().topLeft()).x() + heading->margin() +
           qMax(0, heading->indent());
}

void ListHeading::align() {
    const int withoutIndent = textStart(m_heading) - qMax(0, m_heading->indent());
    const int wanted = qMax(0, textStart(m_list) - withoutIndent);
    if (wanted != m_heading->indent())
        m_heading->setIndent(wanted);
}

bool ListHeading::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show ||
        event->type() == QEvent::LayoutRequest)
        align();
    return QObject::eventFilter(watched, event);
}

} // namespace Marrowick
