// A move of the list as the first read after a write (the scroll bar, the
// wheel, JumpToTopRow, PageDown, End, Ctrl+A, a locate of a held contact)
// shows, selects and places what a plain scan of the log holds then, on a
// large log whose count runs in slices.
#include "ListWritesFixture.h"
#include "TestMain.h"

using namespace listwrites;

class TestContactListMoves : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The moves after writes on the large log, where the count of each
    // filter runs in slices and a move begins it anew.
    void movesAfterWritesOnALargeLog_data() { AddRows(kSlicedPaths); }

    void movesAfterWritesOnALargeLog()
    {
        const auto run = SlicedRun(RowWrite());
        QVERIFY(run && run->w.mCountPending);
        CheckMovesAfterWrites(run->s);
    }
};

ORV_TEST_MAIN(TestContactListMoves)
#include "test_contactlist_moves.moc"
