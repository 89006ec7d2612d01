/*
 * Builds the information panel's controls, draws the panel and its photo canvas, and answers
 * clicks on its button and labels. The canvas and the labels are plain Qt widgets, so an event
 * filter catches their paint and mouse events and hands them to the handlers. The photo setters
 * store state and ask for a repaint, and QRZPic_Paint draws from that state. A resize, or a status
 * text that needs another height, ends in ApplyPanelLayout, which replaces the starting positions
 * given here. The constructor must create the controls before it connects them and runs the
 * opening layout.
 */
#include "mainwindow/ConRightPanel.h"

#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "mainwindow/UpdateCheck.h"
#include "mainwindow/Window1.h"
#include "mainwindow/modTheme.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

namespace {

// A size of 0 keeps the system font's own size.
QFont systemFont(int size = 0)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (size > 0)
        f.setPixelSize(size); // the same points as the geometry
    return f;
}

} // namespace

ConRightPanel::ConRightPanel(QWidget* parent) : QWidget(parent)
{
    // The controls do not exist yet. A widget that is not shown gets its resize event later,
    // before it appears, so the layout pass does not run on null pointers here.
    resize(300, 760);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    createControls();
    connectControls();
    Event_Opening();
}

void ConRightPanel::createControls()
{
    // Labels start opaque with black text; those that differ are changed after creation.
    auto label = [this](const QString& text, QRect bounds, int fontSize = 0) {
        auto* l = new QLabel(text, this);
        l->setGeometry(bounds);
        l->setFont(systemFont(fontSize));
        l->setAlignment(Qt::AlignCenter);
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        l->setAutoFillBackground(true); // opaque
        modTheme::SetLabelTextColour(l, Qt::black);
        return l;
    };

    QRZPic = new QWidget(this);
    QRZPic->setGeometry(53, 31, 194, 171);
    // Qt does not erase the canvas before a paint, so QRZPic_Paint has to fill all of it first.
    QRZPic->setAttribute(Qt::WA_OpaquePaintEvent);
    QRZPic->setFocusPolicy(Qt::NoFocus);
    lblMailLine2 = label(QStringLiteral("Address Line 2"), {0, 283, 306, 30}, 14);
    lblMailLine1 = label(QStringLiteral("Address Line 1"), {0, 265, 306, 31}, 14);
    lblMailLine3 = label(QStringLiteral("Address Line 3"), {0, 301, 306, 30}, 14);
    lblMailLine4 = label(QStringLiteral("Address Line 4"), {0, 320, 306, 28}, 14);
    lblUserEmail = label(QStringLiteral("EMail"), {122, 373, 61, 26}, 14);
    btnQRZData = new QPushButton(QStringLiteral("QRZ Data"), this);
    btnQRZData->setGeometry(111, 411, 83, 31);
    btnQRZData->setFont(systemFont());
    btnQRZData->setDefault(true);
    lbQRZResults = new QListWidget(this);
    lbQRZResults->setGeometry(53, 454, 194, 190);
    lbQRZResults->hide();
    lbQRZResults->setFrameShape(QFrame::NoFrame);
    lbQRZResults->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lbQRZResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbQRZResults->setSelectionMode(QAbstractItemView::SingleSelection);
    lbQRZResults->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    lbQRZResults->setFont(systemFont());
    lblMaxComment = label(QStringLiteral("Max Comment Length:"), {85, 670, 146, 20});
    lblProcessStatus = label(QStringLiteral("Records:0     Selected: 0"), {0, -1, 300, 20});
    lblProcessStatus->setWordWrap(true); // a long message takes a second line, never loses its ends
    lblCheckpoint = label(QStringLiteral("Newest QSO: none"), {93, 650, 135, 20});
    // Starts at x 1244, far right of the panel's starting width of 300, and the layout pass does
    // not move it.
    lblFlashStatus = label(QString(), {1244, 20, 306, 20});
    lblCall = label(QStringLiteral("Callsign"), {0, 230, 296, 41}, 24);
    lblMessage = label(QStringLiteral("E-Mail Address"), {0, 343, 300, 41}, 24);
    // These two headings let the panel's own background show through.
    for (QLabel* l : {lblCall, lblMessage}) {
        modTheme::SetLabelTextColour(l, QColor(4, 51, 255));
        l->setAutoFillBackground(false);
    }
    lblOffline = label(QStringLiteral("Off-line"), {111, 724, 83, 20});
    lblUpdateAvailable = label(QStringLiteral("Update Available"), {72, 206, 156, 20});
    modTheme::SetLabelTextColour(lblUpdateAvailable, QColor(255, 38, 0));
    lblUpdateAvailable->setEnabled(false);
}

void ConRightPanel::connectControls()
{
    QRZPic->installEventFilter(this);
    btnQRZData->installEventFilter(this);
    lblOffline->installEventFilter(this);
    lblUpdateAvailable->installEventFilter(this);
    connect(btnQRZData, &QPushButton::clicked, this, [this] { btnQRZData_Pressed(); });
    connect(lbQRZResults, &QListWidget::itemDoubleClicked, this,
            [this] { lbQRZResults_DoublePressed(); });
}

bool ConRightPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the event here, so the canvas gets no painting beyond QRZPic_Paint.
    if (watched == QRZPic && event->type() == QEvent::Paint) {
        QPainter g(QRZPic);
        QRZPic_Paint(g);
        return true;
    }
    if (watched == btnQRZData && event->type() == QEvent::Leave)
        btnQRZData_MouseExit();
    // Both handlers return false, so the press still travels on to the label after the action.
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == lblOffline)
            return lblOffline_MouseDown();
        if (watched == lblUpdateAvailable)
            return lblUpdateAvailable_MouseDown();
    }
    return QWidget::eventFilter(watched, event);
}

void ConRightPanel::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    Event_Paint(g);
}

void ConRightPanel::resizeEvent(QResizeEvent*) { Event_Resized(); }

bool ConRightPanel::event(QEvent* event)
{
    // A label's new text or font asks its parent for a layout: the status
    // line may now need more lines, or fewer.
    if (event->type() == QEvent::LayoutRequest)
        FitStatusLine();
    return QWidget::event(event);
}

void ConRightPanel::Event_Opening()
{
    // Hidden before the layout pass, which gives a hidden update label no room in the stack.
    lblUpdateAvailable->hide();
    lblOffline->setText(QStringLiteral("    "));
    lblCall->setAutoFillBackground(false);
    lblMessage->setAutoFillBackground(false);
    LayoutPanel();
    ApplyPanelLayout();
    modTheme::ApplyConRightPanelTheme(this);
}

void ConRightPanel::Event_Resized() { ApplyPanelLayout(); }

void ConRightPanel::Event_Paint(QPainter& g)
{
    const int w = width();
    const int h = height();
    g.fillRect(0, 0, w, h, QColor(24, 28, 32));
    g.setPen(QColor(70, 70, 70));
    g.drawLine(0, 0, 0, h);
    g.setPen(QColor(45, 45, 45));
    g.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the size given, so w - 1 and h - 1 keep the
    // right and bottom edges inside the panel.
    g.drawRect(0, 0, w - 1, h - 1);
}

void ConRightPanel::QRZPic_Paint(QPainter& g)
{
    const int w = QRZPic->width();
    const int h = QRZPic->height();
    // Also protects the division by h further down.
    if (w <= 0 || h <= 0)
        return;
    g.fillRect(0, 0, w, h, QColor(32, 32, 32));
    if (!mHasQRZData)
        return;
    if (mQRZPhoto) {
        const QImage& photo = *mQRZPhoto;
        if (photo.width() <= 0 || photo.height() < 1)
            return;
        // Fits the photo inside the canvas with its proportions kept. On a 270 by 162 canvas
        // (ratio 1.67) a 400 by 400 photo has ratio 1, so the height limits it: 162 by 162, drawn
        // 54 pixels from the left. A photo wider in proportion than the canvas takes the full
        // width instead.
        const double ratio = double(photo.width()) / photo.height();
        double drawW = w;
        double drawH = h;
        if (double(w) / h > ratio)
            drawW = h * ratio;
        else
            drawH = w / ratio;
        // Scaling a large photo is slow: done once per photo and canvas size.
        const QSize target(qMax(1, qRound(drawW)), qMax(1, qRound(drawH)));
        // cacheKey() differs between images with different contents, so a new photo of the same
        // size is scaled afresh; the size test covers a resized canvas.
        if (mScaledPhotoKey != photo.cacheKey() || mScaledPhoto.size() != target) {
            // target already has the right proportions. Scaling to exactly that size keeps the
            // size test above true at the next paint, where a result one pixel off would be scaled
            // again each time.
            mScaledPhoto = photo.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            mScaledPhotoKey = photo.cacheKey();
        }
        g.drawImage(QPointF((w - target.width()) / 2.0, (h - target.height()) / 2.0), mScaledPhoto);
    } else {
        QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        f.setPixelSize(18);
        f.setBold(false);
        g.setFont(f);
        g.setPen(QColor(180, 180, 180));
        const QFontMetricsF fm(f);
        const QString text = QStringLiteral("No Photo");
        g.drawText(QPointF((w - fm.horizontalAdvance(text)) / 2, (h + fm.height()) / 2), text);
    }
    // Without a brush the two frames leave the picture untouched. The second lies one pixel inside
    // the first.
    g.setBrush(Qt::NoBrush);
    g.setPen(QColor(80, 80, 80));
    g.drawRect(0, 0, w - 1, h - 1);
    g.setPen(QColor(30, 30, 30));
    g.drawRect(1, 1, w - 3, h - 3);
}

void ConRightPanel::SetHasQRZData(bool value)
{
    mHasQRZData = value;
    QRZPic->update();
}

void ConRightPanel::SetQRZPhoto(const std::optional<QImage>& photo)
{
    mQRZPhoto = photo;
    QRZPic->update();
}

void ConRightPanel::ClearQRZPhoto()
{
    // The scaled copy may stay: it is drawn only while a photo is set, and its key is compared
    // first.
    mQRZPhoto.reset();
    QRZPic->update();
}

void ConRightPanel::SetOfflineMode(bool value)
{
    mOfflineMode = value;
    lblOffline->setText(value ? QStringLiteral("Off-Line") : QString());
}

void ConRightPanel::ShowUpdateAvailable() { lblUpdateAvailable->show(); }

void ConRightPanel::SetProcessStatus(const QString& text)
{
    lblProcessStatus->setText(text);
    FitStatusLine(); // at once, also while the window is hidden
}

void ConRightPanel::FitStatusLine()
{
    // The layout pass gives the line exactly this height, so a layout request raised by the pass
    // itself finds nothing to do and the cycle ends.
    if (lblProcessStatus->height() != StatusLineHeight())
        ApplyPanelLayout();
}

void ConRightPanel::btnQRZData_Pressed()
{
    if (modSettings::TestMode)
        modLog::Write(QStringLiteral("QRZ Data button pressed."), false);
    // isHidden() reports the list's own flag, even while the window is not on screen, so each
    // press flips it.
    lbQRZResults->setVisible(lbQRZResults->isHidden());
}

void ConRightPanel::btnQRZData_MouseExit() { btnQRZData->setToolTip(QString()); }

void ConRightPanel::lbQRZResults_DoublePressed()
{
    const auto selected = lbQRZResults->selectedItems();
    // A double-click that leaves no row selected opens nothing.
    if (selected.isEmpty())
        return;
    Window1::instance().ShowTextCentered(QStringLiteral("QRZ Detail"), selected.first()->text());
}

bool ConRightPanel::lblOffline_MouseDown()
{
    // The keyboard's state at this moment, not the press event's modifiers.
    if (!(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier))
        return false;
    // window() is the top-level widget around the panel; the cast gives null, and nothing is
    // toggled, when that is not a Window1.
    if (auto* main = qobject_cast<Window1*>(window()))
        main->ToggleOfflineMode();
    return false;
}

bool ConRightPanel::lblUpdateAvailable_MouseDown()
{
    // An invalid address makes the click do nothing.
    const QUrl page = UpdateCheck::MakerWebPage();
    if (page.isValid())
        ui::OpenUrl(page);
    return false;
}
