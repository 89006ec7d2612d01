#include "core/wndFileLocations.h"
#include "mainwindow/DialogPlacement.h"

#include "core/modSettings.h"

#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kWidth = 676;
constexpr int kHeight = 484;

// The label becomes a child of `parent`, which deletes it, so the dialog's plain pointers need no
// clean-up. The font size is in pixels, like the geometry, so a text keeps its proportion to its
// 20-pixel row.
QLabel* makeLabel(QWidget* parent, const QString& text, QRect geometry, int size, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont font = label->font();
    font.setPixelSize(size);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

} // namespace

wndFileLocations::wndFileLocations(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("File Locations"));
    setModal(true);
    // Closing only hides the dialog, so its owner can fill and show it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(kWidth, kHeight);

    lblInfo = makeLabel(this,
                        QStringLiteral("You will find your program related files in the following "
                                       "locations:"),
                        {20, 10, 768, 20}, 18, true);
    lblDbTitle = makeLabel(this, QStringLiteral("Your currently open database file:"), {20, 62, 431, 20},
                           16, true);
    lblDBPath = makeLabel(this, QStringLiteral("DBPath"), {20, 94, 735, 20}, 12, false);
    lblBackupTitle = makeLabel(this, QStringLiteral("Your default backup location:"),
                               {20, 134, 398, 20}, 16, true);
    lblBackupPath = makeLabel(this, QStringLiteral("Backup path"), {20, 166, 735, 20}, 12, false);
    lblICFTitle = makeLabel(this, QStringLiteral("Your current Image Configuration File:"),
                            {20, 210, 550, 20}, 16, true);
    lblICFPath = makeLabel(this, QStringLiteral("ICFPath"), {20, 242, 735, 20}, 12, false);
    lblImageTitle = makeLabel(this, QStringLiteral("Your currently open image file:"), {20, 285, 501, 20},
                              16, true);
    lblImagePath = makeLabel(this, QStringLiteral("ImagePath"), {20, 317, 735, 20}, 12, false);

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setGeometry(298, 414, 80, 20);
    // With both off, Enter does not press Close; Escape still rejects the dialog.
    btnClose->setAutoDefault(false);
    btnClose->setDefault(false);
    connect(btnClose, &QPushButton::clicked, this, &wndFileLocations::btnClose_Pressed);

    Event_Opening();
}

// Runs before the dialog is first shown, because setWindowFlags hides a visible window. The size
// set by resize is locked before the centring.
void wndFileLocations::Event_Opening()
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    dialogs::CentreOverMainWindow(*this);
}

// The backup location is read at each call, so a later change of the setting shows only after
// another call. An image path of blanks alone, such as "  ", gives "(none)"; any other is shown
// untrimmed.
void wndFileLocations::SetPaths(const QString& dbPath, const QString& icfPath, const QString& imagePath)
{
    lblDBPath->setText(dbPath);
    lblBackupPath->setText(modSettings::DefaultBULoc.isEmpty()
                               ? QStringLiteral("Please perform a Setup/Save System File action")
                               : modSettings::DefaultBULoc);
    lblICFPath->setText(icfPath);
    lblImagePath->setText(imagePath.trimmed().isEmpty() ? QStringLiteral("(none)") : imagePath);
}

void wndFileLocations::btnClose_Pressed() { reject(); }
