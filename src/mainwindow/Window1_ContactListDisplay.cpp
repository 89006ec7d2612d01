// The current contact, the main display after each load of the list and the
// record-count line.
#include "mainwindow/Window1.h"

#include "card/CardCanvas.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/ContactListQuery.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/CurrentContact.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

// The list's display sets the message line yellow in light and dark alike.
void SetMessage(QLabel* label, const QString& text)
{
    label->setText(text);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0xFF, 0xFF, 0x00));
    label->setPalette(p);
}

// The panel's details, shown with rows and hidden without.
QList<QWidget*> DetailControls(const ConRightPanel* panel)
{
    return {panel->QRZPic,        panel->lblCall,         panel->lblMailLine1,
            panel->lblMailLine2,  panel->lblMailLine3,    panel->lblMailLine4,
            panel->lblUserEmail,  panel->btnQRZData,      panel->lblCheckpoint,
            panel->lblMaxComment, panel->lblProcessStatus};
}

} // namespace

void Window1::UpdateContactFromRow(int row)
{
    if (row < 0 || row >= lbContacts->rowCount())
        return;
    LoadContactFromRow(row);
    RefreshCard();
}

void Window1::LoadContactFromRow(int row)
{
    if (row < 0 || row >= lbContacts->rowCount())
        return;
    const auto cell = [&](int column) { return lbContacts->cellText(row, column); };
    PriKey = ContactListQuery::KeyFromText(cell(0));
    GlobalVariables::Callsign = cell(1);
    const QStringList date = cell(2).split(QLatin1Char('-'));
    const bool threeParts = date.size() == 3;
    GlobalVariables::ContactYear = threeParts ? date[0] : QString();
    GlobalVariables::ContactMonth = threeParts ? date[1] : QString();
    GlobalVariables::ContactDay = threeParts ? date[2] : QString();
    GlobalVariables::ContactTime = cell(3);
    GlobalVariables::ContactBand = cell(4);
    GlobalVariables::ContactMode = cell(5);
    GlobalVariables::ContactRST = cell(7);
    GlobalVariables::ContactRSTR = cell(8);
    GlobalVariables::ContactFrequency = cell(9);
    GlobalVariables::ContactPower = cell(10);
    GlobalVariables::Comment = cell(11);
    GlobalVariables::RecComment = GlobalVariables::Comment;
    GlobalVariables::ContactYOUR_PARK = cell(12);
    GlobalVariables::ContactTHEIR_PARK = cell(13);
    GlobalVariables::ContactYOUR_GRID = cell(14);
    GlobalVariables::ContactTHEIR_GRID = cell(15);
    SAT_NAME = cell(18);
}

void Window1::RestartLookupTimer()
{
    mLookupTimerByUser = mSelectionByUser;
    tmrLookupTimer->stop();
    tmrLookupTimer->setSingleShot(true);
    tmrLookupTimer->start();
}

void Window1::SelectFirstRowIfAny()
{
    if (mChangingSelectionPage || mSearchInProgress)
        return;
    if (lbContacts->rowCount() > 0) {
        SelectHeldRow(0, false);
        const int selected = lbContacts->selectedRowIndex();
        if (selected < 0 || lbContacts->cellText(selected, 1).trimmed().isEmpty())
            return;
        RestartLookupTimer();
        return;
    }
    GlobalVariables::ClearContact();
    PriKey = 0;
    mHasQRZData = false;
    mQRZPhoto = QImage();
    ClearCurrentQRZRecord();
    HideQRZDetails();
    ConRightPanel1->QRZPic->update();
    ShowSavedCardBackgroundOnly();
}

void Window1::ResetUIForNoContacts()
{
    mHasQRZData = false;
    mQRZPhoto = QImage();
    ClearCurrentQRZRecord();
    mQRZPhotoURL.clear();
    // A lookup of the same call sign must run again once contacts return.
    mLastLookupCall.clear();
    GlobalVariables::ClearContact();
    PriKey = 0;
    TempComment.clear();
    ConRightPanel* panel = ConRightPanel1;
    panel->lblCall->setText(QStringLiteral("Callsign"));
    panel->lblMailLine1->setText(QStringLiteral("Address Line 1"));
    panel->lblMailLine2->setText(QStringLiteral("Address Line 2"));
    panel->lblMailLine3->setText(QStringLiteral("Address Line 3"));
    panel->lblMailLine4->setText(QStringLiteral("Address Line 4"));
    panel->lblUserEmail->setText(QStringLiteral("EMail"));
    panel->lbQRZResults->clear();
    ShowSavedCardBackgroundOnly();
    SetMessage(panel->lblMessage, QStringLiteral("No Data Available"));
    for (QWidget* w : DetailControls(panel))
        w->hide();
    panel->QRZPic->update();
    cCard->update();
    mNoContactsShown = true;
}

void Window1::RefreshMainUI(bool showFirstRow)
{
    UpdateProcessStatus();
    if (lbContacts->rowCount() == 0) {
        HideQRZDetails();
        ResetUIForNoContacts();
        return;
    }
    SetMessage(ConRightPanel1->lblMessage, QStringLiteral("E-Mail Address"));
    for (QWidget* w : DetailControls(ConRightPanel1))
        w->show();
    mNoContactsShown = false;
    // A search's reload and a page read bring the display back alone: they
    // select no row.
    if (mSearchInProgress || !showFirstRow)
        return;
    if (lbContacts->selectedRowIndex() < 0)
        lbContacts->setSelectedRowIndex(0);
    SelectFirstRowIfAny();
}

void Window1::UpdateProcessStatus()
{
    // A file import and a batch send write their own progress into the line.
    if (mImpInProgress || mBatchRunning)
        return;
    // Every match selected while they are counted aside: their number is
    // not known yet, and what needs it waits for the count.
    if (Selection().every() && SettlesAside() && !mCountFloorExact) {
        ConRightPanel1->lblProcessStatus->setText(QStringLiteral("Counting the matches: %1 so far   Selected: every match")
                                                      .arg(MatchesFoundSoFar()));
        return;
    }
    ConRightPanel1->lblProcessStatus->setText(QStringLiteral("Records: %1   Selected: %2")
                                                  .arg(mTotalRows)
                                                  .arg(SelectedCountShown()));
}
