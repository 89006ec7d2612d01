#pragma once
// The one seam for everything modal or external: message boxes, questions
// with named buttons, file and folder dialogs, the colour chooser, modal
// dialogs and the desktop opener. The program uses the desktop seam; tests
// install their own (tests/support/RecordingSeam.h) and read what was shown.
#include <QColor>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QDialog;
class QWidget;

namespace ui {

// The icon of a question box.
enum class Icon { None, Caution };

class Seam {
public:
    virtual ~Seam() = default;
    // The simple modal box with one OK button.
    virtual void message(QWidget* parent, const QString& text) = 0;
    // A question with the given button captions; returns the index of the
    // button chosen, or escapeButton when the box was closed otherwise.
    virtual int ask(QWidget* parent, const QString& text, const QString& explanation,
                    const QStringList& buttons, int defaultButton, int escapeButton) = 0;
    // The same question in a box with a title of its own.
    virtual int askTitled(QWidget* parent, const QString& title, const QString& text,
                          const QString& explanation, const QStringList& buttons, int defaultButton,
                          int escapeButton)
    {
        (void)title;
        return ask(parent, text, explanation, buttons, defaultButton, escapeButton);
    }
    // The same question with an icon.
    virtual int askWithIcon(QWidget* parent, Icon icon, const QString& text, const QString& explanation,
                            const QStringList& buttons, int defaultButton, int escapeButton)
    {
        (void)icon;
        return ask(parent, text, explanation, buttons, defaultButton, escapeButton);
    }
    // File and folder choosers; an empty result means the user cancelled.
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& dir,
                             const QString& filter) = 0;
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& suggested,
                             const QString& filter) = 0;
    virtual QString chooseFolder(QWidget* parent, const QString& caption, const QString& dir) = 0;
    // The colour chooser; an invalid colour means cancelled.
    virtual QColor chooseColor(QWidget* parent, const QColor& initial, const QString& title) = 0;
    // Runs a modal dialog and returns its result code (QDialog::DialogCode).
    virtual int exec(QDialog& dialog) = 0;
    // Opens a file or an address in the desktop's program for it (never a
    // shell string) and returns at once. done runs once, when the desktop
    // has answered: with "" when it opens it, else with the reason.
    virtual void openUrl(const QUrl& url, std::function<void(const QString& failure)> done) = 0;
};

// The seam in use; the desktop seam unless a test installed another.
Seam& seam();
// Installs a seam (nullptr restores the desktop seam) and returns the one it
// replaced. The caller keeps ownership.
Seam* setSeam(Seam* seam);

// The text a box shows: at most kMaxBoxText characters, then "…". Laying out
// a long text takes the box a second or more (a reply quoted whole), and no
// one reads that much in a box.
inline constexpr qsizetype kMaxBoxText = 2000;
QString BoxText(const QString& text);

// The file the operator picks to open or to save, through seam(); "" when
// cancelled. A file of the open log is refused, and the operator told why.
QString ChooseFileToOpen(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter);

// Shorthands over seam().
void Message(const QString& text, QWidget* parent = nullptr);
int Ask(const QString& text, const QString& explanation, const QStringList& buttons,
        int defaultButton, int escapeButton, QWidget* parent = nullptr);
// The desktop opener for a file or a web address; returns at once. When the
// desktop can't open it, the user is told, once it has answered, which file
// or address could not be opened and why.
void OpenPath(const QString& localPath, QWidget* parent = nullptr);
void OpenUrl(const QUrl& url, QWidget* parent = nullptr);

} // namespace ui
