// Opening, loading, saving, unsaved changes, navigation, search, new entry
// and delete of the record editor.
#include "recordeditor/wndADIFDBEditor.h"

#include "core/App.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "database/RepeatedContact.h"
#include "database/WriteScope.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"
#include "pota/modPOTA.h"
#include "pota/wndPOTADuplicateReview.h"
#include "recordeditor/ContactStore.h"
#include "stationlinks/modFLRig.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>

using namespace recordeditor;
namespace Store = recordeditor::ContactStore;

namespace {

// Sets a flag for a scope and clears it on every way out.
struct FlagScope {
    // The destructor clears the flag instead of restoring its earlier value, so two scopes on the
    // same flag must not nest: the inner one would end the outer one's protection.
    bool& flag;
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
};

// The unsaved-changes questions: caution icon; Save (default), Don't Save, Cancel.
int AskSaveChanges(const QString& text, QWidget* editor)
{
    // The answer is the button's index: 0 Save, 1 Don't Save, 2 Cancel. Callers treat anything but
    // 0 and 1 as Cancel.
    return ui::seam().askWithIcon(editor, ui::Icon::Caution, text, {},
                                  {QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")},
                                  0, 2);
}

} // namespace

// The window deletes itself once a close is accepted, so whoever creates it must not keep the
// pointer past that. The controls have to exist before the handlers are connected and before
// Event_Opening fills the status box.
wndADIFDBEditor::wndADIFDBEditor(QWidget* transientParent) : QWidget(transientParent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ADIF DB Editor"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setFixedSize(800, 600);
    CreateControls();
    ConnectHandlers();
    Event_Opening();
}

// An editor torn down with the main window needs no count any more.
wndADIFDBEditor::~wndADIFDBEditor() = default;

void wndADIFDBEditor::Event_Opening()
{
    cmbQSOFlags->clear();
    // The code travels as item data beside the display text; CurrentQSOFlag reads it back from
    // there.
    for (const StatusRow& row : kStatusRows)
        cmbQSOFlags->addItem(QString::fromUtf8(row.text), QString::fromLatin1(row.code));
    // No status is selected until a record or a new entry is set up, and SaveCurrent refuses to
    // store in that state.
    cmbQSOFlags->setCurrentIndex(-1);
    mIsDirty = false;
    ++Window1::instance().mADIFEditorOpen;
    // Pairs with Event_Closing, which takes this window off the count once and clears the flag.
    mCountedOpen = true;
}

// ---- Loading -------------------------------------------------------------

void wndADIFDBEditor::OpenAtPriKey(qint64 priKey)
{
    // A key that is not positive or has no row falls back to the first contact; with an empty
    // table the form stays as it is.
    if (priKey <= 0 || !LoadRecordByPriKey(priKey))
        LoadFirst();
    mLoading = false;
    mIsDirty = false;
}

bool wndADIFDBEditor::LoadRecordByPriKey(qint64 priKey)
{
    // The whole row first: a failed read leaves the form as it was.
    const std::optional<QHash<QString, QString>> row = Store::ReadRow(priKey);
    if (!row)
        return false;
    // Filling the boxes must not look like typing: while the flag is set, UpdateDirtyState and the
    // mode handler return at once, so no default report is put into a stored contact.
    FlagScope loading(mLoading);
    mCurrentPK = priKey;
    mIsNewRecord = false;
    // A column absent from the row reads as an empty string.
    const auto v = [&](const char* column) { return row->value(QLatin1String(column)); };
    txtPriKey->setText(QString::number(priKey));
    txtCallsign->setText(v("Callsign"));
    txtContactDate->setText(v("ContactDate"));
    txtContactTime->setText(v("ContactTime"));
    cbBand->setEditText(v("Band"));
    cbMode->setEditText(v("Mode"));
    SetQSOFlagCombo(v("QSOFlags"));
    txtRSTSent->setText(v("RST_Sent"));
    txtFrequency->setText(v("fldFrequency"));
    txtPower->setText(v("fldPower"));
    txtRSTRcvd->setText(v("RST_Rcvd"));
    txtYourPark->setText(v("My_Sig_Info"));
    txtTheirPark->setText(v("Sig_Info"));
    txtYourGrid->setText(v("YOUR_GRID"));
    txtTheirGrid->setText(v("THEIR_GRID"));
    txtComments->setPlainText(v("Comment"));
    txtLastCardSentFile->setText(v("LastCardSentFile"));
    txtLastCardSentTimestamp->setText(v("LastCardSentTimestamp"));
    txtSATName->setText(v("SAT_NAME"));
    // A contact without an own call shows the configured one. As the snapshot is taken afterwards,
    // this filled-in value does not count as an unsaved change.
    QString myCall = v("My_Call").trimmed();
    if (myCall.isEmpty())
        myCall = modSettings::UserCallsign.trimmed();
    txtMyCall->setText(myCall);
    TakeSnapshot();
    return true;
}

void wndADIFDBEditor::ClearEditorFields()
{
    for (QLineEdit* e : {txtCallsign, txtContactDate, txtContactTime})
        e->clear();
    cbBand->setEditText(QString());
    cbMode->setEditText(QString());
    // Row 0, the blank status, rather than -1, so a new entry can be saved without choosing a
    // status.
    cmbQSOFlags->setCurrentIndex(0);
    for (QLineEdit* e : {txtRSTSent, txtRSTRcvd, txtFrequency, txtPower})
        e->clear();
    txtComments->clear();
    for (QLineEdit* e : {txtYourPark, txtTheirPark, txtYourGrid, txtTheirGrid})
        e->clear();
    txtMyCall->setText(modSettings::UserCallsign);
    for (QLineEdit* e : {txtLastCardSentFile, txtLastCardSentTimestamp, txtSATName})
        e->clear();
}

// ---- Status selector ------------------------------------------------------

void wndADIFDBEditor::SetQSOFlagCombo(const QString& flags)
{
    if (cmbQSOFlags->count() == 0)
        return;
    cmbQSOFlags->setCurrentIndex(StatusRowForFlags(flags));
}

QString wndADIFDBEditor::CurrentQSOFlag() const
{
    // With nothing selected the result is empty, the same as for the blank row; SaveCurrent
    // therefore tests the index itself to tell the two apart.
    const int row = cmbQSOFlags->currentIndex();
    return row < 0 ? QString() : cmbQSOFlags->itemData(row).toString();
}

// ---- Unsaved changes ------------------------------------------------------

EditorForm wndADIFDBEditor::CurrentForm() const
{
    // Filled by position, and the members are all QString, so the compiler would not notice two
    // swapped values. The order must match EditorForm. Texts are taken raw, since the key
    // comparison depends on exact characters.
    return {txtCallsign->text(),  txtContactDate->text(),      txtContactTime->text(),
            cbBand->currentText(), cbMode->currentText(),       CurrentQSOFlag(),
            txtRSTSent->text(),   txtFrequency->text(),        txtPower->text(),
            txtRSTRcvd->text(),   txtYourPark->text(),         txtTheirPark->text(),
            txtYourGrid->text(),  txtTheirGrid->text(),        txtComments->toPlainText(),
            txtLastCardSentFile->text(), txtLastCardSentTimestamp->text(), txtMyCall->text(),
            txtSATName->text()};
}

QString wndADIFDBEditor::GetEditorState() const { return EditorStateText(CurrentForm()); }

// Makes the present form the baseline for later change tests. Call it after the boxes hold their
// final text; anything set later counts as an edit if UpdateDirtyState runs.
void wndADIFDBEditor::TakeSnapshot()
{
    mOriginalForm = CurrentForm();
    mOriginalState = EditorStateText(mOriginalForm);
    mIsDirty = false;
    UpdateHeader();
}

void wndADIFDBEditor::UpdateDirtyState()
{
    if (mLoading)
        return;
    // Compares the whole form anew instead of just setting the flag, so typing the original text
    // back makes the record unchanged again.
    mIsDirty = FormDiffers(CurrentForm(), mOriginalForm);
    UpdateHeader();
}

void wndADIFDBEditor::UpdateHeader()
{
    lblTitle->setText(mIsDirty ? QStringLiteral("\u25CF Contact Data") : QStringLiteral("Contact Data"));
}

bool wndADIFDBEditor::SaveFromQuestion()
{
    // A new entry's park list is stored one row per park, as Save does.
    return mIsNewRecord ? SaveCurrentWithParkExpansion() : SaveCurrent();
}

// True means the caller may replace the form's contents. After Save the answer comes from
// mIsDirty, which a successful save clears through TakeSnapshot and a failed one leaves set. Don't
// Save leaves the flag set too; the load or new entry that follows resets it.
bool wndADIFDBEditor::CheckSaveChanges()
{
    if (!mIsDirty)
        return true;
    switch (AskSaveChanges(QStringLiteral("Save changes to this record?"), this)) {
    case 0:
        SaveFromQuestion();
        return !mIsDirty;
    case 1:
        return true;
    default:
        return false;
    }
}

// ---- Saving ---------------------------------------------------------------

void wndADIFDBEditor::Report(const QString& text, QString* failure)
{
    if (failure)
        *failure = text;
    else
        ui::Message(text, this);
}

// Normalises the boxes, checks them, then inserts or updates and takes a new snapshot. Problems go
// through Report: into `failure` when the caller passes one, otherwise into a message box. On a
// false return the boxes keep their normalised text, and the record keeps its identity and
// snapshot.
bool wndADIFDBEditor::SaveCurrent(QString* failure)
{
    // A key field left exactly as the editor found it keeps its stored form
    // (a log kept by an older version or another program may hold "k1ed",
    // " K5ED " or NULL parks), shown as found; any field the operator
    // changed, if only in letter case or blanks, is saved as made here.
    const bool update = !mIsNewRecord && mCurrentPK >= 1;
    // Must be worked out before the boxes are rewritten below, or the comparison would see the
    // upper-cased text. For a stored " k1ed " left alone while the date is edited, bit 0 is set
    // and bit 1 is clear: the call stays as stored, the date is rewritten. A new entry keeps
    // nothing, so all its key fields are normalised.
    const Store::KeyColumns kept = update ? KeyFieldsAsFound(mOriginalForm, CurrentForm()) : Store::KeyColumns();
    // Each field in turn, in the form's order (the mode box's handler runs
    // before the reports are normalised); `key` is the field's place in the
    // key, -1 outside it.
    const auto line = [&kept](QLineEdit* field, int key = -1) {
        if (key < 0 || !kept.test(size_t(key)))
            field->setText(UppercaseAndTrim(field->text()));
    };
    const auto box = [&kept](QComboBox* field, int key) {
        if (!kept.test(size_t(key)))
            field->setEditText(UppercaseAndTrim(field->currentText()));
    };
    line(txtCallsign, 0);
    line(txtContactDate, 1);
    line(txtContactTime, 2);
    box(cbBand, 3);
    box(cbMode, 4);
    for (QLineEdit* e : {txtRSTSent, txtRSTRcvd, txtFrequency, txtPower, txtMyCall, txtYourGrid, txtTheirGrid})
        line(e);
    line(txtYourPark, 5);
    line(txtTheirPark, 6);
    line(txtSATName);

    // Own call falls back from the box to the setting and then to a fixed word. The result stays
    // in a local until the write succeeds, so a failed save does not fill the box.
    QString myCall = txtMyCall->text();
    if (myCall.isEmpty())
        myCall = modSettings::UserCallsign.trimmed();
    if (myCall.isEmpty())
        myCall = QStringLiteral("UNKNOWN");

    // Runs on the normalised boxes. Key fields that were kept may still hold blanks or lower case,
    // which the checks tolerate by trimming and by ignoring the case of the band's M.
    const QString problems = FieldProblems(txtCallsign->text(), txtContactDate->text(),
                                           txtContactTime->text(), cbBand->currentText());
    if (!problems.isEmpty()) {
        Report(problems, failure);
        return false;
    }
    if (cmbQSOFlags->currentIndex() < 0) {
        Report(QStringLiteral("Please select a status, or the blank option."), failure);
        return false;
    }
    // The blank row gives an empty code, which IsStatusCode accepts.
    const QString code = CleanStatusCode(CurrentQSOFlag());
    if (!IsStatusCode(code)) {
        Report(QStringLiteral("The selected status is invalid."), failure);
        return false;
    }

    try {
        QString stored;
        if (update) {
            // The flags are read again at save time, not taken from the load, so letters stored
            // since then survive the merge. It also detects a contact deleted in the meantime.
            const std::optional<QString> flags = Store::ReadFlags(mCurrentPK);
            if (!flags) {
                Report(QStringLiteral("The contact no longer exists."), failure);
                return false;
            }
            stored = *flags;
        }
        // Also filled by position, but in the order of ContactValues, which differs from
        // EditorForm: own call and flags follow the mode, and the comment follows the received
        // report.
        const ContactValues values{txtCallsign->text(), txtContactDate->text(), txtContactTime->text(),
                                   cbBand->currentText(), cbMode->currentText(), myCall,
                                   update ? MergeFlags(code, stored) : code, txtRSTSent->text(),
                                   txtFrequency->text(), txtPower->text(), txtRSTRcvd->text(),
                                   txtComments->toPlainText(), txtYourPark->text(), txtTheirPark->text(),
                                   txtYourGrid->text(), txtTheirGrid->text(),
                                   txtLastCardSentFile->text().trimmed(),
                                   txtLastCardSentTimestamp->text().trimmed(), txtSATName->text()};
        if (update) {
            Store::Update(mCurrentPK, values, kept);
        } else {
            // Taking over the new key and leaving the new-record state makes a second save update
            // this row instead of inserting another.
            mCurrentPK = Store::Insert(values);
            txtPriKey->setText(QString::number(mCurrentPK));
            mIsNewRecord = false;
        }
    } catch (const SQLite::Exception& e) {
        // The key as it would have been stored: the fields kept show the
        // stored form, the others what the save made of them.
        const duplicaterule::Key key{txtCallsign->text(), txtContactDate->text(), txtContactTime->text(),
                                     cbBand->currentText(), cbMode->currentText(), txtYourPark->text(),
                                     txtTheirPark->text()};
        QString note;
        if (SQLite::Database* db = App().db())
            note = duplicaterule::RepeatNote(*db, e, key, update ? mCurrentPK : 0);
        Report(QStringLiteral("Save failed: ") + QString::fromUtf8(e.what()) + note, failure);
        return false;
    }
    // Shows the own call that was stored, before the snapshot, so the two agree.
    txtMyCall->setText(myCall);
    TakeSnapshot();
    return true;
}

// Stores a new entry with a comma list of parks as one contact per park. An existing contact, or
// text without a comma, goes through SaveCurrent as a single row, so a list typed into an existing
// contact is stored as one text.
bool wndADIFDBEditor::SaveCurrentWithParkExpansion()
{
    const QString typedList = txtTheirPark->text();
    if (!mIsNewRecord || mCurrentPK > 0 || !typedList.contains(QLatin1Char(',')))
        return SaveCurrent();
    const QStringList parks = SplitParks(typedList);
    if (parks.isEmpty())
        return false;
    // Kept aside because the loop overwrites the grid box for each park; it serves as the fallback
    // for parks without a known grid and is put back on failure.
    const QString typedGrid = txtTheirGrid->text();
    SQLite::Database* db = App().db();
    if (!db)
        return SaveCurrent();

    // All parks or none: one write scope, one message on failure (after it).
    QString failure;
    bool stored = false;
    try {
        // The writes inside SaveCurrent nest in this scope, so parks already inserted depend on
        // the commit below. For "K-1,K-2,K-3" with a failure at K-2, the loop stops, commit is
        // skipped and K-1 is not kept either.
        dbwrite::Scope scope(*db);
        stored = true;
        for (const QString& park : parks) {
            txtTheirPark->setText(park);
            const QString grid = modPOTA::LookupParkGrid(park);
            txtTheirGrid->setText(grid.isEmpty() ? typedGrid : grid);
            // Passing `failure` holds the message back, so no message box waits for the user while
            // the write scope is open.
            if (!SaveCurrent(&failure)) {
                stored = false;
                break;
            }
            // SaveCurrent has just turned the form into the stored contact. Without this reset the
            // next park would overwrite that row instead of getting its own.
            mIsNewRecord = true;
            mCurrentPK = 0;
            txtPriKey->clear();
        }
        if (stored)
            scope.commit();
    } catch (const SQLite::Exception& e) {
        failure = QStringLiteral("Save failed: ") + QString::fromUtf8(e.what());
        stored = false;
    }
    if (!stored) {
        // Keys handed out in the loop belong to rows that were undone, so the form goes back to
        // being a new entry with the typed list and grid.
        mIsNewRecord = true;
        mCurrentPK = 0;
        txtPriKey->clear();
        txtTheirPark->setText(typedList);
        txtTheirGrid->setText(typedGrid);
        // An earlier park's successful SaveCurrent moved the snapshot and cleared the dirty flag.
        // Comparing again marks the restored list as unsaved, so closing still asks.
        UpdateDirtyState();
        ui::Message(failure, this);
        return false;
    }
    {
        // Putting the list back must not mark the form as changed. The entry remains a new one
        // with key 0, which btnSave_Pressed and Event_Closing take as having no single row to
        // select.
        FlagScope loading(mLoading);
        txtTheirPark->setText(typedList);
    }
    TakeSnapshot();
    return true;
}

void wndADIFDBEditor::btnSave_Pressed()
{
    // Read before saving, because a successful insert clears mIsNewRecord.
    const bool wasNew = mIsNewRecord;
    if (!SaveCurrentWithParkExpansion())
        return;
    const qint64 key = mCurrentPK;
    Window1& main = Window1::instance();
    main.ReloadContacts();
    // After a park list the key is 0 and no row is selected.
    if (key > 0)
        main.SelectContactByPK(key);
    if (wasNew) {
        ui::Message(QStringLiteral("Record added."), this);
        PrepareNewLogEntry();
    } else {
        ui::Message(QStringLiteral("Record updated."), this);
        mIsNewRecord = false;
        mCurrentPK = key;
        mIsDirty = false;
    }
}

// ---- Navigation and search --------------------------------------------------

void wndADIFDBEditor::LoadFirst()
{
    // Zero means there is no contact; the form then stays unchanged. The other three moves work
    // the same way, so Next on the last contact does nothing.
    if (const qint64 key = Store::FirstKey(); key > 0)
        LoadRecordByPriKey(key);
}
void wndADIFDBEditor::LoadNext()
{
    if (const qint64 key = Store::NextKey(mCurrentPK); key > 0)
        LoadRecordByPriKey(key);
}
void wndADIFDBEditor::LoadPrev()
{
    if (const qint64 key = Store::PrevKey(mCurrentPK); key > 0)
        LoadRecordByPriKey(key);
}
void wndADIFDBEditor::LoadLast()
{
    if (const qint64 key = Store::LastKey(); key > 0)
        LoadRecordByPriKey(key);
}

bool wndADIFDBEditor::LoadNextAfter(qint64 priKey)
{
    // Returns whether a neighbour was actually loaded, unlike LoadNext, which starts from the
    // current record and reports nothing.
    const qint64 key = Store::NextKey(priKey);
    return key > 0 && LoadRecordByPriKey(key);
}

bool wndADIFDBEditor::LoadPrevBefore(qint64 priKey)
{
    const qint64 key = Store::PrevKey(priKey);
    return key > 0 && LoadRecordByPriKey(key);
}

qint64 wndADIFDBEditor::FindNeighborPriKey(qint64 priKey, bool forward)
{
    return forward ? Store::NextKey(priKey) : Store::PrevKey(priKey);
}

void wndADIFDBEditor::btnFirst_Pressed()
{
    if (CheckSaveChanges())
        LoadFirst();
}
void wndADIFDBEditor::btnPrev_Pressed()
{
    if (CheckSaveChanges())
        LoadPrev();
}
void wndADIFDBEditor::btnNext_Pressed()
{
    // The question comes before the neighbour is looked up: saving a new entry with one park gives
    // the form a key, and Next then moves on from that key.
    if (CheckSaveChanges())
        LoadNext();
}
void wndADIFDBEditor::btnLast_Pressed()
{
    if (CheckSaveChanges())
        LoadLast();
}

// For a new entry there is no stored row to go back to, so nothing happens.
void wndADIFDBEditor::btnRefesh_Pressed()
{
    // A deliberate revert: no question.
    if (mCurrentPK > 0)
        LoadRecordByPriKey(mCurrentPK);
}

void wndADIFDBEditor::btnSearch_Pressed()
{
    const QString text = txtSearch->text().trimmed();
    if (text.isEmpty())
        return;
    qint64 key = 0;
    // Text that reads as a number is taken as a record key, anything else as a call sign: "12.9"
    // looks for key 12, "K1ED" for a contact with that call.
    if (const std::optional<qint64> number = SearchKey(text)) {
        if (*number <= 0 || !Store::ReadRow(*number)) {
            ui::Message(QStringLiteral("PriKey not found."), this);
            return;
        }
        key = *number;
    } else {
        key = Store::FindCallsign(text);
        if (key <= 0) {
            ui::Message(QStringLiteral("No match found."), this);
            return;
        }
    }
    // Asked after the target is known, so a search without a result neither raises the question
    // nor touches the edits.
    if (CheckSaveChanges())
        LoadRecordByPriKey(key);
}

// ---- New entry ----------------------------------------------------------------

QDateTime wndADIFDBEditor::GetUTCNow() const
{
    // The test clock takes precedence when set; dates and times filled in by the editor are UTC.
    return ClockForTests ? ClockForTests().toUTC() : Window1::instance().GetUTCNow();
}

void wndADIFDBEditor::btnAddNew_Pressed()
{
    if (CheckSaveChanges())
        PrepareNewLogEntry();
}

void wndADIFDBEditor::PrepareNewLogEntry()
{
    {
        // Covers the whole preparation, so the boxes set here do not trigger the mode handler or
        // the change test.
        FlagScope loading(mLoading);
        mCurrentPK = 0;
        mIsNewRecord = true;
        ClearEditorFields();
        txtPriKey->clear();
        LoadDefaultsFromPreviousEntry();
        // The configured call wins over the one taken from earlier contacts; that one stays when
        // the setting is blank.
        const QString setting = UppercaseAndTrim(modSettings::UserCallsign);
        if (!setting.isEmpty())
            txtMyCall->setText(setting);
        // Date and time come from one reading of the clock, so they cannot fall on different sides
        // of midnight.
        const QDateTime now = GetUTCNow();
        txtContactDate->setText(now.toString(QStringLiteral("yyyy-MM-dd")));
        txtContactTime->setText(now.toString(QStringLiteral("HH:mm")));
        for (QLineEdit* e : {txtCallsign, txtTheirPark, txtTheirGrid, txtLastCardSentFile,
                             txtLastCardSentTimestamp})
            e->clear();
        txtComments->clear();
        // Needs the mode to be set already and the reports cleared: ApplyDefaultRSTForMode leaves
        // reports alone once either is filled.
        ApplyDefaultRSTForMode();
        // The prefilled values become the baseline, so leaving an untouched new entry raises no
        // question.
        TakeSnapshot();
    }
    txtCallsign->setFocus();
}

// Prefills in two layers: the latest non-blank value of each column, which may come from different
// contacts, then whatever the rig reports on top. The caller must have cleared the form first,
// since without a database this returns before either layer.
void wndADIFDBEditor::LoadDefaultsFromPreviousEntry()
{
    if (!App().db())
        return;
    using C = Store::LatestColumn;
    cbBand->setEditText(Store::LatestNonBlank(C::Band));
    cbMode->setEditText(Store::LatestNonBlank(C::Mode));
    txtFrequency->setText(Store::LatestNonBlank(C::Frequency));
    txtPower->setText(Store::LatestNonBlank(C::Power));
    QString myCall = UppercaseAndTrim(Store::LatestNonBlank(C::MyCall));
    // Placeholder texts found in the log count as no call sign, so the configured one is used
    // instead.
    if (myCall == QLatin1String("YOUR CALLSIGN") || myCall == QLatin1String("YOUR CALLSIN"))
        myCall.clear();
    if (myCall.isEmpty())
        myCall = UppercaseAndTrim(modSettings::UserCallsign);
    txtMyCall->setText(myCall);
    for (QLineEdit* e : {txtYourGrid, txtYourPark, txtTheirGrid, txtTheirPark})
        e->clear();

    QString frequency, band, mode, power;
    // Rig values replace the log's one by one; an empty one leaves the earlier value, so a rig
    // without a power reading keeps the last logged power.
    if (modFLRig::ReadRigProfile(frequency, band, mode, power)) {
        if (!frequency.isEmpty())
            txtFrequency->setText(frequency);
        if (!band.isEmpty())
            cbBand->setEditText(band);
        if (!mode.isEmpty())
            cbMode->setEditText(mode);
        if (!power.isEmpty())
            txtPower->setText(power);
    }
}

void wndADIFDBEditor::ApplyDefaultRSTForMode()
{
    // One filled report is enough to stop, so typed reports are not overwritten. It also means a
    // later mode change keeps the first default: SSB fills 59, and switching to CW leaves it at
    // 59.
    if (!txtRSTSent->text().trimmed().isEmpty() || !txtRSTRcvd->text().trimmed().isEmpty())
        return;
    const QString report = DefaultReportForMode(cbMode->currentText());
    if (report.isEmpty())
        return;
    txtRSTSent->setText(report);
    txtRSTRcvd->setText(report);
}

void wndADIFDBEditor::cbMode_TextChanged()
{
    if (mLoading)
        return;
    // Reports are filled before the comparison, so the dirty state takes them into account.
    ApplyDefaultRSTForMode();
    UpdateDirtyState();
}

void wndADIFDBEditor::btnToday_Pressed()
{
    txtContactDate->setText(GetUTCNow().toString(QStringLiteral("yyyy-MM-dd")));
    UpdateDirtyState();
}

void wndADIFDBEditor::btnNow_Pressed()
{
    const QDateTime now = GetUTCNow();
    txtContactDate->setText(now.toString(QStringLiteral("yyyy-MM-dd")));
    txtContactTime->setText(now.toString(QStringLiteral("HH:mm")));
    UpdateDirtyState();
}

// ---- Delete -----------------------------------------------------------------

qint64 wndADIFDBEditor::FindNextAfterDelete(qint64 priKey) { return Store::FindNextAfterDelete(priKey); }

bool wndADIFDBEditor::Confirm(const QString& message, const QString& actionCaption)
{
    // Index 0 is the action button and also the default; any other answer counts as a refusal.
    return ui::Ask(message, {}, {actionCaption, QStringLiteral("Cancel")}, 0, 1, this) == 0;
}

void wndADIFDBEditor::ExecSQL1Param(const QString& sql, qint64 value) { Store::Exec(sql, value); }

void wndADIFDBEditor::ExecSQL2Param(const QString& sql, const QString& text, qint64 value)
{
    Store::Exec(sql, text, value);
}

// Deletes the shown contact after one confirmation and moves to a neighbour. Unsaved edits are not
// asked about, as they belong to the record being removed.
void wndADIFDBEditor::btnDelete_Pressed()
{
    if (!Confirm(QStringLiteral("Delete this record?"), QStringLiteral("Delete")))
        return;
    const qint64 key = mCurrentPK;
    // With keys 3, 5 and 9, deleting 5 leads to 9 and deleting 9 leads back to 5. When no other
    // contact is left the result is 0 and the form turns into a new entry.
    const qint64 next = FindNextAfterDelete(key);
    try {
        Store::Delete(key);
    } catch (const SQLite::Exception& e) {
        // A failed delete returns before the list or the form is touched, so the contact stays on
        // screen.
        ui::Message(QStringLiteral("Delete failed: ") + QString::fromUtf8(e.what()), this);
        return;
    }
    Window1& main = Window1::instance();
    main.ReloadContacts();
    // The neighbour is shown whatever the filtered list holds.
    if (next > 0) {
        mCurrentPK = next;
        main.SelectContactByPK(next);
        LoadRecordByPriKey(next);
    } else {
        mCurrentPK = 0;
        PrepareNewLogEntry();
    }
    TakeSnapshot();
}

// ---- Closing ----------------------------------------------------------------

void wndADIFDBEditor::btnClose_Pressed() { close(); }

// True keeps the window open. Closing goes ahead when nothing changed, when the save succeeds or
// when the edits are given up; a failed save keeps the window so the input is not lost.
bool wndADIFDBEditor::Event_CancelClosing()
{
    // Reset on each attempt, so the reload depends on this close alone.
    mAllowCloseRefresh = false;
    if (App().mQuitting) {
        // The system ends the program: nothing is asked, unsaved edits go.
        if (mIsDirty)
            modLog::Write(QStringLiteral("Quit signal: the record editor's unsaved changes to ")
                              + (mCurrentPK > 0 ? QStringLiteral("record ") + QString::number(mCurrentPK)
                                                : QStringLiteral("a new record"))
                              + QStringLiteral(" were dropped."),
                          true);
        return false;
    }
    // Closed without a save, the main list stays where it was and its
    // selection as it was: only a save here reloads it.
    if (!mIsDirty)
        return false;
    switch (AskSaveChanges(QStringLiteral("Save changes to this record before closing?"), this)) {
    case 0:
        if (!SaveFromQuestion())
            return true;
        // btnSave_Pressed reloads the main list itself; a save made from this question relies on
        // Event_Closing to do it.
        mAllowCloseRefresh = true;
        return false;
    case 1:
        return false;
    default:
        return true;
    }
}

// Runs once the close is decided. After a saved park list the key is 0, so the main list is
// reloaded without selecting a contact.
void wndADIFDBEditor::Event_Closing()
{
    if (mAllowCloseRefresh) {
        Window1& main = Window1::instance();
        if (mCurrentPK > 0)
            main.RefreshContactsAndSelect(mCurrentPK);
        else
            main.ReloadContacts();
    }
    // The flag keeps the shared count right if this runs a second time for the same window.
    if (mCountedOpen) {
        --Window1::instance().mADIFEditorOpen;
        mCountedOpen = false;
    }
    if (RefreshDuplicateReviewOnClose)
        wndPOTADuplicateReview::RefreshIfOpen();
}

void wndADIFDBEditor::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the editor open with its edits. Otherwise the closing work is
    // finished first, since accepting the close leads to the widget's deletion.
    if (Event_CancelClosing()) {
        event->ignore();
        return;
    }
    Event_Closing();
    event->accept();
}
