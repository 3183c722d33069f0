// Another program posting a stock count: arguments the stores database and the count's number. Waits for a
// line "post" on its standard input, so that two of them can be let go together, then posts and prints
// "posted N" (N moves) or "refused <why>".

#include "counting/StockCounts.h"
#include "db/StoresDatabase.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

using namespace Marrowick;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 1;
    const QString database = QString::fromLocal8Bit(argv[1]);
    const qint64 countId = QByteArray(argv[2]).toLongLong();
    if (const Result<QSqlDatabase> opened = StoresDatabase::connection(database); !opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error()));
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    const Result<StockCounts::Posted> posted = StockCounts::post(database, countId, false);
    if (!posted) {
        std::fprintf(stderr, "%s\n", qPrintable(posted.error()));
        return 3;
    }
    if (!posted->refusal.isEmpty())
        std::printf("refused %s\n", qPrintable(posted->refusal));
    else
        std::printf("posted %lld\n", static_cast<long long>(posted->moves));
    std::fflush(stdout);
    return 0;
}
