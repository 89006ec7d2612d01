#pragma once
// The program's one main window. One class whose members are defined in the
// folder of the subsystem they belong to: each section below names its
// folder, and its methods live in that folder's Window1_*.cpp files.
#include "database/ChangeLog.h"
#include "database/SearchMergeAside.h"
#include "database/WriteStamp.h"
#include "mainwindow/ContactRangeRead.h"
#include "mainwindow/ContactSelection.h"
#include "mainwindow/ContactListQuery.h"
#include "mainwindow/ContactPositionSample.h"
#include "mainwindow/HeldMatchesUpdate.h"
#include "mainwindow/ListSliceCount.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QImage>
#include <QMap>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVector>
#include <algorithm>
#include <functional>
#include <limits>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "lookup/modQRZ.h"
#include "maps/MapQSORecord.h"
#include "status/modHistory.h"

class QAction;
class QColor;
class QPainter;
class QSizeF;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPainter;
class QPushButton;
class QResizeEvent;
class QScrollBar;
class QTimer;
class QHostAddress;
class QUdpSocket;
class QWidget;
class QSaveFile;
class CardCanvas;
class ConRightPanel;
class QRZClient;
class ContactListView;
struct PendingPOTAActivation;
namespace SQLite {
class Database;
class Statement;
}
namespace modHistory {
struct HistoryContact;
}
namespace mail {
class SmtpClient;
}
namespace adif {
class ImportDiskSettings;
class RecordStream;
}

class Window1 : public QMainWindow {
    Q_OBJECT

public:
    // The one instance; the first call creates it and runs its opening. A
    // call made while the opening runs returns the instance being opened.
    static Window1& instance();
    // The instance when it exists, else nullptr (never creates it).
    static Window1* existing();
    // Tests only: destroys the instance so the next use opens a new one.
    static void destroyInstance();

    ~Window1() override;

    // ---------------------------------------------------------------------
    // Main window (mainwindow/): controls, opening, closing, layout, scale,
    // theme, update check, help documents, status flash and off-line mode.
    // ---------------------------------------------------------------------
    CardCanvas* cCard = nullptr;
    ContactListView* lbContacts = nullptr;
    QComboBox* cbCommentType = nullptr;
    QScrollBar* sbContacts = nullptr;
    QLabel* lblComment = nullptr;
    QPushButton* btnSelectCard = nullptr;
    QPushButton* btnEditRecord = nullptr;
    QLabel* lblFlashStatus = nullptr;
    ConRightPanel* ConRightPanel1 = nullptr;
    QLineEdit* sfSearch = nullptr;
    QCheckBox* chkExclude = nullptr;
    QWidget* canWSJTStatus = nullptr;
    QPushButton* btnSendEmail = nullptr;
    QPushButton* btnPOTA = nullptr;

    QTimer* tmrScrollload = nullptr;
    QTimer* tmrUpdateSelection = nullptr;
    QTimer* tmrImport = nullptr;
    QTimer* tmrLookupTimer = nullptr;
    QTimer* tmrSearchDebounce = nullptr;
    QTimer* tmrContinuePaging = nullptr;
    QTimer* tmrShowQSOFlag = nullptr;
    QTimer* tmrFlashStatus = nullptr;
    QTimer* tmrRebuild = nullptr;
    QTimer* tmrLayout = nullptr;
    QTimer* tmrWSJTStatus = nullptr;

    // The update check's HTTP client (certificate checks on, no redirects).
    QNetworkAccessManager* connUpdateCheck = nullptr;

    // Items of the shared menu bar (menus/mnuOrvandel.h) that the window
    // reaches by name: the Tools item "Rebuild / Compact Keys", and the Help
    // items "User's Manual" (F1) and "Check for Updates".
    QAction* mnuSortByDateTime = nullptr;
    QAction* mnuItemUsersManual = nullptr;
    QAction* mnuItemCheckForUpdates = nullptr;

    QString BaseTitle;
    bool mInStartup = false;
    bool mIgnoreExcludeChange = false;
    bool mSettingsOpen = false;
    QWidget* ZIZEdudazWindow = nullptr;
    // Open record editors (counted so that one closing cannot unguard another).
    int mADIFEditorOpen = 0;
    bool mAnalyzingOpen = false;
    QPointer<QWidget> mStandardLogger;
    bool mQRZLogbookOpen = false;
    bool mClubLogOpen = false;
    bool mLoTWOpen = false;
    bool mShowNoUpdateMessage = false;
    bool mOfflineMode = false;
    bool mDoingLayout = false;
    bool mApplyingSavedBounds = false;
    // The opening's delayed steps (saved bounds, the panel's second layout) have run.
    bool mOpeningSettled = false;
    qint64 mLastLayoutW = 0;
    qint64 mLastLayoutH = 0;

    // Opening, closing, title and keys.
    void Event_Opening();
    // The close guard: true refuses the close (after naming the open window).
    // When the application is quitting on a signal nothing is refused.
    bool Event_CancelClosing(bool appQuitting);
    void Event_Closing();
    // A quit signal's first step: the file import keeps what it read and
    // stops, a batch send and a rebuild stop; nothing is asked.
    void EndWorkForQuit();
    // Keys the focused control left unused; true when the key was used.
    bool Event_KeyDown(const QString& key, Qt::KeyboardModifiers modifiers);
    QString AppTitle() const;
    void ApplySettingsToUI();
    void NotImplemented(const QString& feature);
    QDateTime GetUTCNow() const;

    // Layout. Sizes are those of the content area (below any menu bar).
    QSize ContentSize();
    // The window's size limits: 800 x 600 to 1800 x 1200 of content.
    void KeepContentLimits();
    void DoLayout();
    void LayoutWindow();
    void ApplyResponsiveLayout();
    void LayoutCardCanvas();
    void CenterInRow(QWidget* control, qint64 rowTop, qint64 rowHeight);
    void ApplySavedWindowBounds();
    void ConRightPanelDelayedLayout();
    void Event_Resized();
    void Event_Resizing();
    void Event_Maximized();
    void Event_Restored();
    void tmrLayout_Action();

    // Interface scale.
    double GetUIScale();
    qint64 ScaleFont(qint64 baseSize);
    void ApplyScaledFonts();

    // Update check.
    void CheckForUpdate(bool manual);
    static bool IsVersionNewer(const QString& first, const QString& second);
    void connUpdateCheck_ContentReceived(const QUrl& url, int httpStatus, const QString& content);
    void connUpdateCheck_Error(const QString& message);
    // True while an update check waits for its reply.
    bool UpdateCheckPending() const;
    // A longer reply is refused ("reply too large").
    static constexpr qint64 kMaxUpdateReplyBytes = 64 * 1024;

    // Files delivered with the program; an empty path means no file.
    QString GetBundledFile(const QString& fileName);
    QString GetBundledOrAssetFile(const QString& fileName);
    QString BundledFile(const QString& fileName);
    void ViewUsersManual();
    void OpenFileItem(const QString& file);
    void OpenDocument(const QString& file);
    void OpenBundledDoc(const QString& fileName);
    void OpenBundledTextFile(const QString& fileName);
    void OpenTextResource(const QString& text, const QString& fileName);
    static QString Quote(const QString& text);
    void ShowTextCentered(const QString& title, const QString& text);

    // Status flash, off-line mode and event pumping for long jobs.
    void ShowFlashStatus(const QString& text);
    void tmrFlashStatus_Action();
    void ToggleOfflineMode();
    void SetOfflineMode(bool value);
    // Redraws the information panel and processes pending events (long jobs).
    void PumpUI();

    // ---------------------------------------------------------------------
    // Contacts database (database/): rebuild, file swap, backups.
    // ---------------------------------------------------------------------
    // Closes the rebuild's own connection and result set (defined in database/).
    struct SQLiteCloser {
        void operator()(SQLite::Database* db) const;
        void operator()(SQLite::Statement* statement) const;
    };
    bool mRebuildInProgress = false;
    // The source rows, read through App.db in date and time order.
    std::unique_ptr<SQLite::Statement, SQLiteCloser> mRebuildSrc;
    // App.db as it was when the rebuild started; use RebuildOldDB(), which
    // answers nullptr once that connection has been replaced.
    SQLite::Database* mRebuildOldDB = nullptr;
    quint64 mRebuildOldDBGeneration = 0;
    std::unique_ptr<SQLite::Database, SQLiteCloser> mRebuildNewDB;
    QString mRebuildOldFile;
    QString mRebuildNewFile;
    QString mRebuildBakFile;
    qint64 mRebuildProcessed = 0;
    qint64 mRebuildTotal = 0;
    // App.db's total_changes() when the copy began: rows written to the live
    // database meanwhile would be lost at the swap.
    qint64 mRebuildStartChanges = 0;
    // Set once the source rows are tied to App.db's release (a connection
    // cannot close while a statement on it lives).
    bool mRebuildReleaseHooked = false;

    void CreateContactsTableInDB(SQLite::Database* db);
    void ClearContactsAndRefresh();
    void StartRebuildDatabase();
    void tmrRebuild_Action();
    void FinishRebuild();
    void StopRebuildUI();
    bool PrepareRebuildFileForMove(SQLite::Database* db);
    bool FinishRebuildSwapSafe();
    bool FinishRebuildSwapWindows();
    bool FinishRebuildSwapGeneric();
    void DeleteSQLiteSidecars(const QString& file);
    void StartRebuildCompactPriKeys();
    void FinishRebuildCompactPriKeys();
    void AbortRebuildCompactPriKeys(const QString& message);
    SQLite::Database* RebuildOldDB() const;

    void SaveSystemFiles();
    void RestoreSetupFile();
    void ShowFileLocations();
    // Folders and files are paths; an empty path stands for no item.
    QString GetAppSupportFolder();
    QString EnsureBackupFolders(const QString& baseFolder);
    bool CopyFileToFolder(const QString& sourceFile, const QString& destFolder);
    qint64 CopyFilesByExtension(const QString& sourceFolder, const QString& destFolder,
                                const QStringList& extensions);

    // ---------------------------------------------------------------------
    // Contact list (mainwindow/ContactList*, Window1_ContactList*.cpp):
    // paging, filter and sort, current contact, selection across pages,
    // locating a contact, the display after a load and the status line.
    // ---------------------------------------------------------------------
    // Key of the current contact (0 when there is none).
    qint64 PriKey = 0;
    // Satellite name of the current contact.
    QString SAT_NAME;

    qint64 mPageSize = 200;
    // Position (OFFSET) of the last page loaded in the filtered, sorted log.
    qint64 mPageOffset = 0;
    // Position of the list's first row: mPageOffset, except after further
    // pages were appended to the rows held.
    qint64 mHeldStart = 0;
    qint64 mTotalRows = 0;
    bool mHasMore = true;
    bool mIsLoading = false;
    bool mAllowScrollLoad = false;
    bool mDidAutoSize = false;
    bool mSuppressScrollSync = false;
    // The empty-log display is up (ResetUIForNoContacts): the next page
    // read into the list brings the display with rows back.
    bool mNoContactsShown = false;
    // The filter: empty or "WHERE ..." with "?" placeholders, and the values
    // bound to them in order.
    QString mWhereClause;
    QStringList mWhereArgs;
    // The filter as built from the exclude box and the search text (its
    // search-index terms read from the log at mListStamp); no read or count
    // changes it.
    ContactListQuery::Filter mBuiltFilter;
    // The form the reads use, derived from mBuiltFilter by the count (the
    // keys it read may stand in for the search index); the number of the
    // index's candidates (-1 when not counted) and of all contacts, counted
    // with it.
    ContactListQuery::Filter mFilter;
    // The log as the filter, the count and the way of reading were made
    // from: once it has changed, the next read makes them anew.
    dbstamp::WriteStamp mListStamp;
    qint64 mSearchCandidates = -1;
    qint64 mTableRows = 0;
    // Pages of the search are read along the search index in the key's
    // order (StreamedPageSql), the count following in slices.
    bool mStreamedSearch = false;
    // The search's many matches lie far down the list's order: their keys
    // are held (matchset::Current()) and pages walk the sort index to them.
    bool mWalkToFarMatches = false;
    // Planned for a move while the count runs aside: the search index's
    // candidates are not read yet (every move waits for the count, which
    // holds its matches); a page read before then reads them first.
    bool mFarCandidatesPending = false;
    // Where those matches lie in the list's order (fractions of it, for
    // matches spread evenly over them): a page is walked to from the nearer end.
    std::vector<double> mFarMatchPlaces;
    // The list's order they were estimated in.
    QString mFarMatchPlacesSort;
    // The held keys are exactly the filter's matches (mFilter.indexedWhere
    // tests them alone): a position sample of them serves the search as the
    // whole list's serves the list, read once its count has ended.
    bool mMatchesHeld = false;
    // A count too slow to wait for runs in slices once the first page is
    // shown (mCount, its progress as one value); meanwhile mTotalRows holds
    // what is known so far: the count so far, and while the same list is
    // counted again after a write, never less than the total known before
    // it (mCountFloor), so that the bar keeps its range. A count overtaken
    // by a write brings what it found up to date from the change log at its
    // end, or, where that cannot tell, counts once more.
    bool mCountPending = false;
    ListSliceCount mCount;
    qint64 mCountFloor = 0;
    // The floor is the total of the log as it is (a page read met the end
    // before the count did, or a select-all counted at once): it stands
    // alone until the count ends or the log changes.
    bool mCountFloorExact = false;
    // Keys counted per slice.
    qint64 mCountSliceKeys = 20000;
    QTimer* tmrListCount = nullptr;
    // Whether a count in slices may run on a reader of its own, off the
    // window's thread (ListSliceCount::reader; tests of the slices on the
    // window's thread turn it off). It can serve a log in WAL mode, read
    // with no transaction open on the window's connection.
    bool mCountOnReader = true;
    // A move aimed past the rows near the top while the count runs aside:
    // made once the count has ended; the list says it waits meanwhile.
    std::function<void()> mMoveAfterCount;
    // A search's held matches brought up to date aside after a large write
    // spread over the log: a move waits for it as for a count aside, any
    // other read finishes it first.
    std::unique_ptr<HeldMatchesUpdate> mHeldUpdate;
    // Contacts written to look at by key (each in a range of its own) that
    // keep one reader busy long enough to be worth a thread (about 10 ms),
    // and how many readers at most (no more than the machine's cores).
    size_t mWrittenKeysPerReader = 2048;
    int mWrittenReaders = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    // Contacts written in one range of keys that the window's connection
    // looks at itself, at most (about 40 ms at a million contacts).
    size_t mWrittenKeysHere = 8192;
    // The count that ran while a new plan of the count is made: the plan
    // takes it over whole when it counts with the same statement.
    std::optional<ListSliceCount> mCarriedCount;
    // The change log's position at mListStamp (none: unknown, or read in an
    // open transaction): after writes, held matches are brought up to date
    // from the contacts written since instead of being counted again.
    std::optional<changelog::Place> mListChanges;
    // The log as mBuiltFilter was built (its search-index terms).
    dbstamp::WriteStamp mBuiltFilterStamp;
    // Set while a move waits for the count to end (FinishCheapCount).
    bool mFinishingCount = false;
    // Whether a short walk of the list's order found a first page of the
    // search (the way its pages are read), and for which search and order:
    // counted again after a write, the same list asks no walk.
    std::optional<bool> mWalkFoundPage;
    QString mWalkFoundPageOf;
    // A search's few matches read by their keys (the list's filter: its
    // candidates tested once, or an exact text's own), as found on the log
    // at `stamp`, the change log then at `changes`: a write since is looked
    // at in them, not counted anew. Kept for the order they were planned
    // in (in the key's order a tested text is read along the index).
    struct KeyedMatches {
        std::vector<qint64> keys;
        QString sort;
        dbstamp::WriteStamp stamp;
        std::optional<changelog::Place> changes;
    };
    std::optional<KeyedMatches> mKeyedMatches;
    // A move to a row further down than this waits for such a count, or
    // for any count running aside; one nearer reads along the list's order
    // at once.
    qint64 mNearRows = 1000;
    // The log as the rows held were read: once it has changed, a move
    // among them reads them again.
    dbstamp::WriteStamp mHeldStamp;
    // A Shift range from an anchor on another page being made between
    // events (MakeRowInput), and the inputs on the list waiting for it.
    // The keys between read last (complete or not): a drag with Shift from
    // a far anchor asks for the same again at every row it reaches.
    std::optional<RangeKeysRead> mRangeKeys;
    std::unique_ptr<RangeInProgress> mRange;
    QList<std::function<void()>> mAfterRange;
    QTimer* tmrRangeSlice = nullptr;
    // What one slice of a range may do (tests make a short one take many).
    qint64 mRangeSliceKeys = std::numeric_limits<qint64>::max();
    qint64 mRangeSliceMs = 20;
    // Slices made of ranges, the first ones included.
    int mRangeSlices = 0;
    // A sparse sample of the list's order, so that a located contact is
    // placed, and a page far from both ends read, without passing every row
    // before it. Read between events once a locate or a far page found none
    // that holds; lists shorter than mPositionSampleFrom never have one.
    std::unique_ptr<ContactPositionSample> mPositionSample;
    QTimer* tmrPositionSample = nullptr;
    qint64 mPositionSampleSpacing = 2048;
    qint64 mPositionSampleFrom = 50000;
    // A reload asked for by contact intake; one runs per burst. During a
    // flood it waits for the datagrams still queued, but no longer than
    // kQueuedReloadMaxDelayMs after it was asked for.
    bool mReloadQueued = false;
    QDeadlineTimer mQueuedReloadDue;
    static constexpr int kQueuedReloadMaxDelayMs = 50;
    QString mSortExpr = QStringLiteral("PriKey ASC");
    int mSortCol = 0;
    bool mSortAsc = true;
    // The sort expression of each list column.
    QStringList mColumnMap;
    QString mSearchText;
    QString mLastAppliedSearch;
    bool mSearchInProgress = false;
    bool mChangingSelectionPage = false;
    bool mSuppressSelectionWork = false;
    // Set while the list handles the user's own mouse or key input.
    bool mSelectionByUser = false;

    // Connects what the list needs beyond the window's own wiring.
    void ConnectContactList();
    void StartInitialLoad();
    // Reloads the list from its first page after the Contacts table changed.
    void ReloadContacts();
    // ReloadContacts once, when the event loop is next free, however many
    // contacts arrive meanwhile.
    void QueueReloadContacts();
    void RunQueuedReload();
    void ResetAndLoadFirstPage();
    // Appends the page at mPageOffset (`count` rows; a page when 0); false
    // when nothing could be read. Into an empty list while the count runs,
    // a page found past the end shows the end that exists instead.
    bool LoadNextPage(qint64 count = 0);
    void SetupColumns();
    void AutoSizeListBoxColumns(ContactListView* list);
    void BuildWhereClause();
    void RefreshContactsScrollBar();
    void ApplySavedSort();
    // The row's values become the current contact and its card is drawn;
    // LoadContactFromRow leaves the drawing out.
    void UpdateContactFromRow(int row);
    void LoadContactFromRow(int row);

    int VisibleRowCount();
    void ClampScrollPosition();
    void SyncExternalScrollBar();
    void JumpToTopRow(qint64 row);
    void CheckLazyLoad();

    void ApplySearchFilter(const QString& text);

    // The one selection (the list paints its rows from it): the keys the
    // operator's clicks and keys and the program's selection of a contact
    // made, or every match. No read, move or write elsewhere adds to it.
    ContactSelection& Selection() const;
    // False when the page waits for the count running aside (it is shown
    // once the count has ended).
    bool LoadContactPagePreservingSelection(qint64 start);
    // Selects every contact that matches the filter, on all pages.
    void SelectAllGridRows();
    // Every selected key: in select-all mode every filtered contact in list
    // order, else the keys kept across pages in the order they were selected.
    QList<qint64> SelectedPriKeys();
    // How many contacts are selected: the number of keys SelectedPriKeys
    // hands out. None when the operator stopped the wait for a count.
    std::optional<qint64> SelectedContactCountChecked();
    qint64 SelectedContactCount();
    // The one contact every command on one contact acts on: the current
    // contact, whose card is shown (the row last clicked or keyed, or the
    // contact the program selected), or while a batch runs the contact it
    // works on (the batch shows it without changing the selection, and a
    // reload meanwhile may show another card); 0 when none.
    qint64 CurrentContactKey() const;
    // That contact's row among the rows held; -1 when it is not held.
    int ContactRow() const;
    // Its call sign, trimmed and upper-cased: as its row shows it when held,
    // else as its card has it; "" when there is no current contact.
    QString CurrentCallsign() const;
    // The selected keys of the rows held, in the list's order, that the
    // search keeps now (rows read before a write may show others); a Shift
    // range being made is waited for (none when the wait was stopped).
    QList<qint64> SelectedHeldKeys();
    // The number of selected contacts as the status line tells it.
    qint64 SelectedCountShown() const;

    bool SelectRowByPriKey(qint64 priKey);
    bool SelectContactByPK(qint64 priKey);
    // True also when the contact is to be shown once the count running
    // aside has ended (the filter keeps it).
    bool LoadPageContainingPK(qint64 priKey);
    // Reloads the list and selects the given contact when it is listed.
    void RefreshContactsAndSelect(qint64 priKey);

    void OpenADIFEditor();
    void OpenADIFEditor(qint64 priKey, bool refreshDuplicateReview);
    void OpenEditSelectedQSOs();
    // Places a window opened from the main window centred over it.
    void CenterOverMainWindow(QWidget* window) const;

    void SelectFirstRowIfAny();
    // The panel after a reload; showFirstRow selects and shows row 0.
    void RefreshMainUI(bool showFirstRow);
    void ResetUIForNoContacts();
    void UpdateProcessStatus();

    void lbContacts_SelectionChanged();
    bool lbContacts_HeaderPressed(int column);
    bool lbContacts_KeyDown(int key, Qt::KeyboardModifiers modifiers);
    bool lbContacts_CellPressed(int row, int column, int x, int y);
    bool lbContacts_MouseDown(int x, int y, Qt::KeyboardModifiers modifiers);
    // The operator's input on the list's rows changes the selection: a
    // press on a row (-1: below the last; true when a drag may go on from
    // it), a drag reaching a row, a key that moved the keyboard's row, Space.
    bool lbContacts_RowPressed(int row, Qt::KeyboardModifiers modifiers);
    void lbContacts_RowDragged(int row, Qt::KeyboardModifiers modifiers);
    void lbContacts_CurrentMoved(int row, Qt::KeyboardModifiers modifiers);
    void lbContacts_SpacePressed(int row, Qt::KeyboardModifiers modifiers);
    void lbContacts_MouseUp(int x, int y);
    bool lbContacts_MouseWheel(int x, int y, int deltaX, int deltaY);
    bool lbContacts_PaintCellText(QPainter& g, int row, int column, const QRect& textRect);
    void tmrUpdateSelection_Action();
    void tmrSearchDebounce_Action();
    void sbContacts_ValueChanged();
    // Counts the next slice of a count in slices, or hears how far its
    // reader has got.
    void tmrListCount_Action();
    // Whether the count in slices runs on its reader.
    bool CountRunsAside() const;
    // Whether the list's matches are counted or brought up to date aside:
    // a move waits for them.
    bool SettlesAside() const;
    // The matches found so far while they are counted aside, or known
    // before the update aside.
    qint64 MatchesFoundSoFar() const;
    // Ends a count running aside (its reader stopped and waited for) and any
    // move waiting for it: the connection is going, or the window.
    void StopCountAside();
    void sfSearch_TextChanged();
    void sfSearch_Pressed();
    void chkExclude_ValueChanged();
    void btnEditRecord_Pressed();

private:
    // Shows the page at `start` in place of the rows held: `count` rows
    // from it (a page when 0), so that a screen that reaches into the next
    // page is read at once.
    void SwitchToPage(qint64 start, qint64 count = 0);
    // The page that holds row `top` and the rows from its start to the end
    // of a screen that begins at `top` (at least a page).
    struct PageSpan {
        qint64 start = 0;
        qint64 count = 0;
    };
    PageSpan PageShowing(qint64 top);
    // The top row that shows the last row of the count known.
    qint64 LastTopRow();
    // LoadNextPage's read of the page at mPageOffset.
    bool ReadNextPage(qint64 count);
    // Likewise, keeping the selection made across pages.
    void ReplaceHeldRows(qint64 start, qint64 count = 0);
    // Whether rows are held that were read before the log last changed.
    bool HeldRowsStale();
    // Reads such rows again where they are shown, keeping the selection.
    void RefreshStaleHeldRows();
    void FitKeyColumnToLargestKey();
    // Appends the page that follows the rows held (their first row stays).
    void AppendFollowingPage();
    void HoldRowsThrough(qint64 end);
    void SetScrollBarValue(qint64 value);
    // The held row's contact becomes the selection, alone.
    void SelectHeldRow(int row, bool scrollToIt);
    // The selection's work (lookup, status line) stands back: a search
    // reload, a batch, a page being read or the program's own change.
    bool SelectionWorkHeld() const;
    // The input on held row `row` (see ContactSelection::apply), joining
    // only contacts the search keeps now; true when one was refused.
    bool SelectByInput(ContactSelection::Input input, int row);
    // Whether the operator's last input on the list left contacts out
    // (rows read before a write that the search no longer keeps): the note
    // over the list says so until the rows are read again.
    void NoteRefusedSelection(bool refused);
    bool mSelectionRefused = false;
    // The note over the list: a move waiting for the count, contacts left
    // out of the selection; none hides it.
    void ShowListNote();
    void RestartLookupTimer();
    // The selected keys, or nothing after a database error (already shown).
    std::optional<QList<qint64>> SelectedKeysChecked();
    // The list's matches were made anew or brought up to date (a write
    // noticed, a count ended or overtaken, a total counted at once, a
    // reload that keeps the selection): the selection follows them. Kept
    // keys the filter no longer keeps leave it, a select-all's total is
    // the exact count of the keys it hands out, and a result known to be
    // empty ends as a reload that finds nothing (ShowNoMatches).
    void SelectionFollowsMatches();
    void ShowHeldRowsNoLongerMatching();
    // No row, nothing selected, the empty-log display.
    void ShowNoMatches();
    void SetScrollBarRange();
    // Builds mBuiltFilter (and mWhereClause) from these, at the log's stamp now.
    void BuildFilterOf(bool exclude, const QString& searchText);
    // Counts the filtered contacts into mTotalRows, or starts the count in
    // slices when it would hold the window up; the filter is built anew
    // first when the log changed since it was. A `recount` counts the same
    // list again: the total known stands until the count in slices passes it.
    // With `settleAside` held matches may be brought up to date aside
    // (mHeldUpdate), and far matches' candidates left unread for a count
    // aside (mFarCandidatesPending): the caller then waits (WaitsForCount).
    void CountFilteredContacts(bool recount, bool settleAside = false);
    // Counts anew (and sizes the scroll bar) when the log changed since the
    // count: every read of the list calls it first. True when it counted.
    bool RecountIfLogChanged(bool settleAside = false);
    void StartDeferredCount(const QString& sql, const QStringList& args, bool countingCandidates);
    // Whether a reader of its own can count the list now (see mCountOnReader).
    bool CanCountAside();
    // Counts the slices on the window's thread between events.
    void StartCountTicks();
    // Whether a read of rows from `start` must wait for the count running
    // aside (rows past those near the top would be tested one by one along
    // the list's order; any row while far matches' candidates are left to
    // it); then `move` is made once it has ended and the list
    // says it waits. A move that reads now ends any move waiting.
    bool WaitsForCount(qint64 start, std::function<void()> move);
    void WaitForCount(std::function<void()> move);
    // Whether the sample of the matches a count has just held is being
    // read: a move that waited for the count waits for it too, so that it
    // lands by seeks (its far page, its contact's place, a select-all's keys)
    // instead of walking the whole order in one turn of the event loop.
    bool HeldSampleReading() const;
    void RunMoveAfterCount();
    void DropMoveAfterCount();
    // Waits, the window answering, until the count running aside has ended
    // (a box says so and can stop the wait); false when it was stopped.
    // Inside a write scope no event loop may run: the total is counted at once.
    bool WaitForCountAside();
    // The box such waits are made in: titled `title`, telling `tell()`,
    // closing itself once `settled()`; false when it was stopped.
    bool WaitInBox(const QString& title, const std::function<QString()>& tell, const std::function<bool()>& settled);
    // Counts the search index's matches that pass the filter, in slices.
    void CountMatchesInSlices();
    void StopDeferredCount();
    // While the count runs: the total of the log as it is now becomes the
    // known total, counted at once unless a read has just met the end.
    void CountTotalAtOnce();
    void SetTotalWhileCounting(qint64 total);
    // The held keys become the filter's matches, read and sampled through
    // them, as found on the log at `stamp` (the change log then at `changes`).
    void HoldMatches(std::vector<qint64> keys, const dbstamp::WriteStamp& stamp,
                     std::optional<changelog::Place> changes);
    // The same list again: its held matches stand, brought up to date from
    // the change log when the log was written since; false when there are
    // none or the change log cannot tell (the list is then counted anew).
    bool KeepHeldMatches(bool settleAside);
    bool UpdateHeldMatches(bool settleAside);
    // The same list again after writes, when its few matches are read by
    // their keys: those keys brought up to date from
    // the change log (held as matches when they have become many); false
    // when there are none or the change log cannot tell it cheaply.
    bool KeepKeyedMatches();
    // `held`, found on the log before the contacts `written`, as the filter
    // keeps them now.
    std::vector<qint64> HeldAfterWrites(std::vector<qint64> held, const std::vector<qint64>& written);
    // The contacts `written` between `heldAt` and `now`, those of them the
    // filter keeps (`matching`, with their sort values when the sample
    // keeps them) put in the held matches and their sample.
    void TakeInWritten(const dbstamp::WriteStamp& heldAt, const dbstamp::WriteStamp& now,
                       const ContactPositionSample::Source& before, const changelog::Written& written,
                       const std::vector<qint64>& matching, const std::vector<ContactSortValue>& values);
    // Waits for the update aside and takes in what it found (looked at
    // here when its readers failed).
    void FinishHeldMatchesUpdate();
    // Its readers have finished: it is taken in, the moves waiting made.
    void HeldMatchesUpdateRead();
    void DropHeldMatchesUpdate();
    // How many readers of their own look at `keys` (fewer than two: looked
    // at on the window's connection), and the statement they run.
    // `spreadOnly`: as many as the key ranges alone ask for (a seek each),
    // whatever the length of a block.
    int WrittenReaders(const std::vector<qint64>& keys, bool spreadOnly = false);
    QString MatchingSql(bool withValues) const;
    // The contacts written since the log was at `since` (the change log at
    // `position`), when the change log tells them and they are few enough
    // to look at one by one.
    std::optional<changelog::Written> WrittenSince(const dbstamp::WriteStamp& since,
                                                   const std::optional<changelog::Place>& position);
    // Those of `keys` (ascending) that the filter keeps now; with their
    // values of the list's sort column as they are now when `sortValues`
    // is given.
    std::vector<qint64> MatchingNow(const std::vector<qint64>& keys,
                                    std::vector<ContactSortValue>* sortValues = nullptr);
    // Those of `keys` (any order, repeats allowed) that the filter keeps
    // now, ascending.
    std::vector<qint64> MatchingNowOf(std::vector<qint64> keys);
    // Those of `keys` (any order, repeats allowed) that the filter no
    // longer keeps, ascending.
    std::vector<qint64> NoLongerMatchingOf(std::vector<qint64> keys);
    // The same on the window's connection alone (readers of their own
    // failed).
    std::vector<qint64> MatchingHere(const std::vector<qint64>& keys,
                                     std::vector<ContactSortValue>* sortValues = nullptr);
    // Counts on at once to the end when the count in slices reads the
    // search index's keys (tens of milliseconds at a million contacts): a
    // far move waits for it rather than read along the list's order.
    void FinishCheapCount();
    // The source of the position sample for the filter read as `where`.
    ContactPositionSample::Source SampleSource(const QString& where, const QStringList& args) const;
    // Whether the list's reads may go through a position sample.
    bool SampleServesList() const;
    // The filter's form to read `rowsNeeded` rows with (counted from the
    // far end of the order when `fromFarEnd`): through the search index or
    // along the list's order.
    std::pair<QString, QStringList> PlanFilter(qint64 rowsNeeded, bool fromFarEnd = false);
    // Whether a short walk from the far end of the list's order finds
    // `rows` matches, where the counted candidates could be read by key
    // instead (else true); asked once per plan, order and number.
    bool FarEndWalkFindsRows(qint64 rows);
    std::optional<bool> mFarWalkFound;
    QString mFarWalkOf;
    // The far matches' candidates held for pages to walk to, and where they lie.
    void HoldFarCandidates(const QList<qint64>& keys);
    void ReadFarCandidatesIfPending();
    // The position of a filtered contact in the list's order, -1 when the
    // filter hides it.
    qint64 PositionOfContact(qint64 priKey);
    // The contact's sort value, read through the filter `where`: none when
    // it hides the contact.
    std::optional<ContactSortValue> SortValueOf(qint64 priKey, const QString& where, const QStringList& args);
    // Whether the list's filter keeps the contact (one contact read).
    bool FilterKeeps(qint64 priKey);
    // The input `in` on the rows it holds (see SelectByInput). A Shift
    // range from an anchor they do not hold runs over the contacts between
    // too (ContactRangeRead.h): its first slice is made at once, and a
    // short range is whole in it; a longer one is made between events
    // (mRange), the selection staying as it was until it is whole. True
    // when a contact was refused (false while the range is being made).
    bool MakeRowInput(const ListRowInput& in);
    // What joins of the rows held as read on the log at `heldStamp`: those
    // the search keeps now (none asked while the log is as it was then).
    ContactSelection::Keep KeepIfStale(const dbstamp::WriteStamp& heldStamp);
    // The input `in` on the rows it holds alone (a range from an anchor
    // they do not hold: the row alone). True when a contact was refused.
    bool ApplyOnHeldRows(const ListRowInput& in);
    // Begins the range of `in` and makes its first slice: what it made
    // (true: a contact refused) once it is whole, none while it is made on.
    std::optional<bool> StartRange(ListRowInput in, int restarts = 0);
    std::optional<bool> MakeRangeSlice();
    // Reads mRangeKeys on within `budget`; false when `to` never came.
    bool ReadRangeKeys(RangeSliceBudget& budget);
    // Takes in the key read next; true when it is `to`.
    bool ReadRangeKey(qint64 key);
    // A walk to held matches stopped on time after testing contact `tested`.
    void RangeWalkedTo(qint64 tested);
    void tmrRangeSlice_Action();
    // Ends the range being made and the inputs waiting for it: the
    // selection stays as it is.
    void DropRange();
    // Runs `act` once no range is being made: now, or after it, in turn
    // with the other inputs waiting for it.
    void WhenRangeMade(std::function<void()> act);
    // Waits, the window answering, until the range being made is whole (a
    // box says so and can stop the wait); false when it was stopped.
    // Inside a write scope no event loop may run: it is made at once.
    bool WaitForRange();
    // How to read a page through the position sample (its keys, or the
    // ranges from the nearest point), or nothing when no sample holds (its
    // reading then begins) or the page's OFFSET (`limit` rows after
    // `offset`, counted from the far end when `reversed`) is short anyway.
    ContactPositionSample::Page SampledPage(const QString& where, const QStringList& args, qint64 limit,
                                            qint64 offset, bool reversed);
    // Begins reading the position sample of the list's current order.
    void StartPositionSample(const ContactPositionSample::Source& source);
    void tmrPositionSample_Action();

public:
    // ---------------------------------------------------------------------
    // ADIF exchange (adif/): the reader, the one-record and file imports,
    // the import log, the checkpoint, the writer and the ADIF/CSV exports.
    // The text rules themselves live in adif/AdifText.h and adif/AdifWriter.h.
    // ---------------------------------------------------------------------
    static QString ADIF_GetTagValue(const QString& recordText, const QString& fieldName);
    static void ParseAdifRecord(const QString& recordText, QString& callsign, QString& date,
                                QString& time, QString& band, QString& mode, QString& myPark,
                                QString& park, QString& myGrid, QString& grid, QString& comment);
    static QString NormalizeAdifDate(const QString& text);
    static QString NormalizeAdifTime(const QString& text);

    // What became of one record handed to ImportOneADIFRecord.
    enum class ImportOutcome { Blank, Inserted, Duplicate, Skipped, Failed };
    // The one way ADIF text becomes a contact. The POTA activation profile
    // applies to live contacts only: the callers that ask for the live spot
    // cache (fillParkFromSpots), that is the WSJT-X listener. Throws when
    // there is no database connection (the change counter can't be read).
    ImportOutcome ImportOneADIFRecord(const QString& recordText, bool refreshOnAdd,
                                      bool fillParkFromSpots,
                                      const QString& stationCallOverride);
    // A record the file reader dropped for its size: skipped, with its line
    // in the import log named from the start the reader kept of it.
    ImportOutcome SkipOversizedADIFRecord(const QString& head);
    // The connection's total_changes(); throws when there is no connection.
    static qint64 SQLiteTotalChanges();
    // One line of the open import log; nothing when no log is open.
    void WriteImportLog(const QString& reason, const QString& callsign, const QString& date,
                        const QString& time, const QString& band, const QString& mode,
                        const QString& details);

    // File import in timer slices.
    bool mImpInProgress = false;
    qint64 mImpTotal = 0;
    qint64 mImpProcessed = 0;
    qint64 mImpSkipped = 0;
    qint64 mImpFailed = 0;
    qint64 mImpBatchCount = 0;
    qint64 mTC0 = 0;
    // What the committed batches hold: a batch that is rolled back (a full
    // disk, a failed commit) never counts in the summary.
    qint64 mImpBatchInserted = 0; // records the open batch has added so far
    qint64 mImpInserted = 0;
    qint64 mImpKeptProcessed = 0, mImpKeptSkipped = 0, mImpKeptFailed = 0;
    std::shared_ptr<adif::RecordStream> mImpStream;
    std::shared_ptr<QSaveFile> mImportLog;
    std::future<QString> mImpLogCommit; // the log's save at the end, off this thread
    std::future<QString> mImpLogCopy;   // the write-ahead log's copy at the end, off this thread
    std::shared_ptr<adif::ImportDiskSettings> mImpDiskSettings;
    // Set while a slice runs, so a tick delivered inside PumpUI waits.
    bool mImpInSlice = false;
    // The import's closing, one step a tick once every record is in: the
    // list reload, the import log's save (it waits for the disk) and the
    // summary. 0 while records are read.
    int mImpClosingStep = 0;
    bool mImpUnfinished = false; // text without "<EOR>" was left at the end
    void StartADIFImport(const QString& file);
    void tmrImport_Action();
    static qint64 CountAdifRecords(const QString& file);
    void UpdateImportProgressUI();
    void FinishADIFImport();
    void StopADIFImportAfterFailure(const QString& message);
    // Stops the import without a word, keeping what it read (a quit signal).
    void StopADIFImportForQuit();
    // Opens the next batch unless one is open; false while another writer
    // holds the connection (the slice then waits for the next tick).
    bool OpenImportBatch();
    // Commits the open batch, if any, and counts what was processed as kept.
    // Throws the database's error when the commit fails.
    void CommitImportBatch();
    // Whether the open batch holds its 2,000 records: the next turn commits it.
    bool ImportCommitDue() const;
    // The turns after a slice: the commit when due, else the search index's
    // merge steps (`mergeStep` counts them), one a turn, then the writing
    // out of the pages they and the slice changed.
    void ImportAfterSlice(int mergeStep);
    void ImportWriteOutSlice();
    // A merge of the search index's large segments runs aside (mergeaside)
    // between two batches: the batch is committed first, and the slices
    // wait for it. `mImpLargeMergePages` is the size it starts at; after a
    // failure aside the import merges on its own connection, as before.
    qint64 mImpLargeMergePages = mergeaside::kLargeMergePages;
    // The turns of the search index's idle merging, which waits while the
    // import runs.
    QTimer* mIdleMergeTimer = nullptr;
    bool mImpMergeAsideDue = false; // the next tick starts it
    bool mImpMergingAside = false;
    int mImpMergesAside = 0; // started in this import
    void ImportMergeAside();
    // True while the merge aside runs; takes its end once it has ended.
    bool ImportWaitsForMergeAside();

    // The newest contact ("Newest QSO: ...") and its sort key.
    void UpdateImportCheckpoint();
    QString GetNewestQSOSortKey();
    QString GetNewestQSOText();
    // The Import command's warning before a file that was last modified no
    // later than the newest contact (both in UTC); true to go on.
    bool ConfirmPossibleDuplicateImport(const QString& file);

    // The writer (the query must have been stepped onto its first row).
    static void AddADIFField(QStringList& fields, const QString& name, const QString& value);
    static bool RowSetHasColumn(const SQLite::Statement* query, const QString& name);
    static QString BuildADIFRecord(const SQLite::Statement& row);
    static QString BuildQRZADIFRecord(const SQLite::Statement& row);
    static QString BuildClubLogADIFRecord(const SQLite::Statement& row);
    void WriteADIFRowSetToFile(SQLite::Statement& query, const QString& file,
                               bool showCompletionMessage, bool showProgress);

    // Export commands (each reports its own outcome).
    void ExportADIFWholeLog();
    void RunExportADIFSelectedRecords();
    void RunExportADIFRecToRec();
    void ExportADIF();
    void ExportAllRowsToADIF(const QString& file);
    void ExportSelectedRowsToADIF(const QString& file);
    void ExportRecToRecToADIF(const QString& file, qint64 first, qint64 second);
    void ExportAllContactsToCSV(const QString& file);
    static QString CSVField(const QString& value);

    // ---------------------------------------------------------------------
    // Card rendering (card/): card canvas, design, comment, card files.
    // ---------------------------------------------------------------------
    // The background of the current layout and the last rendered card (always
    // of the background's size): the one picture shown, saved, mailed, printed.
    QImage mBaseCard;
    QImage mRenderedCard;
    QString mCurrentImagePath;
    // File name of the picture the last applied IMAGEFILE names (history, mail).
    QString CurrentCardFileName;

    // Layout file (card/Window1_CardLayout.cpp). LoadICFFile throws FileError.
    void LoadICFFile(const QString& path);
    void ApplyICFKeyValue(const QString& key, const QString& value);
    void LoadBaseImageFromICFLine(const QString& imageFile, const QString& icfFolder);
    void fakereadImageCongfigFile();
    void LoadICFFileFromSettings();
    void SaveICFFile(const QString& path);
    static QString ExtractImageFilename(const QString& text);
    // The current background's file, or empty.
    QString ResolveCurrentImageFile();

    // Renderer (card/Window1_CardRender.cpp).
    void RefreshCard();
    void DoRefresh();
    void SetSampleGlobals();

    // Drawing primitives, shared with the card layout editor.
    static QColor ParseColor(const QString& text);
    static void ApplyStyleFlags(const QString& style, bool& bold, bool& italic);
    static void DrawText(QPainter& g, const QString& text, qint64 x, qint64 y);
    static double LayoutPointsToDrawPoints(double size);
    static double DrawPointsToLayoutPoints(double size);

    // Canvas (card/Window1_CardCanvas.cpp); CardCanvas forwards its events.
    void cCard_Opening();
    void cCard_Paint(QPainter& g, int width, int height);
    bool cCard_MouseDown(int x, int y);
    void cCard_MouseUp();
    void ForceCanvasRedraw();

    // Design choice and background (card/Window1_CardDesign.cpp).
    void btnSelectCard_Pressed();
    void LoadImaage(const QString& path);
    void ShowSavedCardBackgroundOnly();
    static QString GetImagePathFromICF(const QString& icfPath);
    void SetGlobalsFromSelectedRecord();

    // Placeholders (card/Window1_CardText.cpp). Html escapes every inserted
    // value and leaves the template's own markup alone.
    enum class PlaceholderMode { Plain, Html };
    QString ParseGlobals(const QString& text, PlaceholderMode mode = PlaceholderMode::Plain);
    static QString ProperCaseWords(const QString& text);
    void ViewGlobalLegend();
    QString GetGlobalLegendFile();

    // Card comment (card/Window1_CardComment.cpp).
    QString TempComment;
    int CommentType = 0;
    bool mIgnoreCommentTypeChange = false;
    void cbCommentType_SelectionChanged();
    QString EffectiveCommentForCard();
    void ShowCommentPrompt(const QString& prompt, const QString& initialText);
    void ShowCustomCommentsDialog();
    void ProcessCustom();
    QString ResolveCardComment();

    // Card picture files (card/Window1_CardFiles.cpp).
    static QString TwoDigits(const QString& text);
    static QString SanitizeFilePart(const QString& text);
    QString BuildSuggestedCardFilename();
    QImage RenderCurrentCardPicture();
    bool SavePictureAsJPG(const QImage& picture, const QString& file);
    // The same on a worker thread; done(written) follows on this window's
    // thread, never after the window has gone.
    void SavePictureAsJPGThen(const QImage& picture, const QString& file, std::function<void(bool written)> done);
    QString PromptForCardSaveFile();
    void SaveCardAsJPG();
    // Throws MissingObjectError when there is no application-data folder.
    QString GetQSOCardsFolder();
    QString SaveCurrentCardToManagedFolder();
    // Where the current contact's card goes in the managed folder.
    QString ManagedCardFile();
    QString ResolveCurrentAttachmentFile();
    void ClearManagedQSOCardsFolder();
    // Whether a contact of the log is current (CurrentContactKey): not when
    // the list shows none, or the sample contact stands in for one.
    bool HasCurrentContact() const { return CurrentContactKey() > 0; }
    // The commands that save or mail the card of the current contact ask
    // this first: false, after saying so, when none is current.
    bool RequireCurrentContact();

    // Printing (card/Window1_CardPrint.cpp).
    QImage CurrentCardPicture();
    void PrintCardAuto(const QImage& card);
    void PrintCard4x6(const QImage& card);
    void PrintCard6x4(const QImage& card);
    static bool PictureMatchesPageOrientation(const QImage& picture, const QSizeF& page);
    static QImage Rotate90CW_RGB(const QImage& picture);
    static void DrawPictureFitToPage(QPainter& page, const QSizeF& pageSize, const QImage& picture);
    void PrintPictureFitToPage(const QImage& picture);
    QImage RenderCardToPicture();

    // The card layout editor on sample data, and on the current layout file
    // and the selected contact.
    void OpenZIZEdudazTest();
    void OpenZIZEdudazLive();

    // ---------------------------------------------------------------------
    // Contact status (status/): status and upload letters, the flag dialog,
    // flagging the selection, the blacklist, the card-sent history and the
    // bulk editor. The rules themselves live in status/modQSOFlags.h,
    // status/modBlacklist.h and status/modHistory.h.
    // ---------------------------------------------------------------------
    // Readers of a QSOFlags value; they never touch the database.
    QString QSOFlagToStatusText(const QString& flags) const;
    QString FlagReason(const QString& flags) const;
    QString StatusTextToQSOFlag(const QString& statusText) const;
    // The status text of a contact's flags as stored now ("" when it has
    // none, or is gone): a row read before a write elsewhere may show
    // another.
    QString StoredStatusText(qint64 priKey) const;

    // Writers of one contact's letters; none reloads the list. UpdateQSOFlag
    // replaces the status letter ("" or "C" clears it) and keeps the upload
    // letters; it shows its own failure ("UpdateQSOFlag failed:") and never
    // throws. The bool results say whether the write took place.
    bool UpdateQSOFlag(qint64 priKey, const QString& flag);
    // UpdateQSOFlag for a key above 0; false and untouched otherwise.
    bool SetQSOFlagForPriKey(qint64 priKey, const QString& flag);
    // Appends an upload letter unless the value holds it. True when the
    // contact holds the letter afterwards; a failure is logged (forced).
    bool AddQSOUploadFlag(qint64 priKey, const QString& letter);
    // Sets QSL_Sent / QSL_Rcvd to "Y" (false leaves a column alone). False
    // on a failure, which is logged (forced) and written to standard error.
    bool MarkQSLStatus(qint64 priKey, bool sent, bool received);
    // Empties the five processing columns of the one selected contact.
    void ResetSelectedUploadStatus();
    void ResetSelectedQSLStatus();

private:
    // The one selected key a reset acts on, or nothing (the reason shown).
    std::optional<qint64> KeyForReset(const QString& busyMessage);

public:

    // The flag dialog from a Status-cell press, and the one-row apply.
    int mPendingQSOFlagRow = -1; // the list row whose dialog is to open, -1: none
    qint64 mPendingQSOFlagKey = 0; // the contact on that row when pressed, 0: none
    bool mQSOFlagDialogOpen = false;
    qint64 PendingQSOFlagContact() const;
    void tmrShowQSOFlag_Action();
    void ApplyQSOFlagToContact(qint64 key, const QString& flag);
    void ApplyQSOFlagToCurrentRow(const QString& flag);
    // Row `row` of contact `key` after its flag was written: out of the
    // list under Exclude (its neighbour made current), else showing it.
    // True when the card was drawn.
    bool ShowQSOFlagOnRow(int row, qint64 key, const QString& flag);

    // Flagging every selected contact, and the legend.
    void ApplyQSOFlagToSelectedRows(const QString& flag);
    void BulkSetFlag();
    void BulkClearFlag();
    void ViewQSOFlagLegend();

    // The blacklist "Blacklist.txt" (one path: modPaths::GetBlacklistFile).
    QString GetBlacklistFile();
    // Throw FileError when the file cannot be read or written.
    QSet<QString> LoadBlacklist();
    void SaveBlacklist(const QSet<QString>& callsigns);
    void AddSelectedToBlacklist();
    void DeleteSelectedFromBlacklist();
    // Reads the file afresh; false (and an unforced log line) when it can't.
    bool IsBlacklisted(const QString& callsign);
    void ViewBlacklist();

    // The card-sent history. The three-text form speaks of the current
    // contact; a sender whose answer comes later passes the snapshot it took
    // with CurrentHistoryContact when it sent. Nothing is written in test
    // mode or while KeepHistory is off; a failed write is logged (forced).
    void WriteHistory(const QString& status, const QString& email, const QString& comment);
    void WriteHistory(const modHistory::HistoryContact& contact, const QString& status,
                      const QString& email);
    // The current contact as a history line needs it, with the comment's
    // placeholders replaced now.
    modHistory::HistoryContact CurrentHistoryContact(const QString& comment);

    // Shows the bulk editor "Edit Selected QSOs" modally for the given keys.
    void ShowEditSelectedQSOs(const QList<qint64>& keys);

    // ---------------------------------------------------------------------
    // Callsign lookup (lookup/).
    // ---------------------------------------------------------------------
    // The last successful lookup of the selected contact, or none (read by
    // placeholder substitution and the card sender).
    std::optional<modQRZ::QRZRecord> mCurrentQRZRec;
    // The lookup record of the current contact; empty while there is none.
    modQRZ::QRZRecord QRZUserRecord;
    // The main window's lookup client: a new one for every lookup cycle.
    QPointer<QRZClient> mQRZ;
    // The contact whose lookup runs (key 0: none), its call sign, the call
    // sign of the attempt in flight and whether the base-call retry was made.
    qint64 mQRZLookupPK = 0;
    QString mQRZLookupCall;
    QString mQRZAttemptCall;
    bool mQRZBaseRetry = false;
    // Whether the running lookup follows a selection the user made on the
    // list (or the batch the user started), not a reselection by the
    // program; only the user's get the missing-account box.
    bool mQRZLookupByUser = false;
    // The same for the lookup the debounce timer will start.
    bool mLookupTimerByUser = false;
    // The lookup's failure box is open.
    bool mLookupFailureShown = false;
    bool mHasQRZData = false;
    QImage mQRZPhoto;
    QString mQRZPhotoURL;
    QString mLastLookupCall;

    void InitQRZClient();
    void tmrLookupTimer_Action();
    void StartLookupForCurrentSelection();
    void StartQRZLookupForRecord(qint64 priKey, const QString& callsign);
    // A lookup for the record editor: the lookup state and panel stay.
    void StartQRZLookup(const QString& callsign);
    void StartQRZLookupForBatch(const QString& callsign);
    void ClearQRZUserRecord();
    // mCurrentQRZRec becomes none; QRZUserRecord becomes a new, empty record.
    void ClearCurrentQRZRecord();
    void NewQRZUserRecord();
    void QRZLookupFinished(QRZClient* sender, bool ok, const modQRZ::QRZRecord& record,
                           const QString& message);
    static QString GetPrimaryCallsign(const QString& callsign);
    void ShowNoQRZData(const QString& message);
    static QString QRZBaseCallCandidate(const QString& callsign);
    static QString ProperCaseSmart(const QString& text);

    // The panel's lookup area: no data / details, and the full result list.
    void HideQRZDetails();
    void ShowQRZDetails();
    void ToggleQRZResults();
    // Tests only: the lookup that follows a selection change runs only while
    // this is set (the test main clears it; lookup tests set it again).
    static inline bool sSelectionLookupsOn = true;
    // Tests only: answers the batch's lookups in place of the service.
    static inline std::function<void(Window1&)> sBatchLookupForTests;

    // The station photo: only the newest download counts.
    void LoadQRZPhoto(const QString& address);
    void QRZPhoto_FileReceived(QNetworkReply* reply);
    void QRZPhoto_Error();
    // Drops the photo download in flight, if any.
    void AbortQRZPhoto();
    QNetworkAccessManager* mQRZPhotoNet = nullptr;
    QPointer<QNetworkReply> mQRZPhotoConn;
    static constexpr qint64 kMaxPhotoBytes = 5 * 1024 * 1024;
    // The largest picture taken, and the decoder's memory limit for it.
    static constexpr qint64 kMaxPhotoPixels = 16 * 1000 * 1000;
    static constexpr int kMaxPhotoDecodedMB = 64;
    // The picture in the bytes, or a null one (not a picture, or too large).
    static QImage DecodeQRZPhoto(const QByteArray& bytes);
    // Counts photo downloads and panel resets; a decoded picture is shown
    // only when none came after its download.
    quint64 mQRZPhotoSerial = 0;
    int mQRZPhotoDecodes = 0;
    // A photo is being downloaded or decoded.
    bool QRZPhotoPending() const { return !mQRZPhotoConn.isNull() || mQRZPhotoDecodes > 0; }

    void SaveQRZGridToSelectedContact(const modQRZ::QRZRecord& record);
    // A batch contact whose call sign the service does not know: status
    // letter "1" and the history line "No-Email: QRZ callsign not found".
    void MarkNotFoundForBatch(qint64 priKey);

    // ---------------------------------------------------------------------
    // Station software links (stationlinks/).
    // ---------------------------------------------------------------------
    // The WSJT-X listener: a UDP socket on the configured address and port
    // whose "Logged ADIF" datagrams become contacts, and a second socket that
    // forwards every datagram unchanged.
    void StartWSJTListener();
    void StopWSJTListener();
    // Stops the listener and its forwarding and starts them from the settings.
    void RestartWSJTListener();
    void RestartWSJTNetworking();
    void LoadWSJTSettings();
    // Handles every datagram waiting on the socket, one after the other.
    void WSJT_DataAvailable(QUdpSocket* socket);
    // How long one call handles queued datagrams before it lets other events in.
    static constexpr int kWSJTSliceMs = 20;
    // Datagrams are waiting on the listening socket.
    bool WSJTDatagramsWaiting() const;
    // An error of the listening socket; no number means an unknown error.
    void WSJT_Error(QUdpSocket* socket, std::optional<int> errorNumber, const QString& message);
    void ForwardWSJTPacket(const QByteArray* datagram);
    void MarkWSJTReceived();
    void MarkWSJTForwarded();
    void MarkPacketForwarded();
    void RestartWSJTForwardSocket();
    void tmrWSJTStatus_Action();
    void canWSJTStatus_Paint(QPainter& g);

    QUdpSocket* mWSJTSocket = nullptr;
    bool mWSJTEnabled = false;
    QString mWSJTAddress;
    qint64 mWSJTPort = 2237;
    bool mWSJTIsRunning = false;
    bool mWSJTStarting = false;
    QUdpSocket* mWSJTForwardSocket = nullptr;
    bool mWSJTForwardEnabled = false;
    QString mWSJTForwardAddress;
    qint64 mWSJTForwardPort = 0;
    // Milliseconds of mWSJTClock when the last datagram was received and
    // forwarded; none means never.
    std::optional<qint64> mLastWSJTReceiveTicks;
    std::optional<qint64> mLastWSJTForwardTicks;
    qint64 mLastPre12MsgType = 0;
    QByteArray mLastPre12Raw;
    // A monotonic clock in milliseconds for the lamps (tests set their own);
    // unset means the system's.
    std::function<qint64()> mWSJTClock;

    // The whole receive path of one datagram (mark, forward, parse, import).
    void HandleWSJTDatagram(const QByteArray& bytes, const QHostAddress& sender, quint16 senderPort);

private:
    bool BindWSJTSocket();
    void OpenWSJTForwardSocket();
    void DropWSJTSockets();
    bool IsOwnForwardSocket(const QHostAddress& sender, quint16 senderPort) const;
    void SetWSJTStatus(const QString& text);
    qint64 WSJTClockNow() const;

public:

    // ---------------------------------------------------------------------
    // Card e-mail (mail/) and POTA (pota/) buttons.
    // ---------------------------------------------------------------------
    void btnSendEmail_Pressed();
    void btnPOTA_Pressed();

    // ---------------------------------------------------------------------
    // POTA (pota/): logger, analysis and the park list download.
    // ---------------------------------------------------------------------
    void StartLogger();
    void StartPOTAAnalysis();
    // Downloads the park list; a start aborts a download still running.
    void UpdatePOTAParksDatabase();
    void POTAUpdateContentReceived(int httpStatus, const QByteArray& body);
    void POTAUpdateError(const QString& message);
    // The park list download in flight, if any.
    QPointer<QNetworkReply> mPOTAUpdateConn;

    // POTA analysis and export (pota/): the pending activations, their
    // reports and the upload file of one activation.
    static QList<PendingPOTAActivation> BuildPendingActivations();
    static QString CurrentPOTAActivationDate();
    static qint64 CurrentPOTADateCount();
    static QString BuildPOTAActivationAnalysis();
    static QString BuildPOTADuplicateReport();
    static QString BuildPOTADuplicateReview();
    static QString FixedWidth(const QString& text, qint64 width);
    static QString BuildPOTAADIFRecord(const SQLite::Statement& row);
    bool ExportPOTAActivation(const QString& activationDate, const QString& ownPark);
    bool ExportSelectedPOTAActivationToADIF(const QString& file, const QString& activationDate,
                                            const QString& ownPark);
    // Writes the file through a save file (no file on failure) and returns
    // the keys of the contacts written; errors throw.
    QList<qint64> WritePOTAADIFRowSetToFile(SQLite::Statement& rows, const QString& file);
    void ShowPOTAExportComplete(qint64 count, const QString& file);
    void ExportCurrentPOTAActivationToADIF(const QString& file);

    // ---------------------------------------------------------------------
    // Maps and web tools (maps/).
    // ---------------------------------------------------------------------
    void MapADIFFile(const QString& file);
    bool MapSelectedQSOs();

    // The map in progress (one at a time: a builder started while
    // mMapIsRunning is set is refused and changes nothing).
    QPointer<QRZClient> mMapQRZ;
    QList<MapQSORecord> mMapRecords;
    QStringList mMapLookupQueue;
    qint64 mMapLookupIndex = 0;
    QString mMapCurrentCallsign;
    QString mMapStationGrid;
    QString mMapTitle;
    bool mMapIsRunning = false;
    qint64 mMapQRZFoundCount = 0;
    qint64 mMapPOTAFoundCount = 0;
    qint64 mMapOriginalGridCount = 0;
    qint64 mMapNotFoundCount = 0;
    bool mMapSourceIsADIF = false;
    QString mMapADIFDateText;
    QString mMapADIFParkLine;
    QString mMapADIFFileName;
    qint64 mMapADIFTotalCount = 0;
    QString mMapADIFMyCall;
    // A lookup of the map is in flight (its reply is awaited), and whether
    // the map set the busy pointer.
    bool mMapLookupPending = false;
    bool mMapBusyCursor = false;
    // Most usable records an ADIF map draws.
    static constexpr qint64 kMapADIFLimit = 5000;

    void LoadMatchingDatabaseGrid(MapQSORecord& record);
    void SaveMappedGrid(const MapQSORecord& record);
    // Writes back several records' grids in one transaction.
    void SaveMappedGrids(const QList<MapQSORecord>& records);
    void RefreshMappedGridInList(const MapQSORecord& record);
    void SetMapStatus(const QString& text);
    // Steps 1, 2 and 4 of the grid-source rule for one record: counts it,
    // adds it to the map and queues its call sign; park-list grids to write
    // back are collected in writeBacks.
    void ApplyMapGridRule(MapQSORecord record, QSet<QString>& queued, QList<MapQSORecord>& writeBacks);
    // Refuses (with the message) when a map is already being built.
    bool RefuseSecondMap();
    // After the records: completion, or the lookups.
    void StartMapResolution();
    void FinishCurrentMap();
    void FinishADIFMap();
    void FinishSelectedQSOMap();
    void InitMapQRZClient();
    void StartNextMapQRZLookup();
    void MapQRZLookupFinished(QRZClient* sender, bool ok, const modQRZ::QRZRecord& record, const QString& message);
    // The map's points (records with a usable locator) and counts.
    QList<MapPoint> BuildMapPoints(qint64& digital, qint64& phone, qint64& withoutGrid) const;
    void SetMapBusyCursor();
    void RestoreMapCursor();
    // Tests only: sees every progress line of the maps.
    static inline std::function<void(const QString&)> sMapStatusForTests;

    // ---------------------------------------------------------------------
    // Card e-mail (mail/).
    // ---------------------------------------------------------------------
    QString CleanSpecialChars(const QString& text) const;
    // A batch e-mail send is running (the list then leaves the selection
    // and the status line to the batch).
    bool mBatchRunning = false;
    // A single card e-mail is on its way.
    bool mIsSending = false;
    // The Send E-mail command: the selected contact alone, never a batch.
    void HandleSendEmailAction();
    void RunOneTimeTestEmail();
    void RunManualEmailEntry();
    void SendLogFile();
    void SendLogViaSMTP(const QString& logFile);

    // Message text (mail/Window1_MailText.cpp). The HTML body escapes the
    // values it inserts; the plain text is made from the unescaped body.
    QString BuildFinalEmailSubject();
    QString BuildFinalEmailBody(PlaceholderMode mode = PlaceholderMode::Html);
    QString BuildContactDataBlock(PlaceholderMode mode = PlaceholderMode::Html);
    QString BuildCreditsBlock();
    static QString HtmlToPlainText(const QString& html);
    static QString MakeEmailAsciiSafe(const QString& text);

    // Send record and resend hold-off (mail/Window1_SendRecord.cpp).
    QMap<QString, QString> GetLastSentInfo(qint64 key);
    static std::optional<QDateTime> ParseSQLDateTime(const QString& text);
    void UpdateSendMetadataForPriKey(qint64 key, const QString& backgroundFileName);
    // While the hold-off holds for the contact: the days since the newest
    // card to its call sign.
    std::optional<double> ResendHoldOffDays(qint64 key);

    // Single send (mail/Window1_SendSelected.cpp). True when the send goes
    // on: the rules passed and the card's file is being written; the hold-off
    // test and the hand-over follow in SendWithCardFile, and a stop there
    // does what a caller of a false result would (SendStoppedBeforeHandOver).
    bool SendCurrentEmail(bool interactive);
    QString ResolveRecipientEmail();
    // Status letter, history line and, outside a batch, a reload for a
    // contact a pre-send rule stopped (nothing in test mode).
    void RecordRefusal(qint64 key, const QString& letter, const QString& historyText);

    // The SMTP send and its result (mail/Window1_MailSend.cpp). The pending
    // send: the client whose one result ends it, the contact to mark, the
    // recipients, and what the delivery records (taken at hand-over).
    struct DeliveryRecord {
        QString backgroundFileName;
        modHistory::HistoryContact history;
    };
    struct PendingSend {
        qint64 key = 0;
        QString realRecipient;
        QString actualRecipient;
        DeliveryRecord delivery;
    };
    mail::SmtpClient* mMailSocket = nullptr;
    qint64 mPendingSentPriKey = 0;
    QString mPendingRealRecipient;
    QString mPendingActualRecipient;
    DeliveryRecord mPendingDelivery;
    // The message's texts and what its delivery records, made from the
    // current contact and lookup.
    struct CardMail {
        QString subject;
        QString html;
        QString plain;
        DeliveryRecord delivery;
    };
    CardMail ComposeCardMail();
    DeliveryRecord CurrentDelivery();
    // Sends a mail composed earlier, or composes it from the current contact.
    bool SendOneEmail(const QString& recipient, const QString& attachment,
                      const std::optional<CardMail>& composed = std::nullopt);
    void EnsureMailSocket();
    void DropMailSocket();
    // A send of the selected contact whose card file is being written
    // (mail/Window1_SendSelected.cpp): what the rules found, and where the
    // send goes on once the file is there.
    struct PendingCard {
        qint64 key = 0;
        QString recipient;
        QString card;
        CardMail mail;
        bool interactive = false;
        bool inBatch = false;
    };
    void SendWithCardFile(const PendingCard& pending, bool written);
    void SendStoppedBeforeHandOver();
    PendingSend TakePendingSend();
    void RecordDelivery(const PendingSend& send);
    void MailSocket_MailSent(mail::SmtpClient* sender);
    void MailSocket_ServerError(mail::SmtpClient* sender, int code, const QString& text, const QString& subject);
    void MailSocket_Error(mail::SmtpClient* sender, bool hasError, const QString& message, int number);
    void HandleSMTPErrorMessage(const QString& text);
    void SetSendUIBusy(bool busy);
    void UpdateSendButtonCaption();

    // Batch (mail/Window1_BatchSend.cpp).
    QList<qint64> mBatchQueue;
    int mBatchCurrentIndex = 0;
    int mBatchSentSinceDelay = 0;
    int mBatchSkipped = 0;
    bool mBatchWaitingForQRZ = false;
    bool mBatchMode = false;
    QTimer* mBatchContinueTimer = nullptr;
    QTimer* mBatchDelayTimer = nullptr;
    QTimer* mBatchLookupWatchdog = nullptr;
    // Tests shorten it.
    static int sBatchLookupWatchdogMs;
    void StartBatchEmailSend();
    void BuildBatchQueue();
    void QueueNextBatchRecord();
    void BatchContinueTimerAction();
    void SendNextBatchRecord();
    void BatchDelayTimerAction();
    void BatchCardDelivered(qint64 key);
    void FinishBatchSend();
    void AbortBatchSend(const QString& reason);
    void StopBatchTimers();
    void RestartBatchLookupWatchdog();
    void BatchLookupWatchdogAction();
    void RefreshStatusCell(qint64 key);
    // What the lookup's result handler does for a batch that waits for it:
    // success (the kept lookup filled), "not found" (after the base-call
    // retry), and any other failure.
    void BatchLookupSucceeded();
    void BatchLookupNotFound();
    void BatchLookupFailed(const QString& failure);

    // Manual and one-time test sends (mail/Window1_ManualAndTestSends.cpp).
    bool mOneTimeTestActive = false;
    bool mSavedTestMode = false;
    void EndOneTimeTest();

    // ---------------------------------------------------------------------
    // Contact record editor (recordeditor/).
    // ---------------------------------------------------------------------
    // Opens a new record editor, centred over the main window and modeless,
    // on the contact with the key (a new contact when the key is 0 or less).
    void ShowADIFDBEditor(qint64 priKey, bool refreshDuplicateReview);

    // ---------------------------------------------------------------------
    // Online logbooks (logbooks/).
    // ---------------------------------------------------------------------
    // Imports the records as contacts under the call sign, in one transaction;
    // returns how many were added (0 at once for an empty call sign).
    qint64 ImportQRZADIFRecords(const QStringList& records, const QString& stationCallsign);

    // ---------------------------------------------------------------------
    // Standard logger (logger/).
    // ---------------------------------------------------------------------
    // A new standard logger window (nullptr when none can be made).
    QWidget* CreateStandardLogger();

protected:
    Window1();
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void connectControls();
    void onUpdateReplyFinished(QNetworkReply* reply);

    static Window1* sInstance;
    // The content area that holds the controls.
    QWidget* mContent = nullptr;
    QPointer<QNetworkReply> mUpdateReply;
    // The park list download's client and the status line it replaced.
    QNetworkAccessManager* mPOTAUpdateNet = nullptr;
    QString mPOTAUpdateSavedStatus;
    void onPOTAUpdateFinished(QNetworkReply* reply);
    void finishPOTAUpdate(const QString& message);
};
