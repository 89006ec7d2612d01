/*
 * Runs tables of sample texts through mail::CleanSpecialChars and the address helpers of
 * modMailDebug. Qt Test calls each slot once for every row its _data partner adds, and QFETCH
 * finds a value by column name and type, so the two slots of a pair must change together. The rows
 * share no state and can be reordered or extended freely.
 */
#include "TestMain.h"

#include "mail/TextCleaning.h"
#include "mail/modMailDebug.h"

class TestMailText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanSpecialChars_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // UTF-8 of typographic characters read as Windows-1252.
        QTest::newRow("mis-decoded right quote") << QString::fromUtf8("It\u00E2\u20AC\u2122s") << "It's";
        QTest::newRow("mis-decoded left quote") << QString::fromUtf8("\u00E2\u20AC\u02DCx") << "'x";
        QTest::newRow("mis-decoded double quotes")
            << QString::fromUtf8("\u00E2\u20AC\u0153QSL\u00E2\u20AC\u009D") << "\"QSL\"";
        // The en dash is stored as bytes E2 80 93, which Windows-1252 shows as three characters
        // ending in a curly quote. Were lone curly quotes straightened first, this sequence would
        // no longer be there to match.
        QTest::newRow("mis-decoded dashes") << QString::fromUtf8("a\u00E2\u20AC\u201Cb\u00E2\u20AC\u201Dc")
                                            << "a-b-c";
        QTest::newRow("mis-decoded ellipsis") << QString::fromUtf8("wait\u00E2\u20AC\u00A6") << "wait...";
        QTest::newRow("mis-decoded no-break space") << QString::fromUtf8("73\u00C2 de") << "73 de";
        // Only the circumflexed A goes; the sign after it is real text and stays.
        QTest::newRow("stray A-circumflex") << QString::fromUtf8("\u00C2\u00A9 2024") << QString::fromUtf8("\u00A9 2024");
        QTest::newRow("typographic quotes and dashes")
            << QString::fromUtf8("\u2018a\u2019 \u201Cb\u201D \u2013 \u2014 \u2010 \u2012") << "'a' \"b\" - - - -";
        QTest::newRow("soft hyphen removed") << QString::fromUtf8("con\u00ADtact") << "contact";
        QTest::newRow("plain text unchanged") << "K1ABC 73 <b>tnx</b> & \u00E9" << "K1ABC 73 <b>tnx</b> & \u00E9";
    }
    void cleanSpecialChars()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(mail::CleanSpecialChars(text), expected);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "" << "" << false;
        QTest::newRow("blanks") << "   " << "" << false;
        QTest::newRow("placeholder, any case") << "  your email " << "" << false;
        QTest::newRow("placeholder E-MAIL") << "e-mail" << "" << false;
        // Upper case shows that the comparison with the sample address ignores case.
        QTest::newRow("sample address") << QString(modMailDebug::kSampleAddress).toUpper() << "" << false;
        QTest::newRow("angle brackets with blanks") << " < me@example.org > " << "me@example.org" << true;
        QTest::newRow("doubled brackets lose one pair") << "<<me@example.org>>" << "<me@example.org>" << true;
        // A blank inside empties the result, while the misplaced dot or @ in the rows below leaves
        // the text as it was and only fails validation.
        QTest::newRow("blank inside") << "me @example.org" << "" << false;
        QTest::newRow("tab inside passes") << "me\t@example.org" << "me\t@example.org" << true;
        // A dot counts only after the @.
        QTest::newRow("dot only before @") << "m.e@example" << "m.e@example" << false;
        QTest::newRow("starts with @") << "@example.org" << "@example.org" << false;
        QTest::newRow("ends with @") << "me.x@" << "me.x@" << false;
        QTest::newRow("two @") << "a@b@c.org" << "a@b@c.org" << true;
        QTest::newRow("lone <") << "<me@example.org" << "<me@example.org" << true;
        QTest::newRow("no @") << "example.org" << "" << false;
    }
    void addresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        QFETCH(bool, valid);
        // Both helpers get the raw text, so validation has to cope with untrimmed input itself.
        QCOMPARE(modMailDebug::NormalizeEmailAddress(text), normalized);
        QCOMPARE(modMailDebug::IsValidEmailAddress(text), valid);
    }
};

ORV_TEST_MAIN(TestMailText)
#include "test_mail_text.moc"
