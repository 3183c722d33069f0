#include "history/ReceiptUndo.h"

namespace Marrowick {

Result<ReceiptUndo::Preview> ReceiptUndo::preview(TableCursor&, TableCursor&, qint64) {
    return Status::failure(QStringLiteral("Undoing a receipt is not built yet."));
}

Result<ReceiptUndo::Undone> ReceiptUndo::undo(TableCursor&, TableCursor&, qint64) {
    return Status::failure(QStringLiteral("Undoing a receipt is not built yet."));
}

} // namespace Marrowick
