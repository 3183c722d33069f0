#pragma once

#include <QLabel>

namespace Marrowick {

// The "Help" label at a module window's lower left: white bold text that acts as a button.
class HelpLabel : public QLabel {
    Q_OBJECT
public:
    explicit HelpLabel(QWidget* parent = nullptr);

    // Gives an existing label the look and the click of a Help label.
    static void dress(QLabel* label);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace Marrowick
