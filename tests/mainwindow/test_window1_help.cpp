// Files delivered with the program, opening them, and the centred text viewer.
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"
#include "WindowFixture.h"

#include "core/modPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// Creates files beside the test program and removes them (and the folders
// it had to make) again, so that nothing of a test outlives it.
class ProgramFiles {
public:
    // Files go first, because rmdir() removes empty folders only. The folders follow in reverse
    // order of creation, so that one made inside another is gone before its parent's turn. A
    // folder that holds anything else stays.
    ~ProgramFiles()
    {
        for (const QString& f : mFiles)
            QFile::remove(f);
        for (auto it = mFolders.crbegin(); it != mFolders.crend(); ++it)
            QDir().rmdir(*it);
    }

    // Writes a one-byte file and returns its path. An existing file of that name would be
    // overwritten here and deleted by the destructor, so callers pass a name that is theirs alone,
    // as uniqueName() makes it.
    QString add(const QString& relativeFolder, const QString& name)
    {
        const QString path = QDir(makeFolder(relativeFolder)).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        mFiles << path;
        return path;
    }

    // The folder is taken relative to the test program's own, with ".." resolved: from /b/bin,
    // "../Assets" becomes /b/Assets. The absolute path is returned.
    QString makeFolder(const QString& relativeFolder)
    {
        const QString folder =
            QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(relativeFolder));
        // A folder that was there before is not recorded, so the destructor leaves it alone. This
        // also keeps a second call for the same folder from listing it twice.
        if (!QDir(folder).exists()) {
            QDir().mkpath(folder);
            mFolders << folder;
        }
        return folder;
    }

private:
    QStringList mFiles;
    QStringList mFolders;
};

// The process number keeps test programs that run at the same time from the same folder out of
// each other's files: "orv_doc" in process 4711 gives "orv_doc_4711.txt". Within one process the
// same stem gives the same name.
QString uniqueName(const char* stem)
{
    return QStringLiteral("%1_%2.txt").arg(QLatin1String(stem)).arg(QCoreApplication::applicationPid());
}

// Resolves ".." and symbolic links, so that two spellings of one file compare equal. For a file
// that does not exist the result is empty, which lets "not found" match an expected empty path; it
// also means that two different missing files compare equal.
QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

} // namespace

// Exercises the lookups and openers of the one Window1 instance, which is destroyed after each
// data row. Files are either placed around the real test program through ProgramFiles or found by
// moving the program folder with modPaths::SetProgramFolderForTests(). A RecordingSeam, created
// before the command under test runs, collects messages, opened addresses and dialogs for the
// comparisons. State that outlives a test, such as the folder override, is set back by scope
// guards, because a failed QCOMPARE leaves the function at once.
class TestWindow1Help : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Window1::destroyInstance(); }

    // The two lookups differ in the "Assets" folder inside the program folder:
    // GetBundledOrAssetFile() finds a file there and GetBundledFile() does not. With copies in
    // both places the resource folder comes first.
    void bundledLookups_data()
    {
        QTest::addColumn<QStringList>("placedIn");
        QTest::addColumn<QString>("bundledFrom");      // "" when GetBundledFile finds nothing
        QTest::addColumn<QString>("bundledOrAssetFrom");
        QTest::newRow("resource folder") << QStringList{"Orvandel Resources"} << "Orvandel Resources"
                                         << "Orvandel Resources";
        QTest::newRow("parent assets") << QStringList{"../Assets"} << "../Assets" << "../Assets";
        QTest::newRow("program folder") << QStringList{"."} << "." << ".";
        QTest::newRow("program assets only") << QStringList{"Assets"} << "" << "Assets";
        QTest::newRow("resource folder wins") << QStringList{"Assets", "Orvandel Resources"}
                                              << "Orvandel Resources" << "Orvandel Resources";
        QTest::newRow("nowhere") << QStringList{} << "" << "";
    }

    void bundledLookups()
    {
        QFETCH(QStringList, placedIn);
        QFETCH(QString, bundledFrom);
        QFETCH(QString, bundledOrAssetFrom);
        const QString name = uniqueName("orv_bundled");
        ProgramFiles files;
        QMap<QString, QString> where;
        // Remembers where each copy was put, keyed by the folder as the row spells it. A key
        // without a copy, such as the empty one, yields an empty path below and so stands for "not
        // found".
        for (const QString& folder : placedIn)
            where[folder] = files.add(folder, name);
        Window1& w = Window1::instance();
        QCOMPARE(canonical(w.GetBundledFile(name)), canonical(where.value(bundledFrom)));
        QCOMPARE(canonical(w.GetBundledOrAssetFile(name)), canonical(where.value(bundledOrAssetFrom)));
    }

    // Goes through three states in one window: no Resources folder, the folder without the file,
    // and the folder with it. BundledFile() depends on the folder alone, so it is OpenBundledDoc()
    // that has to notice a missing file; it gives the same message in the first two states.
    void bundledFileNeedsOnlyTheResourcesFolder()
    {
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        const QString name = uniqueName("orv_doc");
        // The first state needs the folder to be absent, and one that belongs to somebody else
        // must not be removed for that.
        if (QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources")).exists())
            QSKIP("a Resources folder beside the build already exists");
        QCOMPARE(w.BundledFile(name), QString());
        w.OpenBundledDoc(name);

        ProgramFiles files;
        const QString folder = files.makeFolder(QStringLiteral("../Resources"));
        QCOMPARE(w.BundledFile(name), QDir(folder).filePath(name)); // an item, though no such file
        w.OpenBundledDoc(name);
        const QString expected = name + QStringLiteral(" not found.\nMake sure it's included in Resources (Build Step: Copy Files).");
        QCOMPARE(seam.messages, (QStringList{expected, expected}));

        // The folder exists by now, so add() just puts the file into it. The destructor of files
        // then removes the document before the folder.
        const QString doc = files.add(QStringLiteral("../Resources"), name);
        w.OpenBundledDoc(name);
        // value(0) gives an empty address when nothing was opened, so the comparison fails cleanly
        // where first() would stop the program.
        QCOMPARE(seam.openedUrls.value(0), QUrl::fromLocalFile(doc));
    }

    // The manual the build makes lies where Help > User's Manual looks, in
    // the test programs' folder as in the program's own, and opens through
    // the desktop opener.
    void builtManualOpens_data()
    {
        QTest::addColumn<QString>("programFolder"); // empty: the test program's own
        QTest::newRow("test programs") << QString();
        // If the variable is not set this is empty too, and the row then repeats the one before
        // it.
        QTest::newRow("the program") << qEnvironmentVariable("ORVANDEL_RUNTIME_DIR");
    }

    void builtManualOpens()
    {
        QFETCH(QString, programFolder);
        modPaths::SetProgramFolderForTests(programFolder);
        // Runs on every way out of the function, a failed comparison included, so the override
        // cannot reach the next test.
        const auto restore = qScopeGuard([] { modPaths::SetProgramFolderForTests({}); });
        const QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
        const QString expected = QDir(folder).filePath(QStringLiteral("Orvandel Resources/Orvandel.pdf"));
        QCOMPARE(canonical(modPaths::GetResourceFile(QStringLiteral("Orvandel.pdf"))), canonical(expected));

        testsupport::RecordingSeam seam;
        Window1::instance().ViewUsersManual();
        QCOMPARE(seam.messages, QStringList());
        QCOMPARE(seam.openedUrls.size(), 1);
        QCOMPARE(canonical(seam.openedUrls.first().toLocalFile()), canonical(expected));
    }

    // A PDF whose text holds every chapter of the manual's source.
    void builtManualIsThePdfOfItsSource()
    {
        const QString manual = modPaths::GetResourceFile(QStringLiteral("Orvandel.pdf"));
        QVERIFY(!manual.isEmpty());
        QFile pdf(manual);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");

        QStringList chapters;
        const QString source =
            qEnvironmentVariable("ORVANDEL_SOURCE_DIR") + QStringLiteral("/docs/users-manual.md");
        QFile markdown(source);
        QVERIFY2(markdown.open(QIODevice::ReadOnly), qPrintable(source));
        // Takes top-level headings only: "# Logging" gives "Logging", while "## Filters" has a
        // second "#" where the blank is expected.
        for (const QByteArray& line : markdown.readAll().split('\n'))
            if (line.startsWith("# "))
                chapters << QString::fromUtf8(line.mid(2)).trimmed();
        // Keeps the chapter loop at the end from passing on an empty or nearly empty list.
        QVERIFY(chapters.size() >= 10);

        QProcess pdftotext;
        // The final "-" sends the text to standard output, from where it is read below.
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), manual, QStringLiteral("-")});
        QVERIFY2(testsupport::FinishWithin(pdftotext, "pdftotext"), "pdftotext (poppler-utils) did not run");
        QCOMPARE(pdftotext.exitCode(), 0);
        // Line breaks inside a title become blanks.
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
        // Set letter by letter: a text search finds words with "fi", "fl" or
        // "ff" in them, and no ligature character stands in for two letters.
        for (const char* word : {"first", "file", "fields", "profile", "flag"})
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(word)))), word);
        // This range holds the Latin ligatures of Unicode, from "ff" to "st". When one is found,
        // the failure message shows it.
        static const QRegularExpression ligature(QStringLiteral("[\\x{FB00}-\\x{FB06}]"));
        QVERIFY2(!text.contains(ligature), qPrintable(ligature.match(text).captured()));
        QVERIFY(text.contains(QStringLiteral("User's Manual")));
        QVERIFY(text.contains(QStringLiteral("Contents")));
        for (const QString& chapter : chapters)
            QVERIFY2(text.count(chapter) >= 2, qPrintable(chapter)); // in the contents and as a heading
    }

    // Where the command looks: the resource folder, then "Assets" beside
    // the program folder; never the program folder itself.
    void manualLookup_data()
    {
        QTest::addColumn<QString>("placedIn"); // empty: nowhere
        QTest::addColumn<bool>("found");
        QTest::newRow("nowhere") << QString() << false;
        QTest::newRow("resource folder") << "program/Orvandel Resources" << true;
        QTest::newRow("parent assets") << "Assets" << true;
        QTest::newRow("program folder only") << "program" << false;
    }

    // Builds a small tree with "program" as the program folder, so "Assets" lies beside it and is
    // reached as program/../Assets. The override replaces the real program folder, whose built
    // manual would otherwise be found in the "nowhere" row.
    void manualLookup()
    {
        QFETCH(QString, placedIn);
        QFETCH(bool, found);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("program")));
        QString manual;
        if (!placedIn.isEmpty()) {
            QVERIFY(QDir(root.path()).mkpath(placedIn));
            manual = QDir(root.filePath(placedIn)).filePath(QStringLiteral("Orvandel.pdf"));
            QFile f(manual);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        modPaths::SetProgramFolderForTests(root.filePath(QStringLiteral("program")));
        // Declared after root and therefore run before it is destroyed: the override is gone
        // before the folder it names.
        const auto restore = qScopeGuard([] { modPaths::SetProgramFolderForTests({}); });

        testsupport::RecordingSeam seam;
        Window1::instance().ViewUsersManual();
        if (found) {
            QCOMPARE(seam.messages, QStringList());
            QCOMPARE(seam.openedUrls.size(), 1);
            QCOMPARE(canonical(seam.openedUrls.first().toLocalFile()), canonical(manual));
        } else {
            QCOMPARE(seam.messages, QStringList{QStringLiteral("User manual could not be located.")});
            QVERIFY(seam.openedUrls.isEmpty());
        }
    }

    // The messages differ in what they name: OpenFileItem() gives the full path, or "(nil)" for an
    // empty one, while OpenDocument() leaves the path out.
    void missingFilesAreNamed_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("message");
        QTest::newRow("file item, none") << "OpenFileItem" << "" << "Help file not found:\n(nil)";
        QTest::newRow("file item, missing") << "OpenFileItem" << "/nowhere/guide.pdf"
                                            << "Help file not found:\n/nowhere/guide.pdf";
        QTest::newRow("document") << "OpenDocument" << "/nowhere/guide.pdf" << "Help file not found.";
        QTest::newRow("text file") << "OpenBundledTextFile" << "NoSuchList.txt" << "NoSuchList.txt not found.";
        QTest::newRow("text resource, blank") << "OpenTextResource" << "Notes.txt"
                                              << "Notes.txt is empty (resource not included?)";
    }

    void missingFilesAreNamed()
    {
        QFETCH(QString, operation);
        QFETCH(QString, argument);
        QFETCH(QString, message);
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        // The operation is chosen by its name; a name not listed here ends in OpenTextResource(),
        // where the argument is the file name and the text consists of blanks and line ends.
        if (operation == QLatin1String("OpenFileItem"))
            w.OpenFileItem(argument);
        else if (operation == QLatin1String("OpenDocument"))
            w.OpenDocument(argument);
        else if (operation == QLatin1String("OpenBundledTextFile"))
            w.OpenBundledTextFile(argument);
        else
            w.OpenTextResource(QStringLiteral("  \n\r\n "), argument);
        QCOMPARE(seam.messages, QStringList{message});
        QVERIFY(seam.openedUrls.isEmpty());
        // Blank text must be turned down before writing, so no file of that name may be left in
        // the private folder.
        if (operation == QLatin1String("OpenTextResource"))
            QVERIFY(!QFile::exists(QDir(modPaths::GetPrivateTempFolder()).filePath(argument)));
    }

    // Of the name "../../BandPlan.txt" just the last part counts, so the file lands directly in
    // the private folder. The dash U+2013 lies outside ASCII and comes back intact only if the
    // text is written as UTF-8.
    void textResourceIsWrittenPrivatelyAndOpened()
    {
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        const QString text = QStringLiteral("Band plan\n160 m: 1.800 \u2013 2.000 MHz");
        w.OpenTextResource(text, QStringLiteral("../../BandPlan.txt"));
        const QString written = QDir(modPaths::GetPrivateTempFolder()).filePath(QStringLiteral("BandPlan.txt"));
        QFile f(written);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), text); // exactly, no line ending added
        QCOMPARE(seam.openedUrls, QList<QUrl>{QUrl::fromLocalFile(written)});
    }

    // An inner quotation mark gets a backslash before it, and the outer pair is added even around
    // nothing.
    void quote_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain path") << "/home/op/My Log.txt" << "\"/home/op/My Log.txt\"";
        QTest::newRow("inner quote") << "say \"hi\"" << "\"say \\\"hi\\\"\"";
        QTest::newRow("empty") << "" << "\"\"";
    }

    void quote()
    {
        QFETCH(QString, text);
        QTEST(Window1::Quote(text), "quoted");
    }

    // The heights follow 120 + 22 per line, held between 240 and 620. Six lines give 252 and 22
    // give 604; five would give 230 and are raised to 240, and 23 would give 626 and are cut to
    // 620. A CR LF pair counts as one line end: ten such lines give 340.
    void viewerHeightFollowsLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("height");
        // The line end is put between lines and not after the last one, so n lines contain n - 1
        // of them.
        auto lines = [](int n, const char* end) {
            QStringList l;
            for (int i = 0; i < n; ++i)
                l << QStringLiteral("line %1").arg(i);
            return l.join(QLatin1String(end));
        };
        QTest::newRow("empty") << QString() << 240;
        QTest::newRow("1 line") << lines(1, "\n") << 240;
        QTest::newRow("5 lines") << lines(5, "\n") << 240;
        QTest::newRow("6 lines") << lines(6, "\n") << 252;
        QTest::newRow("10 lines CR LF") << lines(10, "\r\n") << 340;
        QTest::newRow("22 lines") << lines(22, "\n") << 604;
        QTest::newRow("23 lines") << lines(23, "\n") << 620;
        QTest::newRow("80 lines") << lines(80, "\n") << 620;
    }

    void viewerHeightFollowsLines()
    {
        QFETCH(QString, text);
        QFETCH(int, height);
        testsupport::RecordingSeam seam;
        QRect shown;
        bool readOnly = false;
        QString content;
        // Stands in for the user while the dialog is up. What the test needs is copied out here,
        // because the dialog's widgets may be gone once ShowTextCentered() returns.
        seam.onDialog = [&](QDialog& d) {
            shown = d.geometry();
            auto* txt = d.findChild<QPlainTextEdit*>();
            readOnly = txt->isReadOnly();
            content = txt->toPlainText();
            return int(QDialog::Accepted);
        };
        Window1& w = testsupport::openMainWindow();
        w.ShowTextCentered(QStringLiteral("Legend"), text);
        QCOMPARE(seam.dialogTitles, QStringList{QStringLiteral("Legend")});
        QCOMPARE(shown.size(), QSize(600, height));
        const QRect main = w.geometry();
        // Centred on the main window: in one 1000 x 700 in size, a viewer 340 high sits 200 to the
        // right of and 180 below its top left corner.
        QCOMPARE(shown.topLeft(), QPoint(main.x() + (main.width() - 600) / 2, main.y() + (main.height() - height) / 2));
        QVERIFY(readOnly);
        // The editor hands its text back with plain LF line ends. The replacement works on a copy,
        // as replace() changes the string it is called on.
        QCOMPARE(content, QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    }
};

ORV_TEST_MAIN(TestWindow1Help)
#include "test_window1_help.moc"
