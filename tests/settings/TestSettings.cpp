/*
 * A Qt Test suite that checks how the program reads, writes and places its settings files. It
 * covers resolving the stores database location from the first line of StoresPos.ini and choosing
 * the program folder. It also covers decoding bytes as UTF-8 or else as Windows-1252, and writing
 * values back as UTF-8 with CRLF line ends through a temporary file renamed over the old one.
 * Further checks cover failure on a full disk, first-start creation of the default files, and
 * upgrading shipped files in a folder from an earlier version. The byte helpers share one
 * temporary folder that lives as long as the test object, while slots that need an empty folder
 * make their own QTemporaryDir.
 */
#include "settings/FileReplace.h"
#include "settings/ProgramFolder.h"
#include "settings/SettingsFile.h"
#include "settings/TextLines.h"
#include "support/TestFolder.h"
#include "support/WriteLimit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Marrowick;
using namespace Marrowick::Testing;

// QTest runs each private slot as a test; a slot whose name ends in _data supplies rows that the
// slot of the same name reads with QFETCH, once per row.
class TestSettings : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so every slot that writes here shares it; write truncates,
    // so reusing a name such as HeadingAddress.ini replaces whatever an earlier slot left.
    QTemporaryDir m_dir;

    // Puts raw bytes under name in the shared folder and returns the full path; a failed open
    // stops the whole run through qFatal instead of failing a single test.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write");
        file.write(bytes);
        return path;
    }
    // The decoded text is thrown away; decoding only serves to learn whether the bytes are valid
    // UTF-8.
    static bool decodedAsUtf8(const QByteArray& bytes) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)utf8.decode(bytes);
        return !utf8.hasError();
    }
    // A file that cannot be opened reads as the marker "<missing>", so a missing file never
    // compares equal to an expected empty one.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Same bytes as read; the data function of the upgrade test uses it for the earlier help text
    // from the test data.
    static QByteArray fileBytes(const QString& path) { return read(path); }
    // Unlike write, it takes a full path and fails unless every byte was written.
    static void writeAt(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    // Hex SHA-256, the form kept in MarrowickHelp.shipped followed by CRLF.
    static QByteArray sha256(const QByteArray& bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }

private Q_SLOTS:
    void locationRule_data() {
        QTest::addColumn<QByteArray>("storesPos");
        QTest::addColumn<QString>("expected");
        const QString folder = QStringLiteral("/srv/stores");
        QTest::newRow("relative name") << QByteArray("Stores.mdb\r\n") << folder + "/Stores.mdb";
        QTest::newRow("relative with folders") << QByteArray("data/Stores.mdb\r\n") << folder + "/data/Stores.mdb";
        // A drive letter path is absolute only where the file system has drive letters.
        QTest::newRow("drive letter is a name here")
            << QByteArray("D:\\Data\\Stores.mdb\r\n") << folder + "/D:\\Data\\Stores.mdb";
        // A leading colon is not taken as a Qt resource path, so ":x.mdb" is just a name under the
        // folder.
        QTest::newRow("leading colon is no resource path") << QByteArray(":x.mdb\r\n") << folder + "/:x.mdb";
        QTest::newRow("resource-like path")
            << QByteArray(":/shipped/Stores.mdb\r\n") << folder + "/:/shipped/Stores.mdb";
        QTest::newRow("network path") << QByteArray("\\\\server\\share\\Stores.mdb\r\n")
                                      << QStringLiteral("\\\\server\\share\\Stores.mdb");
        // A server location is never a file, whatever the letter case of its scheme.
        QTest::newRow("server") << QByteArray("postgresql://stores@srv1:5432/stores\r\n")
                                << QStringLiteral("postgresql://stores@srv1:5432/stores");
        QTest::newRow("server, short scheme in capitals")
            << QByteArray("POSTGRES://srv1,srv2/stores\r\n") << QStringLiteral("POSTGRES://srv1,srv2/stores");
        QTest::newRow("server on a socket folder") << QByteArray("postgresql:///stores?host=/run/postgresql\r\n")
                                                   << QStringLiteral("postgresql:///stores?host=/run/postgresql");
        QTest::newRow("other scheme is a file name")
            << QByteArray("mysql://srv1/stores\r\n") << folder + "/mysql://srv1/stores";
        QTest::newRow("scheme without slashes is a file name")
            << QByteArray("postgresql:stores\r\n") << folder + "/postgresql:stores";
        QTest::newRow("single backslash is relative") << QByteArray("\\Stores.mdb\r\n") << folder + "/\\Stores.mdb";
        QTest::newRow("absolute on this platform")
            << QByteArray("/mnt/stores/Stores.mdb\r\n") << QStringLiteral("/mnt/stores/Stores.mdb");
        // The resolver adds "/" even to an empty name, so both an empty line and an empty file
        // give "/srv/stores/".
        QTest::newRow("empty first line") << QByteArray("\r\n") << folder + "/";
        QTest::newRow("empty file") << QByteArray() << folder + "/";
        QTest::newRow("further lines ignored")
            << QByteArray("Stores.mdb\r\nD:\\Other.mdb\r\n") << folder + "/Stores.mdb";
        QTest::newRow("one character") << QByteArray("S\r\n") << folder + "/S";
        QTest::newRow("one character colon") << QByteArray(":\r\n") << folder + "/:";
        // Only CR ends a line: "Stores.mdb\rD:\\x" stops at the CR, while in the next row
        // "a\nb.mdb" keeps its LF inside the name.
        QTest::newRow("lone CR ends the line") << QByteArray("Stores.mdb\rD:\\x\r\n") << folder + "/Stores.mdb";
        QTest::newRow("lone LF does not end the line") << QByteArray("a\nb.mdb\r\nc\r\n") << folder + "/a\nb.mdb";
        QTest::newRow("no line end") << QByteArray("Stores.mdb") << folder + "/Stores.mdb";
    }
    // The location goes through readFirstLine first, so the line-end and decoding rules apply
    // before resolveDatabaseLocation. The folder passed must match the one used in the data rows.
    void locationRule() {
        QFETCH(QByteArray, storesPos);
        QFETCH(QString, expected);
        const QString path = write(QStringLiteral("StoresPos.ini"), storesPos);
        const Result<QString> location = SettingsFile::readFirstLine(path);
        QVERIFY(location.ok());
        QCOMPARE(resolveDatabaseLocation(QStringLiteral("/srv/stores"), *location), expected);
    }

    // Before preparation the folder has no StoresPos.ini, and the error names that file;
    // prepareProgramFolder writes "Stores.mdb", which then resolves inside the folder.
    void databasePathFromFolder() {
        QTemporaryDir dir;
        ProgramFolder folder(dir.path());
        QVERIFY(!folder.databasePath().ok());
        QVERIFY(folder.databasePath().error().contains(QStringLiteral("StoresPos.ini")));
        QVERIFY(prepareProgramFolder(folder).ok());
        QCOMPARE(*folder.databasePath(), dir.path() + "/Stores.mdb");
    }

    // Paths in the rows are relative to a temporary root holding home/, home/stores/, work/ and homelink
    // (a link to home/); "per-user" stands for the per-user folder.
    void programFolderChoice_data() {
        // With no name given, the working folder is used unless it is the home folder (also with a
        // trailing slash or through a link) or the root; then the per-user folder is used. A named
        // absolute folder wins, and a named relative one is resolved against the working folder,
        // so "stores/../shop" from work gives work/shop.
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("working");
        QTest::addColumn<QString>("expected");
        // Turns the C strings into QStrings so each row fits on one line.
        const auto row = [](const char* name, const char* named, const char* working, const char* expected) {
            QTest::newRow(name) << QString::fromUtf8(named) << QString::fromUtf8(working)
                                << QString::fromUtf8(expected);
        };
        row("terminal in a folder", "", "work", "work");
        row("terminal in a folder under home", "", "home/stores", "home/stores");
        row("menu: home folder", "", "home", "per-user");
        row("menu: home folder, trailing slash", "", "home/", "per-user");
        row("menu: home folder through a link", "", "homelink", "per-user");
        row("menu: root", "", "/", "per-user");
        row("named absolute", "/srv/stores/", "work", "/srv/stores");
        row("named absolute from home", "/srv/stores", "home", "/srv/stores");
        row("named relative", "stores/../shop", "work", "work/shop");
        row("named relative from root", "srv", "/", "/srv");
    }
    void programFolderChoice() {
        QFETCH(QString, named);
        QFETCH(QString, working);
        QFETCH(QString, expected);
        // Real folders and a symbolic link are made, because the home folder has to be recognised
        // even when it is reached through homelink.
        QTemporaryDir root;
        QDir dir(root.path());
        QVERIFY(dir.mkpath(QStringLiteral("home/stores")) && dir.mkpath(QStringLiteral("work")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("home")), dir.filePath(QStringLiteral("homelink"))));
        // The per-user folder is never created; it is only passed in and compared as a path.
        const QString perUser = dir.filePath(QStringLiteral(".local/share/Marrowick"));
        // Maps a row's relative names into the temporary root, keeps absolute ones such as "/" or
        // "/srv/stores" as they are, and turns "per-user" into the per-user path.
        const auto place = [&](const QString& path) {
            if (path == QLatin1String("per-user"))
                return perUser;
            return QDir::isAbsolutePath(path) ? path : dir.filePath(path);
        };
        const QString chosen =
            chooseProgramFolder(named, place(working), dir.filePath(QStringLiteral("home")), perUser);
        // Both sides are cleaned, so a trailing slash or ".." in the chosen path does not fail the
        // comparison.
        QCOMPARE(QDir::cleanPath(chosen), QDir::cleanPath(place(expected)));
    }

    // readLines returns at most the count asked for (seven lines give five) and fewer for a short
    // file. readPadded fills up to the count with empty strings. An empty file is no error: it
    // gives an empty list and an empty first line.
    void headingReads() {
        const QString three = write(QStringLiteral("three.ini"), "Acme Tools\r\nUnit 4\r\nLeeds\r\n");
        QCOMPARE(*SettingsFile::readLines(three, 5), QStringList({"Acme Tools", "Unit 4", "Leeds"}));
        QCOMPARE(*SettingsFile::readPadded(three, 5), QStringList({"Acme Tools", "Unit 4", "Leeds", "", ""}));
        const QString empty = write(QStringLiteral("empty.ini"), "");
        QCOMPARE(*SettingsFile::readLines(empty, 5), QStringList());
        QCOMPARE(*SettingsFile::readPadded(empty, 5), QStringList(5, QString()));
        const QString seven = write(QStringLiteral("seven.ini"), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
        QCOMPARE(SettingsFile::readLines(seven, 5)->size(), 5);
        QCOMPARE(*SettingsFile::readFirstLine(empty), QString());
    }

    // Valid UTF-8 decodes as UTF-8, with a leading byte-order mark dropped; any other bytes decode
    // as Windows-1252 for the whole file. The five bytes the code page leaves undefined become the
    // code points of the same value.
    void eightBitTextIsWindowsText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("Latin letters") << QByteArray("M\xfcller GmbH\r\n") << QStringLiteral("M\u00fcller GmbH");
        QTest::newRow("euro sign and quotation marks")
            << QByteArray("\x80 5 \x91Works\x92 \x93"
                          "A\x94 \x85\r\n")
            << QStringLiteral("\u20ac 5 \u2018Works\u2019 \u201cA\u201d \u2026");
        QTest::newRow("bytes the page leaves undefined")
            << QByteArray("\x81\x8d\x8f\x90\x9d\r\n") << QStringLiteral("\u0081\u008d\u008f\u0090\u009d");
        // One invalid sequence makes the whole file 8-bit text, valid-looking parts too.
        QTest::newRow("mixed") << QByteArray("\xc3\xa9 \xe9\r\n") << QStringLiteral("\u00c3\u00a9 \u00e9");
        QTest::newRow("UTF-8") << QByteArray("\xe2\x82\xac \xe2\x80\x99\r\n") << QStringLiteral("\u20ac \u2019");
        QTest::newRow("UTF-8 behind a byte-order mark")
            << QByteArray("\xef\xbb\xbfStores.mdb\r\n") << QStringLiteral("Stores.mdb");
    }
    void eightBitTextIsWindowsText() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const QString path = write(QStringLiteral("text.ini"), bytes);
        QCOMPARE(*SettingsFile::readFirstLine(path), text);
    }

    // Whatever the program writes into a settings file reads back as it was, as UTF-8.
    void everyTextReadsBackAsWritten_data() {
        QTest::addColumn<QStringList>("values");
        // Collects the decoding of every byte from 1 to 255 except CR, since a value holding a CR
        // is refused by replace.
        QString everyWindowsCharacter;
        for (int byte = 1; byte < 256; ++byte) {
            if (byte != '\r')
                everyWindowsCharacter += Windows1252::decode(QByteArray(1, char(byte)));
        }
        QTest::newRow("ASCII") << QStringList({"Stores.mdb", "", "Unit 4, Mill Lane"});
        QTest::newRow("Windows characters") << QStringList({everyWindowsCharacter});
        QTest::newRow("beyond the code page")
            << QStringList({QStringLiteral("\u20ac \u2019 \u0141\u00f3d\u017a \u65e5\u672c \U0001F527")});
        QTest::newRow("control characters and a line feed")
            << QStringList({QStringLiteral("a\tb\nc\u0001\u007f\u0085")});
        // A U+FEFF that belongs to a value must come back, unlike a byte-order mark in front of a
        // file, which reading drops.
        QTest::newRow("leading byte-order mark") << QStringList({QStringLiteral("\ufeffx"), QStringLiteral("\ufeff")});
        QTest::newRow("line feeds at the ends") << QStringList({"\n", "x\n", "\ny"});
    }
    // Reading with -1 returns every written value here, LF characters inside values included,
    // since only CR ends a line. The file must be valid UTF-8 even when every character would fit
    // Windows-1252.
    void everyTextReadsBackAsWritten() {
        QFETCH(QStringList, values);
        const QString path = m_dir.filePath(QStringLiteral("roundtrip.ini"));
        QVERIFY(SettingsFile::replace(path, values).ok());
        QCOMPARE(*SettingsFile::readLines(path, -1), values);
        QCOMPARE(decodedAsUtf8(read(path)), true);
    }

    // encode returns an empty optional for any character outside the code page. U+0080 has no byte
    // because byte 0x80 decodes to the euro sign.
    void windowsCodePageBothWays() {
        QCOMPARE(*Windows1252::encode(QStringLiteral("\u20ac\u0081\u00ff\u0178")), QByteArray("\x80\x81\xff\x9f"));
        QVERIFY(!Windows1252::encode(QStringLiteral("\u0080")).has_value()); // byte 0x80 is the euro sign
        QVERIFY(!Windows1252::encode(QStringLiteral("\u0141")).has_value());
        QByteArray everyByte;
        for (int byte = 0; byte < 256; ++byte)
            everyByte.append(char(byte));
        // Decoding all 256 bytes and encoding the result gives the same bytes, so the undefined
        // bytes map back to themselves.
        QCOMPARE(*Windows1252::encode(Windows1252::decode(everyByte)), everyByte);
    }

    // A CR inside a value would split it into two lines when read back, so replace refuses it; the
    // error names the path and the old bytes stay.
    void valueWithACarriageReturnIsRefused() {
        const QString path = write(QStringLiteral("CurrentSupplier.ini"), "old\r\n");
        const Status written = SettingsFile::replace(path, {QStringLiteral("two\rlines")});
        QVERIFY(!written.ok());
        QVERIFY(written.error().contains(path));
        QCOMPARE(read(path), QByteArray("old\r\n"));
    }

    // On a full disk the write fails; Qt buffers small files until the commit, where the failure used to
    // go unseen and the file was replaced by an empty one.
    void fullDiskLeavesTheOldFile_data() {
        // room is how many bytes WriteLimit lets through, size the length of the new value. Each
        // size is tried with no room and with partial room.
        QTest::addColumn<int>("room");
        QTest::addColumn<int>("size");
        QTest::newRow("small, no room") << 0 << 20;
        QTest::newRow("small, some room") << 8 << 20;
        QTest::newRow("large, no room") << 0 << 40000;
        QTest::newRow("large, some room") << 30000 << 40000;
    }
    void fullDiskLeavesTheOldFile() {
        QFETCH(int, room);
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("HeadingAddress.ini"));
        const QByteArray old("Marrowick Works\r\nUnit 4\r\n\r\n\r\n\r\n");
        // Goes through split and decode so the file starts as exactly the bytes in old, five
        // CRLF-ended lines.
        QVERIFY(SettingsFile::replace(path, TextLines::split(TextLines::decode(old))).ok());
        Status written = Status::success();
        {
            // WriteLimit exists only inside this block, so the checks below run after it is
            // destroyed.
            WriteLimit full(room);
            written = SettingsFile::replace(path, {QString(size, QLatin1Char('x'))});
        }
        QVERIFY(!written.ok());
        QVERIFY2(written.error().contains(path), qPrintable(written.error()));
        QCOMPARE(read(path), old);
        // No temporary file is left behind next to the kept one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"HeadingAddress.ini"}));
    }

    // Every line, the last included, ends with CRLF; five empty values give five CRLF pairs.
    void replaceWritesLinesWithCrLf() {
        const QString path = m_dir.filePath(QStringLiteral("HeadingAddress.ini"));
        QVERIFY(SettingsFile::replace(path, QStringList(5, QString())).ok());
        QCOMPARE(read(path), QByteArray("\r\n\r\n\r\n\r\n\r\n"));
        QVERIFY(SettingsFile::replace(path, {"Stores.mdb"}).ok());
        QCOMPARE(read(path), QByteArray("Stores.mdb\r\n"));
    }

    void replaceIsAtomic() {
        // The new content goes to a temporary file renamed over the old one: the file is a new one
        // (another inode), so a reader or a crash meets either the old content or the new, never half.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("StoresPos.ini"));
        QVERIFY(SettingsFile::replace(path, {"old.mdb"}).ok());
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        QVERIFY(SettingsFile::replace(path, {"new.mdb"}).ok());
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        // A different inode shows the name now points at a new file rather than the old one
        // rewritten in place.
        QVERIFY(before.st_ino != after.st_ino);
        QCOMPARE(read(path), QByteArray("new.mdb\r\n"));
        // The temporary file used for the write has been renamed away, so only StoresPos.ini
        // remains.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"StoresPos.ini"}));

        // A replace that cannot write names the file.
        const Status failed = SettingsFile::replace(dir.filePath(QStringLiteral("no/such/folder.ini")), {"x"});
        QVERIFY(!failed.ok());
        QVERIFY(failed.error().contains(QStringLiteral("folder.ini")));
    }

    // A file written by other means takes its place: over the old one when asked to, never over a file
    // that must not be replaced; a refused move leaves both files as they were.
    void writtenFileTakesItsPlace_data() {
        QTest::addColumn<bool>("replacing");
        QTest::addColumn<bool>("oldFile");
        QTest::addColumn<bool>("placed");
        QTest::newRow("over the old file") << true << true << true;
        QTest::newRow("new name, no old file") << false << false << true;
        QTest::newRow("new name taken meanwhile") << false << true << false;
    }
    void writtenFileTakesItsPlace() {
        QFETCH(bool, replacing);
        QFETCH(bool, oldFile);
        QFETCH(bool, placed);
        // The data tag serves as the file name, so each row works on its own files in the shared
        // folder.
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        const QString written = write(name + ".new", "new");
        const QString path = oldFile ? write(name, "old") : m_dir.filePath(name);

        const Status done = replacing ? FileReplace::moveOver(written, path) : FileReplace::placeNew(written, path);
        QCOMPARE(done.ok(), placed);
        QCOMPARE(read(path), placed ? QByteArray("new") : QByteArray("old"));
        // A successful move takes the written file away; a refused one leaves it in place beside
        // the untouched "old" target.
        QCOMPARE(QFile::exists(written), !placed);
    }

    // Reading a file that does not exist is an error, and the error names the file.
    void missingFileIsNamed() {
        const Result<QString> line = SettingsFile::readFirstLine(m_dir.filePath(QStringLiteral("nope.ini")));
        QVERIFY(!line.ok());
        QVERIFY(line.error().contains(QStringLiteral("nope.ini")));
    }

    // A first start creates eight files: the settings files hold empty CRLF lines (five for
    // HeadingAddress.ini), StoresPos.ini names Stores.mdb, and the descriptor carries a version.
    // At a later start, edits are kept and deleted files stay deleted.
    void firstStartCreatesFilesOnceAndKeepsThem() {
        QTemporaryDir dir;
        ProgramFolder folder(dir.path());
        const Result<FolderStart> first = prepareProgramFolder(folder);
        QVERIFY(first.ok());
        QCOMPARE(*first, FolderStart::First);
        // Sorted by name to match QDir::Name ordering of the listing.
        QStringList expected = {"CurrentOrder.ini", "CurrentSupplier.ini",   "HeadingAddress.ini", "HelpModuleItem.ini",
                                "Marrowick.desc",   "MarrowickHelp.shipped", "MarrowickHelp.txt",  "StoresPos.ini"};
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
        QCOMPARE(read(folder.filePath("StoresPos.ini")), QByteArray("Stores.mdb\r\n"));
        QCOMPARE(read(folder.filePath("CurrentOrder.ini")), QByteArray("\r\n"));
        QCOMPARE(read(folder.filePath("CurrentSupplier.ini")), QByteArray("\r\n"));
        QCOMPARE(read(folder.filePath("HeadingAddress.ini")), QByteArray("\r\n\r\n\r\n\r\n\r\n"));
        QCOMPARE(read(folder.filePath("HelpModuleItem.ini")), QByteArray("\r\n"));
        QVERIFY(read(folder.filePath("Marrowick.desc")).contains("MajorVer"));

        // A later start keeps what is there and re-creates nothing that went missing.
        QVERIFY(QFile::remove(folder.filePath("StoresPos.ini")));
        QVERIFY(QFile::remove(folder.filePath("MarrowickHelp.txt")));
        QVERIFY(SettingsFile::replace(folder.filePath("HeadingAddress.ini"), {"Acme"}).ok());
        const Result<FolderStart> later = prepareProgramFolder(folder);
        QVERIFY(later.ok());
        QCOMPARE(*later, FolderStart::Later);
        QCOMPARE(read(folder.filePath("HeadingAddress.ini")), QByteArray("Acme\r\n"));
        QVERIFY(!QFile::exists(folder.filePath("StoresPos.ini")));
        QVERIFY(!QFile::exists(folder.filePath("MarrowickHelp.txt")));
    }

    void anySettingsFileMakesALaterStart_data() {
        QTest::addColumn<QString>("name");
        for (const char* name :
             {"StoresPos.ini", "CurrentOrder.ini", "CurrentSupplier.ini", "HeadingAddress.ini", "HelpModuleItem.ini"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    // One empty settings file of any of the five names is enough for a later start. Nothing else
    // is created then, not even the descriptor or the help files.
    void anySettingsFileMakesALaterStart() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        ProgramFolder folder(dir.path());
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(*prepareProgramFolder(folder), FolderStart::Later);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({name}));
    }

    // A folder made by an earlier version: its descriptor follows the program's version, its help text
    // follows the shipped one unless the storekeeper edited it.
    void upgradeBringsTheShippedFiles_data() {
        // The descriptor is replaced when its version is older than the program's; spaces, tabs
        // and quotes around the version do not hide a newer one. The help text is replaced when it
        // is the earlier shipped text or matches the recorded hash. Edited text is kept, with or
        // without a record.
        QTest::addColumn<QByteArray>("descriptor");
        QTest::addColumn<QByteArray>("help");
        QTest::addColumn<QByteArray>("record"); // "-": none; "help": the hash of help
        QTest::addColumn<bool>("descriptorReplaced");
        QTest::addColumn<bool>("helpReplaced");
        const QByteArray earlierHelp = fileBytes(Testing::testDataPath("settings/MarrowickHelp-earlier.txt"));
        const QByteArray older = "Title=\"Marrowick\"\r\nMajorVer=0\r\nMinorVer=9\r\nRevisionVer=3\r\n";
        const QByteArray newer = "Title=\"Marrowick\"\r\nMajorVer=99\r\nMinorVer=0\r\nRevisionVer=0\r\n";
        QTest::newRow("older folder without a record") << older << earlierHelp << QByteArray("-") << true << true;
        QTest::newRow("unedited text by the record")
            << older << QByteArray("Old help\r\n") << QByteArray("help") << true << true;
        // The record holds the hash of "Old help\r\n" while the file holds other text, so the text
        // counts as edited and is kept.
        QTest::newRow("edited text") << older << QByteArray("Our own help\r\n") << sha256("Old help\r\n") << true
                                     << false;
        QTest::newRow("edited text without a record")
            << older << QByteArray("Our own help\r\n") << QByteArray("-") << true << false;
        QTest::newRow("descriptor of a newer version") << newer << earlierHelp << QByteArray("-") << false << true;
        QTest::newRow("newer version written with spaces and quotes")
            << QByteArray("Title=\"Marrowick\"\r\n  MajorVer =\t\"99\"\r\nMinorVer= 0\r\n") << earlierHelp << QByteArray("-")
            << false << true;
    }
    void upgradeBringsTheShippedFiles() {
        QFETCH(QByteArray, descriptor);
        QFETCH(QByteArray, help);
        QFETCH(QByteArray, record);
        QFETCH(bool, descriptorReplaced);
        QFETCH(bool, helpReplaced);
        QTemporaryDir dir;
        ProgramFolder folder(dir.path());
        // An existing settings file makes this a later start rather than a first one.
        QVERIFY(SettingsFile::replace(folder.filePath("StoresPos.ini"), {"Stores.mdb"}).ok());
        writeAt(folder.filePath("Marrowick.desc"), descriptor);
        writeAt(folder.filePath("MarrowickHelp.txt"), help);
        // The record is the hex hash plus CRLF; "help" stands for the hash of this row's own help
        // bytes.
        if (record != "-")
            writeAt(folder.filePath("MarrowickHelp.shipped"), (record == "help" ? sha256(help) : record) + "\r\n");
        const QByteArray shippedHelp = *shippedFile("MarrowickHelp.txt");
        const QByteArray shippedDescriptor = *shippedFile("Marrowick.desc");
        // If the shipped help equalled the row's help, a replacement could not be told from a kept
        // file.
        QVERIFY(shippedHelp != help);

        QCOMPARE(*prepareProgramFolder(folder), FolderStart::Later);
        QCOMPARE(read(folder.filePath("Marrowick.desc")), descriptorReplaced ? shippedDescriptor : descriptor);
        QCOMPARE(read(folder.filePath("MarrowickHelp.txt")), helpReplaced ? shippedHelp : help);
        // After a replacement, the record holds the hash of the new help, so the next start sees
        // the text as unedited.
        if (helpReplaced)
            QCOMPARE(read(folder.filePath("MarrowickHelp.shipped")), sha256(shippedHelp) + "\r\n");
        // The help editor tells of the newer text only where the edited one was kept.
        QCOMPARE(newerHelpTextShipped(folder), !helpReplaced);

        // Nothing more changes at the next start.
        QCOMPARE(*prepareProgramFolder(folder), FolderStart::Later);
        QCOMPARE(read(folder.filePath("MarrowickHelp.txt")), helpReplaced ? shippedHelp : help);
    }

    // A first start that the disk cut short takes back what it wrote, so the next start is a first one.
    void firstStartOnAFullDiskLeavesNothing() {
        QTemporaryDir dir;
        ProgramFolder folder(dir.path());
        // Result needs a starting value; Later is overwritten inside the block.
        Result<FolderStart> start = FolderStart::Later;
        {
            WriteLimit full(100); // room for the settings files, not for the help text
            start = prepareProgramFolder(folder);
        }
        QVERIFY(!start.ok());
        QVERIFY2(start.error().contains(folder.filePath("MarrowickHelp.txt")), qPrintable(start.error()));
        // Even the settings files written before the failure are gone, so the folder counts as new
        // again at the next start.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(*prepareProgramFolder(folder), FolderStart::First);
    }
};

// Builds a main that runs the suite under a QCoreApplication without a GUI; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSettings)
#include "TestSettings.moc"
