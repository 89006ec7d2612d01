#pragma once
// The program's one main window. One class whose members are defined in the
// folder of the subsystem they belong to: each section below names its
// folder, and its methods live in that folder's Window1_*.cpp files.
#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVector>
#include <memory>

class QAction;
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
class QWidget;
class CardCanvas;
class ConRightPanel;
class ContactListView;
namespace SQLite {
class Database;
class Statement;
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

    // Menu items that exist before the menu bar does; the menu bar places
    // them. The Tools item "Rebuild / Compact Keys", and the Help items
    // "User's Manual" (F1) and "Check for Updates".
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
    QWidget* mStandardLogger = nullptr;
    bool mQRZLogbookOpen = false;
    bool mClubLogOpen = false;
    bool mLoTWOpen = false;
    bool mShowNoUpdateMessage = false;
    bool mOfflineMode = false;
    bool mDoingLayout = false;
    bool mApplyingSavedBounds = false;
    qint64 mLastLayoutW = 0;
    qint64 mLastLayoutH = 0;

    // Opening, closing, title and keys.
    void Event_Opening();
    // The close guard: true refuses the close (after naming the open window).
    bool Event_CancelClosing(bool appQuitting);
    void Event_Closing();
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
    // Contact list (mainwindow/ContactList*): paging, filter, selection.
    // ---------------------------------------------------------------------
    qint64 PriKey = 0;
    QString SAT_NAME;
    // The sort expression of each list column (filled by the opening).
    QStringList mColumnMap;
    bool mAllowScrollLoad = false;
    void StartInitialLoad();
    void ReloadContacts();
    void ResetAndLoadFirstPage();
    void UpdateProcessStatus();
    void ApplySavedSort();
    void SetupColumns();
    void UpdateContactFromRow(int row);
    // The key of the selected contact, or 0 when none is selected.
    qint64 SelectedPriKey();
    // Every selected key, across pages, in list order.
    QList<qint64> SelectedPriKeys();
    // Reloads the list and selects the given contact when it is listed.
    void RefreshContactsAndSelect(qint64 priKey);
    void tmrUpdateSelection_Action();
    void tmrSearchDebounce_Action();
    void sbContacts_ValueChanged();
    void sfSearch_TextChanged();
    void sfSearch_Pressed();
    void chkExclude_ValueChanged();
    void btnEditRecord_Pressed();

    // ---------------------------------------------------------------------
    // ADIF exchange (adif/): file import state and the import checkpoint.
    // ---------------------------------------------------------------------
    bool mImpInProgress = false;
    void UpdateImportCheckpoint();
    void tmrImport_Action();

    // ---------------------------------------------------------------------
    // Card rendering (card/): card canvas, design, comment, card files.
    // ---------------------------------------------------------------------
    QString GetQSOCardsFolder();
    void ClearManagedQSOCardsFolder();
    void RefreshCard();
    void DoRefresh();
    void LoadICFFileFromSettings();
    void SetSampleGlobals();
    void cCard_Opening();
    QString ParseGlobals(const QString& text);
    void cbCommentType_SelectionChanged();
    void btnSelectCard_Pressed();

    // ---------------------------------------------------------------------
    // Contact status (status/).
    // ---------------------------------------------------------------------
    QString QSOFlagToStatusText(const QString& flags) const;
    void tmrShowQSOFlag_Action();

    // ---------------------------------------------------------------------
    // Callsign lookup (lookup/).
    // ---------------------------------------------------------------------
    void InitQRZClient();
    void tmrLookupTimer_Action();
    // QRZUserRecord becomes a new, empty record.
    void NewQRZUserRecord();

    // ---------------------------------------------------------------------
    // Station software links (stationlinks/).
    // ---------------------------------------------------------------------
    void StartWSJTListener();
    void StopWSJTListener();
    void tmrWSJTStatus_Action();
    void canWSJTStatus_Paint(QPainter& g);

    // ---------------------------------------------------------------------
    // Card e-mail (mail/) and POTA (pota/) buttons.
    // ---------------------------------------------------------------------
    void btnSendEmail_Pressed();
    void btnPOTA_Pressed();

    // ---------------------------------------------------------------------
    // Card e-mail (mail/).
    // ---------------------------------------------------------------------
    QString CleanSpecialChars(const QString& text) const;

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
};
