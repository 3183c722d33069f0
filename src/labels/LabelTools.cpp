/*
 * Reads each tool's ID and description from the tools table into a list sorted by ID, filters it
 * by typed text, and repeats each tool for copies. read() produces the list that startingWith()
 * narrows and withCopies() expands. A bin lookup keyed by the case-folded tool ID lets the filter
 * also match on the bin.
 */
#include "labels/LabelTools.h"

#include "db/Schema.h"
#include "db/TableCursor.h"

#include <algorithm>

namespace Marrowick {

namespace LabelTools {

Result<QList<LabelTool>> read(TableCursor& tools) {
    namespace T = Schema::Tools;
    const Result<QList<QStringList>> columns =
        tools.readColumns({QString::fromLatin1(T::PartRef), QString::fromLatin1(T::Description)});
    if (!columns)
        return columns.status();
    QList<LabelTool> read;
    // Column 0 holds the part references and column 1 the descriptions, in the order they were
    // asked for.
    const QStringList& ids = columns->at(0);
    const QStringList& descriptions = columns->at(1);
    read.reserve(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i)
        read.append({ids.at(i), descriptions.value(i)});
    std::stable_sort(read.begin(), read.end(), [](const LabelTool& a, const LabelTool& b) {
        const int blind = a.toolId.compare(b.toolId, Qt::CaseInsensitive);
        // Case is ignored first, and only IDs that differ solely in case are ordered by code
        // point. "ab", "AB", "Ac" sort as "AB", "ab", "Ac"; the stable sort keeps equal IDs in
        // table order.
        return blind != 0 ? blind < 0 : a.toolId < b.toolId;
    });
    return read;
}

bool chosenByText(const LabelTool& tool, const QString& text, const QHash<QString, QString>& bins) {
    // An empty text matches every tool.
    if (tool.toolId.startsWith(text, Qt::CaseInsensitive))
        return true;
    const QString bin = bins.value(tool.toolId.toCaseFolded());
    return !bin.isEmpty() && bin.startsWith(text, Qt::CaseInsensitive);
}

QList<LabelTool> startingWith(const QList<LabelTool>& tools, const QString& text, const QHash<QString, QString>& bins) {
    QList<LabelTool> chosen;
    std::copy_if(tools.begin(), tools.end(), std::back_inserter(chosen),
                 [&](const LabelTool& tool) { return chosenByText(tool, text, bins); });
    return chosen;
}

QList<LabelTool> withCopies(const QList<LabelTool>& tools, int copies) {
    QList<LabelTool> labels;
    // A negative copy count reserves nothing, and the loop adds no labels.
    labels.reserve(tools.size() * qMax(copies, 0));
    for (const LabelTool& tool : tools)
        for (int i = 0; i < copies; ++i)
            labels.append(tool);
    return labels;
}

} // namespace LabelTools
} // namespace Marrowick
