#pragma once

#include "app/AppContext.h"
#include "support/TestServices.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace Marrowick::Testing {

// A temporary program folder prepared as a first start prepares it, with test doubles for the
// platform services and an application context over both.
class TestFolder {
public:
    TestFolder();

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const;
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

} // namespace Marrowick::Testing
