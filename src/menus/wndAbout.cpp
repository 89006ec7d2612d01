#include "menus/wndAbout.h"
#include "mainwindow/DialogPlacement.h"

#include "card/CardSupport.h"
#include "core/modPaths.h"
#include "mainwindow/UpdateCheck.h"
#include "menus/WebAddress.h"
#include "menus/mnuOrvandel.h"

#include <QDate>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef ORVANDEL_MAKER_GRID
#define ORVANDEL_MAKER_GRID ""
#endif
#ifndef ORVANDEL_MAKER_LOCATION
#define ORVANDEL_MAKER_LOCATION ""
#endif

namespace {

QImage gAboutIcon;
constexpr int kContentWidth = 433;
constexpr int kContentHeight = 291;
constexpr int kDescTop = 96;
constexpr int kDescHeight = 45; // two lines of the face the box was drawn for
constexpr int kBelowClose = 12; // the least room kept under the Close button

QLabel* boldLabel(QWidget* parent, const QString& text, const QRect& bounds, int points)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setGeometry(bounds);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(points); // the same points as the geometry
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(pal);
    return label;
}

// The desktop's bold face runs wider than the one the box was drawn for: a
// label grows to its text, up to the box's right edge.
void fitToText(QLabel* label)
{
    const int needed = label->sizeHint().width();
    if (needed > label->width())
        label->resize(std::min(needed, kContentWidth - label->x()), label->height());
}

} // namespace

namespace menus {

QImage AboutIcon()
{
    if (gAboutIcon.isNull())
        gAboutIcon.load(QDir(modPaths::GetProgramFolder()).filePath(QStringLiteral("AboutIcon.png")));
    return gAboutIcon;
}

void ForgetAboutIconForTests() { gAboutIcon = QImage(); }

} // namespace menus

wndAbout::wndAbout(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Orvandel"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Content = new QWidget(this);
    Content->setFixedSize(kContentWidth, kContentHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(mnuOrvandel::instance().BuildMenuBar(this));
    layout->addWidget(Content);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    QWidget* c = Content;
    lblProductName = boldLabel(c, QStringLiteral("Orvandel"), {145, 20, 248, 20}, 22);
    lblVersion = boldLabel(c, QString(), {145, 44, 100, 20}, 14);
    lblAuthor = boldLabel(c, QStringLiteral("\u00A9 %1 the Orvandel developers").arg(QDate::currentDate().year()),
                          {145, 64, 248, 20}, 13);
    lblDesc = boldLabel(c, QStringLiteral("Create and send QSL confirmation cards\r\ndirectly from ADIF log files."),
                        {145, kDescTop, 268, kDescHeight}, 13);
    lblDesc->setWordWrap(true); // the description may need a third line in a wider face
    lblDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QString grid = QStringLiteral(ORVANDEL_MAKER_GRID);
    lblGrid = boldLabel(c, grid.isEmpty() ? QString() : QStringLiteral("Grid: ") + grid, {145, 145, 100, 20}, 13);
    lblCounty = boldLabel(c, QStringLiteral(ORVANDEL_MAKER_LOCATION), {145, 167, 214, 20}, 13);
    lblWebsite = boldLabel(c, UpdateCheck::MakerWebPage().toString(), {145, 199, 198, 20}, 13);
    QPalette blue = lblWebsite->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 150, 255));
    lblWebsite->setPalette(blue);
    lblWebsite->setCursor(Qt::PointingHandCursor);
    lblWebsite->installEventFilter(this);
    lblWebsite->setVisible(!lblWebsite->text().isEmpty()); // a build without a web site shows no empty link

    btnClose = new QPushButton(QStringLiteral("Close"), c);
    btnClose->setGeometry(177, 240, 80, 20);
    btnClose->setAutoDefault(false);
    btnClose->setDefault(false);
    connect(btnClose, &QPushButton::clicked, this, [this] { btnClose_Pressed(); });

    imgIcon = new QWidget(c);
    imgIcon->setGeometry(36, 30, 80, 80);
    Canvas1 = new QWidget(imgIcon);
    Canvas1->setGeometry(0, 0, 80, 80);
    Canvas1->setFocusPolicy(Qt::NoFocus);
    Canvas1->installEventFilter(this);

    Event_Opening();
}

void wndAbout::Event_Opening()
{
    lblVersion->setText(QStringLiteral("Version ") + UpdateCheck::ProgramVersion());
    FitText();
    Canvas1->repaint();
}

void wndAbout::FitText()
{
    for (QLabel* label : {lblProductName, lblVersion, lblAuthor, lblDesc, lblGrid, lblCounty, lblWebsite})
        fitToText(label);
    // The description takes the height its wrapped lines need; what that is
    // beyond its two designed lines moves the lines below it down, and the
    // box grows only once the room under the Close button runs short.
    const int extra = std::max(0, lblDesc->heightForWidth(lblDesc->width()) - kDescHeight);
    lblDesc->setGeometry(lblDesc->x(), kDescTop, lblDesc->width(), kDescHeight + extra);
    for (const auto& [control, top] : {std::pair<QWidget*, int>{lblGrid, 145}, {lblCounty, 167}, {lblWebsite, 199},
                                       {btnClose, 240}})
        control->move(control->x(), top + extra);
    Content->setFixedSize(kContentWidth, std::max(kContentHeight, btnClose->geometry().bottom() + 1 + kBelowClose));
    adjustSize(); // the bar's height joins the content's
    dialogs::FixSizeAndCentre(*this);
}

void wndAbout::btnClose_Pressed() { close(); }

void wndAbout::Canvas1_Paint(QPainter& g)
{
    const QRect area(0, 0, Canvas1->width(), Canvas1->height());
    g.fillRect(area, Qt::white);
    const QImage icon = menus::AboutIcon();
    if (!icon.isNull())
        g.drawImage(area, icon); // stretched: the aspect ratio is not kept
}

bool wndAbout::lblWebsite_MouseDown()
{
    menus::OpenWebAddress(UpdateCheck::MakerWebPage().toString());
    return false;
}

bool wndAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Canvas1 && event->type() == QEvent::Paint) {
        QPainter g(Canvas1);
        Canvas1_Paint(g);
        return true;
    }
    if (watched == lblWebsite && event->type() == QEvent::MouseButtonPress)
        return lblWebsite_MouseDown();
    return QDialog::eventFilter(watched, event);
}

void wndAbout::keyPressEvent(QKeyEvent* event)
{
    // No key handling of its own: Return and Escape leave the window open.
    if (!dialogs::SwallowDialogKey(event))
        QDialog::keyPressEvent(event);
}
