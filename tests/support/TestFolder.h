#pragma once

#include "app/AppContext.h"
#include "support/TestServices.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace Marrowick::Testing {

// A temporary program folder prepared as a first start prepares it, with test doubles for the
// platform services and an application context over both. In the server run of a test (see
// TestServer.h) its StoresPos.ini names a fresh stores database on the test server instead of the
// folder's Stores.mdb; without a server the whole test program is skipped (exit code 77) with the reason.
class TestFolder {
public:
    TestFolder();

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const;
    // Where StoresPos.ini puts the stores database: the folder's Stores.mdb, or a server database in the
    // server run.
    QString storesLocation() const;
    QByteArray read(const QString& name) const;
    void write(const QString& name, const QByteArray& bytes) const;
    // Copies a file of the shared test data (tests/data/<relative>) into the folder under name.
    QString copyTestData(const QString& relative, const QString& name = QString()) const;

    TestServices doubles;
    AppContext& context() { return *m_context; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<AppContext> m_context;
};

QString testDataPath(const QString& relative);
// The program's executable, for the tests that run its command-line modes.
QString programPath();

// A new, empty stores database: in the server run a fresh database on the test server (its location
// returned), else the file at filePath. The test program stops when it cannot be made.
QString newStoresDatabase(const QString& filePath);

} // namespace Marrowick::Testing
