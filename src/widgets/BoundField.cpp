#include "widgets/BoundField.h"

#include "db/TableCursor.h"

#include <QLineEdit>

#include <limits>

namespace Marrowick {

BoundField::BoundField(QLineEdit* edit, TableCursor* cursor, const QString& field)
    : QObject(edit), m_edit(edit), m_cursor(cursor), m_field(field) {
    // A field shows what its record holds, however long: a cut value would be stored cut by the next edit.
    edit->setMaxLength(std::numeric_limits<int>::max());
    connect(cursor, &TableCursor::currentRecordChanged, this, &BoundField::showCurrentRecord);
    connect(edit, &QLineEdit::textChanged, this, &BoundField::textChanged);
    showCurrentRecord();
}

void BoundField::bind(TableCursor* cursor, std::initializer_list<std::pair<QLineEdit*, const char*>> fields) {
    for (const auto& [edit, field] : fields)
        new BoundField(edit, cursor, QString::fromLatin1(field));
}

void BoundField::showCurrentRecord() {
    if (!m_cursor)
        return;
    m_showing = true;
    m_edit->setText(m_cursor->text(m_field));
    m_showing = false;
}

void BoundField::textChanged(const QString& text) {
    if (m_showing || !m_cursor)
        return;
    m_cursor->setText(m_field, text);
}

} // namespace Marrowick
