/*
 * Builds a dialog whose text area and Close button follow the window's edges when it is resized.
 * The constructor creates both children at their designed rectangles and then runs Event_Opening,
 * which makes the text read-only and sets its font. Key presses go from keyPressEvent to
 * Event_KeyDown, and those it does not use go on to QDialog.
 */
#include "menus/wndTextViewer.h"
#include "mainwindow/DialogPlacement.h"

#include "card/CardSupport.h"
#include "core/Platform.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// The designed size; the text area keeps its distance to all four edges,
// the button to the left, right and bottom ones.
constexpr int kWidth = 600;
constexpr int kHeight = 540;
const QRect kText(20, 28, 560, 457);
const QRect kClose(260, 492, 80, 36);

// Adds the difference between the current and the designed size to a rectangle. With keepHeight
// the extra height goes into y, otherwise into the height: at 700 x 640, kText becomes 660 x 557
// at (20, 28) and kClose 180 x 36 at (260, 592).
QRect heldToEdges(const QRect& designed, const QSize& now, bool keepHeight)
{
    const int dw = now.width() - kWidth;
    const int dh = now.height() - kHeight;
    if (keepHeight)
        return {designed.x(), designed.y() + dh, designed.width() + dw, designed.height()};
    return {designed.x(), designed.y(), designed.width() + dw, designed.height() + dh};
}
} // namespace

wndTextViewer::wndTextViewer(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Orvandel Text Viewer"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    // The dialog is still hidden, so Qt holds the resize event back until it is shown. By then txt
    // and btnClose exist, which resizeEvent uses without a null check.
    resize(kWidth, kHeight);

    txt = new QPlainTextEdit(this);
    txt->setGeometry(kText);
    txt->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    txt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txt->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txt->setTabChangesFocus(true);
    QPalette pal = txt->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    txt->setPalette(pal);

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setGeometry(kClose);
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, [this] { btnClose_Pressed(); });
    setTabOrder(txt, btnClose);

    Event_Opening();
}

void wndTextViewer::Event_Opening()
{
    dialogs::FixSizeAndCentre(*this);
    txt->setReadOnly(true);
    QFont font = platform::fixedPitchFont(QStringLiteral("Menlo"));
    font.setPixelSize(13); // the same points as the geometry
    txt->setFont(font);
}

void wndTextViewer::btnClose_Pressed() { close(); }

bool wndTextViewer::Event_KeyDown(const QString& key)
{
    if (key == QString(QChar(27))) {
        close();
        return true;
    }
    return false;
}

void wndTextViewer::keyPressEvent(QKeyEvent* event)
{
    // Escape is passed on as character 27, the one text Event_KeyDown uses.
    const QString key = event->key() == Qt::Key_Escape ? QString(QChar(27)) : event->text();
    if (Event_KeyDown(key))
        event->accept();
    else
        QDialog::keyPressEvent(event);
}

void wndTextViewer::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    txt->setGeometry(heldToEdges(kText, size(), false));
    btnClose->setGeometry(heldToEdges(kClose, size(), true));
}
