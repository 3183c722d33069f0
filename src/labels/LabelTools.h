#pragma once

#include "common/Result.h"

#include <QHash>
#include <QList>
#include <QString>

namespace Marrowick {

class TableCursor;

// A tool as its label shows it.
struct LabelTool {
    QString toolId;
    QString description;

    bool operator==(const LabelTool& other) const { return toolId == other.toolId && description == other.description; }
};

namespace LabelTools {

// Every tool of the Tools table the cursor is open on, sorted by tool ID as the tool lists are (letter
// case aside). The cursor does not move.
Result<QList<LabelTool>> read(TableCursor& tools);

// Whether a tool is one of those chosen by the text typed for "tools starting with": its ID or its bin
// starts with the text, letter case aside, as a seek compares. The one place that says what the text
// chooses.
// bins: the tools' bins by their IDs with the letter case folded.
bool chosenByText(const LabelTool& tool, const QString& text, const QHash<QString, QString>& bins);

// The tools chosen by the text, in the order given.
QList<LabelTool> startingWith(const QList<LabelTool>& tools, const QString& text,
                              const QHash<QString, QString>& bins = {});

// Each tool copies times over, one tool's labels side by side.
QList<LabelTool> withCopies(const QList<LabelTool>& tools, int copies);

} // namespace LabelTools
} // namespace Marrowick
