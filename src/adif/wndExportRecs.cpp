/*
 * Builds a small form with two number fields at fixed positions and turns what was typed into a
 * record range. The constructor creates the widgets, wires the two buttons and then runs
 * Event_Opening for the window frame. OK checks both numbers and stores them before it closes the
 * dialog; Cancel closes it with WasOK false. The caller reads the public fields once the dialog
 * has closed, and should look at WasOK before the numbers.
 */
#include "adif/wndExportRecs.h"
#include "mainwindow/DialogPlacement.h"

#include "adif/AdifText.h"
#include "card/CardSupport.h"
#include "core/Ui.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

wndExportRecs::wndExportRecs(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Record to record export"));
    resize(280, 188);

    lblFromRec = new QLabel(QStringLiteral("From Record:"), this);
    lblFromRec->setGeometry(20, 20, 77, 20);
    txtFrom = new QLineEdit(this);
    txtFrom->setGeometry(116, 20, 110, 22);
    lblToRecord = new QLabel(QStringLiteral("To Record:"), this);
    lblToRecord->setGeometry(20, 64, 77, 20);
    txtTo = new QLineEdit(this);
    txtTo->setGeometry(116, 64, 110, 22);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setGeometry(158, 119, 80, 22);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setGeometry(47, 119, 80, 22);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Return would then
    // press one. This goes together with keyPressEvent, which swallows the key itself.
    for (QPushButton* b : {btnOK, btnCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    setTabOrder(txtFrom, txtTo);
    setTabOrder(txtTo, btnOK);
    setTabOrder(btnOK, btnCancel);

    connect(btnOK, &QPushButton::clicked, this, &wndExportRecs::btnOK_Pressed);
    connect(btnCancel, &QPushButton::clicked, this, &wndExportRecs::btnCancel_Pressed);
    Event_Opening();
}

void wndExportRecs::Event_Opening()
{
    // Replaces the whole set of window flags. CustomizeWindowHint turns off the default
    // decorations, so only the title and the close button named here are asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    dialogs::FixSizeAndCentre(*this);
}

void wndExportRecs::btnOK_Pressed()
{
    // Each field is read as a leading integer after trimming. Zero and negative numbers are
    // refused, and the dialog stays open with its text so that the user can correct it.
    const qint64 from = adif::LeadingInteger(txtFrom->text().trimmed());
    const qint64 to = adif::LeadingInteger(txtTo->text().trimmed());
    if (from <= 0 || to <= 0) {
        ui::Message(QStringLiteral("Please enter valid record numbers."), this);
        return;
    }
    // Stored before accept(), because that call ends the modal loop and the caller may read the
    // fields right after it.
    FromRec = from;
    ToRec = to;
    WasOK = true;
    accept();
}

// FromRec and ToRec are left alone here; WasOK alone tells the caller to ignore them.
void wndExportRecs::btnCancel_Pressed()
{
    WasOK = false;
    reject();
}

void wndExportRecs::keyPressEvent(QKeyEvent* event)
{
    // Return and Escape press neither button; the dialog stays open.
    if (!dialogs::SwallowDialogKey(event))
        QDialog::keyPressEvent(event);
}
