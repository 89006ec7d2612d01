// The card-sent history viewer.
#include "StatusFixture.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "core/modSettings.h"
#include "menus/mnuOrvandel.h"
#include "status/modHistory.h"
#include "status/wndHistoryViewer.h"

#include <QAbstractItemModel>
#include <QTableView>

namespace {

// Opens the history viewer on a CARDSENT.CSV that is missing, written by hand or made by the
// history writer, and compares the table's cells with the file's lines. The viewer loads the file
// while it is constructed, so the folders, the file and the RecordingSeam that collects its
// messages must be in place first. Rows copies the table model into string lists, and Padded
// brings short expected rows to the table's ten columns.
QList<QStringList> Rows(const wndHistoryViewer& v)
{
    const QAbstractItemModel* m = v.lbHistory->model();
    QList<QStringList> rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c)
            row << m->index(r, c).data().toString();
        rows << row;
    }
    return rows;
}

// Adds empty fields up to ten, as the viewer shows a short line: three fields get seven empty
// cells. A longer list is returned uncut.
QStringList Padded(QStringList fields)
{
    while (fields.size() < 10)
        fields << QString();
    return fields;
}

} // namespace

class TestHistoryViewer : public QObject {
    Q_OBJECT

private slots:
    void missingFile()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        wndHistoryViewer v;
        QCOMPARE(seam.messages, QStringList{"No history file found yet."});
        QCOMPARE(v.lbHistory->model()->rowCount(), 0);
        // The column titles are there even without a file; columns count from 0, so 5 is the
        // sixth.
        QCOMPARE(v.lbHistory->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Card File"));
        QCOMPARE(v.windowTitle(), QStringLiteral("Untitled"));
    }

    void linesAsTheySplit()
    {
        testsupport::FreshUserFolders folders;
        // The first line is skipped whatever it holds, and so are blank and empty lines. The last
        // line has no line break and must still be read.
        testsupport::writeFile(folders.appData() + "/CARDSENT.CSV",
                               "K0OLD|first line is always skipped\n"
                               "Q1ABC|20240507|12:34\n"
                               "   \n"
                               "\n"
                               "A|B|C|D|E|F|G|H|I|J|K|L\n"
                               " W9ZZ | 2024 |||||| blanks kept |x|y");
        testsupport::RecordingSeam seam;
        wndHistoryViewer v;
        QCOMPARE(seam.messages, QStringList());
        // Three rows are left of the six lines. The twelve fields A to L are cut after J, and
        // blanks around a field are kept.
        QCOMPARE(Rows(v), (QList<QStringList>{
                              Padded({"Q1ABC", "20240507", "12:34"}),
                              QString("A|B|C|D|E|F|G|H|I|J").split('|'),
                              QStringList{" W9ZZ ", " 2024 ", "", "", "", "", "", " blanks kept ", "x", "y"}}));
        QCOMPARE(v.lbHistory->columnWidth(0), 70);
        QCOMPARE(v.lbHistory->columnWidth(8), 250);
    }

    void headerOnlyOrEmptyFileShowsNothing()
    {
        // An existing file without entries gives an empty table and no message, unlike a missing
        // file.
        for (const QByteArray& content : {QByteArray("Call|Date|Time|Band|Mode|Card File|E-Mail|Status|Comment|Timestamp\n"),
                                          QByteArray()}) {
            testsupport::FreshUserFolders folders;
            testsupport::writeFile(folders.appData() + "/CARDSENT.CSV", content);
            testsupport::RecordingSeam seam;
            wndHistoryViewer v;
            QCOMPARE(seam.messages, QStringList());
            QCOMPARE(v.lbHistory->model()->rowCount(), 0);
        }
    }

    void showsWhatTheWriterWrote()
    {
        testsupport::FreshUserFolders folders;
        // This class has no init(), and the writer writes only with TestMode off and KeepHistory
        // on, so both are set here.
        modSettings::TestMode = false;
        modSettings::KeepHistory = true;
        Window1& w = Window1::instance();
        // The empty card name is written as "Unknown" and the "|" in the comment as a blank, so
        // the line still splits into the right columns.
        w.WriteHistory(modHistory::HistoryContact{"Q1ABC", "20240507", "12:34", "20M", "FT8", "", "73|gl"},
                       "Mailed", "op@example.org");
        testsupport::RecordingSeam seam;
        QVERIFY(mnuOrvandel::instance().Dispatch("mnuItemViewHistory"));
        QCOMPARE(seam.dialogTitles, QStringList{"Untitled"});
        // The menu command's own window is seen only by its title, so a second viewer is opened to
        // read the rows.
        wndHistoryViewer v;
        const QList<QStringList> rows = Rows(v);
        QCOMPARE(rows.size(), 1);
        // The tenth field, the time stamp, is left out because it changes with each run.
        QCOMPARE(rows[0].mid(0, 9), (QStringList{"Q1ABC", "20240507", "12:34", "20M", "FT8", "Unknown",
                                                 "op@example.org", "Mailed", "73 gl"}));
    }
};

ORV_TEST_MAIN(TestHistoryViewer)
#include "test_history_viewer.moc"
