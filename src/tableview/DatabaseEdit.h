#pragma once

#include "app/ModuleWindow.h"
#include "app/ToolStoreControlMenu.h"
#include "tableview/ViewedDatabase.h"

#include <QPointer>

#include <memory>
#include <optional>

class QAbstractItemModel;
class QListWidgetItem;

namespace Ui {
class DatabaseEdit;
}

namespace Marrowick {

// The table viewer: opens a database file (an SQLite stores database or any SQLite file, or a Jet
// file read-only), lists its user tables, shows a chosen table in the grid and writes it to a
// comma-separated file. Cells of an SQLite table can be changed in the grid; each change is stored
// at once. It has no activation handler.
class DatabaseEdit : public ModuleWindow {
    Q_OBJECT
public:
    explicit DatabaseEdit(AppContext& context, QWidget* parent = nullptr);
    ~DatabaseEdit() override;

    void presetOpenDialog(const FileDialogRequest& request) override;

    // The table shown in the grid; empty when none.
    const QString& shownTable() const { return m_shownTable; }

    // The widest a column is made to show its contents.
    static constexpr int MaxColumnWidth = 320;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdOpenDatabaseClicked();
    void lstTablesClicked(QListWidgetItem* item);
    void lstTablesCurrentItemChanged(QListWidgetItem* current);
    void fileAboutToClose(const QString& canonicalPath);
    void cmdTransferDataClicked();
    void HelpClicked();

    void showTable(const QString& table);
    void clearGrid();
    void showReadOnlyNote(const QString& note);
    void sizeColumns();
    void showRowCount();

    std::unique_ptr<Ui::DatabaseEdit> m_ui;
    FileDialogRequest m_openRequest;
    // The stores database on a server, offered by Open Database beside the file dialog; empty on a file.
    QString m_serverLocation;
    std::optional<ViewedDatabase> m_database;
    QString m_shownTable;
    QString m_jetNote;
    QPointer<QAbstractItemModel> m_model;
};

} // namespace Marrowick
