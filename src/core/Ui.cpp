/*
 * Shows the program's message boxes, questions, choosers and modal dialogs, and hands files and
 * addresses to the desktop. The free functions go through seam(), which picks an installed
 * replacement or else the built-in desktop one, so setSeam swaps the whole layer at once. The two
 * file choosers also check the result against the files of the open log. Opening is asynchronous:
 * a failure arrives later in a callback and is shown through whichever seam is in use by then.
 */
#include "core/Ui.h"

#include "core/App.h"
#include "core/DesktopOpener.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace ui {
namespace {

QWidget* parentOrActive(QWidget* parent)
{
    // Without a parent the box attaches to the active window, so it stays above that window and
    // blocks it. If no window is active either, the result is null and the box stands alone.
    return parent ? parent : QApplication::activeWindow();
}

class DesktopSeam final : public Seam {
public:
    void message(QWidget* parent, const QString& text) override
    {
        QMessageBox box(parentOrActive(parent));
        box.setText(BoxText(text));
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
    }

    int ask(QWidget* parent, const QString& text, const QString& explanation,
            const QStringList& buttons, int defaultButton, int escapeButton) override
    {
        return showBox(parent, QString(), Icon::None, text, explanation, buttons, defaultButton, escapeButton);
    }

    int askTitled(QWidget* parent, const QString& title, const QString& text, const QString& explanation,
                  const QStringList& buttons, int defaultButton, int escapeButton) override
    {
        return showBox(parent, title, Icon::None, text, explanation, buttons, defaultButton, escapeButton);
    }

    int askWithIcon(QWidget* parent, Icon icon, const QString& text, const QString& explanation,
                    const QStringList& buttons, int defaultButton, int escapeButton) override
    {
        return showBox(parent, QString(), icon, text, explanation, buttons, defaultButton, escapeButton);
    }

    QString openFile(QWidget* parent, const QString& caption, const QString& dir,
                     const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parentOrActive(parent), caption, dir, filter);
    }

    QString saveFile(QWidget* parent, const QString& caption, const QString& suggested,
                     const QString& filter) override
    {
        return QFileDialog::getSaveFileName(parentOrActive(parent), caption, suggested, filter);
    }

    QString chooseFolder(QWidget* parent, const QString& caption, const QString& dir) override
    {
        return QFileDialog::getExistingDirectory(parentOrActive(parent), caption, dir);
    }

    QColor chooseColor(QWidget* parent, const QColor& initial, const QString& title) override
    {
        return QColorDialog::getColor(initial, parentOrActive(parent), title);
    }

    int exec(QDialog& dialog) override { return dialog.exec(); }

    // Not QDesktopServices: it reports success as soon as xdg-open starts.
    void openUrl(const QUrl& url, std::function<void(const QString& failure)> done) override
    {
        // The callback is moved on, so done must not be used after this line.
        RunOpener(url, std::move(done));
    }

private:
    // The three ask variants end here; a variant without a title passes an empty one, and one
    // without an icon passes Icon::None.
    static int showBox(QWidget* parent, const QString& title, Icon icon, const QString& text,
                       const QString& explanation, const QStringList& buttons, int defaultButton,
                       int escapeButton)
    {
        QMessageBox box(parentOrActive(parent));
        if (!title.isEmpty())
            box.setWindowTitle(title);
        if (icon == Icon::Caution)
            box.setIcon(QMessageBox::Warning);
        box.setText(BoxText(text));
        box.setInformativeText(BoxText(explanation));
        // Holds the buttons in caption order. Qt may lay them out in another order for the
        // platform, so the result is looked up here and not by position in the box.
        QList<QPushButton*> made;
        for (int i = 0; i < buttons.size(); ++i) {
            const auto role = i == escapeButton ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
            made << box.addButton(buttons[i], role);
        }
        // An index outside the list, such as -1, leaves the choice of default button to Qt.
        if (defaultButton >= 0 && defaultButton < made.size())
            box.setDefaultButton(made[defaultButton]);
        if (escapeButton >= 0 && escapeButton < made.size())
            box.setEscapeButton(made[escapeButton]);
        box.exec();
        // When no button of ours was clicked the lookup gives -1, and the caller gets escapeButton
        // back unchanged. With three captions and escapeButton 2, clicking the first returns 0 and
        // closing the box returns 2.
        const int chosen = made.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
        return chosen >= 0 ? chosen : escapeButton;
    }
};

DesktopSeam gDesktop;
// Null stands for gDesktop. The pointer isn't owned, so an installed seam has to outlive its use.
Seam* gSeam = nullptr;

} // namespace

Seam& seam() { return gSeam ? *gSeam : static_cast<Seam&>(gDesktop); }
Seam* setSeam(Seam* s)
{
    // The previous value may be null, meaning the desktop seam; passing it back to setSeam
    // restores exactly the earlier state.
    Seam* previous = gSeam;
    gSeam = s;
    return previous;
}

QString BoxText(const QString& text)
{
    if (text.size() <= kMaxBoxText)
        return text;
    // The cut counts UTF-16 units. If unit 1999 is the first half of a surrogate pair, 1999 units
    // are kept instead of 2000; the ellipsis comes on top, so a cut text has at most 2001 units.
    qsizetype keep = kMaxBoxText;
    if (text[keep - 1].isHighSurrogate())
        --keep; // not half a character
    return text.left(keep) + QChar(0x2026);
}

void Message(const QString& text, QWidget* parent) { seam().message(parent, text); }

namespace {

QString refusingLiveLogFile(const QString& chosen, QWidget* parent)
{
    // A refused file comes back as an empty text, the same as a cancelled chooser, so callers need
    // only one test for both.
    if (!App().isLiveLogFile(chosen))
        return chosen;
    Message(QDir::toNativeSeparators(chosen)
                + QStringLiteral(" is a file of the open log. Only the log itself reads and writes it; "
                                 "choose another file."),
            parent);
    return {};
}

} // namespace

QString ChooseFileToOpen(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return refusingLiveLogFile(seam().openFile(parent, caption, dir, filter), parent);
}

QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter)
{
    return refusingLiveLogFile(seam().saveFile(parent, caption, suggested, filter), parent);
}

int Ask(const QString& text, const QString& explanation, const QStringList& buttons,
        int defaultButton, int escapeButton, QWidget* parent)
{
    return seam().ask(parent, text, explanation, buttons, defaultButton, escapeButton);
}

namespace {

// Opens url; a failure is told as `what`, then the reason.
void openTelling(const QUrl& url, const QString& what, QWidget* parent)
{
    QPointer<QWidget> window(parent); // it may be gone by the time the desktop answers
    // The callback can run after openTelling has returned, so it holds its own copy of the text.
    // If the window has been destroyed, the QPointer gives null and the message is shown without
    // that parent.
    seam().openUrl(url, [what, window](const QString& failure) {
        if (!failure.isEmpty())
            Message(what + QLatin1Char('\n') + failure, window);
    });
}

QString couldNotOpenFile(const QString& localPath)
{
    return QStringLiteral("Could not open the file:\n") + QDir::toNativeSeparators(localPath);
}

} // namespace

void OpenPath(const QString& localPath, QWidget* parent)
{
    openTelling(QUrl::fromLocalFile(localPath), couldNotOpenFile(localPath), parent);
}

void OpenUrl(const QUrl& url, QWidget* parent)
{
    // The wording is chosen before the opener runs. A local file is named by its native path; for
    // other addresses toDisplayString leaves out a password contained in the URL.
    openTelling(url,
                url.isLocalFile() ? couldNotOpenFile(url.toLocalFile())
                                  : QStringLiteral("Could not open the address:\n") + url.toDisplayString(),
                parent);
}

} // namespace ui
