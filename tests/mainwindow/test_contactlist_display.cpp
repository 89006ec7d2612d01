// The current contact, the display after each load, the record-count line
// and the colours of confirmed rows.
#include "ContactListFixture.h"
#include "TestMain.h"

#include "mainwindow/CurrentContact.h"

#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

using namespace listtest;
using testsupport::ContactValues;

namespace {

// WindowText is the palette role a QLabel draws its text with, so this reads the colour the label
// asks for without painting it.
QColor TextColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

// The widgets that are hidden as a group when the list is empty and shown again once it has rows.
// lblMessage is left out because the tests check its text in both displays.
QList<QWidget*> Details(const ConRightPanel* p)
{
    return {p->QRZPic,       p->lblCall,       p->lblMailLine1,  p->lblMailLine2,
            p->lblMailLine3, p->lblMailLine4,  p->lblUserEmail,  p->btnQRZData,
            p->lblCheckpoint, p->lblMaxComment, p->lblProcessStatus};
}

} // namespace

// The cases drive the window's own methods directly and then read its members, its labels and the
// GlobalVariables fields that hold the current contact. Each case opens its database before the
// window, since the window loads its list from whichever log is open.
class TestContactListDisplay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this after every data row as well as every plain test, also when a check failed
    // and returned early, so flags and selections set on one window do not reach the next.
    void cleanup() { Window1::destroyInstance(); }

    // A date is split only when it has exactly three parts. With two or four, year, month and day
    // all become empty, rather than keeping the parts that could be read: "2024-05" does not leave
    // "2024" behind.
    void rowBecomesTheCurrentContact_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("three parts") << "2024-05-06" << QStringList{"2024", "05", "06"};
        QTest::newRow("empty") << "" << QStringList{"", "", ""};
        QTest::newRow("two parts") << "2024-05" << QStringList{"", "", ""};
        QTest::newRow("four parts") << "2024-05-06-07" << QStringList{"", "", ""};
    }

    void rowBecomesTheCurrentContact()
    {
        QFETCH(QString, date);
        QFETCH(QStringList, parts);
        testsupport::OpenContactsDb({
            ContactValues{{"Callsign", "K1ABC"}, {"ContactDate", date}, {"ContactTime", "12:34"},
                          {"Band", "20M"}, {"Mode", "FT8"}, {"RST_Sent", "-10"}, {"RST_Rcvd", "-12"},
                          {"fldFrequency", "14.074"}, {"fldPower", "100"}, {"Comment", "  tnx  "},
                          {"My_Sig_Info", "K-1234"}, {"Sig_Info", "US-0001"}, {"YOUR_GRID", "FN31"},
                          {"THEIR_GRID", "JO62"}, {"SAT_NAME", "AO-91"}},
            ContactValues{{"Callsign", "W1AW"}},
        });
        Window1& w = OpenWindow();
        // Row 1 goes first so that row 0 has another contact's values to replace; otherwise the
        // checks could pass on what opening the window had already set.
        w.UpdateContactFromRow(1);
        w.UpdateContactFromRow(0);
        QCOMPARE(w.PriKey, qint64(1));
        QCOMPARE(GlobalVariables::Callsign, QStringLiteral("K1ABC"));
        QCOMPARE((QStringList{GlobalVariables::ContactYear, GlobalVariables::ContactMonth,
                              GlobalVariables::ContactDay}),
                 parts);
        QCOMPARE(GlobalVariables::ContactTime, QStringLiteral("12:34"));
        QCOMPARE(GlobalVariables::ContactRST, QStringLiteral("-10"));
        QCOMPARE(GlobalVariables::ContactRSTR, QStringLiteral("-12"));
        // The blanks around the comment must survive in both copies, so neither may be trimmed on
        // the way.
        QCOMPARE(GlobalVariables::Comment, QStringLiteral("  tnx  "));
        QCOMPARE(GlobalVariables::RecComment, QStringLiteral("  tnx  "));
        QCOMPARE(GlobalVariables::ContactTHEIR_GRID, QStringLiteral("JO62"));
        QCOMPARE(w.SAT_NAME, QStringLiteral("AO-91"));

        // Every value is replaced, empty ones included.
        w.UpdateContactFromRow(1);
        // W1AW was stored with a call sign alone, so any field still holding a K1ABC value here
        // was skipped rather than overwritten. QString() compares equal to an empty string, so
        // null and empty both pass.
        QCOMPARE(GlobalVariables::Callsign, QStringLiteral("W1AW"));
        QCOMPARE(GlobalVariables::Comment, QString());
        QCOMPARE(GlobalVariables::ContactYOUR_PARK, QString());
        QCOMPARE(w.SAT_NAME, QString());

        // Rows outside the list change nothing.
        w.UpdateContactFromRow(-1);
        // With two contacts the valid rows are 0 and 1, so -1 and 2 are the nearest indexes
        // outside on either side. Key 2 and W1AW must remain from the call before.
        w.UpdateContactFromRow(2);
        QCOMPARE(w.PriKey, qint64(2));
        QCOMPARE(GlobalVariables::Callsign, QStringLiteral("W1AW"));
    }

    void reloadWithRowsShowsTheFirstContact()
    {
        testsupport::OpenGeneratedDb(30);
        Window1& w = OpenWindow();
        // Start from the empty display, then reload into rows.
        w.ResetUIForNoContacts();
        // Stopped by hand so that finding it active after the reload proves the reload itself
        // started it.
        w.tmrLookupTimer->stop();
        w.ReloadContacts();
        QCOMPARE(w.lbContacts->selectedRowIndex(), 0);
        QCOMPARE(w.PriKey, qint64(1));
        QCOMPARE(GlobalVariables::Callsign, QStringLiteral("K1ABC"));
        QVERIFY(w.tmrLookupTimer->isActive());
        QCOMPARE(w.tmrLookupTimer->interval(), 250);
        // isHidden() tells a widget's own state and does not turn true merely because a parent is
        // not on screen, so the check does not depend on the window being shown.
        for (QWidget* d : Details(w.ConRightPanel1))
            QVERIFY2(!d->isHidden(), qPrintable(d->metaObject()->className()));
        QCOMPARE(w.ConRightPanel1->lblMessage->text(), QStringLiteral("E-Mail Address"));
        QCOMPARE(TextColour(w.ConRightPanel1->lblMessage), QColor(0xFF, 0xFF, 0x00));
        // The placeholders stay until a lookup fills them.
        QCOMPARE(w.ConRightPanel1->lblCall->text(), QStringLiteral("Callsign"));
        QCOMPARE(w.ConRightPanel1->lblMailLine3->text(), QStringLiteral("Address Line 3"));
        QCOMPARE(w.ConRightPanel1->lblUserEmail->text(), QStringLiteral("EMail"));
        QCOMPARE(StatusLine(w), QStringLiteral("Records: 30   Selected: 1"));
    }

    void reloadWithoutRowsShowsTheEmptyDisplay()
    {
        testsupport::OpenGeneratedDb(30);
        Window1& w = OpenWindow();
        // From here to the results item, leftovers of an earlier contact are planted, so that the
        // checks below show the empty display clearing them and not just finding them empty.
        w.TempComment = QStringLiteral("one time");
        w.mHasQRZData = true;
        w.mQRZPhotoURL = QStringLiteral("https://example.invalid/p.jpg");
        w.ConRightPanel1->lblCall->setText(QStringLiteral("K1ABC"));
        w.ConRightPanel1->lbQRZResults->addItem(QStringLiteral("Name: Bob"));
        // Filtering to no match takes the list from 30 rows to 0 through the ordinary search path,
        // without calling ResetUIForNoContacts directly.
        w.ApplySearchFilter(QStringLiteral("nothing matches this"));

        QCOMPARE(w.lbContacts->rowCount(), 0);
        for (QWidget* d : Details(w.ConRightPanel1))
            QVERIFY(d->isHidden());
        QCOMPARE(w.ConRightPanel1->lblMessage->text(), QStringLiteral("No Data Available"));
        QCOMPARE(TextColour(w.ConRightPanel1->lblMessage), QColor(0xFF, 0xFF, 0x00));
        QCOMPARE(w.ConRightPanel1->lblCall->text(), QStringLiteral("Callsign"));
        QCOMPARE(w.ConRightPanel1->lbQRZResults->count(), 0);
        QVERIFY(GlobalVariables::Callsign.isEmpty());
        QVERIFY(GlobalVariables::ContactTHEIR_GRID.isEmpty());
        QVERIFY(w.TempComment.isEmpty());
        QVERIFY(!w.mHasQRZData);
        QVERIFY(w.mQRZPhotoURL.isEmpty());
        // Key 0 stands for no current contact; the first stored contact has key 1.
        QCOMPARE(w.PriKey, qint64(0));
        // Written while hidden.
        QCOMPARE(StatusLine(w), QStringLiteral("Records: 0   Selected: 0"));
    }

    void firstRowSelectionStandsBackDuringSearchOrPageChange()
    {
        testsupport::OpenGeneratedDb(30);
        Window1& w = OpenWindow();
        // Any row but 0 would do: a selection that failed to stand back would move it to 0.
        w.lbContacts->setSelectedRowIndex(4);
        // The two flags are raised one at a time, so each must hold the selection back without the
        // other.
        w.mSearchInProgress = true;
        w.SelectFirstRowIfAny();
        w.mSearchInProgress = false;
        w.mChangingSelectionPage = true;
        w.SelectFirstRowIfAny();
        w.mChangingSelectionPage = false;
        QCOMPARE(w.lbContacts->selectedRowIndex(), 4);
    }

    void statusLine_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QList<qint64>>("keys");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("expected");
        QTest::newRow("keys") << qint64(1234) << QList<qint64>{4, 5, 6} << false
                              << "Records: 1234   Selected: 3";
        // The one key listed here is not used, because the test calls selectEvery() when `all` is
        // set. A select-all counts as the whole total, hence 1234 and not 1.
        QTest::newRow("select-all") << qint64(1234) << QList<qint64>{4} << true
                                    << "Records: 1234   Selected: 1234";
        QTest::newRow("nothing") << qint64(0) << QList<qint64>{} << false
                                 << "Records: 0   Selected: 0";
    }

    void statusLine()
    {
        QFETCH(qint64, total);
        QFETCH(QList<qint64>, keys);
        QFETCH(bool, all);
        QFETCH(QString, expected);
        // The log is empty, so the 1234 in the expected lines can come only from mTotalRows, set
        // by hand below, and the selected count only from the selection.
        testsupport::OpenContactsDb({});
        Window1& w = OpenWindow();
        w.mTotalRows = total;
        if (all)
            w.Selection().selectEvery();
        else
            w.Selection().selectExactly(keys);
        w.UpdateProcessStatus();
        QCOMPARE(StatusLine(w), expected);
    }

    void longJobsKeepTheirLine_data()
    {
        QTest::addColumn<bool>("import");
        QTest::newRow("file import") << true;
        QTest::newRow("batch send") << false;
    }

    void longJobsKeepTheirLine()
    {
        QFETCH(bool, import);
        testsupport::OpenGeneratedDb(30);
        Window1& w = OpenWindow();
        (import ? w.mImpInProgress : w.mBatchRunning) = true;
        w.ConRightPanel1->lblProcessStatus->setText(QStringLiteral("Importing ADIF: 10 of 90"));
        // The reload and the selection are both moments at which the "Records:" line would
        // normally be written; with either job's flag up, neither may replace the job's progress
        // text.
        w.ReloadContacts();
        w.lbContacts->setSelectedRowIndex(3);
        QCOMPARE(StatusLine(w), QStringLiteral("Importing ADIF: 10 of 90"));
        (import ? w.mImpInProgress : w.mBatchRunning) = false;
    }

    // Blanks and case around the flag are ignored, so " y" and "y " count as "Y", while "N" and
    // empty count as not confirmed. A contact both sent and received takes a third colour of its
    // own, not one of the two.
    void confirmedRowsAreColoured_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("rcvd");
        QTest::addColumn<QColor>("colour");  // invalid: the list's own colour
        QTest::newRow("sent") << "Y" << "" << modSettings::ConfirmSentColor;
        QTest::newRow("sent, blanks and case") << " y" << "N" << modSettings::ConfirmSentColor;
        QTest::newRow("received") << "N" << "Y" << modSettings::ConfirmReceivedColor;
        QTest::newRow("both") << "Y" << "y " << modSettings::SentAndRcvdColor;
        QTest::newRow("neither") << "" << "N" << QColor();
    }

    void confirmedRowsAreColoured()
    {
        QFETCH(QString, sent);
        QFETCH(QString, rcvd);
        QFETCH(QColor, colour);
        testsupport::OpenContactsDb(
            {ContactValues{{"Callsign", "K1ABC"}, {"QSL_Sent", sent}, {"QSL_Rcvd", rcvd}}});
        Window1& w = OpenWindow();
        // White is the starting background, so a pixel in the row's colour must come from the
        // painted text.
        QImage image(200, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter g(&image);
        QFont font = g.font();
        // Large glyphs have strokes wide enough to contain fully covered pixels. Smoothed edges
        // blend with the white and would not equal the colour exactly, which the search below
        // requires.
        font.setPixelSize(24);
        g.setFont(font);
        // Any column of the row takes the row's colour.
        const bool drawn = w.lbContacts_PaintCellText(g, 0, 1, QRect(0, 0, 200, 30));
        // Painting is ended before the image's pixels are read.
        g.end();
        // The return value tells whether the cell was painted here. For an unconfirmed row it must
        // be false, which leaves the text to the list's own drawing, and there is then no colour
        // to look for.
        QCOMPARE(drawn, colour.isValid());
        if (drawn) {
            bool found = false;
            // One exact match is enough, so both loops stop at the first; which pixels are covered
            // depends on the font.
            for (int y = 0; y < image.height() && !found; ++y)
                for (int x = 0; x < image.width() && !found; ++x)
                    found = image.pixelColor(x, y) == colour;
            QVERIFY(found);
        }
    }
};

ORV_TEST_MAIN(TestContactListDisplay)
#include "test_contactlist_display.moc"
