// The default message body editor as a window: opening, tokens, preview
// files, Save and Cancel, and the size limits.
#include "TestMain.h"

#include "core/modSettings.h"
#include "mail/wndEditEmailBody.h"
#include "mainwindow/CurrentContact.h"
#include "mainwindow/Window1.h"

#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWebEngineView>

// The stored body goes from modSettings::DefaultEmailBody into txtBody while the editor is
// constructed and comes back when Save is clicked, so a test sets the setting first and builds the
// window after it. Widgets and slots are driven directly, often without showing the window.
class TestBodyEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and data row. Window1 and the settings outlive a
    // test, so size, callsign and body are put back here. The callsign holds angle brackets to
    // show whether the preview escapes it.
    void init()
    {
        Window1& w = Window1::instance();
        w.resize(1200, 900);
        GlobalVariables::Callsign = "K1<AB>";
        modSettings::DefaultEmailBody = "Hi <QRZCALL><BOLD_ON>|";
    }

    void opensWithTheStoredBodyAndAPreview()
    {
        wndEditEmailBody editor(&Window1::instance());
        QCOMPARE(editor.windowTitle(), QString("Edit Default E-Mail Message Body"));
        QCOMPARE(editor.txtBody->toPlainText(), QString("Hi <QRZCALL><BOLD_ON>|"));
        QCOMPARE(editor.lstTokens->count(), 27);
        QVERIFY(editor.htmlPreview->isEnabled());
        const QString file = editor.lastPreviewFile();
        QVERIFY(QFileInfo(file).fileName().startsWith("qso_email_preview_"));
        QVERIFY(file.endsWith(".html"));
        const QString page = QString::fromUtf8([&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }());
        // Values escaped, formatting expanded, "|" a line break, no line end added.
        QVERIFY2(page.contains("<div class=\"mail-card\">Hi K1&lt;AB&gt;<b>\r\n</div></div></body></html>"),
                 qPrintable(page));
        QVERIFY(page.startsWith("<html><head><meta charset=\"utf-8\"><style>"));
        // Preview files live in a private folder that goes with the window.
        QCOMPARE(QFileInfo(QFileInfo(file).path()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        editor.btnCancel->click();
        QCOMPARE(modSettings::DefaultEmailBody, QString("Hi <QRZCALL><BOLD_ON>|"));
    }

    void previewFolderRemovedWithTheWindow()
    {
        QString folder;
        {
            // The inner block ends the editor's life before the last check, which is why the path
            // is copied out to a string first.
            wndEditEmailBody editor(&Window1::instance());
            folder = QFileInfo(editor.lastPreviewFile()).path();
            QVERIFY(QFileInfo::exists(folder));
        }
        QVERIFY(!QFileInfo::exists(folder));
    }

    void tokenInsertReplacesTheSelection_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("expected");
        QTest::newRow("formatting token inserts its HTML") << 22 << "ab<b>f";
        QTest::newRow("placeholder inserts itself") << 0 << "ab<QRZCALL>f";
    }
    void tokenInsertReplacesTheSelection()
    {
        QFETCH(int, row);
        QFETCH(QString, expected);
        modSettings::DefaultEmailBody = "abcdef";
        wndEditEmailBody editor(&Window1::instance());
        editor.show();
        QTextCursor c = editor.txtBody->textCursor();
        c.setPosition(2);
        // Positions 2 to 5 select "cde". The bold tag put in its place makes the text 6 characters
        // long, and the caret is expected at 5, right behind the inserted text and before "f".
        c.setPosition(5, QTextCursor::KeepAnchor);
        editor.txtBody->setTextCursor(c);
        editor.lstTokens->setCurrentRow(row);
        editor.lstTokens_DoublePressed();
        QCOMPARE(editor.txtBody->toPlainText(), expected);
        QCOMPARE(editor.txtBody->textCursor().position(), expected.size() - 1);
        QVERIFY(!editor.txtBody->textCursor().hasSelection());
    }

    void noRowInsertsNothing()
    {
        modSettings::DefaultEmailBody = "abc";
        wndEditEmailBody editor(&Window1::instance());
        editor.lstTokens->clearSelection();
        // Clearing the selection leaves the list's current row in place, so the row is set to -1
        // as well.
        editor.lstTokens->setCurrentRow(-1);
        editor.lstTokens_DoublePressed();
        QCOMPARE(editor.txtBody->toPlainText(), QString("abc"));
    }

    void saveStoresTheCleanedText()
    {
        wndEditEmailBody editor(&Window1::instance());
        // The curly apostrophe is replaced by a plain one, while the token is stored as typed and
        // not expanded to HTML.
        editor.txtBody->setPlainText(QString::fromUtf8("It\u2019s <line_break>"));
        editor.btnSave->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(modSettings::DefaultEmailBody, QString("It's <line_break>"));
    }

    void sizeStaysWithinTheMainWindow()
    {
        Window1& w = Window1::instance();
        wndEditEmailBody editor(&w);
        editor.show();
        const QSize main = w.geometry().size();
        // A main window of 1200 by 900 gives 1180 by 880, and the editor opens at that largest
        // size; 780 by 580 wins where the main window is too small.
        QCOMPARE(editor.size(), QSize(std::max(780, main.width() - 20), std::max(580, main.height() - 20)));
        editor.resize(4000, 4000);
        QCOMPARE(editor.size(), QSize(std::max(780, main.width() - 20), std::max(580, main.height() - 20)));
        editor.resize(100, 100);
        QCOMPARE(editor.size(), QSize(780, 580));
        // The same rectangle that mail::LayoutEditor gives for 780 by 580 in the message tests.
        QCOMPARE(editor.txtBody->geometry(), QRect(32, 36, 484, 192));
    }
};

ORV_TEST_MAIN(TestBodyEditor)
#include "test_body_editor.moc"
