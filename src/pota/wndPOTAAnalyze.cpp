/*
 * Shows the activation analysis as read-only text and leads on to the duplicate review and the
 * export. There is one window at a time, held in sInstance; its constructor sets the main window's
 * mAnalyzingOpen and closeEvent clears it. The text comes from Window1 through RefreshAnalysis, or
 * ready-made through LoadAnalysis.
 */
#include "pota/wndPOTAAnalyze.h"

#include "mainwindow/Window1.h"
#include "menus/Guarded.h"
#include "pota/PotaWindows.h"
#include "pota/wndExportActivation.h"
#include "pota/wndPOTADuplicateReview.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace {
// Used both for the set-up and for centring, so the two can't disagree about the size.
constexpr int kWidth = 780;
constexpr int kHeight = 700;
} // namespace

wndPOTAAnalyze& wndPOTAAnalyze::instance()
{
    // sInstance is a QPointer and turns null when the window is deleted, so the next call builds a
    // new one.
    if (!sInstance)
        sInstance = new wndPOTAAnalyze(&Window1::instance());
    return *sInstance;
}

wndPOTAAnalyze* wndPOTAAnalyze::existing() { return sInstance; }

wndPOTAAnalyze::wndPOTAAnalyze(QWidget* parent) : QWidget(parent, Qt::Window)
{
    pota::SetUpToolWindow(*this, "POTA Analyze", kWidth, kHeight);

    txtAnalysis = new QPlainTextEdit(this);
    pota::MakeReportArea(*txtAnalysis);
    btnReviewDuplicates = new QPushButton(QStringLiteral("Review Duplicates"), this);
    btnExportActivation = new QPushButton(QStringLiteral("Export Activation"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* b : {btnReviewDuplicates, btnExportActivation, btnClose})
        b->setAutoDefault(false);
    connect(btnReviewDuplicates, &QPushButton::clicked, this,
            [this] { menus::Guarded([this] { btnReviewDuplicates_Pressed(); }); });
    connect(btnExportActivation, &QPushButton::clicked, this,
            [this] { menus::Guarded([this] { btnExportActivation_Pressed(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    // Centred on the screen of the window it is opened from.
    if (const QScreen* screen = parent ? parent->screen() : nullptr) {
        // An available area of 1920 x 1040 at the origin puts the window at 570, 170. The area's
        // own left and top keep it on the right screen when there are several.
        const QRect s = screen->availableGeometry();
        move(s.left() + (s.width() - kWidth) / 2, s.top() + (s.height() - kHeight) / 2);
    }
    // Set on creation, not on showing, so a caller of instance() should also show the window: the
    // flag is cleared in closeEvent.
    Window1::instance().mAnalyzingOpen = true;
}

void wndPOTAAnalyze::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width(), h = height();
    // At 780 x 700 the text ends at y 641 and the buttons start at 660. Only the export button
    // stretches with the width: it is 160 wide here, and its right edge stays 119 pixels short of
    // Close.
    txtAnalysis->setGeometry(20, 11, w - 40, h - 70);
    btnReviewDuplicates->setGeometry(20, h - 40, 160, 20);
    btnExportActivation->setGeometry(321, h - 40, w - 620, 20);
    btnClose->setGeometry(w - 180, h - 40, 160, 20);
}

void wndPOTAAnalyze::closeEvent(QCloseEvent* event)
{
    // The main window may no longer exist when this one closes, hence existing() and the null
    // check.
    if (Window1* main = Window1::existing())
        main->mAnalyzingOpen = false;
    event->accept();
}

void wndPOTAAnalyze::RefreshAnalysis()
{
    // Built into a local first: if this throws, AnalysisText and the shown text both stay as they
    // were.
    const QString text = Window1::BuildPOTAActivationAnalysis();
    AnalysisText = text;
    txtAnalysis->setPlainText(text);
    txtAnalysis->setReadOnly(true);
}

// Shows a text the caller has already built; the two unnamed bool arguments have no effect.
void wndPOTAAnalyze::LoadAnalysis(const QString& text, bool, bool)
{
    AnalysisText = text;
    txtAnalysis->setPlainText(text);
    txtAnalysis->setReadOnly(true);
}

void wndPOTAAnalyze::btnReviewDuplicates_Pressed()
{
    wndPOTADuplicateReview& review = wndPOTADuplicateReview::instance();
    // Filled before it is shown, so an exception here leaves a newly created review window hidden.
    review.RefreshReport();
    pota::CentreOver(review, *this);
    review.show();
    // The review may already be open behind other windows, where show() alone would not bring it
    // forward.
    review.raise();
}

void wndPOTAAnalyze::btnExportActivation_Pressed()
{
    // Parented to the main window, not to this one, so the export window can outlive the analysis
    // it was opened from.
    auto* exporter = new wndExportActivation(&Window1::instance());
    pota::CentreOver(*exporter, *this);
    exporter->show();
}
