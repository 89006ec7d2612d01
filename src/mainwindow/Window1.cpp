#include "mainwindow/Window1.h"

#include "card/CardCanvas.h"
#include "core/modSettings.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/ContactListQuery.h"
#include "mainwindow/ContactListView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

Window1* Window1::sInstance = nullptr;

Window1& Window1::instance()
{
    if (!sInstance) {
        sInstance = new Window1();
        sInstance->Event_Opening();
    }
    return *sInstance;
}

Window1* Window1::existing() { return sInstance; }

void Window1::destroyInstance()
{
    delete sInstance;
    sInstance = nullptr;
}

Window1::Window1()
{
    resize(800, 600);
    auto timer = [this](int ms, bool single) {
        auto* t = new QTimer(this);
        t->setInterval(ms);
        t->setSingleShot(single);
        return t;
    };
    cCard = new CardCanvas(this);
    lbContacts = new ContactListView(this);
    tmrScrollload = timer(150, false);
    tmrUpdateSelection = timer(1, true);
    tmrImport = timer(50, false);
    tmrLookupTimer = timer(400, true);
    cbCommentType = new QComboBox(this);
    tmrSearchDebounce = timer(250, true);
    tmrContinuePaging = timer(50, true);
    tmrShowQSOFlag = timer(1, true);
    sbContacts = new QScrollBar(Qt::Vertical, this);
    lblComment = new QLabel(QStringLiteral("Comment"), this);
    btnSelectCard = new QPushButton(QStringLiteral("Select"), this);
    btnEditRecord = new QPushButton(QStringLiteral("Log"), this);
    lblFlashStatus = new QLabel(this);
    tmrFlashStatus = timer(1000, false);
    tmrRebuild = timer(1, false);
    connect(tmrRebuild, &QTimer::timeout, this, &Window1::tmrRebuild_Action);
    ConRightPanel1 = new ConRightPanel(this);
    sfSearch = new QLineEdit(this);
    tmrLayout = timer(50, true);
    chkExclude = new QCheckBox(QStringLiteral("Exclude Sent"), this);
    canWSJTStatus = new QWidget(this);
    tmrWSJTStatus = timer(250, false);
    btnSendEmail = new QPushButton(QStringLiteral("Send"), this);
    btnPOTA = new QPushButton(QStringLiteral("POTA"), this);
    mnuSortByDateTime = new QAction(QStringLiteral("Rebuild / Compact Keys"), this);
    ConnectContactList();
}

Window1::~Window1()
{
    if (sInstance == this)
        sInstance = nullptr;
}

void Window1::Event_Opening()
{
    modSettings::LoadSettings();
    mInStartup = true;
    mAllowScrollLoad = false;
    mIgnoreExcludeChange = true;
    chkExclude->setChecked(modSettings::Exclude);
    mIgnoreExcludeChange = false;
    mColumnMap = ContactListQuery::ColumnMap();
    ApplySavedSort();
    ResetAndLoadFirstPage();
    tmrLookupTimer->setInterval(250);
    tmrLookupTimer->stop();
    BaseTitle = AppTitle();
    setWindowTitle(BaseTitle);
    SetupColumns();
    mInStartup = false;
    mAllowScrollLoad = true;
}

bool Window1::Event_CancelClosing(bool) { return false; }

void Window1::Event_Closing()
{
    const QRect g = geometry();
    modSettings::Window1Top = g.top();
    modSettings::Window1Left = g.left();
    modSettings::Window1Width = g.width();
    modSettings::Window1Height = g.height();
    modSettings::SaveSettings();
}

QString Window1::AppTitle() const
{
    return QStringLiteral("Orvandel v3.0.0.3")
           + (modSettings::TestMode ? QStringLiteral(" [TEST MODE]") : QString());
}

QDateTime Window1::GetUTCNow() const { return QDateTime::currentDateTimeUtc(); }
