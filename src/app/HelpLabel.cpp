#include "app/HelpLabel.h"

#include <QMouseEvent>

namespace Marrowick {

HelpLabel::HelpLabel(QWidget* parent) : QLabel(QStringLiteral("Help"), parent) {
    setObjectName(QStringLiteral("Help"));
    dress(this);
}

void HelpLabel::dress(QLabel* label) {
    QFont font;
    // The classic dialog face where it is installed; otherwise the closest sans-serif at hand.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setBold(true);
    label->setFont(font);
    label->setText(QStringLiteral("Help"));
    // White text needs a dark ground to be read on a light window.
    label->setStyleSheet(QStringLiteral("color: white; background-color: #1f3f73; padding: 2px 6px;"));
    label->setCursor(Qt::PointingHandCursor);
    label->setAlignment(Qt::AlignCenter);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HelpLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace Marrowick
