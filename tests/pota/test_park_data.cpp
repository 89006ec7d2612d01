/*
 * Checks how a park list in CSV form is split, loaded and asked for grids, names and whole
 * entries. The tests write small files, load them in place or on a worker thread, and compare what
 * the lookups answer afterwards. The list in use belongs to modPOTA and outlives a test, so tests
 * put a known list in place before they look for a change. A load aside counts as finished when
 * ParkListLoading() turns false, which the tests await with a time limit. Other tests settle which
 * list wins when several loads or several files compete.
 */
#include "ParkList.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "core/Errors.h"
#include "core/modPaths.h"
#include "pota/modPOTA.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Creates missing folders and replaces an existing file. The path is handed back so that a call
// can stand directly in a loader's argument; the file is closed by the time the caller gets it. A
// file that cannot be opened ends the whole run, since no later check would mean anything.
QString writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(content);
    return path;
}

// A file that cannot be opened reads as empty here.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The four entries of a park as one text, "-" when the park is not found.
QString infoText(const QString& reference)
{
    // A park that was found gives three bars even when entries are empty, as in "US-0002|No
    // Grid|US-CA|", so it can't be mistaken for the "-" of an unknown one.
    const auto info = modPOTA::LookupParkInfo(reference);
    return info ? QStringList{info->ref, info->name, info->loc, info->grid}.join(u'|') : QStringLiteral("-");
}

// Loads the file here and now, or aside (read and parsed on a worker
// thread) and waits until that list is in use.
void load(const QString& path, bool aside)
{
    // In place, the list is in use when the call returns, and an exception goes straight to the
    // test.
    if (!aside) {
        modPOTA::LoadParkCSV(path);
        return;
    }
    modPOTA::LoadParkCSVAside(path);
    // The macro processes events while it waits, so that work handed back to this thread can be
    // done. On a timeout it returns only from this helper, with the test marked as failed.
    QTRY_VERIFY_WITH_TIMEOUT(!modPOTA::ParkListLoading(), testsupport::kPeerWaitMs);
}

} // namespace

class TestParkData : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Each call overwrites the same file in a folder that lasts as long as the test object, so a
    // test has to load it before asking for another content.
    QString csv(const QByteArray& content) { return writeFile(dir.filePath("all_parks_ext.csv"), content); }

private Q_SLOTS:
    void parseCsvLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("plain") << "a,b,c" << QStringList{"a", "b", "c"};
        // An empty line has one empty field, not none.
        QTest::newRow("empty line") << "" << QStringList{""};
        QTest::newRow("trailing comma") << "a," << QStringList{"a", ""};
        // Inside quotes a comma is text and two quotes stand for one, so Park, "Big" comes out as
        // a single field.
        QTest::newRow("quoted comma and doubled quote") << "\"Park, \"\"Big\"\"\",x"
                                                        << QStringList{"Park, \"Big\"", "x"};
        // A quote switches the quoted state wherever it stands: after ab it opens, c,d is taken
        // with its comma, the next quote closes, and e joins the same field, which gives abc,de
        // and then f.
        QTest::newRow("quotes mid-field") << "ab\"c,d\"e,f" << QStringList{"abc,de", "f"};
        // Without a closing quote the rest of the line belongs to the field, comma included. The
        // broken row in lookups() relies on this.
        QTest::newRow("unclosed quote") << "\"a,b" << QStringList{"a,b"};
        QTest::newRow("no trimming") << " a , b " << QStringList{" a ", " b "};
        QTest::newRow("empty quoted field") << "\"\",x" << QStringList{"", "x"};
    }
    void parseCsvLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(modPOTA::ParseCSVLine(line), fields);
    }

    // One file with the header's and the rows' awkward cases; the table
    // asks the three lookups about it.
    void lookups_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("info");
        // The reference is trimmed and compared without regard to case, and both reference and
        // grid are given back in upper case.
        QTest::newRow("lower case in the file, spaces asked") << " us-0001 " << "FN54AB" << "Acadia, \"NP\""
                                                              << "US-0001|Acadia, \"NP\"|US-ME|FN54AB";
        // The text is looked up as one reference and not split at the comma, though US-0005 alone
        // would be found.
        QTest::newRow("two joined by a comma") << "US-0001,US-0005" << "" << "" << "-";
        QTest::newRow("empty grid: info only") << "US-0002" << "" << "No Grid" << "US-0002|No Grid|US-CA|";
        // The grid is the fourth column and this row has three fields, so the whole row is skipped
        // and even its name is unknown.
        QTest::newRow("row shorter than grid column") << "US-0003" << "" << "" << "-";
        // A missing location is no reason to skip the row; it is left empty.
        QTest::newRow("row shorter than location") << "us-0004" << "CM87" << "Short" << "US-0004|Short||CM87";
        // The two lookups part here: the second row replaces the park's entry, empty grid
        // included, while the grid lookup still answers DM13 from the first row.
        QTest::newRow("repeat with empty grid keeps the grid") << "US-0005" << "DM13" << "Second"
                                                               << "US-0005|Second|US-CA|";
        // Lines are split before quotes are looked at, so the open quote ends with its line and
        // the location is just Two.
        QTest::newRow("quoted line break ends the row") << "US-0006" << "FN00" << "Split" << "US-0006|Split|Two|FN00";
        // The remainder is read as an ordinary row. Its last field is fn01 followed by a quote
        // that opens and encloses nothing, which leaves the grid FN01.
        QTest::newRow("rest of the broken field: next row") << "US-0008" << "FN01" << "Rest" << "US-0008|Rest||FN01";
        QTest::newRow("name trimmed") << "US-0007" << "EN10" << "Spaced" << "US-0007|Spaced|US-NE|EN10";
        QTest::newRow("empty reference") << "" << "" << "" << "-";
        QTest::newRow("not in the list") << "US-9999" << "" << "" << "-";
    }
    void lookups()
    {
        QFETCH(QString, reference);
        QFETCH(QString, grid);
        QFETCH(QString, name);
        QFETCH(QString, info);
        // The header carries a byte order mark, quotes, spaces, mixed case and an unneeded column,
        // and its line ends in CRLF where the rows after the first end in LF. The last row has no
        // line break and no reference, so the empty reference must still find nothing.
        const QString file = csv("\xEF\xBB\xBF\"Reference\",other, NAME ,\"GRID\",locationDesc\r\n"
                                 "us-0001,x,\"Acadia, \"\"NP\"\"\",fn54ab,US-ME\r\n"
                                 "\n"
                                 "US-0002,x,No Grid,,US-CA\n"
                                 "US-0003,x,Too short\n"
                                 "US-0004,x,Short,cm87\n"
                                 "US-0005,x,First,DM13,US-CA\n"
                                 "US-0005,x,Second,,US-CA\n"
                                 "US-0006,x,Split,fn00,\"Two\n"
                                 "US-0008,x,Rest,fn01\"\n"
                                 "US-0007,x,  Spaced  ,en10,US-NE\n"
                                 ",x,No reference,FN00,US-XX");
        // Both ways of loading face the same questions, so the worker thread has to produce the
        // same list as the direct call.
        for (bool aside : {false, true}) {
            testsupport::UseParks();
            testsupport::RecordingSeam seam;
            load(file, aside);
            QCOMPARE(seam.messages, QStringList());
            QCOMPARE(modPOTA::LookupParkGrid(reference), grid);
            QCOMPARE(modPOTA::LookupParkName(reference), name);
            QCOMPARE(infoText(reference), info);
        }
    }

    void badHeadersEmptyTheList_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("message");
        QTest::newRow("no grid column") << QByteArray("reference,name\nUS-0001,Acadia\n") << true;
        // The first line is the header even when it is blank; the proper header in the second line
        // is not searched for.
        QTest::newRow("blank first line") << QByteArray("\nreference,grid\nUS-0001,FN54\n") << true;
        // An empty file clears the list like the others, but without a message.
        QTest::newRow("empty file") << QByteArray() << false;
    }
    void badHeadersEmptyTheList()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, message);
        const QString file = csv(content);
        for (bool aside : {false, true}) {
            testsupport::RecordingSeam seam;
            // A park is in use before each load, so an answer that is still FN54 afterwards would
            // show that the old list was kept.
            testsupport::UseParks({{"US-0001", "FN54"}});
            load(file, aside);
            QCOMPARE(seam.messages,
                     message ? QStringList{"POTA park file is missing reference or grid columns."} : QStringList());
            QCOMPARE(modPOTA::LookupParkGrid("US-0001"), QString());
            QCOMPARE(infoText("US-0001"), QString("-"));
        }
    }

    void unreadableOrMissingFileKeepsTheList()
    {
        testsupport::UseParks({{"US-0001", "FN54"}});
        // A missing file and an empty path are both passed over without an exception, and the list
        // stays.
        modPOTA::LoadParkCSV(dir.filePath("none.csv"));
        modPOTA::LoadParkCSV(QString());
        QCOMPARE(modPOTA::LookupParkGrid("US-0001"), QString("FN54"));
        // A folder exists but cannot be read as a file, which raises FileError; the list in use
        // must survive that too.
        QVERIFY_THROWS_EXCEPTION(FileError, modPOTA::LoadParkCSV(dir.path()));
        QCOMPARE(modPOTA::LookupParkGrid("US-0001"), QString("FN54"));
        modPOTA::LoadParkCSVAside(dir.filePath("none.csv"));
        // For a missing file no load is started at all, so there is nothing to wait for.
        QVERIFY(!modPOTA::ParkListLoading());
        // The exception comes out of the call itself and not later from the worker thread, and it
        // leaves no load marked as running.
        QVERIFY_THROWS_EXCEPTION(FileError, modPOTA::LoadParkCSVAside(dir.path()));
        QVERIFY(!modPOTA::ParkListLoading());
        QCOMPARE(modPOTA::LookupParkGrid("US-0001"), QString("FN54"));
    }

    // Until a list read aside is in use the lookups answer from the old one;
    // of several loads the one started last wins, whichever ends first.
    void laterLoadWins()
    {
        testsupport::UseParks({{"US-0001", "FN54"}});
        const QString first = writeFile(dir.filePath("first.csv"), "reference,grid\nUS-0002,AA00\n");
        const QString second = writeFile(dir.filePath("second.csv"), "reference,grid\nUS-0003,BB00\n");

        modPOTA::LoadParkCSVAside(first);
        // No events have been processed since the start, so the old list must still answer.
        QCOMPARE(modPOTA::LookupParkGrid("US-0001"), QString("FN54"));
        modPOTA::LoadParkCSVAside(second);
        QTRY_VERIFY_WITH_TIMEOUT(!modPOTA::ParkListLoading(), testsupport::kPeerWaitMs);
        // The first file's park is absent: its list was neither merged into the second nor put in
        // use after it.
        QCOMPARE(modPOTA::LookupParkGrid("US-0002"), QString());
        QCOMPARE(modPOTA::LookupParkGrid("US-0003"), QString("BB00"));

        modPOTA::LoadParkCSVAside(first);
        // A direct load also overrides one started aside before it; the late result of the first
        // file must not replace it when it arrives.
        modPOTA::LoadParkCSV(second); // here and now, after the one aside
        QTRY_VERIFY_WITH_TIMEOUT(!modPOTA::ParkListLoading(), testsupport::kPeerWaitMs);
        QCOMPARE(modPOTA::LookupParkGrid("US-0002"), QString());
        QCOMPARE(modPOTA::LookupParkGrid("US-0003"), QString("BB00"));
    }

    // The working copy in the application-data folder wins; without it the
    // seed beside the program is copied there; without both, the list loaded
    // from the desktop stays.
    void ensureInitialParkList_data()
    {
        QTest::addColumn<bool>("workingCopy");
        QTest::addColumn<bool>("seed");
        QTest::addColumn<QString>("park");
        QTest::addColumn<QString>("grid");
        QTest::newRow("working copy present") << true << true << "US-0100" << "FN00";
        // The park is asked for in lower case, and the expected grid must come from the seed file
        // itself.
        QTest::newRow("seed copied") << false << true << "k-1234" << "EN17MM";
        QTest::newRow("no seed: desktop list stays") << false << false << "US-0200" << "EM00";
    }
    void ensureInitialParkList()
    {
        QFETCH(bool, workingCopy);
        QFETCH(bool, seed);
        QFETCH(QString, park);
        QFETCH(QString, grid);
        testsupport::FreshUserFolders folders;
        QTemporaryDir emptyProgramFolder;
        // Only the row without a seed moves the program folder, to an empty one; the others use
        // the normal folder with the seed in it.
        if (!seed)
            modPaths::SetProgramFolderForTests(emptyProgramFolder.path());
        const QString working = QDir(modPaths::GetAppDataFolder()).filePath("all_parks_ext.csv");
        const QByteArray ownList = "reference,grid\nUS-0100,FN00\n";
        if (workingCopy)
            writeFile(working, ownList);
        // Loaded before the call under test, so two rows have to replace this list and the third
        // has to leave it in use.
        modPOTA::LoadParkCSV(writeFile(folders.desktop() + "/all_parks_ext.csv", "reference,grid\nUS-0200,EM00\n"));

        modPOTA::EnsureInitialParkList();
        // Put back before the first check, because a failed check returns at once and would leave
        // later tests with a program folder that is gone. The comparison with the seed below needs
        // the normal folder as well.
        modPaths::SetProgramFolderForTests(QString());
        QTRY_VERIFY_WITH_TIMEOUT(!modPOTA::ParkListLoading(), testsupport::kPeerWaitMs);
        QCOMPARE(modPOTA::LookupParkGrid(park), grid);
        // The grid alone does not tell what happened on disk: an existing copy must stay as it
        // was, a copied seed must match byte for byte, and without a seed no file may appear.
        if (workingCopy)
            QCOMPARE(readFile(working), ownList);
        else if (seed)
            QCOMPARE(readFile(working), readFile(modPaths::GetResourceFile("all_parks_ext_seed.csv")));
        else
            QVERIFY(!QFileInfo::exists(working));
    }

    void seedHoldsTheParksAFirstStartNeeds()
    {
        testsupport::RecordingSeam seam;
        const QString seed = modPaths::GetResourceFile("all_parks_ext_seed.csv");
        // LoadParkCSV() passes over an empty path without a word, so a missing seed is caught here
        // rather than as a puzzling failed lookup.
        QVERIFY(!seed.isEmpty());
        modPOTA::LoadParkCSV(seed);
        QCOMPARE(seam.messages, QStringList());
        for (const char* park : {"K-0001", "K-0002", "K-1234"})
            QVERIFY2(!modPOTA::LookupParkGrid(park).isEmpty(), park);
        QVERIFY(!modPOTA::LookupParkName("K-1234").isEmpty());
    }
};

ORV_TEST_MAIN(TestParkData)
#include "test_park_data.moc"
