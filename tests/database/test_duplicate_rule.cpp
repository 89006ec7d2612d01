// The duplicate rule folds the key, whoever writes: letter case and blanks
// around a value left out, NULL taken for empty text. Every writer takes a
// contact that differs from a stored one only there for the same contact,
// whatever form an older version or another program stored it in. The log's
// own export comes back as duplicates only, and a log that already holds
// such twins opens with them kept and refuses new ones.
#include "../adif/AdifTestSupport.h"
#include "../mainwindow/WindowFixture.h"
#include "../core/ContactsFile.h"
#include "ContactsFixture.h"
#include "Deadlines.h"
#include "FlrigFake.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "adif/AdifText.h"
#include "adif/AdifWriter.h"
#include "core/Errors.h"
#include "core/modPaths.h"
#include "core/modSettings.h"
#include "database/ContactsSchema.h"
#include "database/DuplicateRule.h"
#include "database/KeyFold.h"
#include "database/RepeatedContact.h"
#include "database/modDBTools.h"
#include "logbooks/LogbookMatch.h"
#include "logger/LoggerEntry.h"
#include "logger/wndStandardLogger.h"
#include "mainwindow/Window1.h"
#include "pota/modPOTA.h"
#include "pota/wndPOTALogger.h"
#include "recordeditor/EditorRules.h"
#include "recordeditor/wndADIFDBEditor.h"
#include "stationlinks/modFLRig.h"
#include "status/wndEditSelectedQSOs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <set>

namespace {

const QString kUnique = QStringLiteral("UNIQUE constraint failed: Contacts.Callsign, Contacts.ContactDate, "
                                       "Contacts.ContactTime, Contacts.Band, Contacts.Mode, "
                                       "Contacts.My_Sig_Info, Contacts.Sig_Info");

QString summary(qint64 processed, qint64 inserted, qint64 duplicates)
{
    return QStringLiteral("ADIF Import Complete\n\nProcessed: %1\nInserted: %2\nDuplicates ignored: %3\nSkipped: 0")
        .arg(processed)
        .arg(inserted)
        .arg(duplicates);
}

// Every column of every contact, in key order (NULL told apart from empty).
QList<QStringList> Rows()
{
    QList<QStringList> rows;
    SQLite::Statement q(*App().db(), "SELECT * FROM Contacts ORDER BY PriKey");
    while (q.executeStep()) {
        QStringList row;
        for (int i = 0; i < q.getColumnCount(); ++i)
            row << (q.getColumn(i).isNull() ? QStringLiteral("<null>") : QString::fromUtf8(q.getColumn(i).getText()));
        rows << row;
    }
    return rows;
}

// Stores K1DUP's contact with the key given (call, date, time, band, mode,
// own park, other park; "<null>" stores NULL), every other column as a
// writer stores it.
void Store(const QStringList& key)
{
    SQLite::Statement s(*App().db(),
                        "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, My_Sig_Info, Sig_Info, "
                        "QSOFlags, QSL_Sent, QSL_Rcvd, RST_Sent, RST_Rcvd, fldFrequency, fldPower, Comment, "
                        "YOUR_GRID, THEIR_GRID, LastCardSentFile, LastCardSentTimestamp, My_Call, POTA_Logged, "
                        "SAT_NAME) VALUES (?, ?, ?, ?, ?, ?, ?, '', '', '', '59', '59', '14.250', '100', '', '', '', "
                        "'', '', 'N0CALL', '', '')");
    for (int i = 0; i < 7; ++i) {
        if (key.value(i) == "<null>")
            s.bind(i + 1);
        else
            s.bind(i + 1, key.value(i).toStdString());
    }
    s.exec();
}

QDateTime utc(int hour, int minute, int second)
{
    return QDateTime(QDate(2024, 5, 6), QTime(hour, minute, second), Qt::UTC);
}

QString Field(const char* name, const QString& value)
{
    return value.isEmpty() ? QString()
                           : QStringLiteral("<%1:%2>%3").arg(QLatin1String(name)).arg(value.size()).arg(value);
}

// K1DUP (or the call given) of 2024-05-06 10:00 as an ADIF record.
QString Record(const QString& band, const QString& mode, const QString& myPark = {}, const QString& theirPark = {},
               const QString& call = QStringLiteral("K1DUP"))
{
    return Field("CALL", call) + QStringLiteral("<QSO_DATE:8>20240506<TIME_ON:4>1000") + Field("BAND", band)
           + Field("MODE", mode) + Field("MY_SIG_INFO", myPark) + Field("SIG_INFO", theirPark) + "<EOR>";
}

// Every object of the schema with its statement, and every contact: what a
// start must leave as it found it once the rule is in place.
QStringList Schema()
{
    QStringList out;
    SQLite::Statement q(*App().db(), "SELECT type, name, sql FROM sqlite_schema ORDER BY type, name");
    while (q.executeStep())
        out << q.getColumn(0).getString().c_str() + QStringLiteral(" ") + q.getColumn(1).getString().c_str()
                   + QStringLiteral(": ") + q.getColumn(2).getString().c_str();
    return out;
}

// The rule as a start leaves it: the seven-column index, the folded key's
// index and both triggers as they are made, and the index that held the
// folded rule before gone.
bool RuleInPlace(SQLite::Database& db)
{
    const auto stored = [&db](const char* type, const char* name) {
        SQLite::Statement q(db, "SELECT sql FROM sqlite_schema WHERE type = ? AND name = ?");
        q.bind(1, type);
        q.bind(2, name);
        return q.executeStep() ? q.getColumn(0).getString() : std::string("<none>");
    };
    const std::vector<std::string> triggers = ContactsSchema::CreateDuplicateTriggers();
    return stored("index", "ux_contacts_dupekey") != "<none>"
           && stored("index", ContactsSchema::kFoldedKeyIndex) == ContactsSchema::CreateFoldedKeyIndex()
           && stored("trigger", ContactsSchema::kDuplicateInsertTrigger) == triggers[0]
           && stored("trigger", ContactsSchema::kDuplicateUpdateTrigger) == triggers[1]
           && stored("index", duplicaterule::kOldFoldedIndex) == "<none>";
}

// A plain insert of K1ABC of 2024-01-01 12:00 (or the call given, K2ABC at
// 12:05, K3ABC at 12:10), as the loggers write: true when the rule refused
// it with its own words.
bool Refused(const char* band, const char* mode, const char* myPark = "", const char* call = "K1ABC")
{
    try {
        SQLite::Statement s(*App().db(), "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, "
                                         "My_Sig_Info, Sig_Info, My_Call) VALUES (?, '2024-01-01', ?, ?, ?, ?, '', "
                                         "'N0CALL')");
        s.bind(1, call);
        const std::string c = call;
        s.bind(2, c == "K2ABC" ? "12:05" : c == "K3ABC" ? "12:10" : "12:00");
        s.bind(3, band);
        s.bind(4, mode);
        s.bind(5, myPark);
        s.exec();
    } catch (const DbError& e) {
        return errorText(e) == kUnique;
    }
    return false;
}

// The duplicate triggers as the last release made them: band and mode
// folded, the rest compared exactly, a NULL repeating nothing.
std::vector<std::string> LastReleaseTriggers()
{
    const std::string twin = "EXISTS (SELECT 1 FROM Contacts AS twin WHERE twin.Callsign = new.Callsign "
                             "AND twin.ContactDate = new.ContactDate AND twin.ContactTime = new.ContactTime "
                             "AND twin.Band = new.Band COLLATE NOCASE AND twin.Mode = new.Mode COLLATE NOCASE "
                             "AND twin.My_Sig_Info = new.My_Sig_Info AND twin.Sig_Info = new.Sig_Info)";
    const std::string refuse = std::string(" BEGIN SELECT RAISE(ABORT, '") + ContactsSchema::kDuplicateRefusal
                               + "'); END";
    return {"CREATE TRIGGER ContactsDuplicate_insert BEFORE INSERT ON Contacts WHEN " + twin + refuse,
            "CREATE TRIGGER ContactsDuplicate_update BEFORE UPDATE OF Callsign, ContactDate, ContactTime, Band, "
            "Mode, My_Sig_Info, Sig_Info ON Contacts WHEN NOT (new.Callsign IS old.Callsign AND new.ContactDate IS "
            "old.ContactDate AND new.ContactTime IS old.ContactTime AND new.Band IS old.Band COLLATE NOCASE AND "
            "new.Mode IS old.Mode COLLATE NOCASE AND new.My_Sig_Info IS old.My_Sig_Info AND new.Sig_Info IS "
            "old.Sig_Info) AND " + twin + refuse};
}

// The folded index and the triggers as the previous release made them: the
// date, time and mode folded as the other columns are.
std::vector<std::string> PreviousReleaseRule()
{
    std::vector<std::string> statements{ContactsSchema::CreateFoldedKeyIndex()};
    for (const std::string& trigger : ContactsSchema::CreateDuplicateTriggers())
        statements.push_back(trigger);
    for (std::string& statement : statements) {
        for (const char* prefix : {"twin.", "new.", ""}) {
            for (const char* column : {"ContactDate", "ContactTime", "Mode"}) {
                const std::string value = prefix + std::string(column);
                const std::string now = ContactsSchema::FoldedKey(column, value);
                const std::string then = ContactsSchema::Folded(value);
                for (size_t at = statement.find(now); at != std::string::npos;
                     at = statement.find(now, at + then.size()))
                    statement.replace(at, now.size(), then);
            }
        }
    }
    return statements;
}

// A plain insert of the key given, as the loggers write: the error's words,
// empty when it went in.
QString InsertError(const QStringList& key)
{
    try {
        Store(key);
    } catch (const DbError& e) {
        return errorText(e);
    }
    return {};
}

// A log stored before the folded rule, holding twins under it: K1ABC as
// the standard logger and the import store it, K2ABC as the POTA logger and
// the import do, and K3ABC twice with no parks (NULL), once as another
// program stored it (the call in lower case, blanks around the time). With
// `oldIndex` it is as an earlier release left it, with the folded index
// that left the later twins out; with `lastTriggers` it holds the triggers
// of the last release (band and mode folded only).
void MakeLogWithTwins(const QString& file, bool oldIndex, bool lastTriggers = false)
{
    startuptest::makeDatabase(file, {});
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(ContactsSchema::kCreateDupeKeyIndex);
    db.exec("INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, My_Sig_Info, Sig_Info, "
            "My_Call, Comment) VALUES "
            "('K1ABC', '2024-01-01', '12:00', '20M', 'SSB', '', '', 'N0CALL', 'logger'), "
            "('K1ABC', '2024-01-01', '12:00', '20m', 'SSB', '', '', 'N0CALL', 'import'), "
            "('K2ABC', '2024-01-01', '12:05', '20m', 'ssb', 'K-1234', '', 'N0CALL', 'POTA logger'), "
            "('K2ABC', '2024-01-01', '12:05', '20m', 'SSB', 'K-1234', '', 'N0CALL', 'import'), "
            "('K3ABC', '2024-01-01', '12:10', '20M', 'SSB', NULL, NULL, 'N0CALL', 'no parks'), "
            "('k3abc', '2024-01-01', ' 12:10', '20m', 'SSB', NULL, NULL, 'N0CALL', 'no parks')");
    if (oldIndex)
        db.exec(std::string("CREATE UNIQUE INDEX ") + duplicaterule::kOldFoldedIndex
                + " ON Contacts (Callsign, ContactDate, ContactTime, Band COLLATE NOCASE, Mode COLLATE NOCASE, "
                  "My_Sig_Info, Sig_Info) WHERE PriKey > 4 OR PriKey NOT IN (2,4)");
    if (lastTriggers) {
        for (const std::string& trigger : LastReleaseTriggers())
            db.exec(trigger);
    }
}

QString ImportLog()
{
    QFile f(QDir(modPaths::GetAppDataFolder()).filePath(QStringLiteral("LastImportLog.csv")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
}

// Runs a file import to its end on the window's own timer.
void RunImport(Window1& w, const QString& file)
{
    w.StartADIFImport(file);
    QTRY_VERIFY_WITH_TIMEOUT(!w.mImpInProgress, testsupport::kPeerWaitMs);
}

wndStandardLogger* OpenStandardLogger(Window1& w)
{
    w.btnEditRecord_Pressed();
    auto* logger = qobject_cast<wndStandardLogger*>(w.mStandardLogger.data());
    if (logger) {
        logger->txtRSTSent->setText(QStringLiteral("59"));
        logger->txtRSTRcvd->setText(QStringLiteral("59"));
        logger->txtFrequency->setText(QStringLiteral("14.250"));
        logger->txtPower->setText(QStringLiteral("100"));
    }
    return logger;
}

wndPOTALogger* OpenPotaLogger(Window1& w)
{
    w.btnPOTA->click();
    wndPOTALogger* logger = modPOTA::CurrentLogger;
    if (logger)
        logger->txtMyPark->setText(QStringLiteral("K-1234"));
    return logger;
}

// Either logger saves the call at 10:00:30 and closes.
template <class Logger>
QString SaveAndClose(Logger* logger, const QString& call, const QString& band, const QString& mode,
                     const QString& theirPark)
{
    if (!logger)
        return QStringLiteral("no logger");
    logger->mUtcNow = [] { return utc(10, 0, 30); };
    logger->txtCallsign->setText(call);
    logger->cbBand->setEditText(band);
    logger->cbMode->setEditText(mode);
    logger->txtTheirPark->setText(theirPark);
    logger->btnSave_Pressed();
    logger->close();
    return {};
}

// A form in which a log may hold K1DUP of 2024-05-06 10:00 20M SSB, Their
// Park K-0001 (none where `theirPark` is empty), and how a refusal names
// it; the POTA logger's own park K-1234 has a form of its own.
struct StoredForm {
    const char* name;
    QStringList stored, storedPota; // call, date, time, band, mode, own park, other park
    QString named, namedPota;
    QString theirPark; // the one the writers write
    QString call = QStringLiteral("K1DUP"); // as the writers are given it
    bool editsToo = true; // the editors' rows (which change key 2's band) too
    QString mode = QStringLiteral("SSB"); // as the writers are given it
};

QList<StoredForm> StoredForms()
{
    const QString k1dup = QStringLiteral("K1DUP 2024-05-06 10:00 20M SSB");
    const QString their = QStringLiteral(", Their Park K-0001");
    const QString my = QStringLiteral(", My Park K-1234");
    return {
        {"as the loggers store it", {"K1DUP", "2024-05-06", "10:00", "20M", "SSB", "", "K-0001"},
         {"K1DUP", "2024-05-06", "10:00", "20M", "SSB", "K-1234", "K-0001"}, k1dup + their, k1dup + my + their,
         "K-0001"},
        {"call in lower case", {"k1dup", "2024-05-06", "10:00", "20M", "SSB", "", "K-0001"},
         {"k1dup", "2024-05-06", "10:00", "20M", "SSB", "K-1234", "K-0001"},
         "k1dup 2024-05-06 10:00 20M SSB" + their, "k1dup 2024-05-06 10:00 20M SSB" + my + their, "K-0001"},
        {"call with blanks around", {" K1DUP ", "2024-05-06", "10:00", "20M", "SSB", "", "K-0001"},
         {" K1DUP ", "2024-05-06", "10:00", "20M", "SSB", "K-1234", "K-0001"}, k1dup + their, k1dup + my + their,
         "K-0001"},
        {"band and mode in lower case", {"K1DUP", "2024-05-06", "10:00", "20m", "ssb", "", "K-0001"},
         {"K1DUP", "2024-05-06", "10:00", "20m", "ssb", "K-1234", "K-0001"},
         "K1DUP 2024-05-06 10:00 20m ssb" + their, "K1DUP 2024-05-06 10:00 20m ssb" + my + their, "K-0001"},
        {"date, time, band and mode with blanks", {"K1DUP", " 2024-05-06", "10:00 ", " 20M ", "\tSSB", "", "K-0001"},
         {"K1DUP", " 2024-05-06", "10:00 ", " 20M ", "\tSSB", "K-1234", "K-0001"}, k1dup + their,
         k1dup + my + their, "K-0001"},
        {"parks in lower case", {"K1DUP", "2024-05-06", "10:00", "20M", "SSB", "", "k-0001"},
         {"K1DUP", "2024-05-06", "10:00", "20M", "SSB", "k-1234", "k-0001"}, k1dup + ", Their Park k-0001",
         k1dup + ", My Park k-1234, Their Park k-0001", "K-0001"},
        {"parks with blanks", {"K1DUP", "2024-05-06", "10:00", "20M", "SSB", " ", "K-0001 "},
         {"K1DUP", "2024-05-06", "10:00", "20M", "SSB", " K-1234", "K-0001 "}, k1dup + their, k1dup + my + their,
         "K-0001"},
        {"NULL parks", {"K1DUP", "2024-05-06", "10:00", "20M", "SSB", "<null>", "<null>"},
         {"K1DUP", "2024-05-06", "10:00", "20M", "SSB", "K-1234", "<null>"}, k1dup, k1dup + my, ""},
        // Stored by another program; the writers are given the call in
        // lower case and upper-case its ASCII letters only, as the rule
        // folds (full Unicode rules would make it "R1ДX"). The editors,
        // which leave a call they don't change as stored, have no row.
        {"call with a letter outside ASCII", {"R1дX", "2024-05-06", "10:00", "20M", "SSB", "", "K-0001"},
         {"R1дX", "2024-05-06", "10:00", "20M", "SSB", "K-1234", "K-0001"}, "R1дX 2024-05-06 10:00 20M SSB" + their,
         "R1дX 2024-05-06 10:00 20M SSB" + my + their, "K-0001", "r1дx", false},
        // Forms the log's own export writes as the writers' own: the date
        // and time as other programs store them (the import keeps no
        // seconds), and the modes the export writes as one submode.
        {"date without its dashes", {"K1DUP", "20240506", "10:00", "20M", "SSB", "", "K-0001"},
         {"K1DUP", "20240506", "10:00", "20M", "SSB", "K-1234", "K-0001"}, "K1DUP 20240506 10:00 20M SSB" + their,
         "K1DUP 20240506 10:00 20M SSB" + my + their, "K-0001"},
        {"time with seconds", {"K1DUP", "2024-05-06", "10:00:30", "20M", "SSB", "", "K-0001"},
         {"K1DUP", "2024-05-06", "10:00:30", "20M", "SSB", "K-1234", "K-0001"},
         "K1DUP 2024-05-06 10:00:30 20M SSB" + their, "K1DUP 2024-05-06 10:00:30 20M SSB" + my + their, "K-0001"},
        {"time without its colon", {"K1DUP", "2024-05-06", "1000", "20M", "SSB", "", "K-0001"},
         {"K1DUP", "2024-05-06", "1000", "20M", "SSB", "K-1234", "K-0001"}, "K1DUP 2024-05-06 1000 20M SSB" + their,
         "K1DUP 2024-05-06 1000 20M SSB" + my + their, "K-0001"},
        {"C4FM, written FUSION", {"K1DUP", "2024-05-06", "10:00", "20M", "C4FM", "", "K-0001"},
         {"K1DUP", "2024-05-06", "10:00", "20M", "C4FM", "K-1234", "K-0001"}, "K1DUP 2024-05-06 10:00 20M C4FM" + their,
         "K1DUP 2024-05-06 10:00 20M C4FM" + my + their, "K-0001", "K1DUP", true, "FUSION"},
        {"YSF, written C4FM", {"K1DUP", "2024-05-06", "10:00", "20M", "YSF", "", "K-0001"},
         {"K1DUP", "2024-05-06", "10:00", "20M", "YSF", "K-1234", "K-0001"}, "K1DUP 2024-05-06 10:00 20M YSF" + their,
         "K1DUP 2024-05-06 10:00 20M YSF" + my + their, "K-0001", "K1DUP", true, "C4FM"},
        {"D-STAR, written DSTAR", {"K1DUP", "2024-05-06", "10:00", "20M", "D-STAR", "", "K-0001"},
         {"K1DUP", "2024-05-06", "10:00", "20M", "D-STAR", "K-1234", "K-0001"},
         "K1DUP 2024-05-06 10:00 20M D-STAR" + their, "K1DUP 2024-05-06 10:00 20M D-STAR" + my + their, "K-0001",
         "K1DUP", true, "DSTAR"},
    };
}

} // namespace

class TestDuplicateRule : public QObject {
    Q_OBJECT

    Window1* w = nullptr;

    // The writer writes the call of 2024-05-06 10:00 with the band, mode and
    // other park given (in its own way: a file, a datagram's text, a form)
    // and says how it came out. The editors change key 2's band to 20M.
    QString write(const QString& writer, const QString& call, const QString& band, const QString& mode,
                  const QString& theirPark, testsupport::RecordingSeam& seam)
    {
        if (writer == "file import") {
            RunImport(*w, adiftest::writeFile(mDir, QStringLiteral("one.adi"),
                                              ("<EOH>\n" + Record(band, mode, {}, theirPark, call) + "\n").toUtf8()));
            return seam.messages.join(u'|');
        }
        if (writer == "WSJT-X contact") {
            const auto outcome = w->ImportOneADIFRecord("<programid:6>WSJT-X<EOH>" + Record(band, mode, {}, theirPark, call),
                                                        true, true, QString());
            return outcome == Window1::ImportOutcome::Duplicate ? QStringLiteral("duplicate")
                                                                  : QStringLiteral("not a duplicate");
        }
        if (writer == "logbook download") {
            const qint64 added = w->ImportQRZADIFRecords({Record(band, mode, {}, theirPark, call)}, QStringLiteral("N0CALL"));
            return QStringLiteral("added %1").arg(added);
        }
        if (writer == "standard logger") {
            if (const QString failed = SaveAndClose(OpenStandardLogger(*w), call, band, mode, theirPark); !failed.isEmpty())
                return failed;
        } else if (writer == "POTA logger") {
            if (const QString failed = SaveAndClose(OpenPotaLogger(*w), call, band, mode, theirPark); !failed.isEmpty())
                return failed;
        } else if (writer == "record editor, new") {
            auto* e = new wndADIFDBEditor(w);
            e->PrepareNewLogEntry();
            e->txtCallsign->setText(call);
            e->txtContactDate->setText(QStringLiteral("2024-05-06"));
            e->txtContactTime->setText(QStringLiteral("10:00"));
            e->cbBand->setEditText(band);
            e->cbMode->setEditText(mode);
            e->txtYourPark->clear();
            e->txtTheirPark->setText(theirPark);
            e->btnSave_Pressed();
            delete e;
        } else if (writer == "record editor, edited") {
            auto* e = new wndADIFDBEditor(w);
            e->OpenAtPriKey(2);
            e->cbBand->setEditText(band);
            e->btnSave_Pressed();
            delete e;
        } else if (writer == "bulk edit") {
            wndEditSelectedQSOs editor(w);
            editor.SelectedPKs = {2};
            editor.cbField->setCurrentIndex(0); // Band
            editor.txtNewValue->setText(band);
            editor.ApplyBulkEdit();
        } else {
            return QStringLiteral("unknown writer");
        }
        return seam.messages.join(u'|');
    }

    QTemporaryDir mDir;

private Q_SLOTS:
    void initTestCase()
    {
        w = &testsupport::openMainWindow();
        testsupport::PointRigAtNothing();
        modSettings::UseFLRig = false;
        modSettings::UserCallsign = QStringLiteral("N0CALL");
    }
    void cleanupTestCase() { modFLRig::ResetEndpoint(); }
    // Tests that start the program as it starts make a main window of their own.
    void init() { w = &testsupport::openMainWindow(); }

    // The stored contact is in a form another writer, an older version or
    // another program gave it; every writer writes it again in its own
    // (the POTA logger with its band and mode as typed). Nothing is stored
    // or changed, and the writer tells a duplicate in its own way, naming
    // the stored contact where it shows a refusal.
    void everyStoredFormIsTheSameContact_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("theirPark");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("report");
        const QString saveFailed = QStringLiteral("Save failed: ") + kUnique;
        const QString holds = QStringLiteral("\n\nThe log already holds this contact: ");
        for (const StoredForm& form : StoredForms()) {
            const QString row = QStringLiteral(", ") + form.name;
            const QString edited = "K1DUP 2024-05-06 10:00 40M " + form.mode
                                   + (form.theirPark.isEmpty() ? QString() : ", Their Park " + form.theirPark);
            const QList<std::pair<QString, QString>> reports{
                {"file import", summary(1, 0, 1)},
                {"WSJT-X contact", "duplicate"},
                {"logbook download", "added 0"},
                {"standard logger", saveFailed + holds + form.named + "."},
                {"record editor, new", saveFailed + holds + form.named + "."},
                {"record editor, edited", saveFailed + holds + form.named + "."},
                {"bulk edit", "Bulk edit failed.\n\n" + kUnique
                                  + "\n\n1 QSO was not changed, as it would then repeat a contact already in the "
                                    "log:\n- " + edited + ", which would repeat " + form.named},
            };
            for (const auto& [writer, report] : reports) {
                if (form.editsToo || !(writer.startsWith("record editor, edited") || writer == "bulk edit"))
                    QTest::newRow(qPrintable(writer + row))
                        << writer << form.stored << form.call << form.theirPark << form.mode << report;
            }
            QTest::newRow(qPrintable("POTA logger" + row))
                << "POTA logger" << form.storedPota << form.call << form.theirPark << form.mode
                << QStringLiteral("Could not save POTA QSO:\n") + kUnique + holds + form.namedPota + ".";
        }
    }
    void everyStoredFormIsTheSameContact()
    {
        QFETCH(QString, writer);
        QFETCH(QStringList, stored);
        QFETCH(QString, call);
        QFETCH(QString, theirPark);
        QFETCH(QString, mode);
        QFETCH(QString, report);
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Store(stored);
        if (writer.startsWith("record editor, edited") || writer == "bulk edit")
            Store({"K1DUP", "2024-05-06", "10:00", "40M", mode, "", theirPark});
        w->ReloadContacts();
        const QList<QStringList> before = Rows();

        const bool pota = writer == "POTA logger";
        QCOMPARE(write(writer, call, pota ? "20m" : "20M", pota ? mode.toLower() : mode, theirPark, seam), report);
        QCOMPARE(Rows(), before);
        if (writer == "file import")
            QVERIFY2(ImportLog().contains("\"Duplicate ignored\",\"" + keyfold::Fold(call)
                                          + "\",\"2024-05-06\",\"10:00\",\"20m\",\"" + mode + "\","),
                     qPrintable(ImportLog()));
    }

    // A log kept by an older version or another program holds each stored
    // form once (and an old pair of twins): its own export, and the file
    // another program writes for the same contacts, both come back as
    // duplicates only, and every contact stays as it was.
    void oldFormsComeBackAsDuplicates_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("the log's own export") << QString();
        QTest::newRow("another program's file")
            << "<CALL:4>K1ED<QSO_DATE:8>20240506<TIME_ON:6>104100<BAND:3>20M<MODE:3>SSB<EOR>\n"
               "<CALL:4>K5ED<QSO_DATE:8>20240506<TIME_ON:4>1041<BAND:3>20M<MODE:3>SSB<EOR>\n"
               "<CALL:4>K2ED<QSO_DATE:8>20240506<TIME_ON:4>1041<BAND:3>20m<MODE:3>SSB<EOR>\n"
               "<CALL:4>K3ED<QSO_DATE:8>20240506<TIME_ON:4>1041<BAND:3>20M<MODE:3>SSB<EOR>\n"
               "<CALL:4>K4ED<QSO_DATE:8>20240506<TIME_ON:4>1041<BAND:3>20M<MODE:3>SSB<MY_SIG_INFO:7>US-0001"
               "<SIG_INFO:7>US-0002<EOR>\n"
               "<CALL:4>K6ED<QSO_DATE:8>20240506<TIME_ON:4>1041<BAND:3>20M<MODE:3>SSB<MY_SIG_INFO:7>US-0001"
               "<SIG_INFO:7>US-0002<EOR>\n"
               "<CALL:4>K7ED<QSO_DATE:8>20240506<TIME_ON:4>1041<BAND:3>20M<MODE:3>SSB<EOR>\n"
               "<CALL:4>K8ED<QSO_DATE:8>20240506<TIME_ON:4>1041<BAND:3>20m<MODE:3>ssb<EOR>\n"
               "<CALL:4>K1DV<QSO_DATE:8>20240506<TIME_ON:4>1041<BAND:2>2M<MODE:12>DIGITALVOICE<SUBMODE:6>FUSION<EOR>\n"
               "<CALL:4>K2DV<QSO_DATE:8>20240506<TIME_ON:4>1041<BAND:2>2M<MODE:4>C4FM<EOR>\n"
               "<CALL:4>K3DV<QSO_DATE:8>20240506<TIME_ON:4>1041<BAND:2>2M<MODE:12>DIGITALVOICE<SUBMODE:5>DSTAR<EOR>\n"
               "<CALL:4>K4DV<QSO_DATE:8>20240506<TIME_ON:6>104130<BAND:3>20M<MODE:3>SSB<EOR>\n"
               "<CALL:4>K5DV<QSO_DATE:8>20240506<TIME_ON:4>1041<BAND:3>20M<MODE:3>SSB<EOR>\n"
               "<CALL:4>K6DV<QSO_DATE:8>20240506<TIME_ON:6>104100<BAND:3>20M<MODE:3>SSB<EOR>\n";
    }
    void oldFormsComeBackAsDuplicates()
    {
        QFETCH(QString, file);
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        t.db().exec("DROP TRIGGER " + std::string(ContactsSchema::kDuplicateInsertTrigger));
        t.db().exec("INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, My_Sig_Info, Sig_Info, "
                    "My_Call) VALUES "
                    "('k1ed', '2024-05-06', '10:41', '20m', 'SSB', '', '', 'N0CALL'), "
                    "(' K5ED ', '2024-05-06', '10:41', '20M', 'SSB', '', '', 'N0CALL'), "
                    "('K2ED', '2024-05-06', '10:41', '20m', 'ssb', '', '', 'N0CALL'), "
                    "('K3ED', ' 2024-05-06', '10:41 ', ' 20M', 'SSB ', '', '', 'N0CALL'), "
                    "('K4ED', '2024-05-06', '10:41', '20M', 'SSB', 'us-0001', 'us-0002', 'N0CALL'), "
                    "('K6ED', '2024-05-06', '10:41', '20M', 'SSB', ' US-0001', 'US-0002 ', 'N0CALL'), "
                    "('K7ED', '2024-05-06', '10:41', '20M', 'SSB', NULL, NULL, 'N0CALL'), "
                    "('K8ED', '2024-05-06', '10:41', '20M', 'SSB', '', '', 'N0CALL'), "
                    "('K8ED', '2024-05-06', '10:41', '20m', 'SSB', '', NULL, 'N0CALL'), "
                    // letters that full Unicode upper-casing changes: "DK1SSX",
                    // "R1ДX", "TA1IX", "JA1ＸY" would be new contacts
                    "('DK1ßX', '2024-05-06', '10:41', '20M', 'SSB', '', '', 'N0CALL'), "
                    "('R1дX', '2024-05-06', '10:41', '20M', 'SSB', '', '', 'N0CALL'), "
                    "('TA1ıX', '2024-05-06', '10:41', '20M', 'SSB', '', '', 'N0CALL'), "
                    "('JA1ｘY', '2024-05-06', '10:41', '20M', 'SSB', '', '', 'N0CALL'), "
                    // forms the export writes as the import's own: the modes
                    // written as one submode, a date and times as other
                    // programs store them
                    "('K1DV', '2024-05-06', '10:41', '2M', 'C4FM', '', '', 'N0CALL'), "
                    "('K2DV', '2024-05-06', '10:41', '2M', 'YSF', '', '', 'N0CALL'), "
                    "('K3DV', '2024-05-06', '10:41', '2M', 'D-STAR', '', '', 'N0CALL'), "
                    "('K4DV', '2024-05-06', '10:41:30', '20M', 'SSB', '', '', 'N0CALL'), "
                    "('K5DV', '20240506', '10:41', '20M', 'SSB', '', '', 'N0CALL'), "
                    "('K6DV', '2024-05-06', '1041', '20M', 'SSB', '', '', 'N0CALL')");
        modDBTools::ApplyLiveConnectionSettings(); // the pair an old one now
        w->ReloadContacts();
        const QList<QStringList> before = Rows();
        QString path = mDir.filePath(QStringLiteral("old-forms.adi"));
        if (file.isEmpty())
            w->ExportAllRowsToADIF(path);
        else
            path = adiftest::writeFile(mDir, QStringLiteral("old-forms.adi"), ("<EOH>\n" + file).toLatin1());
        const qint64 records = file.isEmpty() ? before.size() : file.count("<EOR>");
        seam.messages.clear();
        RunImport(*w, path);
        QCOMPARE(seam.messages, QStringList{summary(records, 0, records)});
        QCOMPARE(Rows(), before);
    }

    // K1DUP of 2024-05-06 10:00 20M is stored in the form given; a record
    // of the same contact in another date, time or mode comes in as a new
    // contact exactly when the export would write the stored one otherwise:
    // DMR beside C4FM, D-STAR beside FUSION, another minute beside one with
    // seconds, another day beside a date without its dashes.
    void otherModesAndMinutesStayOtherContacts_data()
    {
        QTest::addColumn<QStringList>("stored"); // date, time, mode
        QTest::addColumn<QString>("record");     // QSO_DATE, TIME_ON, MODE and SUBMODE
        QTest::addColumn<bool>("added");
        const QStringList c4fm{"2024-05-06", "10:00", "C4FM"};
        const QString on = QStringLiteral("<QSO_DATE:8>20240506<TIME_ON:4>1000");
        QTest::newRow("DMR beside C4FM") << c4fm << on + "<MODE:12>DIGITALVOICE<SUBMODE:3>DMR" << true;
        QTest::newRow("DMR as MODE beside C4FM") << c4fm << on + "<MODE:3>DMR" << true;
        QTest::newRow("DSTAR beside C4FM") << c4fm << on + "<MODE:12>DIGITALVOICE<SUBMODE:5>DSTAR" << true;
        QTest::newRow("FUSION beside C4FM") << c4fm << on + "<MODE:12>DIGITALVOICE<SUBMODE:6>FUSION" << false;
        QTest::newRow("YSF beside C4FM") << c4fm << on + "<MODE:3>YSF" << false;
        QTest::newRow("D-STAR beside FUSION") << QStringList{"2024-05-06", "10:00", "FUSION"}
                                              << on + "<MODE:6>D-STAR" << true;
        QTest::newRow("DSTAR beside D-STAR") << QStringList{"2024-05-06", "10:00", "D-STAR"}
                                             << on + "<MODE:12>DIGITALVOICE<SUBMODE:5>DSTAR" << false;
        QTest::newRow("a minute later beside seconds") << QStringList{"2024-05-06", "10:00:30", "SSB"}
                                                       << "<QSO_DATE:8>20240506<TIME_ON:6>100100<MODE:3>SSB" << true;
        QTest::newRow("the same minute beside seconds") << QStringList{"2024-05-06", "10:00:30", "SSB"}
                                                        << "<QSO_DATE:8>20240506<TIME_ON:6>100059<MODE:3>SSB" << false;
        QTest::newRow("the next day beside a date without dashes") << QStringList{"20240506", "10:00", "SSB"}
                                                                   << "<QSO_DATE:8>20240507<TIME_ON:4>1000<MODE:3>SSB"
                                                                   << true;
    }
    void otherModesAndMinutesStayOtherContacts()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, record);
        QFETCH(bool, added);
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Store({"K1DUP", stored[0], stored[1], "20M", stored[2], "", ""});
        RunImport(*w, adiftest::writeFile(mDir, QStringLiteral("one.adi"),
                                          ("<EOH>\n<CALL:5>K1DUP<BAND:3>20M" + record + "<EOR>\n").toUtf8()));
        QCOMPARE(seam.messages, QStringList{summary(1, added ? 1 : 0, added ? 0 : 1)});
        QCOMPARE(t.count(), qint64(added ? 2 : 1));
    }

    // The whole log of contacts the two loggers made, digital-voice modes
    // among them, exported and imported into the same log: all of them
    // duplicates, nothing changed.
    void ownExportImportsNothing()
    {
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        const QStringList bands{"20m", "40m", "15m", "10m", "6m"};
        const QStringList modes{"SSB", "SSB", "SSB", "C4FM", "D-STAR"};
        if (wndStandardLogger* logger = OpenStandardLogger(*w)) {
            for (int i = 0; i < bands.size(); ++i) {
                logger->mUtcNow = [i] { return utc(9, i, 0); };
                logger->txtCallsign->setText(QStringLiteral("K%1STD").arg(i));
                logger->cbBand->setEditText(bands[i]);
                logger->cbMode->setEditText(modes[i]);
                logger->txtRSTSent->setText(QStringLiteral("59")); // the mode's default: none for digital voice
                logger->txtRSTRcvd->setText(QStringLiteral("59"));
                logger->btnSave_Pressed();
            }
            logger->close();
        }
        if (wndPOTALogger* logger = OpenPotaLogger(*w)) {
            logger->cbBand->setEditText(QStringLiteral("20m"));
            logger->cbMode->setEditText(QStringLiteral("ssb"));
            const QStringList parks{QString(), QStringLiteral("K-0001")};
            for (int i = 0; i < parks.size(); ++i) {
                logger->mUtcNow = [i] { return utc(11, i, 0); };
                logger->txtCallsign->setText(QStringLiteral("K1POT"));
                logger->txtTheirPark->setText(parks[i]);
                logger->btnSave_Pressed();
            }
            logger->close();
        }
        QCOMPARE(seam.messages.join(u'|'), QString());
        QCOMPARE(t.count("WHERE Band = '20M' AND Mode = 'SSB'"), qint64(1)); // the loggers' own forms
        QCOMPARE(t.count("WHERE Mode = 'ssb' AND POTA_Logged = 'Y'"), qint64(2));
        QCOMPARE(t.count("WHERE Mode IN ('C4FM', 'D-STAR')"), qint64(2));
        const QList<QStringList> before = Rows();
        QCOMPARE(before.size(), 7);

        const QString file = mDir.filePath(QStringLiteral("whole.adi"));
        w->ExportAllRowsToADIF(file);
        seam.messages.clear();
        RunImport(*w, file);
        QCOMPARE(seam.messages, QStringList{summary(7, 0, 7)});
        QCOMPARE(Rows(), before);
    }

    // Opens the log of this test's user folders as the program does and
    // checks what every start must leave: no message, the rule in place.
    void start(testsupport::RecordingSeam& seam)
    {
        QVERIFY(App().Event_Opening());
        QCOMPARE(seam.messages, QStringList());
        QVERIFY(RuleInPlace(*App().db()));
    }
    void stop(testsupport::RecordingSeam& seam)
    {
        seam.messages.clear();
        App().Event_Closing();
        Window1::destroyInstance();
        Application::closeDb(App().takeDb());
    }

    // A log stored before the rule, or under an earlier release's folded
    // index or the last release's triggers, holds twins: the first start
    // keeps every row as it is, says nothing and drops the old index; every old twin refuses a new twin of
    // its pair, the twins stay editable, a second start changes nothing,
    // the remaining twin of a pair guards it the moment the other goes, and
    // a rebuild keeps all of it.
    void logHoldingTwinsOpensAndKeepsThem_data()
    {
        QTest::addColumn<bool>("oldIndex");
        QTest::addColumn<bool>("lastTriggers");
        QTest::newRow("stored before the folded rule") << false << false;
        QTest::newRow("earlier release: the folded index leaving the later twins out") << true << false;
        QTest::newRow("last release: band and mode folded only") << false << true;
    }
    void logHoldingTwinsOpensAndKeepsThem()
    {
        QFETCH(bool, oldIndex);
        QFETCH(bool, lastTriggers);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        Window1::destroyInstance();
        const QString file = folders.appData() + "/database/Orvandel.sqlite";
        MakeLogWithTwins(file, oldIndex, lastTriggers);
        QList<QStringList> stored;
        {
            fixture::ConnectApp(file);
            stored = Rows();
            Application::closeDb(App().takeDb());
        }
        start(seam);
        if (QTest::currentTestFailed())
            return stop(seam);
        const QList<QStringList> before = Rows();
        QCOMPARE(before, stored);

        // Guarded: each pair again in the import (in a third form for
        // K1ABC), and a third form of each from a logger (K3ABC's with empty
        // parks where the pair holds NULL).
        Window1& main = Window1::instance();
        QTemporaryDir dir;
        RunImport(main, adiftest::writeFile(dir, QStringLiteral("again.adi"),
                                            "<EOH>\n<CALL:5>K1ABC<QSO_DATE:8>20240101<TIME_ON:4>1200<BAND:3>20M"
                                            "<MODE:3>ssb<EOR>\n<CALL:5>K2ABC<QSO_DATE:8>20240101<TIME_ON:4>1205"
                                            "<BAND:3>20m<MODE:3>SSB<MY_SIG_INFO:6>K-1234<EOR>\n"));
        QCOMPARE(seam.messages, QStringList{summary(2, 0, 2)});
        QVERIFY(Refused("20m", "Ssb"));
        QVERIFY(Refused("20M", "SsB", "K-1234", "K2ABC"));
        QVERIFY(Refused("20m", "SSB", "", "K3ABC"));
        QCOMPARE(Rows(), before);

        // Twins stay editable, the later ones too (the editor keeps the
        // stored form of a key field left as it was).
        seam.messages.clear();
        for (const qint64 key : {1, 4, 6}) {
            auto* e = new wndADIFDBEditor(&main);
            e->OpenAtPriKey(key);
            e->txtComments->setPlainText(QStringLiteral("edited"));
            e->btnSave_Pressed();
            delete e;
        }
        QCOMPARE(seam.messages, (QStringList{"Record updated.", "Record updated.", "Record updated."}));
        QCOMPARE(App().db()->execAndGet("SELECT COUNT(*) FROM Contacts WHERE Comment = 'edited'").getInt(), 3);
        for (const int column : {1, 2, 3, 4, 5, 14, 15}) // k3abc's key as stored, NULL parks too
            QCOMPARE(Rows().value(5).value(column), before.value(5).value(column));

        // A second start finds the rule in place and changes nothing.
        const QStringList schema = Schema();
        const QList<QStringList> rows = Rows();
        stop(seam);
        start(seam);
        if (QTest::currentTestFailed())
            return stop(seam);
        QCOMPARE(Schema(), schema);
        QCOMPARE(Rows(), rows);

        // The earlier of a pair deleted: the later one holds the rule for
        // both forms at once.
        App().db()->exec("DELETE FROM Contacts WHERE PriKey = 1");
        QVERIFY(Refused("20M", "SSB"));
        QVERIFY(Refused("20m", "ssb"));
        QCOMPARE(Rows().size(), 5);

        // A rebuild copies the twins as they are and keeps the rule.
        seam.messages.clear();
        Window1::instance().StartRebuildDatabase();
        QTRY_VERIFY_WITH_TIMEOUT(!Window1::instance().mRebuildInProgress, testsupport::kPeerWaitMs);
        QCOMPARE(seam.messages, QStringList{"Database rebuilt.\n\nRecords processed: 5\nRecords kept: 5\n"
                                            "The original database was retained as a backup."});
        QVERIFY(RuleInPlace(*App().db()));
        QVERIFY(Refused("20M", "SSB"));
        QVERIFY(Refused("20m", "sSB", "K-1234", "K2ABC"));
        QCOMPARE(App().db()->execAndGet("SELECT COUNT(*) FROM Contacts WHERE Callsign = 'K2ABC'").getInt(), 2);
        stop(seam);
    }

    // A log whose contacts repeat each other only as the export writes them
    // (C4FM and FUSION, D-STAR and DSTAR, a date with and without its
    // dashes, a time with and without seconds), kept before the rule or
    // under the previous release's: the start puts the rule in place, says
    // nothing and keeps every contact. Each pair refuses a new twin, a
    // contact of another mode or minute beside it goes in, the twins stay
    // editable, and a second start changes nothing.
    void logHoldingExportTwinsOpensAndKeepsThem_data()
    {
        QTest::addColumn<bool>("previousRule");
        QTest::newRow("kept before the rule") << false;
        QTest::newRow("kept under the previous release's rule") << true;
    }
    void logHoldingExportTwinsOpensAndKeepsThem()
    {
        QFETCH(bool, previousRule);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        Window1::destroyInstance();
        const QString file = folders.appData() + "/database/Orvandel.sqlite";
        startuptest::makeDatabase(file, {});
        {
            SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
            db.exec(ContactsSchema::kCreateDupeKeyIndex);
            if (previousRule) {
                for (const std::string& statement : PreviousReleaseRule())
                    db.exec(statement);
            }
            db.exec("INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, My_Sig_Info, Sig_Info, "
                    "My_Call) VALUES "
                    "('K4ABC', '2024-01-01', '12:00', '2M', 'C4FM', '', '', 'N0CALL'), "
                    "('K4ABC', '2024-01-01', '12:00', '2M', 'FUSION', '', '', 'N0CALL'), "
                    "('K5ABC', '20240101', '12:05', '20M', 'SSB', '', '', 'N0CALL'), "
                    "('K5ABC', '2024-01-01', '12:05', '20M', 'SSB', '', '', 'N0CALL'), "
                    "('K6ABC', '2024-01-01', '12:10:30', '20M', 'SSB', '', '', 'N0CALL'), "
                    "('K6ABC', '2024-01-01', '12:10', '20M', 'SSB', '', '', 'N0CALL'), "
                    "('K7ABC', '2024-01-01', '12:15', '2M', 'D-STAR', '', '', 'N0CALL'), "
                    "('K7ABC', '2024-01-01', '12:15', '2M', 'DSTAR', '', '', 'N0CALL')");
        }
        QList<QStringList> stored;
        {
            fixture::ConnectApp(file);
            stored = Rows();
            Application::closeDb(App().takeDb());
        }
        start(seam);
        const auto stopped = qScopeGuard([this, &seam] { stop(seam); });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(Rows(), stored);

        QCOMPARE(InsertError({"K4ABC", "2024-01-01", "12:00", "2M", "YSF", "", ""}), kUnique);
        QCOMPARE(InsertError({"K5ABC", "2024-0101", "12:05", "20M", "SSB", "", ""}), kUnique);
        QCOMPARE(InsertError({"K6ABC", "2024-01-01", "121045", "20M", "SSB", "", ""}), kUnique);
        QCOMPARE(InsertError({"K7ABC", "2024-01-01", "12:15", "2M", "d-star", "", ""}), kUnique);
        QCOMPARE(App().db()->exec("UPDATE Contacts SET Comment = 'edited'"), 8);
        QCOMPARE(InsertError({"K4ABC", "2024-01-01", "12:00", "2M", "DMR", "", ""}), QString());
        QCOMPARE(InsertError({"K6ABC", "2024-01-01", "12:11", "20M", "SSB", "", ""}), QString());
        QCOMPARE(Rows().size(), 10);

        const QStringList schema = Schema();
        const QList<QStringList> rows = Rows();
        stop(seam);
        start(seam);
        QCOMPARE(Schema(), schema);
        QCOMPARE(Rows(), rows);
    }

    // The last release made the folded index without a list on a log
    // without twins: the start drops it for the triggers, every row as it
    // was, and the rule holds.
    void lastReleaseIndexWithoutTwinsIsReplaced()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        Window1::destroyInstance();
        const QString file = folders.appData() + "/database/Orvandel.sqlite";
        startuptest::makeDatabase(file, {"K1ABC", "K2ABC"});
        {
            SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
            db.exec(ContactsSchema::kCreateDupeKeyIndex);
            db.exec(std::string("CREATE UNIQUE INDEX ") + duplicaterule::kOldFoldedIndex
                    + " ON Contacts (Callsign, ContactDate, ContactTime, Band COLLATE NOCASE, Mode COLLATE NOCASE, "
                      "My_Sig_Info, Sig_Info)");
        }
        start(seam);
        if (QTest::currentTestFailed())
            return stop(seam);
        QCOMPARE(Rows().size(), 2);
        QVERIFY(Refused("20m", "ft8"));
        QCOMPARE(Rows().size(), 2);
        stop(seam);
    }

    // A new log is made from the template, which has the rule from the start.
    void templateHasTheRule()
    {
        const QString file = modPaths::GetResourceFile(QStringLiteral("Orvandel.sqlite"));
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
        QVERIFY(RuleInPlace(db));
    }

    // An update is looked at when it changes a key column at all: it is
    // refused when it leaves a folded twin, even one that differed only in
    // case or blanks before (the unique index, taking NULLs for distinct,
    // would let two exact repeats pass). Key 1 and key 2 are old twins, key 3
    // another contact at the same time, keys 4 and 5 the pair's contact in
    // another case with a park of one side, key 6 key 1's call in lower case,
    // key 7 key 5 with its park in lower case, key 8 key 3 with NULL parks
    // (all of them old twins too); keys 9 and 10 a call in lower case and one
    // with blanks around, each alone; keys 11 and 12 old twins with NULL
    // parks, keys 13 and 14 a call in lower case beside it with blanks.
    void editsOfTwinsAndTheirKeys_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<bool>("refused");
        QTest::newRow("other column of the later twin") << "Comment = 'edited'" << qint64(2) << false;
        QTest::newRow("other column of the earlier twin") << "RST_Sent = '57'" << qint64(1) << false;
        QTest::newRow("key rewritten unchanged") << "Band = '20m', Mode = 'SSB', Callsign = 'K1ABC'" << qint64(2)
                                                 << false;
        QTest::newRow("case of the mode only, beside its twin") << "Mode = 'ssb'" << qint64(2) << true;
        QTest::newRow("later twin to the earlier's exact key") << "Band = '20M'" << qint64(2) << true;
        QTest::newRow("earlier twin to another band") << "Band = '40m'" << qint64(1) << false;
        QTest::newRow("later twin to the other contact's key") << "Callsign = 'K9XYZ', Band = '40M'" << qint64(2)
                                                               << true;
        QTest::newRow("other contact onto the pair, folded") << "Callsign = 'K1ABC', Band = '20m', Mode = 'ssb'"
                                                             << qint64(3) << true;
        QTest::newRow("other contact onto the pair, call in lower case and blanks around")
            << "Callsign = ' k1abc', Band = '20M ', ContactTime = '12:00 '" << qint64(3) << true;
        QTest::newRow("other contact onto the pair's call, own band") << "Callsign = 'K1ABC'" << qint64(3)
                                                                      << false;
        QTest::newRow("a key column made NULL") << "Mode = NULL" << qint64(3) << false;
        QTest::newRow("My Park cleared onto the pair, folded") << "My_Sig_Info = ''" << qint64(4) << true;
        QTest::newRow("My Park made NULL onto the pair") << "My_Sig_Info = NULL" << qint64(4) << true;
        QTest::newRow("Their Park cleared onto the pair, folded") << "Sig_Info = ''" << qint64(5) << true;
        QTest::newRow("My Park changed, no twin") << "My_Sig_Info = 'K-0003'" << qint64(4) << false;
        QTest::newRow("the call's case twin, other column") << "RST_Sent = '57'" << qint64(6) << false;
        QTest::newRow("the call's case twin to its twin's call exactly") << "Callsign = 'K1ABC'" << qint64(6)
                                                                         << true;
        QTest::newRow("the park's case twin to its twin's park exactly") << "Sig_Info = 'K-0002'" << qint64(7)
                                                                         << true;
        QTest::newRow("NULL parks, band's case changed beside the twin") << "Band = '40M'" << qint64(8) << true;
        QTest::newRow("NULL parks made empty beside the twin") << "My_Sig_Info = '', Sig_Info = ''" << qint64(8)
                                                               << true;
        QTest::newRow("NULL parks made empty onto the other contact exactly")
            << "Band = '40M', My_Sig_Info = '', Sig_Info = ''" << qint64(8) << true;
        QTest::newRow("a lone call's case fixed") << "Callsign = 'K7LONE'" << qint64(9) << false;
        QTest::newRow("a lone call's blanks dropped") << "Callsign = 'K7PAD'" << qint64(10) << false;
        QTest::newRow("NULL parks, band typed over in upper case beside the twin") << "Band = '20M'" << qint64(11)
                                                                                   << true;
        QTest::newRow("call typed over in upper case beside its twin with blanks") << "Callsign = 'W9TWN'"
                                                                                   << qint64(13) << true;
        QTest::newRow("the padded twin's blanks dropped beside the other") << "Callsign = 'W9TWN'" << qint64(14)
                                                                           << true;
        QTest::newRow("every contact, the mode's case only") << "Mode = lower(Mode)" << qint64(0) << true;
    }
    void editsOfTwinsAndTheirKeys()
    {
        QFETCH(QString, set);
        QFETCH(qint64, key);
        QFETCH(bool, refused);
        adiftest::TestDb t;
        App().db()->exec("DROP TRIGGER " + std::string(ContactsSchema::kDuplicateInsertTrigger));
        App().db()->exec("INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, My_Sig_Info, "
                         "Sig_Info, My_Call) VALUES "
                         "('K1ABC', '2024-01-01', '12:00', '20M', 'SSB', '', '', 'N0CALL'), "
                         "('K1ABC', '2024-01-01', '12:00', '20m', 'SSB', '', '', 'N0CALL'), "
                         "('K9XYZ', '2024-01-01', '12:00', '40M', 'SSB', '', '', 'N0CALL'), "
                         "('K1ABC', '2024-01-01', '12:00', '20m', 'ssb', 'K-0001', '', 'N0CALL'), "
                         "('K1ABC', '2024-01-01', '12:00', '20m', 'ssb', '', 'K-0002', 'N0CALL'), "
                         "('k1abc', '2024-01-01', '12:00', '20M', 'SSB', '', '', 'N0CALL'), "
                         "('K1ABC', '2024-01-01', '12:00', '20m', 'ssb', '', 'k-0002', 'N0CALL'), "
                         "('K9XYZ', '2024-01-01', '12:00', '40m', 'SSB', NULL, NULL, 'N0CALL'), "
                         "('k7lone', '2024-01-01', '12:00', '40M', 'SSB', '', '', 'N0CALL'), "
                         "(' K7PAD ', '2024-01-01', '12:00', '40M', 'SSB', '', '', 'N0CALL'), "
                         "('K0BTW', '2024-05-11', '10:00', '20m', 'CW', NULL, NULL, 'N0CALL'), "
                         "('K0BTW', '2024-05-11', '10:00', '20M', 'CW', NULL, NULL, 'N0CALL'), "
                         "('w9twn', '2024-05-11', '10:05', '20M', 'CW', '', '', 'N0CALL'), "
                         "(' W9TWN ', '2024-05-11', '10:05', '20M', 'CW', '', '', 'N0CALL')");
        modDBTools::ApplyLiveConnectionSettings(); // the twins are old ones now
        QVERIFY(RuleInPlace(*App().db()));
        const QList<QStringList> before = Rows();

        const std::string sql = "UPDATE Contacts SET " + set.toStdString() + (key > 0 ? " WHERE PriKey = ?" : "");
        QString error;
        int changed = 0;
        try {
            SQLite::Statement update(*App().db(), sql);
            if (key > 0)
                update.bind(1, int64_t(key));
            changed = update.exec();
        } catch (const DbError& e) {
            error = errorText(e);
        }
        QCOMPARE(error, refused ? kUnique : QString());
        if (refused)
            QCOMPARE(Rows(), before);
        else
            QCOMPARE(changed, key > 0 ? 1 : 14);
    }

    // The editors meet an update that changes a key only in case or blanks
    // beside an old twin as any other repeat: refused, naming the stored
    // twin, nothing changed. Key 1 and key 2 are K0BTW's twins with NULL
    // parks (20m and 20M), key 3 and key 4 W9TWN's (in lower case, and with
    // blanks around).
    void keyFixBesideATwinIsRefusedByTheEditors_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<QString>("report");
        const QString holds = QStringLiteral("Save failed: ") + kUnique + "\n\nThe log already holds this contact: ";
        QTest::newRow("record editor, band") << "record editor, band" << qint64(1)
                                             << holds + "K0BTW 2024-05-11 10:00 20M CW.";
        QTest::newRow("record editor, call") << "record editor, call" << qint64(3)
                                             << holds + "W9TWN 2024-05-11 10:05 20M CW.";
        QTest::newRow("bulk edit, band")
            << "bulk edit, band" << qint64(1)
            << "Bulk edit failed.\n\n" + kUnique
                   + "\n\n1 QSO was not changed, as it would then repeat a contact already in the log:\n- K0BTW "
                     "2024-05-11 10:00 20m CW, which would repeat K0BTW 2024-05-11 10:00 20M CW";
    }
    void keyFixBesideATwinIsRefusedByTheEditors()
    {
        QFETCH(QString, writer);
        QFETCH(qint64, key);
        QFETCH(QString, report);
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        App().db()->exec("DROP TRIGGER " + std::string(ContactsSchema::kDuplicateInsertTrigger));
        Store({"K0BTW", "2024-05-11", "10:00", "20m", "CW", "<null>", "<null>"});
        Store({"K0BTW", "2024-05-11", "10:00", "20M", "CW", "<null>", "<null>"});
        Store({"w9twn", "2024-05-11", "10:05", "20M", "CW", "", ""});
        Store({" W9TWN ", "2024-05-11", "10:05", "20M", "CW", "", ""});
        modDBTools::ApplyLiveConnectionSettings(); // the twins are old ones now
        w->ReloadContacts();
        const QList<QStringList> before = Rows();

        if (writer.startsWith("record editor")) {
            auto* e = new wndADIFDBEditor(w);
            e->OpenAtPriKey(key);
            if (writer.endsWith("band"))
                e->cbBand->setEditText(QStringLiteral("20M"));
            else
                e->txtCallsign->setText(QStringLiteral("W9TWN"));
            e->btnSave_Pressed();
            delete e;
        } else {
            wndEditSelectedQSOs editor(w);
            editor.SelectedPKs = {key};
            editor.cbField->setCurrentIndex(0); // Band
            editor.txtNewValue->setText(QStringLiteral("20M"));
            editor.ApplyBulkEdit();
        }
        QCOMPARE(seam.messages.join(u'|'), report);
        QCOMPARE(Rows(), before);
    }

    // The fold drops exactly the blanks the writers trim (QString::trimmed:
    // every character QChar::isSpace counts, and no other) and upper-cases
    // ASCII letters only, as every writer does (the import, both loggers,
    // the record editor): what a writer makes of a value is the value
    // folded, letters outside ASCII as they were. Blanks inside a value stay.
    void foldAgreesWithTheWriters()
    {
        const std::set<unsigned> blanks(std::begin(ContactsSchema::kBlankCodePoints),
                                        std::end(ContactsSchema::kBlankCodePoints));
        for (unsigned u = 0; u <= 0xFFFF; ++u) {
            if (QChar(char16_t(u)).isSpace() != (blanks.count(u) == 1))
                QFAIL(qPrintable(QStringLiteral("U+%1 differs").arg(u, 4, 16, QLatin1Char('0'))));
        }
        SQLite::Database db(":memory:");
        SQLite::Statement fold(db, "SELECT " + ContactsSchema::Folded("?1") + ", " + ContactsSchema::Folded("NULL"));
        const QStringList cores{"k1ed/p", "us-0001", "20m", "k1 ed", "a", "dk1ßx", "r1дx", "ta1ıx", "ja1ｘy",
                                "ßk1", "k1ß", "é"};
        for (const unsigned blank : blanks) {
            const QString b = QString::fromUcs4(reinterpret_cast<const char32_t*>(&blank), 1);
            for (const QString& core : cores) {
                for (const QString& value : {core, b + core + b + b, b + core, core + b}) {
                    fold.reset();
                    fold.bind(1, value.toStdString());
                    QVERIFY(fold.executeStep());
                    const QString folded = QString::fromStdString(fold.getColumn(0).getString());
                    QCOMPARE(folded, keyfold::Fold(value));
                    QCOMPARE(fold.getColumn(1).getString(), std::string());
                    QCOMPARE(recordeditor::UppercaseAndTrim(value), folded);
                    QCOMPARE(logger::UppercaseAndTrim(value), folded);
                    const QString record = QStringLiteral("<CALL:%1>%2<EOR>").arg(value.size()).arg(value);
                    QCOMPARE(adif::ParseRecord(record).callsign, folded);
                }
            }
        }
    }

    // The twin search, the triggers' and the one that names a repeated
    // contact, seeks through the folded key's index: a scan would read the
    // whole log for every contact written.
    void twinSearchSeeksThroughTheFoldedIndex_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("as the triggers name it") << "twin.";
        QTest::newRow("as the repeated contact's search does") << "";
    }
    void twinSearchSeeksThroughTheFoldedIndex()
    {
        QFETCH(QString, table);
        adiftest::TestDb t;
        SQLite::Statement plan(t.db(), "EXPLAIN QUERY PLAN SELECT 1 FROM Contacts"
                                           + std::string(table.isEmpty() ? "" : " AS twin") + " WHERE "
                                           + ContactsSchema::SameFoldedKey(table.toStdString(), ""));
        QStringList steps;
        while (plan.executeStep())
            steps << QString::fromStdString(plan.getColumn("detail").getString());
        QCOMPARE(steps, QStringList{QStringLiteral("SEARCH %1 USING INDEX %2 (<expr>=? AND <expr>=?)")
                                        .arg(table.isEmpty() ? "Contacts" : "twin", ContactsSchema::kFoldedKeyIndex)});
    }

    // LoTW's marks and the logbook comparison take a stored contact for the
    // one a record names when the rule does: blanks of any kind around a
    // stored value, letters outside ASCII, as the writers keep them, and a
    // date, time or mode the export writes as the record has it. A contact
    // of another mode beside it (`beside`) is neither matched nor marked.
    void logbookMatchingFindsEveryStoredForm_data()
    {
        QTest::addColumn<QStringList>("stored"); // call, date, time, band, mode
        QTest::addColumn<QString>("call");       // the record's
        QTest::addColumn<QString>("mode");       // the record's MODE and SUBMODE
        QTest::addColumn<QString>("beside");     // the mode of another contact at the same time
        const QString ssb = QStringLiteral("<MODE:3>SSB");
        QTest::newRow("date with a no-break space") << QStringList{"K1DUP", "\u00a02024-05-06", "10:00", "20M", "SSB"}
                                                    << "K1DUP" << ssb << "";
        QTest::newRow("time with a tab") << QStringList{"K1DUP", "2024-05-06", "10:00\t", "20M", "SSB"} << "K1DUP"
                                         << ssb << "";
        QTest::newRow("call with a tab") << QStringList{"\tK1DUP", "2024-05-06", "10:00", "20M", "SSB"} << "K1DUP"
                                         << ssb << "";
        QTest::newRow("call with no-break spaces")
            << QStringList{"\u00a0K1DUP\u00a0", "2024-05-06", "10:00", "20M", "SSB"} << "k1dup" << ssb << "";
        QTest::newRow("call with an ideographic space")
            << QStringList{"K1DUP\u3000", "2024-05-06", "10:00", "20M", "SSB"} << "K1DUP" << ssb << "";
        QTest::newRow("band and mode with tabs") << QStringList{"K1DUP", "2024-05-06", "10:00", "\t20m", "ssb\t"}
                                                 << "K1DUP" << ssb << "";
        QTest::newRow("call with a letter outside ASCII") << QStringList{"R1дX", "2024-05-06", "10:00", "20M", "SSB"}
                                                          << "r1дx" << ssb << "";
        QTest::newRow("date without its dashes") << QStringList{"K1DUP", "20240506", "10:00", "20M", "SSB"}
                                                 << "K1DUP" << ssb << "";
        QTest::newRow("time with seconds") << QStringList{"K1DUP", "2024-05-06", "10:00:30", "20M", "SSB"}
                                           << "K1DUP" << ssb << "";
        QTest::newRow("time without its colon") << QStringList{"K1DUP", "2024-05-06", "1000", "20M", "SSB"}
                                                << "K1DUP" << ssb << "";
        const QString fusion = QStringLiteral("<MODE:12>DIGITALVOICE<SUBMODE:6>FUSION");
        QTest::newRow("C4FM, the record's submode FUSION")
            << QStringList{"K1DUP", "2024-05-06", "10:00", "20M", "C4FM"} << "K1DUP" << fusion << "";
        QTest::newRow("YSF beside a DMR contact, the record's submode FUSION")
            << QStringList{"K1DUP", "2024-05-06", "10:00", "20M", "YSF"} << "K1DUP" << fusion << "DMR";
        QTest::newRow("D-STAR beside a C4FM contact, the record's submode DSTAR")
            << QStringList{"K1DUP", "2024-05-06", "10:00", "20M", "D-STAR"} << "K1DUP"
            << "<MODE:12>DIGITALVOICE<SUBMODE:5>DSTAR" << "C4FM";
    }
    void logbookMatchingFindsEveryStoredForm()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, call);
        QFETCH(QString, mode);
        QFETCH(QString, beside);
        adiftest::TestDb t;
        Store(stored + QStringList{"", ""});
        if (!beside.isEmpty())
            Store({"K1DUP", "2024-05-06", "10:00", "20M", beside, "", ""});
        const QString record = Field("CALL", call) + "<QSO_DATE:8>20240506<TIME_ON:4>1000<BAND:3>20m" + mode
                               + "<STATION_CALLSIGN:6>N0CALL<EOR>";
        QCOMPARE(logbooks::QRZMatchingPriKeys(record, QStringLiteral("N0CALL")), QList<qint64>{1});
        QCOMPARE(logbooks::MarkLoTWMatchingRecords(record, QStringLiteral("L")), qint64(1));
        QCOMPARE(t.count("WHERE QSOFlags LIKE '%L%' AND PriKey = 1"), qint64(1));
        QCOMPARE(t.count("WHERE QSOFlags LIKE '%L%'"), qint64(1));
    }

    // A stored key is the same as another when the log's own export writes
    // them alike and the import reads that back as one: each of `same` folds
    // as the first, and so does what the import makes of the export's
    // record of it; each of `apart` folds otherwise.
    void foldTakesWhatTheExportWritesAsOne_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("same");
        QTest::addColumn<QStringList>("apart");
        QTest::newRow("date") << "ContactDate" << QStringList{"2024-06-01", "20240601", " 2024-06-01", "20240601\t"}
                              << QStringList{"2024-06-02", "20240602", "2024-01-06", "2024-06"};
        QTest::newRow("time") << "ContactTime"
                              << QStringList{"10:00", "1000", "100000", "10:00:00", "10:00:30", "10:00:59", " 10:00",
                                             "1000 "}
                              << QStringList{"10:01", "1001", "09:00", "1100", "100", "10"};
        QTest::newRow("time of three digits") << "ContactTime" << QStringList{"9:05", "905", "9:05 "}
                                              << QStringList{"09:05", "0905", "9:06"};
        QTest::newRow("FUSION") << "Mode" << QStringList{"C4FM", "YSF", "FUSION", "c4fm", " ysf", "Fusion\t"}
                                << QStringList{"DMR", "DSTAR", "D-STAR", "FREEDV", "SSB", "C4FM2", "Y SF"};
        QTest::newRow("DSTAR") << "Mode" << QStringList{"D-STAR", "DSTAR", "d-star", "dstar "}
                               << QStringList{"DMR", "FUSION", "D STAR", "DSTAR-"};
        QTest::newRow("FT8") << "Mode" << QStringList{"FT8", "ft8", " FT8"} << QStringList{"FT4", "MFSK", "FT-8"};
        QTest::newRow("SSB") << "Mode" << QStringList{"SSB", "ssb"} << QStringList{"USB", "LSB", "SSTV"};
    }
    void foldTakesWhatTheExportWritesAsOne()
    {
        QFETCH(QString, column);
        QFETCH(QStringList, same);
        QFETCH(QStringList, apart);
        SQLite::Database db(":memory:");
        SQLite::Statement fold(db, "SELECT " + ContactsSchema::FoldedKey(column.toStdString(), "?1"));
        const auto folded = [&fold](const QString& value) {
            fold.reset();
            fold.bind(1, value.toStdString());
            return fold.executeStep() ? QString::fromStdString(fold.getColumn(0).getString())
                                      : QStringLiteral("<none>");
        };
        // The stored value of `column` written by the export and read back.
        const auto roundTrip = [&column](const QString& value) {
            adif::ExportRow row;
            row.callsign = QStringLiteral("K1DUP");
            row.contactDate = column == "ContactDate" ? value : QStringLiteral("2024-06-01");
            row.contactTime = column == "ContactTime" ? value : QStringLiteral("10:00");
            row.mode = column == "Mode" ? value : QStringLiteral("SSB");
            const adif::ParsedRecord read =
                adif::ParseRecord(adif::BuildRecord(row, adif::RecordForm::File, QStringLiteral("N0CALL")));
            return column == "ContactDate" ? read.date : column == "ContactTime" ? read.time : read.mode;
        };
        const QString one = folded(same.first());
        for (const QString& value : same) {
            QVERIFY2(folded(value) == one, qPrintable(value + " folds to " + folded(value) + ", not " + one));
            const QString back = roundTrip(value);
            QVERIFY2(folded(back) == one, qPrintable(value + " comes back as " + back + ", folded " + folded(back)));
        }
        for (const QString& value : apart)
            QVERIFY2(folded(value) != one, qPrintable(value + " folds as " + same.first()));
    }

    // An index of the folded key's name made otherwise (by another program)
    // is made anew: the twin search would not find its seek in it.
    void foldedIndexOfAnotherTextIsMadeAnew()
    {
        adiftest::TestDb t;
        t.db().exec(std::string("DROP INDEX ") + ContactsSchema::kFoldedKeyIndex);
        t.db().exec(std::string("CREATE INDEX ") + ContactsSchema::kFoldedKeyIndex + " ON Contacts (Callsign)");
        QVERIFY(!RuleInPlace(t.db()));
        duplicaterule::Ensure(t.db());
        QVERIFY(RuleInPlace(t.db()));
    }

    // A refusal names the stored contact as the operator reads it: each
    // part trimmed, an empty one left out, no gap where it stood.
    void describeLeavesNoGaps_data()
    {
        QTest::addColumn<QStringList>("key");
        QTest::addColumn<QString>("named");
        QTest::newRow("every part") << QStringList{"K1ED", "2024-05-06", "10:41", "20M", "SSB", "K-0001", "K-0002"}
                                    << "K1ED 2024-05-06 10:41 20M SSB, My Park K-0001, Their Park K-0002";
        QTest::newRow("no mode") << QStringList{"K1ED", "2024-05-06", "10:41", "20M", "", "K-0001", ""}
                                 << "K1ED 2024-05-06 10:41 20M, My Park K-0001";
        QTest::newRow("blanks around, blank parts")
            << QStringList{" k5ed ", "2024-05-06", "10:41 ", "\t20m", " ", " ", "K-0002 "}
            << "k5ed 2024-05-06 10:41 20m, Their Park K-0002";
        QTest::newRow("no date or time") << QStringList{"K1ED", "", "", "20M", "SSB", "", ""} << "K1ED 20M SSB";
    }
    void describeLeavesNoGaps()
    {
        QFETCH(QStringList, key);
        QFETCH(QString, named);
        QCOMPARE(duplicaterule::Describe({key[0], key[1], key[2], key[3], key[4], key[5], key[6]}), named);
    }

    // Only the rule's own refusal counts as a duplicate: a writer that
    // skips duplicates must not skip a contact another constraint refused.
    void onlyTheRuleIsARefusal_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("refusal");
        const QString insert = QStringLiteral("INSERT INTO Contacts (PriKey, Callsign, ContactDate, ContactTime, "
                                              "Band, Mode, My_Sig_Info, Sig_Info, Comment, My_Call) VALUES ");
        QTest::newRow("the insert trigger's refusal")
            << insert + "(NULL, 'K1ABC', '2024-01-01', '12:00', '20m', 'ssb', '', '', '', 'N0CALL')" << true;
        QTest::newRow("the update trigger's refusal") << "UPDATE Contacts SET Band = '20m' WHERE PriKey = 2" << true;
        QTest::newRow("the index's own, an old twin made exact")
            << "UPDATE Contacts SET Band = '20M' WHERE PriKey = 3" << true;
        QTest::newRow("another trigger's RAISE")
            << insert + "(NULL, 'ZZ1ZZ', '2024-01-01', '12:00', '20M', 'SSB', '', '', '', 'N0CALL')" << false;
        QTest::newRow("NOT NULL")
            << insert + "(NULL, 'K2ABC', '2024-01-01', '12:00', '20M', 'SSB', '', '', '', NULL)" << false;
        QTest::newRow("another unique index")
            << insert + "(NULL, 'K2ABC', '2024-01-01', '12:00', '20M', 'SSB', '', '', 'taken', 'N0CALL')" << false;
        QTest::newRow("the primary key")
            << insert + "(1, 'K2ABC', '2024-01-01', '12:00', '20M', 'SSB', '', '', '', 'N0CALL')" << false;
    }
    void onlyTheRuleIsARefusal()
    {
        QFETCH(QString, statement);
        QFETCH(bool, refusal);
        adiftest::TestDb t;
        SQLite::Database& db = *App().db();
        db.exec("DROP TRIGGER " + std::string(ContactsSchema::kDuplicateInsertTrigger));
        db.exec("INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, My_Sig_Info, Sig_Info, "
                "Comment, My_Call) VALUES "
                "('K1ABC', '2024-01-01', '12:00', '20M', 'SSB', '', '', 'taken', 'N0CALL'), "
                "('K1ABC', '2024-01-01', '12:00', '40M', 'SSB', '', '', '', 'N0CALL'), "
                "('K1ABC', '2024-01-01', '12:00', '20m', 'SSB', '', '', '', 'N0CALL')");
        modDBTools::ApplyLiveConnectionSettings(); // key 3 an old twin of key 1
        db.exec("CREATE UNIQUE INDEX ux_test_comment ON Contacts (Comment) WHERE Comment <> ''");
        db.exec("CREATE TRIGGER test_no_zz BEFORE INSERT ON Contacts WHEN new.Callsign LIKE 'ZZ%' "
                "BEGIN SELECT RAISE(ABORT, 'no ZZ calls'); END");
        try {
            db.exec(statement.toStdString());
            QFAIL("the statement was not refused");
        } catch (const DbError& e) {
            QCOMPARE(duplicaterule::IsRefusal(e), refusal);
        }
    }

    // The import's batch goes on past a refused twin: the rows around it
    // are kept, the twin is counted and logged as the exact repeat is.
    void refusedTwinLeavesTheImportBatchOpen()
    {
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Store({"K1DUP", "2024-05-06", "10:00", "20M", "SSB", "", ""});
        w->ReloadContacts();
        QByteArray file = "<EOH>\n";
        for (int i = 0; i < 120; ++i) {
            const QString call = QStringLiteral("K%1NEW").arg(i);
            file += QStringLiteral("<CALL:%1>%2<QSO_DATE:8>20240506<TIME_ON:4>1000<BAND:3>20m<MODE:3>SSB<EOR>\n")
                        .arg(call.size())
                        .arg(call)
                        .toLatin1();
            if (i % 40 == 7)
                file += (i % 80 == 7 ? Record(QStringLiteral("20m"), QStringLiteral("ssb"))
                                     : Record(QStringLiteral("20M"), QStringLiteral("SSB")))
                            .toLatin1()
                        + "\n";
        }
        RunImport(*w, adiftest::writeFile(mDir, QStringLiteral("many.adi"), file));
        QCOMPARE(seam.messages, QStringList{summary(123, 120, 3)});
        QCOMPARE(t.count("WHERE Callsign LIKE 'K%NEW'"), qint64(120));
        QCOMPARE(t.count(), qint64(121));
        QCOMPARE(ImportLog().count(QStringLiteral("\"Duplicate ignored\",\"K1DUP\"")), 3);
    }

    // The kept contact of a pair goes through the record editor (deleted, or
    // its call corrected): its twin guards the pair at once, so the log's
    // own export, taken before, brings back nothing in the same run.
    void keptTwinGoneInTheEditorLeavesItsTwinGuarding_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("deleted") << "deleted";
        QTest::newRow("call corrected") << "call corrected";
    }
    void keptTwinGoneInTheEditorLeavesItsTwinGuarding()
    {
        QFETCH(QString, how);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        Window1::destroyInstance();
        const QString file = folders.appData() + "/database/Orvandel.sqlite";
        MakeLogWithTwins(file, false);
        start(seam);
        if (QTest::currentTestFailed())
            return stop(seam);
        Window1& main = Window1::instance();
        const QString exported = mDir.filePath(QStringLiteral("before.adi"));
        main.ExportAllRowsToADIF(exported);

        auto* e = new wndADIFDBEditor(&main);
        e->OpenAtPriKey(1);
        if (how == "deleted") {
            seam.answers << 0; // "Delete"
            e->btnDelete_Pressed();
        } else {
            e->txtCallsign->setText(QStringLiteral("K1ABD"));
            e->btnSave_Pressed();
        }
        delete e;
        const QList<QStringList> before = Rows();
        QCOMPARE(before.size(), how == "deleted" ? 5 : 6);

        seam.messages.clear();
        RunImport(main, exported);
        QCOMPARE(seam.messages, QStringList{summary(6, 0, 6)});
        QCOMPARE(Rows(), before);
        stop(seam);
    }
};

ORV_TEST_MAIN(TestDuplicateRule)
#include "test_duplicate_rule.moc"
