#pragma once

#include "app/ModuleWindow.h"

#include <memory>

namespace Ui {
class HeadingAddress;
}

namespace Marrowick {

// Edits the five lines of the company's own address that head every printed or copied order.
class HeadingAddress : public ModuleWindow {
    Q_OBJECT
public:
    explicit HeadingAddress(AppContext& context, QWidget* parent = nullptr);
    ~HeadingAddress() override;

protected:
    void windowActivated() override;

private:
    void cmdUpdateRecordClicked();
    QString headingFilePath() const;

    std::unique_ptr<Ui::HeadingAddress> m_ui;
};

} // namespace Marrowick
