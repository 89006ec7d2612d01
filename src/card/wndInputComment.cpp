/*
 * Asks for one line of text and leaves the answer in two members. The opener sets PromptText and
 * DefaultValue, calls ApplyPrompt to show them, runs the dialog and then reads WasSelected and
 * SelectedComment.
 */
#include "card/wndInputComment.h"
#include "mainwindow/DialogPlacement.h"

#include "card/CardLayout.h"
#include "card/CardSupport.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

wndInputComment::wndInputComment(QWidget* parent) : QDialog(parent)
{
    setFixedSize(788, 246);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    lblPrompt = new QLabel(this);
    lblPrompt->setGeometry(20, 20, 748, 40);
    lblPrompt->setWordWrap(true);
    txtComment = new QLineEdit(this);
    txtComment->setGeometry(20, 77, 748, 22);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setGeometry(208, 172, 80, 20);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setGeometry(519, 172, 80, 20);
    // Neither button may react to Return typed in the field.
    for (QPushButton* b : {cmdCancel, cmdOK}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    setTabOrder(cmdOK, cmdCancel);
    setTabOrder(cmdCancel, txtComment);
    connect(cmdOK, &QPushButton::clicked, this, &wndInputComment::cmdOK_Pressed);
    connect(cmdCancel, &QPushButton::clicked, this, &wndInputComment::cmdCancel_Pressed);
    Event_Opening();
}

// Sets a first prompt with the layout's limit, which ApplyPrompt replaces.
void wndInputComment::Event_Opening()
{
    lblPrompt->setText(QStringLiteral("Max Input Length: ") + QString::number(GlobalVariables::MAXCOMMENTLEN)
                       + QStringLiteral(" characters."));
}

void wndInputComment::ApplyPrompt()
{
    lblPrompt->setText(PromptText);
    txtComment->setText(DefaultValue);
    txtComment->setFocus();
}

// Blank input is still an answer: WasSelected is true with an empty SelectedComment, which sets it
// apart from Cancel.
void wndInputComment::cmdOK_Pressed()
{
    WasSelected = true;
    SelectedComment = txtComment->text().trimmed();
    accept();
}

void wndInputComment::cmdCancel_Pressed()
{
    WasSelected = false;
    SelectedComment.clear();
    reject();
}

void wndInputComment::keyPressEvent(QKeyEvent* event)
{
    // A key that SwallowDialogKey takes ends here; the rest reach QDialog.
    if (!dialogs::SwallowDialogKey(event))
        QDialog::keyPressEvent(event);
}
