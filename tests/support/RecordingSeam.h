#pragma once
// A seam for tests: records every message, question, chooser and opened
// address, and answers from queues the test fills (empty queue: cancel).
#include "core/Ui.h"

#include <QDialog>
#include <QList>
#include <QUrl>
#include <functional>
#include <utility>

namespace testsupport {

class RecordingSeam : public ui::Seam {
public:
    RecordingSeam() : mPrevious(ui::setSeam(this)) {}
    ~RecordingSeam() override { ui::setSeam(mPrevious); }
    RecordingSeam(const RecordingSeam&) = delete;
    RecordingSeam& operator=(const RecordingSeam&) = delete;

    // Set on the seam every test runs under by default: anything modal that
    // a test did not expect is reported instead of blocking the run.
    bool warnUnexpected = false;

    QStringList messages;          // texts of message boxes, in order
    QList<QWidget*> messageParents; // the window each box was shown over
    QStringList questions;         // text + "\n" + explanation of each question
    QStringList questionTitles;    // the title of each question that has one
    QList<int> questionDefaults;   // the default button of each question
    QList<ui::Icon> questionIcons; // the icon of each question
    QList<int> answers;            // button index to answer the next question with
    static constexpr int kReturn = -1000; // as an answer: Return, that is the default button
    QStringList fileAnswers;       // paths for the next open/save/folder choosers
    QStringList fileCaptions;      // captions of the choosers shown
    QStringList fileSuggestions;   // the starting folder or suggested name of each chooser
    QList<QColor> colorAnswers;
    QList<QUrl> openedUrls;        // what the desktop was asked to open; nothing is started
    bool openUrlResult = true;     // false: the desktop answers with openUrlFailure
    QString openUrlFailure = QStringLiteral("No program on this desktop is set to open it.");
    // Runs a modal dialog; by default the dialog is rejected at once.
    std::function<int(QDialog&)> onDialog;
    QStringList dialogTitles;

    void message(QWidget* parent, const QString& text) override
    {
        messages << text;
        messageParents << parent;
        warn("message", text);
    }

    int ask(QWidget* parent, const QString& text, const QString& explanation, const QStringList& buttons,
            int defaultButton, int escapeButton) override
    {
        return askWithIcon(parent, ui::Icon::None, text, explanation, buttons, defaultButton, escapeButton);
    }

    int askWithIcon(QWidget*, ui::Icon icon, const QString& text, const QString& explanation, const QStringList&,
                    int defaultButton, int escapeButton) override
    {
        questions << text + QLatin1Char('\n') + explanation;
        questionDefaults << defaultButton;
        questionIcons << icon;
        warn("question", text);
        if (answers.isEmpty())
            return escapeButton;
        const int answer = answers.takeFirst();
        return answer == kReturn ? defaultButton : answer;
    }

    int askTitled(QWidget* parent, const QString& title, const QString& text, const QString& explanation,
                  const QStringList& buttons, int defaultButton, int escapeButton) override
    {
        questionTitles << title;
        return ask(parent, text, explanation, buttons, defaultButton, escapeButton);
    }

    QString openFile(QWidget*, const QString& caption, const QString& dir, const QString&) override
    {
        fileSuggestions << dir;
        return nextFile(caption);
    }
    QString saveFile(QWidget*, const QString& caption, const QString& suggested, const QString&) override
    {
        fileSuggestions << suggested;
        return nextFile(caption);
    }
    QString chooseFolder(QWidget*, const QString& caption, const QString& dir) override
    {
        fileSuggestions << dir;
        return nextFile(caption);
    }
    QColor chooseColor(QWidget*, const QColor&, const QString&) override
    {
        return colorAnswers.isEmpty() ? QColor() : colorAnswers.takeFirst();
    }
    int exec(QDialog& dialog) override
    {
        dialogTitles << dialog.windowTitle();
        warn("dialog", dialog.windowTitle());
        return onDialog ? onDialog(dialog) : int(QDialog::Rejected);
    }
    void openUrl(const QUrl& url, std::function<void(const QString&)> done) override
    {
        openedUrls << url;
        done(openUrlResult ? QString() : openUrlFailure);
    }

    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last(); }

private:
    ui::Seam* mPrevious;

    void warn(const char* kind, const QString& text) const
    {
        if (warnUnexpected)
            qWarning("Unexpected %s (no test seam installed): %s", kind, qPrintable(text));
    }

    QString nextFile(const QString& caption)
    {
        fileCaptions << caption;
        warn("file chooser", caption);
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
};

// A recording seam that lets a test act while a message box is open (the
// desktop's box runs an event loop of its own meanwhile).
class SeamWithOpenBox : public RecordingSeam {
public:
    std::function<void()> whileOpen; // runs inside the next box, once
    void message(QWidget* parent, const QString& text) override
    {
        RecordingSeam::message(parent, text);
        if (auto act = std::exchange(whileOpen, nullptr))
            act();
    }
};

} // namespace testsupport
