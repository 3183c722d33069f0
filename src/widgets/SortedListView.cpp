/*
 * A list model over a shared TextList, and a QListView that shows it with the habits of a list
 * widget. The model reads its entries through a shared pointer and copies the list only at its
 * first insertion or removal after setTexts. Models handed the same list therefore share one copy
 * until one of them changes it. The view wraps each model change in a signal blocker, so the
 * itemSelectionChanged it forwards from its selection model is not raised by those changes.
 */
#include "widgets/SortedListView.h"

#include <QSignalBlocker>

#include <algorithm>

namespace Marrowick {

TextListModel::TextListModel(QObject* parent) : QAbstractListModel(parent), m_texts(std::make_shared<TextList>()) {}

void TextListModel::setTexts(std::shared_ptr<const TextList> texts) {
    beginResetModel();
    // A null list becomes an empty one, so rowCount and data never dereference null; m_own turns
    // false because the list may be held elsewhere.
    m_texts = texts ? std::move(texts) : std::make_shared<const TextList>();
    m_own = false;
    endResetModel();
}

TextList& TextListModel::ownTexts() {
    if (!m_own) {
        // Copy on first write; later changes reuse this copy until setTexts hands in another list.
        m_texts = std::make_shared<TextList>(*m_texts);
        m_own = true;
    }
    // The list was made by this model and is shared with nobody.
    return const_cast<TextList&>(*m_texts);
}

void TextListModel::insertText(int row, const QString& text) {
    TextList& texts = ownTexts();
    beginInsertRows(QModelIndex(), row, row);
    texts.insert(row, text);
    endInsertRows();
}

void TextListModel::removeText(int row) {
    TextList& texts = ownTexts();
    beginRemoveRows(QModelIndex(), row, row);
    texts.remove(row);
    endRemoveRows();
}

int TextListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_texts->size());
}

QVariant TextListModel::data(const QModelIndex& index, int role) const {
    // A row past the end of the list yields no data, as an invalid index does.
    if (!index.isValid() || index.row() >= m_texts->size())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_texts->text(index.row());
    return QVariant();
}

Qt::ItemFlags TextListModel::flags(const QModelIndex& index) const {
    // A list widget's entry: chosen, never edited in place.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

SortedListView::SortedListView(QWidget* parent) : QListView(parent), m_model(new TextListModel(this)) {
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &SortedListView::itemSelectionChanged);
}

void SortedListView::setTexts(std::shared_ptr<const TextList> texts) {
    // The selection model's selectionChanged reaches itemSelectionChanged only through this view's
    // own signal, so blocking the view silences it.
    const QSignalBlocker quiet(this);
    m_model->setTexts(std::move(texts));
}

void SortedListView::insertText(int row, const QString& text) {
    const QSignalBlocker quiet(this);
    m_model->insertText(row, text);
}

void SortedListView::removeText(int row) {
    const QSignalBlocker quiet(this);
    m_model->removeText(row);
}

QString SortedListView::selectedText() const {
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? QString() : text(rows.first());
}

QList<int> SortedListView::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows.append(index.row());
    // selectedIndexes is not ordered by row; sorting gives the rows top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace Marrowick
