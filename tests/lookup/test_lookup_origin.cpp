// The missing-account box belongs to a selection the user makes: a row the
// program selects again (a reload after a save, an import or a WSJT-X
// contact) shows the text in the panel only, whole, and never more than one
// such box is open at a time.
#include "../mainwindow/ContactListFixture.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "core/modSettings.h"
#include "lookup/LookupText.h"
#include "mainwindow/ConRightPanel.h"
#include "recordeditor/wndADIFDBEditor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

using namespace testsupport;

namespace {

const QString kMissing = QString::fromUtf16(lookuptext::kMissingAccount);
const QString kBox = kMissing + QStringLiteral("\n\nProcessing stopped. No No-Email status was assigned for this failure.");

QString wsjtContact(int n)
{
    const QString call = QStringLiteral("W%1WS").arg(n);
    return QStringLiteral("<CALL:%1>%2<QSO_DATE:8>20240507<TIME_ON:6>08%3000<BAND:3>20m<MODE:3>FT8<EOR>")
        .arg(call.size())
        .arg(call)
        .arg(n, 2, 10, QLatin1Char('0'));
}

// Whether a label's whole text, wrapped as the label wraps it, fits inside it.
bool showsWholeText(const QLabel* label)
{
    const QRect room = label->contentsRect();
    const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    return room.contains(label->fontMetrics().boundingRect(room, flags, label->text()));
}

} // namespace

class TestLookupOrigin : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshUserFolders> mFolders;
    std::unique_ptr<SeamWithOpenBox> mSeam;

    Window1& open()
    {
        OpenContactsDb({
            {{"Callsign", "Q1ABC"}, {"ContactDate", "2026-01-01"}, {"ContactTime", "10:00"}},
            {{"Callsign", "Q2XYZ"}, {"ContactDate", "2026-01-02"}, {"ContactTime", "10:00"}, {"Band", "20M"}},
            {{"Callsign", "Q3AAA"}, {"ContactDate", "2026-01-03"}, {"ContactTime", "10:00"}},
        });
        return listtest::OpenWindow();
    }

    // The opening's own lookup runs and settles first.
    bool settledOpening(Window1& w)
    {
        const bool settled = QTest::qWaitFor([&] { return listtest::StatusLine(w) == kMissing; }, testsupport::kPeerWaitMs);
        mSeam->messages.clear();
        return settled;
    }

    // Waits until the debounced lookup of the reselected row has run.
    static void settle(Window1& w)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!w.tmrLookupTimer->isActive(), testsupport::kPeerWaitMs);
    }

private Q_SLOTS:
    void initTestCase() { Window1::sSelectionLookupsOn = true; }

    void init()
    {
        mFolders = std::make_unique<FreshUserFolders>();
        mSeam = std::make_unique<SeamWithOpenBox>();
        modSettings::QRZUser.clear();
        modSettings::QRZPassword.clear();
    }

    void cleanup()
    {
        Window1::destroyInstance();
        mSeam.reset();
        mFolders.reset();
    }

    // Each way the program selects a row again: the panel says it, no box.
    void programReselectionShowsThePanelOnly_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("list reload") << "reload";
        QTest::newRow("three WSJT-X contacts") << "wsjt";
        QTest::newRow("record editor save") << "editor";
        QTest::newRow("locate a contact") << "locate";
    }
    void programReselectionShowsThePanelOnly()
    {
        QFETCH(QString, how);
        Window1& w = open();
        QVERIFY(settledOpening(w));
        const auto again = [&](const std::function<void()>& reselect) {
            w.ConRightPanel1->lblProcessStatus->clear();
            reselect();
            QTRY_VERIFY_WITH_TIMEOUT(w.tmrLookupTimer->isActive(), testsupport::kPeerWaitMs); // a lookup follows the reselection (intake's reload is queued)
            settle(w);
            QCOMPARE(listtest::StatusLine(w), kMissing);
        };
        if (how == "reload") {
            again([&] { w.ReloadContacts(); });
        } else if (how == "wsjt") {
            for (int n = 1; n <= 3; ++n)
                again([&] { w.ImportOneADIFRecord(wsjtContact(n), true, true, QString()); });
        } else if (how == "editor") {
            auto* editor = new wndADIFDBEditor(&w);
            editor->OpenAtPriKey(2);
            editor->txtComments->setPlainText(QStringLiteral("edited"));
            again([&] { editor->btnSave_Pressed(); });
            delete editor;
            mSeam->messages.removeAll(QStringLiteral("Record updated."));
        } else {
            again([&] { w.LoadPageContainingPK(3); });
        }
        QCOMPARE(mSeam->messages, QStringList());
        QCOMPARE(w.mQRZLookupPK, qint64(0));
    }

    // The panel's text is wider than the panel: it wraps and shows whole, at
    // the window's own size and in larger fonts, the photo below it; the
    // record-count line that follows gives the room back.
    void panelShowsTheWholeText_data()
    {
        QTest::addColumn<double>("fontScale"); // 0: as the window sets it
        QTest::newRow("the window's font") << 0.0;
        QTest::newRow("larger font") << 1.6;
        QTest::newRow("twice the font") << 2.0;
    }
    void panelShowsTheWholeText()
    {
        QFETCH(double, fontScale);
        Window1& w = open();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(settledOpening(w));
        ConRightPanel* panel = w.ConRightPanel1;
        QLabel* status = panel->lblProcessStatus;
        if (fontScale > 0)
            panel->ApplyScaledFonts(fontScale);
        QCOMPARE(status->text(), QStringLiteral("Enter QRZ username/password in Settings."));
        QVERIFY(status->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(showsWholeText(status), testsupport::kPeerWaitMs);
        QVERIFY(panel->rect().contains(status->geometry()));
        QVERIFY(panel->QRZPic->y() > status->geometry().bottom());

        w.UpdateProcessStatus();
        QVERIFY(status->text().startsWith(QStringLiteral("Records: ")));
        QTRY_COMPARE_WITH_TIMEOUT(status->height(), std::max(20, status->heightForWidth(status->width())),
                                  testsupport::kPeerWaitMs);
        QVERIFY(showsWholeText(status));
    }

    // A row the user selects, by mouse or by key, gets the box.
    void userSelectionShowsTheBox_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("click") << false;
        QTest::newRow("arrow key") << true;
    }
    void userSelectionShowsTheBox()
    {
        QFETCH(bool, byKey);
        Window1& w = open();
        QVERIFY(settledOpening(w));
        if (byKey)
            QTest::keyClick(w.lbContacts, Qt::Key_Down);
        else
            listtest::Click(w, 2);
        QVERIFY(w.tmrLookupTimer->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(mSeam->messages, QStringList{kBox}, testsupport::kPeerWaitMs);
        QCOMPARE(listtest::StatusLine(w), QStringLiteral("Processing stopped: QRZ lookup failed."));
    }

    // While the box is open, another failure (the user's next selection, a
    // reselection by the program) opens no second box; the next one after
    // it is closed does.
    void oneBoxAtATime()
    {
        Window1& w = open();
        QVERIFY(settledOpening(w));
        mSeam->whileOpen = [&] {
            listtest::Click(w, 0);
            w.tmrLookupTimer->stop();
            w.StartLookupForCurrentSelection();
        };
        listtest::Click(w, 2);
        QTRY_VERIFY_WITH_TIMEOUT(!mSeam->whileOpen, testsupport::kPeerWaitMs);
        QCOMPARE(mSeam->messages, QStringList{kBox});
        listtest::Click(w, 1);
        QTRY_COMPARE_WITH_TIMEOUT(mSeam->messages, (QStringList{kBox, kBox}), testsupport::kPeerWaitMs);
    }
};

ORV_TEST_MAIN(TestLookupOrigin)
#include "test_lookup_origin.moc"
