/*
 * A Qt table model that keeps every row read so far in memory as QVariantLists. It pulls rows in
 * blocks of BlockSize from a single forward TableReader. open reads the first block at once, so a
 * file that fails at its start yields an error instead of an empty grid. The reader is never
 * rewound, and rows are never dropped.
 */
#include "jet/JetTableModel.h"

#include "tabletext/CellText.h"

namespace Marrowick {

// A failure during the first block is returned here. readFailed is emitted as well, but the model
// has no listeners yet at this point.
Result<std::unique_ptr<JetTableModel>> JetTableModel::open(const QString& path, const QString& table, QObject* parent) {
    auto reader = Jet::TableReader::open(path, table);
    if (!reader)
        return reader.status();
    std::unique_ptr<JetTableModel> model(new JetTableModel(std::move(reader).value(), parent));
    model->fetchMore(QModelIndex());
    if (const Status& read = model->m_reader->status(); !read)
        return read;
    return Result<std::unique_ptr<JetTableModel>>(std::move(model));
}

JetTableModel::JetTableModel(std::unique_ptr<Jet::TableReader> reader, QObject* parent)
    : QAbstractTableModel(parent), m_reader(std::move(reader)) {}

JetTableModel::~JetTableModel() = default;

// Counts the rows fetched so far, not storedRowCount.
int JetTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int JetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_reader->columnCount();
}

QVariant JetTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const QVariant& value = m_rows.at(index.row()).at(index.column());
    if (role == Qt::DisplayRole)
        return cellText(value);
    if (role == Qt::EditRole)
        return value;
    if (role == Qt::TextAlignmentRole) {
        // Numbers line up by their last digit.
        const bool number = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
                            value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
        return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter) | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

qint64 JetTableModel::storedRowCount() const {
    return m_reader->storedRowCount();
}

// Vertical headers number rows from one: section 0 shows 1.
QVariant JetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < m_reader->columnCount() ? m_reader->columnNames().at(section) : QVariant();
    return section + 1;
}

Qt::ItemFlags JetTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

bool JetTableModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !m_atEnd;
}

// Each value is copied out, because the reader overwrites its row on the next call to next().
// m_atEnd is set at the end and on failure alike, so a failed table is not fetched again. The rows
// read before a failure are still inserted.
void JetTableModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || m_atEnd)
        return;
    QList<QVariantList> block;
    while (block.size() < BlockSize) {
        if (!m_reader->next()) {
            m_atEnd = true;
            break;
        }
        QVariantList row;
        row.reserve(m_reader->columnCount());
        for (int c = 0; c < m_reader->columnCount(); ++c)
            row.append(m_reader->value(c));
        block.append(row);
    }
    if (const Status& read = m_reader->status(); !read)
        emit readFailed(read.error());
    if (block.isEmpty())
        return;
    const int first = static_cast<int>(m_rows.size());
    // For example, with 256 rows held and a block of 10, rows 256 to 265 are announced.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(block.size()) - 1);
    m_rows.append(block);
    endInsertRows();
}

} // namespace Marrowick
