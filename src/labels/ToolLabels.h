#pragma once

#include "app/ModuleWindow.h"
#include "labels/LabelLayout.h"
#include "labels/LabelTools.h"

#include <memory>

namespace Ui {
class ToolLabels;
}

class QButtonGroup;

namespace Marrowick {

class TableCursor;

// The Tool Labels window: prints labels that carry a tool's ID as a code a scanner reads, with the ID and
// the description under it, for the tool chosen in the list, every tool, or the tools whose ID starts
// with a text; on a sheet of labels or on a roll printer, or saved as a PDF file. The layout is kept in the
// program folder's ToolLabels.ini.
class ToolLabels : public ModuleWindow {
    Q_OBJECT
public:
    explicit ToolLabels(AppContext& context, QWidget* parent = nullptr);
    ~ToolLabels() override;

    // Closing keeps the layout shown, where the program folder takes it.
    Status storePendingEdits() override;

protected:
    void windowActivated() override;

private:
    void cmdPrintClicked();
    void cmdSavePdfClicked();
    void optMediumClicked();
    void optToolsClicked();

    // The labels to print, each tool as many times as copies asks; false when there are none (told).
    bool chosenLabels(QList<LabelTool>* labels);
    // The document of the chosen labels laid out as shown; false when it cannot be made (told).
    bool labelDocument(DrawnDocument* document);
    void saveAsPdf(const DrawnDocument& document);
    LabelLayout shownLayout() const;
    void showLayout(const LabelLayout& layout);
    Status keepLayout();

    std::unique_ptr<Ui::ToolLabels> m_ui;
    TableCursor* m_datTools;
    QButtonGroup* m_toolChoice;
    QButtonGroup* m_codeChoice;
    QButtonGroup* m_mediumChoice;
};

} // namespace Marrowick
