// The card e-mail's text: subject, body blocks, plain text, clean-up, the
// header encodings, and the body editor's layout and tokens.
#include "TestMain.h"

#include "core/modSettings.h"
#include "mail/EditorLayout.h"
#include "mail/MailMessage.h"
#include "mail/wndEditEmailBody.h"
#include "mainwindow/CurrentContact.h"
#include "mainwindow/Window1.h"

namespace {

// The contact that the expected texts are built on. The blanks matter: " 5 " is printed trimmed as
// "5w", a park of one blank is not empty and still gets its line, and the cleared park and grid
// get none. ContactYOUR_PARK appears as "My Park" and ContactTHEIR_GRID as "Your Grid".
void SetContact()
{
    using namespace GlobalVariables;
    Callsign = "K1ABC";
    ContactYear = "2024";
    ContactMonth = "3";
    ContactDay = "7";
    ContactTime = "14:03";
    ContactBand = "20M";
    ContactMode = "FT8";
    ContactRST = "-10";
    ContactRSTR = "+03";
    ContactFrequency = "14.074";
    ContactPower = " 5 ";
    ContactYOUR_PARK = " ";
    ContactTHEIR_PARK.clear();
    ContactYOUR_GRID.clear();
    ContactTHEIR_GRID = "FN42";
    RecComment = "Tnx <b>&</b>";
    // These two live in the shared window and not in the globals, so they could otherwise carry
    // over from an earlier test.
    Window1::instance().SAT_NAME.clear();
    Window1::instance().mCurrentQRZRec.reset();
    modSettings::UserCallsign = "W1AW";
}

// Sets the three switches together, so a test that wants one block also turns the other two off.
void Switches(bool contact, bool credits, bool optOut)
{
    modSettings::IncludeContactData = contact;
    modSettings::SendCredits = credits;
    modSettings::IncludeOptOut = optOut;
}

} // namespace

// The body and subject builders take no contact argument: they read the globals and settings,
// which a test fills in before it calls them. The plain text, clean-up, header and layout
// functions are given their input as arguments.
class TestMailMessage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The window must exist before SetContact runs, or its opening would overwrite the
        // contact.
        Window1::instance(); // its opening sets the sample contact
        SetContact();
        modSettings::DefaultEmailSubject = "QSL <QRZCALL> de <MYCALL>";
        modSettings::DefaultEmailBody = "<p>Hi <QRZCALL></p>";
        modSettings::OptOutHtml = "Opt out: VIDIDUR";
        Switches(false, false, false);
    }

    void bodyBlocks_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("contact");
        QTest::addColumn<bool>("credits");
        QTest::addColumn<bool>("optOut");
        QTest::addColumn<QString>("optOutHtml");
        QTest::addColumn<QString>("expected");
        // Month "3" and day "7" are padded to 03 and 07. There is no line for ContactTHEIR_PARK or
        // ContactYOUR_GRID, as both are empty.
        const QString block = "<hr><b>Contact Data</b><br>Call: K1ABC<br>Date: 2024-03-07 14:03 UTC<br>"
                              "Freq: 14.074 MHz<br>Band: 20M<br>Mode: FT8<br>RSTS: -10<br>RSTR: +03<br>"
                              "TX Power: 5w<br>My Park:  <br>Your Grid: FN42<br>";
        QTest::newRow("template alone") << "<p>Hi <QRZCALL></p>" << false << false << false << "x"
                                        << "<p>Hi K1ABC</p>";
        QTest::newRow("empty template, contact block") << "" << true << false << false << "x"
                                                       << "<br><br>" + block;
        QTest::newRow("blank opt-out adds nothing") << "A" << false << false << true << "   " << "A";
        // The bar turns into CR LF, not into a break tag; the two break tags ahead of the text set
        // it off from the template.
        QTest::newRow("opt-out with a line break") << "A" << false << false << true << "x|y"
                                                   << "A<br><br>x\r\ny";
        QTest::newRow("credits without a web page") << "A" << false << true << false << "x"
                                                    << "A<br><br>QSL by Orvandel";
    }
    void bodyBlocks()
    {
        QFETCH(QString, body);
        QFETCH(bool, contact);
        QFETCH(bool, credits);
        QFETCH(bool, optOut);
        QFETCH(QString, optOutHtml);
        QFETCH(QString, expected);
        modSettings::DefaultEmailBody = body;
        modSettings::OptOutHtml = optOutHtml;
        Switches(contact, credits, optOut);
        QCOMPARE(Window1::instance().BuildFinalEmailBody(), expected);
    }

    // Values are data in the HTML body; the plain text shows them as typed.
    void bodyEscapesValues()
    {
        modSettings::DefaultEmailBody = "<p><COMMENT></p>";
        GlobalVariables::ContactTHEIR_GRID = "<i>";
        Switches(true, false, false);
        Window1& w = Window1::instance();
        const QString html = w.BuildFinalEmailBody();
        QVERIFY(html.startsWith("<p>Tnx &lt;b&gt;&amp;&lt;/b&gt;</p>"));
        QVERIFY(html.contains("Your Grid: &lt;i&gt;<br>"));
        // Plain mode puts the values in unescaped, because HtmlToPlainText leaves entities as they
        // are. The comment's own bold tags then go with the template's tags, which leaves "Tnx &",
        // and the closing paragraph tag gives the blank line.
        const QString plain = Window1::HtmlToPlainText(w.BuildFinalEmailBody(Window1::PlaceholderMode::Plain));
        QVERIFY2(plain.startsWith("Tnx &\r\n\r\n"), qPrintable(plain));
    }

    void contactBlockEdges_data()
    {
        QTest::addColumn<QString>("power");
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("contains");
        QTest::addColumn<QString>("absent");
        QTest::newRow("power 0") << "0" << "14.074" << "3" << "Mode: FT8<br>RSTS" << "TX Power";
        QTest::newRow("power blank") << "  " << "14.074" << "3" << "RSTR: +03<br>My Park" << "TX Power";
        QTest::newRow("frequency of blanks") << "5" << "   " << "3" << "UTC<br>Band" << "Freq:";
        // Frequency is tested for blanks but printed untrimmed, so " 7.1" shows two blanks after
        // the colon; power is trimmed.
        QTest::newRow("frequency keeps its blank") << "5" << " 7.1" << "3" << "Freq:  7.1 MHz" << "Freq: 7";
        // An empty month is left empty and not padded, while the day is still padded to 07.
        QTest::newRow("empty month") << "5" << "7" << "" << "Date: 2024--07" << "Date: 2024-0-";
    }
    void contactBlockEdges()
    {
        QFETCH(QString, power);
        QFETCH(QString, frequency);
        QFETCH(QString, month);
        QFETCH(QString, contains);
        QFETCH(QString, absent);
        GlobalVariables::ContactPower = power;
        GlobalVariables::ContactFrequency = frequency;
        GlobalVariables::ContactMonth = month;
        const QString block = Window1::instance().BuildContactDataBlock();
        QVERIFY2(block.contains(contains), qPrintable(block));
        QVERIFY2(!block.contains(absent), qPrintable(block));
    }

    void subject()
    {
        modSettings::DefaultEmailSubject = "QSL <QRZCALL>|de <MYCALL>";
        // The bar becomes a line break in the subject too. The break is still there at this stage;
        // mail::EncodeSubject makes a blank of it.
        QCOMPARE(Window1::instance().BuildFinalEmailSubject(), QString("QSL K1ABC\r\nde W1AW"));
    }

    void plainText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("plain");
        QTest::newRow("breaks") << "a<br />b<BR/>c<br>d" << "a\r\nb\r\nc\r\nd";
        QTest::newRow("rule in capitals") << "a<HR>b" << "a\r\n" + QString(40, '_') + "\r\nb";
        QTest::newRow("paragraph and bold") << "<p><B>Hi</b></p>x" << "Hi\r\n\r\nx";
        QTest::newRow("link to its text") << "QSL by <a href=\"https://x.example\">https://x.example</a>!"
                                          << "QSL by https://x.example!";
        // An unfilled placeholder looks like a tag, so the tag removal takes it and leaves both
        // blanks around it.
        QTest::newRow("empty placeholder vanishes") << "Park <THEIR_PARK> ok" << "Park  ok";
        // Removal works from the left and ends at the first closing bracket that has no opening
        // one before it. In the next row the italic tags go and the underline tags remain for that
        // reason.
        QTest::newRow("lone > stops tag removal") << "a > b <i>c</i>" << "a > b <i>c</i>";
        QTest::newRow("tags before a lone > go") << "x <i>a</i> y > z <u>q</u>" << "x a y > z <u>q</u>";
        QTest::newRow("entities stay") << "&amp; <div>x</div>" << "&amp; x";
        QTest::newRow("unclosed link loses its tag") << "<a href=x>y" << "y";
    }
    void plainText()
    {
        QFETCH(QString, html);
        QFETCH(QString, plain);
        QCOMPARE(Window1::HtmlToPlainText(html), plain);
    }

    void asciiSafe()
    {
        // Dashes, curly quotes and the no-break space get plain counterparts; the accented letter
        // passes through, so the result can still hold characters outside ASCII.
        QCOMPARE(Window1::MakeEmailAsciiSafe(QString::fromUtf8("\u2014\u2013\u2019\u2018\u201C\u201D\u00A0\u00E9")),
                 QString::fromUtf8("--''\"\" \u00E9"));
        QCOMPARE(Window1::MakeEmailAsciiSafe(QString()), QString());
    }

    void subjectHeader_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("ascii") << "QSL K1ABC" << QByteArray("QSL K1ABC");
        QTest::newRow("line breaks become blanks") << "a\r\nb\nc" << QByteArray("a b c");
        // UTF-8 makes the three letters five bytes, C3 A9 74 C3 A9, which base64 writes as the
        // eight characters between the markers.
        QTest::newRow("non-ascii as encoded word")
            << QString::fromUtf8("\u00E9t\u00E9") << QByteArray("=?UTF-8?B?w6l0w6k=?=");
    }
    void subjectHeader()
    {
        QFETCH(QString, subject);
        QFETCH(QByteArray, header);
        QCOMPARE(mail::EncodeSubject(subject), header);
    }

    // Sixty letters of two bytes make 120 bytes, or 160 base64 characters, more than one encoded
    // word may hold. Of its 75 characters 12 are markers, so at most 60 base64 characters or 45
    // bytes fit: 22 whole letters, and so at least three words.
    void longSubjectFoldsOnCharacterBoundaries()
    {
        const QString subject = QString::fromUtf8("\u00E9").repeated(60);
        const QList<QByteArray> words = mail::EncodeSubject(subject).split('\n');
        QVERIFY(words.size() > 1);
        QString decoded;
        for (QByteArray w : words) {
            w = w.trimmed();
            QVERIFY(w.startsWith("=?UTF-8?B?") && w.endsWith("?="));
            QVERIFY(w.size() <= 75);
            // The start marker is 10 characters long and the end marker 2, hence the 12.
            const QByteArray bytes = QByteArray::fromBase64(w.mid(10, w.size() - 12));
            // A letter cut in half decodes to a replacement character, which does not encode back
            // to the same bytes.
            QVERIFY(QString::fromUtf8(bytes).toUtf8() == bytes); // whole characters only
            decoded += QString::fromUtf8(bytes);
        }
        QCOMPARE(decoded, subject);
    }

    void headerSafeAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "a.b@example.org" << true;
        QTest::newRow("CR LF") << "a@b.c\r\nRCPT TO:<x@y.z>" << false;
        QTest::newRow("blank") << "a b@c.d" << false;
        QTest::newRow("tab") << "a\tb@c.d" << false;
        for (const char* c : {"<", ">", ",", ";", "\""})
            QTest::newRow(c) << QString("a%1b@c.d").arg(c) << false;
    }
    void headerSafeAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, safe);
        QCOMPARE(mail::IsHeaderSafeAddress(address), safe);
    }

    void editorLayout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QRect>("txtBody");
        QTest::addColumn<QRect>("htmlPreview");
        QTest::newRow("780x580") << QSize(780, 580) << true << QRect(32, 36, 484, 192) << QRect(10, 266, 528, 258);
        QTest::newRow("1400x900") << QSize(1400, 900) << false << QRect(32, 36, 1104, 295)
                                  << QRect(10, 369, 1148, 475);
        // At a width of 1140, height 700 still gets the compact layout and 701 does not. The extra
        // pixel makes the body field lower, 219 instead of 242, and the preview taller, 352
        // instead of 328.
        QTest::newRow("1140x700") << QSize(1140, 700) << true << QRect(32, 36, 844, 242) << QRect(10, 316, 888, 328);
        QTest::newRow("1140x701") << QSize(1140, 701) << false << QRect(32, 36, 844, 219) << QRect(10, 293, 888, 352);
    }
    void editorLayout()
    {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        QFETCH(QRect, txtBody);
        QFETCH(QRect, htmlPreview);
        const mail::EditorLayout l = mail::LayoutEditor(size.width(), size.height());
        QCOMPARE(l.compact, compact);
        QCOMPARE(l.txtBody, txtBody);
        QCOMPARE(l.htmlPreview, htmlPreview);
        // At the smallest size more controls are checked: the token list ends at 770, 10 short of
        // the right edge, and at 526, 10 above the buttons.
        if (size == QSize(780, 580)) {
            QCOMPARE(l.lstTokens, QRect(550, 36, 220, 490));
            QCOMPARE(l.lblTitle, QRect(10, 10, 528, 20));
            QCOMPARE(l.btnSave.topLeft(), QPoint(694, 536));
            QCOMPARE(l.btnCancel.topLeft(), QPoint(608, 536));
            QCOMPARE(l.lblPreview.top(), 240);
        }
    }

    void editorClamp()
    {
        const QSize main(1000, 700);
        QCOMPARE(mail::ClampEditorSize(QSize(500, 400), main), QSize(780, 580));
        QCOMPARE(mail::ClampEditorSize(QSize(2000, 2000), main), QSize(980, 680));
        // 790 by 590 less the margin of 20 would be 770 by 570, below the minimum, and the minimum
        // wins over the main window's size.
        QCOMPARE(mail::ClampEditorSize(QSize(2000, 2000), QSize(790, 590)), QSize(780, 580));
    }

    void formattingTokens()
    {
        QCOMPARE(wndEditEmailBody::Tokens().size(), 27);
        QCOMPARE(wndEditEmailBody::Tokens().first(), QString("<QRZCALL>"));
        QCOMPARE(wndEditEmailBody::Tokens().last(), QString("<PARAGRAPH>"));
        // Token names match in either case, a placeholder is passed through, and the paragraph
        // token gives an opening tag alone.
        QCOMPARE(wndEditEmailBody::ExpandFriendlyFormatting(
                     "<double_line_break>a<LINE_BREAK><Bold_On>b<BOLD_OFF><ITALIC_ON>c<ITALIC_OFF><PARAGRAPH><QRZCALL>"),
                 QString("<br /><br />a<br /><b>b</b><i>c</i><p><QRZCALL>"));
    }
};

ORV_TEST_MAIN(TestMailMessage)
#include "test_mail_message.moc"
