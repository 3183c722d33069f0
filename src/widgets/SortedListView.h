#pragma once

#include "db/TextList.h"

#include <QAbstractListModel>
#include <QListView>

#include <memory>

namespace Marrowick {

// The texts of a TextList as the rows of a list model. The list may be shared with other models (the
// tool list of the Tool Stock window and of the Order Form): a model that changes its entries takes a
// copy of its own first.
class TextListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TextListModel(QObject* parent = nullptr);

    // Replaces every entry by these, in their order.
    void setTexts(std::shared_ptr<const TextList> texts);
    const TextList& texts() const { return *m_texts; }

    // Puts text in at row; removes the entry at row.
    void insertText(int row, const QString& text);
    void removeText(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TextList& ownTexts();

    std::shared_ptr<const TextList> m_texts;
    // The list is this model's own, not shared.
    bool m_own = true;
};

// A list of many texts in a fixed order (every tool ID of the stores), shown one line each, with the
// habits of a list widget: one entry selected at a time, itemSelectionChanged() when the selection
// changes, clicked() on a click. The entries are a TextList, kept compactly and drawn only where seen:
// a list of a million tools takes no item object per entry.
class SortedListView : public QListView {
    Q_OBJECT
public:
    explicit SortedListView(QWidget* parent = nullptr);

    TextListModel* textModel() const { return m_model; }
    // The model's changes with itemSelectionChanged() held back, as a list widget's own changes of its
    // entries raise no choice: a new list (nothing selected or current afterwards), an entry put in at row,
    // the entry at row taken out (the others stay selected as they were).
    void setTexts(std::shared_ptr<const TextList> texts);
    void insertText(int row, const QString& text);
    void removeText(int row);
    int count() const { return m_model->rowCount(); }
    QString text(int row) const { return m_model->texts().text(row); }
    // The text of the first selected entry; a null text when none is selected.
    QString selectedText() const;
    // The rows of the selected entries, top to bottom.
    QList<int> selectedRows() const;

Q_SIGNALS:
    // As QListWidget::itemSelectionChanged(): held back while the view's signals are blocked.
    void itemSelectionChanged();

private:
    TextListModel* m_model;
};

} // namespace Marrowick
